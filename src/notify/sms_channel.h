#pragma once
// The SMS channel: one short message per expiring asset to the operator's
// mobile number, in the operator's language, through the SMS library.
#include <string>

#include <memory>

#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/recordset.h"

namespace q7 {

// The text of one message about an asset, with the labels in `localeId`.
std::string SmsText(const std::string& localeId, const std::string& cardNum,
                    const std::string& assetNum, const std::string& assetName, int16_t period);

// Sends one message per asset of `rsAlert` (moved to its first row, left at
// EOF) to the operator on the current row of `rsOperator`, and appends one
// log item per message to `SmsString`; with [sms] per_operator, one message
// about all the assets (OperatorSmsText) and one log item per asset. With the
// run's notice ledger, a card that is not due is skipped without a log item
// (the one message goes when any card is due) and each outcome is noted. The run's SMS server text takes what the library
// leaves in its server argument after every call. Throws 94 for a Null text
// field (a Null mobile number is no error), 6 for a result outside 16 bits,
// and the library loader's errors.
void SendMsgTermData(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                     std::string& SmsString);

// The SMS channel of the channel table.
std::shared_ptr<Channel> MakeSmsChannel();

}  // namespace q7
