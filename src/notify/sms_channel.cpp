#include "notify/sms_channel.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "notify/channel.h"
#include "notify/contact_mask.h"
#include "notify/delivery_bounds.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
#include "notify/ledger_plan.h"
#include "notify/notice_ledger.h"
#include "notify/operator_sms_text.h"
#include "notify/receipt_tokens.h"
#include "platform/conversions.h"
#include "platform/outside/sms_gateway.h"
#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr std::string_view kOpen = "[";
constexpr std::string_view kCloseItem = "];";
constexpr std::string_view kClose = "]";
constexpr std::string_view kColon = ":";
// SMSCall's results: a transport failure (a gateway that could not be
// reached, did not answer in time or answered with a server error, an outbox
// that could not be written), and a message not sent for another reason.
constexpr int32_t kSmsConnectionFailed = -1;
constexpr int32_t kSmsNotSent = 0;
constexpr const char* kNoMobileKey = "Q7.nb.nbalert.clssendmsg.00002";
constexpr const char* kSmsSentKey = "Q7.nb.nbalert.clssendmsg.00007";
constexpr const char* kSmsNotSentKey = "Q7.nb.nbalert.clssendmsg.00008";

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

void AppendField(std::string& text, const std::string& field) { text += field; }
void AppendField(std::string& text, const Variant& field) { AppendText(text, field); }

// The text of a message between and around its three fields, joined once
// per operator: the labels and the period do not change from asset to asset.
struct SmsFrame {
  std::string beforeCard, beforeAsset, beforeName, afterName;

  SmsFrame(const SmsLabels& labels, const std::string& period)
      : beforeCard(labels.card + std::string(kOpen)),
        beforeAsset(std::string(kCloseItem) + labels.asset + std::string(kOpen)),
        beforeName(std::string(kCloseItem) + labels.name + std::string(kOpen)) {
    for (std::string_view piece : {kClose, std::string_view(labels.reaches), kOpen,
                                   std::string_view(labels.period), kColon, std::string_view(period), kClose,
                                   std::string_view(labels.close)}) {
      afterName += piece;
    }
  }
};

// Appends the text of one message to `text`; each field's text goes straight
// from where it is into the message.
template <class Field>
void AppendSmsText(std::string& text, const SmsFrame& frame, const Field& cardNum, const Field& assetNum,
                   const Field& assetName) {
  text += frame.beforeCard;
  AppendField(text, cardNum);
  text += frame.beforeAsset;
  AppendField(text, assetNum);
  text += frame.beforeName;
  AppendField(text, assetName);
  text += frame.afterName;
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

// What became of one SMSCall: the library's result, and whether the call
// was made at all.
struct SmsAttempt {
  int32_t result = kSmsNotSent;
  bool started = false;
};

// SMSCall within the run's bounds: a message that may not start is not sent.
SmsAttempt CallSms(const RunContext& run, const std::string& message, const std::string& receiptToken) {
  DeliveryBounds* bounds = run.bounds;
  if (bounds && !bounds->MayStart(DeliveryChannel::kSms)) return {};
  GiveReceiptToken(run.libraries.Sms(), receiptToken, "SMS");
  const int32_t raw = run.libraries.Sms().SMSCall(run.smsServer, message);
  if (bounds) bounds->Record(DeliveryChannel::kSms, raw == kSmsConnectionFailed);
  return {raw, true};
}

// Why a message was not sent, for the notice ledger (the SMS library's
// results, docs/delivery.md).
std::string_view NotSentReason(int32_t result) {
  switch (result) {
    case kSmsConnectionFailed: return kReasonConnectionFailed;
    case kSmsNotSent: return "no number";
    case 2: return kReasonRefused;
    case 3: return "no transport";
    case 4: return "not listed";
    default: return kReasonNotSent;
  }
}

// With the ledger: whether the message about `cards` is to go; one that
// does not counts as already sent when each card was sent (rather than tried
// max_attempts times).
bool SmsDue(const RunContext& run, const std::string& operatorId,
            std::span<const std::string> cards) {
  if (!run.ledger) return true;
  const NoticeState state = run.ledger->StateOf("sms", operatorId, cards);
  if (state == NoticeState::kAlreadySent) ++run.tally.smsAlreadySent;
  if (state == NoticeState::kGivenUp) ++run.tally.smsGivenUp;
  return state == NoticeState::kDue;
}

void NoteSms(const RunContext& run, const std::string& operatorId, const std::string& card,
             const SmsAttempt& attempt, int16_t result) {
  if (!run.ledger) return;
  if (attempt.started) {
    run.ledger->Note("sms", operatorId, card, result == 1, NotSentReason(result));
  } else {
    run.ledger->NoteHeldBack("sms", operatorId, card);
  }
}

// The operator's language, read at once without the ledger. With it, only
// once a message is due: an operator whose notices all went is read no
// further than the ledger's key, so that a row changed after its notices
// went does not stop the run.
std::optional<std::string> LocaleUnlessLedger(const RunContext& run, Recordset& rsOperator) {
  if (run.ledger) return std::nullopt;
  return OperatorText(rsOperator, "localeid");
}

// The operator's id, the ledger's key, read only when the ledger is kept.
std::string LedgerOperatorId(const RunContext& run, Recordset& rsOperator) {
  return run.ledger ? OperatorText(rsOperator, "cUser_id") : std::string();
}

// With [sms] per_operator: one message about every asset, and one log item
// per card under the message's result.
void SendOneSmsPerOperator(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                           std::string& SmsString) {
  std::optional<std::string> localeId = LocaleUnlessLedger(run, rsOperator);
  const bool hasContact = HasSmsContact(rsOperator, run.smsServer);
  rsAlert.MoveFirst();
  if (rsAlert.Eof()) return;
  const AssetColumn cardColumn = FindAssetColumn(rsAlert, "sCardnum");
  std::vector<std::string> cards;
  for (; !rsAlert.Eof(); rsAlert.MoveNext()) cards.push_back(AssetText(rsAlert, cardColumn, rsOperator));
  // With the ledger, the one message goes when any of its cards is due, and
  // every card is noted with its outcome.
  const std::string operatorId = LedgerOperatorId(run, rsOperator);
  if (!SmsDue(run, operatorId, cards)) return;
  if (!localeId) localeId = OperatorText(rsOperator, "localeid");
  const Variant& hand = rsOperator.Field("cUserHand");
  std::string message = TextOrEmpty(hand);
  message += ',';
  message += OperatorSmsText(*localeId, cards, run.account, run.period);
  const SmsAttempt attempt =
      CallSms(run, message, MessageReceiptToken(run, "sms", operatorId, cards, false));
  const int16_t result = ToInteger(Variant(attempt.result));
  for (const std::string& card : cards) NoteSms(run, operatorId, card, attempt, result);
  const std::string name = OperatorText(rsOperator, "cUser_name");
  for (std::size_t i = 0; i < cards.size(); ++i) {
    AppendLogItem(SmsString, name,
                  result == 1 ? kSmsSentKey : kSmsNotSentKey);
  }
  CountSms(run.tally, result == 1, hasContact);
}

}  // namespace

std::string SmsText(const std::string& localeId, const std::string& cardNum,
                    const std::string& assetNum, const std::string& assetName, int16_t period) {
  std::string text;
  AppendSmsText(text, SmsFrame(LoadSmsLabels(localeId), std::to_string(period)), cardNum, assetNum,
                assetName);
  return text;
}

void SendMsgTermData(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                     std::string& SmsString) {
  if (run.settings().sms.per_operator) {
    SendOneSmsPerOperator(run, rsOperator, rsAlert, SmsString);
    return;
  }
  std::optional<std::string> localeId = LocaleUnlessLedger(run, rsOperator);
  const std::string period = std::to_string(run.period);
  const bool hasContact = HasSmsContact(rsOperator, run.smsServer);
  // The labels depend only on the locale: looked up at the first asset and
  // joined into the message's frame, they serve every asset of the operator.
  std::optional<SmsFrame> frame;
  std::string message;
  rsAlert.MoveFirst();
  if (rsAlert.Eof()) return;
  // Found once: every asset is read at the same places.
  const AssetColumn cardColumn = FindAssetColumn(rsAlert, "sCardnum");
  const AssetColumn assetColumn = FindAssetColumn(rsAlert, "sAssetnum");
  const AssetColumn nameColumn = FindAssetColumn(rsAlert, "sAssetname");
  const Variant& hand = rsOperator.Field("cUserHand");
  const std::string operatorId = LedgerOperatorId(run, rsOperator);
  std::string cardNum;  // read as text only for the ledger
  std::optional<std::string> name;
  while (!rsAlert.Eof()) {
    const Variant& cardValue = AssetValue(rsAlert, cardColumn, rsOperator);
    if (run.ledger) cardNum = ToText(cardValue);
    if (!SmsDue(run, operatorId, std::span<const std::string>(&cardNum, 1))) {
      rsAlert.MoveNext();
      continue;
    }
    const Variant& assetValue = AssetValue(rsAlert, assetColumn, rsOperator);
    const Variant& nameValue = AssetValue(rsAlert, nameColumn, rsOperator);
    if (!localeId) localeId = OperatorText(rsOperator, "localeid");
    if (!frame) frame.emplace(LoadSmsLabels(*localeId), period);
    message.clear();
    if (!hand.IsNull()) AppendText(message, hand);
    message += ',';
    AppendSmsText(message, *frame, cardValue, assetValue, nameValue);
    const SmsAttempt attempt = CallSms(
        run, message, MessageReceiptToken(run, "sms", operatorId, std::span<const std::string>(&cardNum, 1), true));
    const int16_t result = ToInteger(Variant(attempt.result));
    NoteSms(run, operatorId, cardNum, attempt, result);
    // The operator's row does not move: read after the first send, as it
    // would be after every one, the name is the same each time.
    if (!name) name = OperatorText(rsOperator, "cUser_name");
    AppendLogItem(SmsString, *name, result == 1 ? kSmsSentKey : kSmsNotSentKey);
    CountSms(run.tally, result == 1, hasContact);
    rsAlert.MoveNext();
  }
}

namespace {

// With the ledger, the operator's messages are made durable (the outbox
// synced) when its turn at this channel ends, also when an error ends it, so
// that the ledger's "sent", committed after the turn, never outlives a
// message lost to a power loss. Without the ledger the library syncs once,
// as the run ends, before its logs are read.
class DurableWithLedger {
 public:
  explicit DurableWithLedger(const RunContext& run) : run_(run) {}
  ~DurableWithLedger() {
    if (!run_.ledger) return;
    try {
      run_.libraries.MakeSmsDurable();
    } catch (...) {
    }
  }
  DurableWithLedger(const DurableWithLedger&) = delete;
  DurableWithLedger& operator=(const DurableWithLedger&) = delete;

 private:
  const RunContext& run_;
};

class SmsChannel final : public Channel {
 public:
  std::string_view Name() const override { return "sms"; }
  std::string_view Switch() const override { return "//Notify/@sms"; }
  DeliveryLibrary Library() const override { return DeliveryLibrary::kSms; }
  std::string RunLogs::*Log() const override { return &RunLogs::SmsString; }
  bool NeedsContact() const override { return true; }
  bool KeepsLedger() const override { return true; }

  // The gateway object and the server text: a request without a server
  // fails here, before anything was deleted, posted or sent.
  void Prepare(const RunContext& run, const XmlDocument& request) override {
    gateway_ = run.env.CreateObject(kSmsGatewayClassName);
    run.smsServer = ToText(NodeAttribute(request.SelectSingleNode("//Communication/Sms"), "server"));
  }
  std::string MissingContact(const RunContext& run, Recordset& rsOperator) override {
    if (!LacksSmsContact(rsOperator.Field("cUserHand"), run.smsServer)) return "";
    return FormatLogItem(OperatorText(rsOperator, "cUser_Name"), kNoMobileKey);
  }
  void CountMissingContact(RunTally& tally) override { ++tally.noMobile; }
  PlannedNotice Preview(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert) override {
    PlannedNotice notice = Channel::Preview(run, rsOperator, rsAlert);
    const Variant& hand = rsOperator.Field("cUserHand");
    if (!hand.IsNull()) notice.contact = MaskNumber(ToText(hand));
    if (run.ledger) {
      PlanWithLedger(*run.ledger, "sms", OperatorText(rsOperator, "cUser_id"),
                     !run.settings().sms.per_operator, notice);
    }
    return notice;
  }
  void Tell(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
            std::string& log) override {
    DurableWithLedger durable(run);
    SendMsgTermData(run, rsOperator, rsAlert, log);
  }
  // The library's connection and outbox files close with the run, so that a
  // host that keeps the component between runs holds nothing open between.
  void End(const RunContext& run) override { Release(run); }
  void Abandon(const RunContext& run) override { Release(run); }

  ChannelFigures Figures(const RunTally& tally) const override {
    return ContactChannelFigures(
        "sms",
        {tally.smsSent, tally.smsNotSent, tally.noMobile, tally.smsAlreadySent, tally.smsGivenUp},
        {kSmsSentKey, kSmsNotSentKey, kNoMobileKey}, tally.keepsLedger);
  }

 private:
  void Release(const RunContext& run) {
    run.libraries.EndSmsRun();
    gateway_.reset();
  }

  std::shared_ptr<Object> gateway_;
};

}  // namespace

std::shared_ptr<Channel> MakeSmsChannel() { return std::make_shared<SmsChannel>(); }

}  // namespace q7
