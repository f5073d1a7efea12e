#include "notify/sms_channel.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "notify/channel.h"
#include "notify/contact_mask.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
#include "notify/ledger_table.h"
#include "notify/notice_pipeline.h"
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

constexpr ChannelLabels kSmsLabels{"sms",        "sent",       "not_sent", kSmsSentKey,
                                   kSmsNotSentKey, kNoMobileKey, "send",     "SMS"};

// One message per asset to the operator's mobile number (with [sms]
// per_operator one about all of them), through the SMS library. With the
// ledger, the operator's messages are made durable (the outbox synced) when
// its turn at this channel ends, also when an error ends it, so that the
// ledger's "sent", committed after the turn, never outlives a message lost to
// a power loss. Without the ledger the library syncs once, as the run ends,
// before its logs are read.
class SmsChannel final : public Channel {
 public:
  std::string_view Name() const override { return "sms"; }
  std::string_view Switch() const override { return "//Notify/@sms"; }
  std::string_view Library() const override { return "sms"; }
  std::string RunLogs::*Log() const override { return &RunLogs::SmsString; }
  const ChannelLabels& Labels() const override { return kSmsLabels; }
  bool KeepsLedger() const override { return true; }

  bool NeedsContact() const override { return true; }
  std::string_view ContactColumn() const override { return "cUserHand"; }
  // With both channels on, an operator without a mobile number is still
  // given to this channel; a message not sent to such an operator is no
  // failure.
  bool HasContact(const RunContext& run, Recordset& rsOperator) const override {
    return !LacksSmsContact(rsOperator.Field("cUserHand"), run.smsServer);
  }
  std::string ShownContact(Recordset& rsOperator) const override {
    const Variant& hand = rsOperator.Field("cUserHand");
    return hand.IsNull() ? "" : MaskNumber(ToText(hand));
  }

  NoticeShape Shape(const RunContext& run) const override {
    return run.settings().sms.per_operator ? NoticeShape::kAllAssets : NoticeShape::kEachAsset;
  }
  // The locale before the first asset, each asset's three texts, and the
  // name after the first send; with [sms] per_operator the cards alone.
  std::vector<ColumnRead> Reads(const RunContext& run) const override {
    if (run.settings().sms.per_operator) {
      return {{"localeid", ReadOf::kOperator, ReadAt::kTurnStart},
              {"sCardnum", ReadOf::kAsset, ReadAt::kNotice},
              {"cUser_name", ReadOf::kOperator, ReadAt::kAfterDelivery}};
    }
    return {{"localeid", ReadOf::kOperator, ReadAt::kTurnStart},
            {"sCardnum", ReadOf::kAsset, ReadAt::kNotice},
            {"sAssetnum", ReadOf::kAsset, ReadAt::kNotice},
            {"sAssetname", ReadOf::kAsset, ReadAt::kNotice},
            {"cUser_name", ReadOf::kOperator, ReadAt::kAfterDelivery}};
  }
  bool ItemPerCard(const RunContext& run) const override { return run.settings().sms.per_operator; }

  // The gateway object and the server text: a request without a server
  // fails here, before anything was deleted, posted or sent.
  void Prepare(const RunContext& run, const XmlDocument& request) override {
    gateway_ = run.env.CreateObject(kSmsGatewayClassName);
    run.smsServer = ToText(NodeAttribute(request.SelectSingleNode("//Communication/Sms"), "server"));
  }
  void BeginTurn(const RunContext&, Recordset&) override { frame_.reset(); }
  // The run's SMS server text takes what the library leaves in its server
  // argument after every call. Throws 6 for a result outside 16 bits.
  Delivery Deliver(const RunContext& run, const Notice& notice) override {
    const std::string& localeId = notice.texts.Operator("localeid");
    std::string message;
    const Variant& hand = notice.rsOperator.Field("cUserHand");
    if (!hand.IsNull()) AppendText(message, hand);
    message += ',';
    if (run.settings().sms.per_operator) {
      message += OperatorSmsText(localeId, notice.cards, run.account, run.period);
    } else {
      // The labels depend only on the locale: looked up at the first asset
      // and joined into the message's frame, they serve every asset of the
      // operator.
      if (!frame_) frame_.emplace(LoadSmsLabels(localeId), std::to_string(run.period));
      const std::vector<const Variant*>& asset = notice.texts.assetValues;
      AppendSmsText(message, *frame_, *asset[0], *asset[1], *asset[2]);
    }
    const bool perOperator = run.settings().sms.per_operator;
    GiveReceiptToken(run.libraries.Sms(),
                     MessageReceiptToken(run, Name(), notice.operatorId, notice.cards, !perOperator),
                     "SMS");
    const int32_t raw = run.libraries.Sms().SMSCall(run.smsServer, message);
    const int16_t result = ToInteger(Variant(raw));
    return {result == 1, raw == kSmsConnectionFailed, NotSentReason(result)};
  }
  void EndTurn(const RunContext& run) override { MakeDurableWithLedger(run); }
  void AbandonTurn(const RunContext& run) override { MakeDurableWithLedger(run); }
  // The library's connection and outbox files close with the run, so that a
  // host that keeps the component between runs holds nothing open between.
  void End(const RunContext& run) override { Release(run); }
  void Abandon(const RunContext& run) override { Release(run); }

 private:
  static void MakeDurableWithLedger(const RunContext& run) {
    if (!run.ledger) return;
    try {
      run.libraries.MakeSmsDurable();
    } catch (...) {
    }
  }
  void Release(const RunContext& run) {
    run.libraries.EndSmsRun();
    gateway_.reset();
  }

  std::shared_ptr<Object> gateway_;
  std::optional<SmsFrame> frame_;
};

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
  SmsChannel channel;
  RunReader reader;
  Pipeline pipeline{run, PipelineMode::kRun, reader, run.tally, run.ledger};
  TakeChannelTurn(pipeline, channel, rsOperator, rsAlert, SmsString);
}

std::shared_ptr<Channel> MakeSmsChannel() { return std::make_shared<SmsChannel>(); }

}  // namespace q7
