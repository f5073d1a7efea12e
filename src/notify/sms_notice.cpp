#include "notify/sms_notice.h"

#include <optional>
#include <string_view>
#include <vector>

#include "notify/delivery_bounds.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
#include "notify/operator_sms_text.h"
#include "platform/conversions.h"
#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr std::string_view kOpen = "[";
constexpr std::string_view kCloseItem = "];";
constexpr std::string_view kClose = "]";
constexpr std::string_view kColon = ":";
// SMSCall's results: a gateway that could not be reached or did not answer in
// time, and a message not sent for another reason.
constexpr int32_t kSmsConnectionFailed = -1;
constexpr int32_t kSmsNotSent = 0;

// The six labels of a message in one language, in the order of the pieces.
struct SmsLabels {
  std::string card, asset, name, reaches, period, close;
};

SmsLabels LoadSmsLabels(const std::string& localeId) {
  SmsLabels labels;
  labels.card = GetLangString(ModuleTextKey(7616), localeId);
  labels.asset = GetLangString("Q7.CW.FA.Prjzksvr.clszksvr.00069", localeId);
  labels.name = GetLangString("Q7.CW.FA.GDZCSQL.clsvouchers.00593", localeId);
  labels.reaches = GetLangString("Q7.BPM.DSS.Q7GDP.IndexCenter002", localeId);
  labels.period = GetLangString("Q7.GL.ZWSQL.OTHER.00019", localeId);
  labels.close = GetLangString(ModuleTextKey(15516), localeId);
  return labels;
}

// Appends the text of one message to `text`.
void AppendSmsText(std::string& text, const SmsLabels& labels, const std::string& cardNum,
                   const std::string& assetNum, const std::string& assetName,
                   const std::string& period) {
  for (std::string_view piece :
       {std::string_view(labels.card), kOpen, std::string_view(cardNum), kCloseItem,
        std::string_view(labels.asset), kOpen, std::string_view(assetNum), kCloseItem,
        std::string_view(labels.name), kOpen, std::string_view(assetName), kClose,
        std::string_view(labels.reaches), kOpen, std::string_view(labels.period), kColon,
        std::string_view(period), kClose, std::string_view(labels.close)}) {
    text += piece;
  }
}

// With both channels on, an operator without a mobile number is still given
// to this channel; a message not sent to such an operator is no failure.
bool HasSmsContact(Recordset& rsOperator, const std::string& server) {
  return !LacksSmsContact(rsOperator.Field("cUserHand"), server);
}

void CountSms(RunTally& tally, bool sent, bool hasContact) {
  ++(sent ? tally.smsSent : tally.smsNotSent);
  if (!sent && hasContact) ++tally.undelivered;
}

// SMSCall within the run's bounds: a message that may not start is not sent.
int32_t CallSms(GetDatasMembers& members, const std::string& message) {
  DeliveryBounds* bounds = members.bounds;
  if (bounds && !bounds->MayStart(DeliveryChannel::kSms)) return kSmsNotSent;
  const int32_t raw = members.libraries.Sms().SMSCall(members.m_sSmsServer, message);
  if (bounds) bounds->Record(DeliveryChannel::kSms, raw == kSmsConnectionFailed);
  return raw;
}

// With [sms] per_operator: one message about every asset, and one log item
// per card under the message's result.
void SendOneSmsPerOperator(GetDatasMembers& members, Recordset& rsOperator, Recordset& rsAlert,
                           std::string& SmsString) {
  const std::string localeId = OperatorText(rsOperator, "localeid");
  const bool hasContact = HasSmsContact(rsOperator, members.m_sSmsServer);
  rsAlert.MoveFirst();
  if (rsAlert.Eof()) return;
  const AssetColumn cardColumn = FindAssetColumn(rsAlert, "sCardnum");
  std::vector<std::string> cards;
  for (; !rsAlert.Eof(); rsAlert.MoveNext()) cards.push_back(AssetText(rsAlert, cardColumn, rsOperator));
  const Variant& hand = rsOperator.Field("cUserHand");
  std::string message = hand.IsNull() ? "" : ToText(hand);
  message += ',';
  message += OperatorSmsText(localeId, cards, members.m_sAccount, members.m_iLastPeriod);
  const int16_t result = ToInteger(Variant(CallSms(members, message)));
  const std::string name = OperatorText(rsOperator, "cUser_name");
  for (std::size_t i = 0; i < cards.size(); ++i) {
    AppendLogItem(SmsString, name,
                  result == 1 ? "Q7.nb.nbalert.clssendmsg.00007" : "Q7.nb.nbalert.clssendmsg.00008");
  }
  CountSms(members.tally, result == 1, hasContact);
}

}  // namespace

std::string SmsText(const std::string& localeId, const std::string& cardNum,
                    const std::string& assetNum, const std::string& assetName, int16_t period) {
  std::string text;
  AppendSmsText(text, LoadSmsLabels(localeId), cardNum, assetNum, assetName,
                std::to_string(period));
  return text;
}

void SendMsgTermData(GetDatasMembers& members, Recordset& rsOperator, Recordset& rsAlert,
                     std::string& SmsString) {
  if (members.env.settings().sms.per_operator) {
    SendOneSmsPerOperator(members, rsOperator, rsAlert, SmsString);
    return;
  }
  const std::string localeId = OperatorText(rsOperator, "localeid");
  const std::string period = std::to_string(members.m_iLastPeriod);
  const bool hasContact = HasSmsContact(rsOperator, members.m_sSmsServer);
  // The labels depend only on the locale: looked up at the first asset, the
  // same texts serve every asset of the operator.
  std::optional<SmsLabels> labels;
  std::string message;
  rsAlert.MoveFirst();
  if (rsAlert.Eof()) return;
  // Found once: every asset is read at the same places.
  const AssetColumn cardColumn = FindAssetColumn(rsAlert, "sCardnum");
  const AssetColumn assetColumn = FindAssetColumn(rsAlert, "sAssetnum");
  const AssetColumn nameColumn = FindAssetColumn(rsAlert, "sAssetname");
  const Variant& hand = rsOperator.Field("cUserHand");
  while (!rsAlert.Eof()) {
    const std::string cardNum = AssetText(rsAlert, cardColumn, rsOperator);
    const std::string assetNum = AssetText(rsAlert, assetColumn, rsOperator);
    const std::string assetName = AssetText(rsAlert, nameColumn, rsOperator);
    if (!labels) labels = LoadSmsLabels(localeId);
    message.clear();
    if (!hand.IsNull()) message += ToText(hand);
    message += ',';
    AppendSmsText(message, *labels, cardNum, assetNum, assetName, period);
    const int16_t result = ToInteger(Variant(CallSms(members, message)));
    AppendLogItem(SmsString, OperatorText(rsOperator, "cUser_name"),
                  result == 1 ? "Q7.nb.nbalert.clssendmsg.00007" : "Q7.nb.nbalert.clssendmsg.00008");
    CountSms(members.tally, result == 1, hasContact);
    rsAlert.MoveNext();
  }
}

}  // namespace q7
