#pragma once
// The alert title as each operator reads it, and the mail subject made of it.
#include <string>

#include "data/get_datas_members.h"

namespace q7 {

// m_sTitle, the title in the default language; with
// [text] title_in_operator_language, the title in the language of
// `localeId`, found as every lookup finds its text (locale, language, default
// locale), and m_sTitle when that text is empty.
std::string OperatorTitle(GetDatasMembers& members, const std::string& localeId);

// `title`, followed by [text] subject_suffix with {account}, {year} and
// {period} replaced by m_sAccount, m_sYear and m_iLastPeriod.
std::string MailSubject(const GetDatasMembers& members, const std::string& title);

}  // namespace q7
