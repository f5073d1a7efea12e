#pragma once
// The mail channel: one HTML e-mail per operator listing every expiring asset,
// in the operator's language, through the mail library.
#include <cstdint>
#include <string>

#include <memory>

#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/recordset.h"

namespace q7 {

// The mail document for the operator's locale: title, today's date and a table
// with one row per asset from the current row of `rsAlert` to its end.
std::string MailDocument(const RunContext& run, const std::string& localeId, Recordset& rsAlert);

// Hands one mail to the mail library: the texts by value, to its UTF-8 entry
// (or, for a library without one, as UTF-16 copies to Warn_NoFile), its
// result unchanged.
int32_t Warn_NoFile(const RunContext& run, int32_t sendType, std::string sAddress,
                    std::string sContend_type, std::string sContendValue, std::string sTopic,
                    std::string sError);

// The mail channel of the channel table.
std::shared_ptr<Channel> MakeMailChannel();

}  // namespace q7
