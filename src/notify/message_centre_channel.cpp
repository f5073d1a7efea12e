#include "notify/message_centre_channel.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "notify/alert_title.h"
#include "notify/channel.h"
#include "notify/field_text.h"
#include "notify/notice_pipeline.h"
#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/database/transaction.h"
#include "platform/outside/message_centre.h"

namespace q7 {

namespace {

constexpr const char* kPostedKey = "Q7.nb.nbalert.clssendmsg.00005";
constexpr const char* kNotPostedKey = "Q7.nb.nbalert.clssendmsg.00006";

}  // namespace

std::string PurgeAlertMessagesSql(const Dialect& dialect) {
  const TextPattern& match = dialect.textPattern;
  const std::string test = "cParam " + std::string(match.op) + " ?" + std::string(match.escape);
  return std::string("delete from ZKSystem..UA_Message where nMsgType = ") + kAlertMessageType +
         " and (" + test + " or " + test + ")";
}

std::vector<std::string> PurgeParamPatterns(const Dialect& dialect, std::string_view account,
                                            std::string_view year) {
  const TextPattern& match = dialect.textPattern;
  std::string fields = "\ta:";
  fields.append(account).append("\ty:").append(year);
  const std::string any(1, match.anyText);
  const std::string literal = match.literal(fields);
  return {any + literal, any + literal + match.literal("\t") + any};
}

void PurgeAlertMessages(const RunContext& run) {
  Connection& cn = run.cn();
  const Dialect& dialect = DialectOf(cn.Dialect());
  const std::vector<std::string> patterns = PurgeParamPatterns(dialect, run.account, run.year);
  const Variant params[] = {Variant(patterns[0]), Variant(patterns[1])};
  cn.ExecuteNoRecords(PurgeAlertMessagesSql(dialect), params);
}


std::string MessageParamText(const RunContext& run, const std::string& title,
                             const std::string& cardNum) {
  // Built in one buffer: it is made once per message, a million times a run.
  constexpr std::string_view kMiddle = "\tFA18082\t\ta:";
  std::string text;
  text.reserve(title.size() + cardNum.size() + kMiddle.size() +
               run.account.size() + run.year.size() + 4);
  text.append(title).append(1, '\t').append(cardNum).append(kMiddle);
  text.append(run.account).append("\ty:").append(run.year);
  return text;
}

namespace {

// The operator's language for the title, read only when the title follows it.
// The message centre needs no language otherwise, so a Null one is no error
// here: it gives the default language.
std::string TitleLocale(const RunContext& run, Recordset& rsOperator) {
  if (!run.settings().text.title_in_operator_language) return "";
  return TextOrEmpty(rsOperator.Field("localeid"));
}

constexpr ChannelLabels kCentreLabels{"rows",     "posted",      "not_posted", kPostedKey,
                                      kNotPostedKey, "",         "post",       "message centre"};

// The message centre needs no contact of the operator's: every selected
// operator is told, one message per asset. Its first side effect is the
// purge of the alert messages that earlier runs of the account and year
// left. One operator's messages are one transaction, through the run's
// connection: committed together before that operator's SMS and mail, or
// rolled back on any other way out, and the items wait for the commit (an
// item stands for a stored row).
class MessageCentreChannel final : public Channel {
 public:
  std::string_view Name() const override { return "infocenter"; }
  std::string_view Switch() const override { return "//Notify/@infocenter"; }
  std::string RunLogs::*Log() const override { return &RunLogs::sInfoString; }
  const ChannelLabels& Labels() const override { return kCentreLabels; }

  // Each asset's card, then the operator's id for the first message; the
  // name after the first post.
  std::vector<ColumnRead> Reads(const RunContext&) const override {
    return {{"sCardNum", ReadOf::kAsset, ReadAt::kNotice},
            {"cUser_id", ReadOf::kOperator, ReadAt::kNotice},
            {"cUser_Name", ReadOf::kOperator, ReadAt::kAfterDelivery}};
  }
  bool HoldsTurnItems() const override { return true; }

  void Open(const RunContext& run) override { PurgeAlertMessages(run); }
  void BeginTurn(const RunContext& run, Recordset& rsOperator) override {
    centre_ = run.env.Create<MessageCentre>(kMessageCentreClassId);
    centre_->SetLogin(std::shared_ptr<Object>(run.login()));
    connection_ = Variant(std::shared_ptr<Object>(run.connection()));
    posts_.emplace(run.cn());
    title_ = OperatorTitle(run, TitleLocale(run, rsOperator));
  }
  // The arguments are fresh copies for every message, as SendMessage may
  // change what it receives by reference.
  Delivery Deliver(const RunContext& run, const Notice& notice) override {
    std::string cardNum = notice.cards.front();
    std::string param = MessageParamText(run, title_, cardNum);
    std::string msgType = kAlertMessageType, sender = "admin", authId = "FA18082", extra;
    std::string receiver = notice.texts.Operator("cUser_id");
    std::string title = title_;
    const bool posted = centre_->SendMessage(connection_, msgType, sender, receiver, title, cardNum,
                                             authId, extra, param);
    return {posted, false, posted ? "" : kReasonRefused};
  }
  void EndTurn(const RunContext&) override {
    posts_->Commit();
    Release();
  }
  void AbandonTurn(const RunContext&) override { Release(); }

 private:
  void Release() {
    posts_.reset();
    centre_.reset();
    connection_ = Variant();
  }

  std::shared_ptr<MessageCentre> centre_;
  Variant connection_;
  std::optional<Transaction> posts_;
  std::string title_;
};

}  // namespace

void SendInfoTermData(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                      std::string& sInfoString) {
  MessageCentreChannel channel;
  RunReader reader;
  Pipeline pipeline{run, PipelineMode::kRun, reader, run.tally};
  TakeChannelTurn(pipeline, channel, rsOperator, rsAlert, sInfoString);
}

std::shared_ptr<Channel> MakeMessageCentreChannel() {
  return std::make_shared<MessageCentreChannel>();
}

}  // namespace q7
