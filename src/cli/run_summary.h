#pragma once
// What one run did, in one JSON line for the journal (`alert --summary`):
//   {"account":"001","year":"2026","success":"1",
//    "items":{"SmsString":{KEY:N,...},"MailString":{...},"sInfoString":{...}},
//    "rows":{"posted":N,"not_posted":N},"sms":{"sent":N,"not_sent":N},
//    "mail":{"sent":N,"not_sent":N},"undelivered":N,"duration_ms":N}
// "rows" are the message-centre rows; with [delivery] once_per_period, "sms"
// and "mail" also count "already_sent" and "given_up"; an operator without a mobile number or
// an address counts as not sent on that channel. "undelivered" counts the
// rows not posted and the SMS and mails not sent to an operator who has that
// contact. Every figure comes from the run's own counters, never from the
// log strings' text (which holds operators' names).
#include <chrono>
#include <string>

#include "component/cls_get_datas.h"
#include "notify/channel_table.h"

namespace q7 {

// The result document's `success` flag ("" when the text is no result).
std::string ResultFlag(const std::string& resultXml);
// The attribute `name` of the result document's root; "" when it has none.
std::string ResultAttribute(const std::string& resultXml, const char* name);
// True when the flag is an error number: neither "0" nor "1".
bool ResultCarriesError(const std::string& resultXml);

// The figures of each channel of `channels`, in table order, under the name
// the channel gives them.
std::string RunSummaryJson(const std::string& resultXml, const ChannelTable& channels,
                           const RunTally& tally, std::chrono::milliseconds duration);

}  // namespace q7
