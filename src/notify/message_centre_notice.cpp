#include "notify/message_centre_notice.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "notify/alert_title.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/outside/message_centre.h"

namespace q7 {

namespace {

// `text` as a LIKE pattern that matches only itself, with '\\' as the escape
// character; '[' is a wildcard to SQL Server.
std::string LikeLiteral(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '[' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

std::string PurgeAlertMessagesSql() {
  return std::string("delete from ZKSystem..UA_Message where nMsgType = ") + kAlertMessageType +
         " and cParam like ? escape '\\'";
}

std::string PurgeParamPattern(const GetDatasMembers& members) {
  // The parameter text ends with the account and the year (MessageParamText).
  return "%\ta:" + LikeLiteral(members.m_sAccount) + "\ty:" + LikeLiteral(members.m_sYear);
}

void PurgeAlertMessages(GetDatasMembers& members) {
  const Variant pattern(PurgeParamPattern(members));
  members.cn().ExecuteNoRecords(PurgeAlertMessagesSql(), std::span<const Variant>(&pattern, 1));
}

std::string MessageParamText(const GetDatasMembers& members, const std::string& title,
                             const std::string& cardNum) {
  // Built in one buffer: it is made once per message, a million times a run.
  constexpr std::string_view kMiddle = "\tFA18082\t\ta:";
  std::string text;
  text.reserve(title.size() + cardNum.size() + kMiddle.size() +
               members.m_sAccount.size() + members.m_sYear.size() + 4);
  text.append(title).append(1, '\t').append(cardNum).append(kMiddle);
  text.append(members.m_sAccount).append("\ty:").append(members.m_sYear);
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

// One operator's posts as one transaction on m_cn. Commit stores them; any
// other way out rolls them back, so that no transaction outlives the call.
class OperatorPosts {
 public:
  explicit OperatorPosts(Connection& cn) : cn_(cn) { cn_.BeginTrans(); }
  ~OperatorPosts() {
    if (!open_) return;
    try {
      cn_.RollbackTrans();
    } catch (...) {
      // Closing the connection rolls back what the rollback could not.
      try {
        cn_.Close();
      } catch (...) {
      }
    }
  }
  OperatorPosts(const OperatorPosts&) = delete;
  OperatorPosts& operator=(const OperatorPosts&) = delete;

  void Commit() {
    cn_.CommitTrans();
    open_ = false;
  }

 private:
  Connection& cn_;
  bool open_ = true;
};

// The operator's language for the title, read only when the title follows it.
// The message centre needs no language otherwise, so a Null one is no error
// here: it gives the default language.
std::string TitleLocale(GetDatasMembers& members, Recordset& rsOperator) {
  if (!members.env.settings().text.title_in_operator_language) return "";
  const Variant& locale = rsOperator.Field("localeid");
  return locale.IsNull() ? "" : ToText(locale);
}

}  // namespace

void SendInfoTermData(GetDatasMembers& members, Recordset& rsOperator, Recordset& rsAlert,
                      std::string& sInfoString) {
  auto centre = members.env.Create<MessageCentre>(kMessageCentreClassId);
  members.login();
  centre->SetLogin(std::shared_ptr<Object>(members.m_login));
  Connection& cn = members.cn();
  Variant connection(std::shared_ptr<Object>(members.m_cn));
  // An item stands for a stored row: the items wait for the commit.
  std::string items;
  OperatorPosts posts(cn);
  // The operator's texts are the same for every asset: each is read once,
  // where it was first needed, so that a Null still ends the run there. The
  // arguments are fresh copies for every message, as SendMessage may change
  // what it receives by reference.
  std::optional<std::string> receiverText, nameText;
  std::string title;
  const std::string operatorTitle = OperatorTitle(members, TitleLocale(members, rsOperator));
  long stored = 0, refusals = 0;
  rsAlert.MoveFirst();
  while (!rsAlert.Eof()) {
    std::string cardNum = AssetText(rsAlert, "sCardNum", rsOperator);
    std::string param = MessageParamText(members, operatorTitle, cardNum);
    std::string msgType = kAlertMessageType, sender = "admin", authId = "FA18082", extra;
    if (!receiverText) receiverText = OperatorText(rsOperator, "cUser_id");
    std::string receiver = *receiverText;
    title.assign(operatorTitle);
    const bool posted = centre->SendMessage(connection, msgType, sender, receiver, title, cardNum,
                                            authId, extra, param);
    if (!nameText) nameText = OperatorText(rsOperator, "cUser_Name");
    ++(posted ? stored : refusals);
    AppendLogItem(items, *nameText,
                  posted ? "Q7.nb.nbalert.clssendmsg.00005" : "Q7.nb.nbalert.clssendmsg.00006");
    rsAlert.MoveNext();
  }
  posts.Commit();
  AppendOperatorItems(sInfoString, items, rsOperator.RecordCount());
  members.tally.posted += stored;
  members.tally.notPosted += refusals;
  members.tally.undelivered += refusals;
}

}  // namespace q7
