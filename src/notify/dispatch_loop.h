#pragma once
// One end-of-life alert run: the period check, the title, the operators, the
// channel switches, one turn per operator, and the closing of what the run
// opened.
#include <string>

#include "data/get_datas_members.h"
#include "platform/variant.h"
#include "platform/xml/xml_document.h"

namespace q7 {

// Appends log items to the three strings (never removes any) and returns
// Empty. An error ends the run where it arises and propagates; recordsets and
// m_cn then stay as they are, but a mail session opened by IniSend is closed
// (CloseSend) before the error goes on, so that no session is left open, and
// the messages already posted are committed.
Variant AlertForTermData(GetDatasMembers& members, XmlDocument& dom, std::string& SmsString,
                         std::string& MailString, std::string& sInfoString);

}  // namespace q7
