#include "notify/message_centre_channel.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "notify/alert_title.h"
#include "notify/channel.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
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

// Appends one operator's items to the run's log. The first time the log must
// grow, it is given room for every operator's items at once (with a margin
// for longer names): growing step by step would, at each step, hold the old
// text and its copy together, half again the log's size. Room not written to
// takes no memory.
void AppendOperatorItems(std::string& log, const std::string& items, size_t operators) {
  const size_t needed = log.size() + items.size();
  if (needed > log.capacity()) log.reserve(std::max(needed, log.size() + items.size() * operators / 4 * 5));
  log += items;
}


// The operator's language for the title, read only when the title follows it.
// The message centre needs no language otherwise, so a Null one is no error
// here: it gives the default language.
std::string TitleLocale(const RunContext& run, Recordset& rsOperator) {
  if (!run.settings().text.title_in_operator_language) return "";
  const Variant& locale = rsOperator.Field("localeid");
  return TextOrEmpty(locale);
}

}  // namespace

void SendInfoTermData(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                      std::string& sInfoString) {
  auto centre = run.env.Create<MessageCentre>(kMessageCentreClassId);
  centre->SetLogin(std::shared_ptr<Object>(run.login()));
  Connection& cn = run.cn();
  Variant connection(std::shared_ptr<Object>(run.connection()));
  // An item stands for a stored row: the items wait for the commit.
  std::string items;
  // One operator's posts are one transaction: committed together, or rolled
  // back on any other way out.
  Transaction posts(cn);
  // The operator's texts are the same for every asset: each is read once,
  // where it was first needed, so that a Null still ends the run there. The
  // arguments are fresh copies for every message, as SendMessage may change
  // what it receives by reference.
  std::optional<std::string> receiverText, nameText;
  std::string title;
  const std::string operatorTitle = OperatorTitle(run, TitleLocale(run, rsOperator));
  long stored = 0, refusals = 0;
  rsAlert.MoveFirst();
  while (!rsAlert.Eof()) {
    std::string cardNum = AssetText(rsAlert, "sCardNum", rsOperator);
    std::string param = MessageParamText(run, operatorTitle, cardNum);
    std::string msgType = kAlertMessageType, sender = "admin", authId = "FA18082", extra;
    if (!receiverText) receiverText = OperatorText(rsOperator, "cUser_id");
    std::string receiver = *receiverText;
    title.assign(operatorTitle);
    const bool posted = centre->SendMessage(connection, msgType, sender, receiver, title, cardNum,
                                            authId, extra, param);
    if (!nameText) nameText = OperatorText(rsOperator, "cUser_Name");
    ++(posted ? stored : refusals);
    AppendLogItem(items, *nameText,
                  posted ? kPostedKey : kNotPostedKey);
    rsAlert.MoveNext();
  }
  posts.Commit();
  AppendOperatorItems(sInfoString, items, rsOperator.RecordCount());
  run.tally.posted += stored;
  run.tally.notPosted += refusals;
  run.tally.undelivered += refusals;
}

namespace {

// The message centre needs no contact of the operator's: every selected
// operator is told. Its first side effect is the purge of the alert messages
// that earlier runs of the account and year left.
class MessageCentreChannel final : public Channel {
 public:
  std::string_view Name() const override { return "infocenter"; }
  std::string_view Switch() const override { return "//Notify/@infocenter"; }
  std::string RunLogs::*Log() const override { return &RunLogs::sInfoString; }

  void Open(const RunContext& run) override { PurgeAlertMessages(run); }
  void Tell(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
            std::string& log) override {
    SendInfoTermData(run, rsOperator, rsAlert, log);
  }

  PlannedNotice Preview(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert) override {
    PlannedNotice notice = Channel::Preview(run, rsOperator, rsAlert);
    notice.action = "post";
    return notice;
  }

  ChannelFigures Figures(const RunTally& tally) const override {
    ChannelFigures figures;
    figures.name = "rows";
    figures.doneName = "posted";
    figures.done = tally.posted;
    figures.notDoneName = "not_posted";
    figures.notDone = tally.notPosted;
    figures.items = {{kPostedKey, tally.posted}, {kNotPostedKey, tally.notPosted}};
    return figures;
  }
};

}  // namespace

std::shared_ptr<Channel> MakeMessageCentreChannel() {
  return std::make_shared<MessageCentreChannel>();
}

}  // namespace q7
