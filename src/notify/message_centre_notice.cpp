#include "notify/message_centre_notice.h"

#include <string_view>

#include "notify/field_text.h"
#include "notify/log_item.h"
#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/outside/message_centre.h"

namespace q7 {

std::string PurgeAlertMessagesSql() {
  return std::string("delete from ZKSystem..UA_Message where nMsgType = ") + kAlertMessageType;
}

void PurgeAlertMessages(GetDatasMembers& members) {
  members.cn().Execute(PurgeAlertMessagesSql());
}

std::string MessageParamText(const GetDatasMembers& members, const std::string& cardNum) {
  // Built in one buffer: it is made once per message, a million times a run.
  constexpr std::string_view kMiddle = "\tFA18082\t\ta:";
  std::string text;
  text.reserve(members.m_sTitle.size() + cardNum.size() + kMiddle.size() +
               members.m_sAccount.size() + members.m_sYear.size() + 4);
  text.append(members.m_sTitle).append(1, '\t').append(cardNum).append(kMiddle);
  text.append(members.m_sAccount).append("\ty:").append(members.m_sYear);
  return text;
}

namespace {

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
  rsAlert.MoveFirst();
  while (!rsAlert.Eof()) {
    std::string cardNum = AssetText(rsAlert, "sCardNum", rsOperator);
    std::string param = MessageParamText(members, cardNum);
    std::string msgType = kAlertMessageType, sender = "admin", authId = "FA18082", extra;
    std::string receiver = OperatorText(rsOperator, "cUser_id");
    std::string title = members.m_sTitle;
    const bool posted = centre->SendMessage(connection, msgType, sender, receiver, title, cardNum,
                                            authId, extra, param);
    AppendLogItem(items, OperatorText(rsOperator, "cUser_Name"),
                  posted ? "Q7.nb.nbalert.clssendmsg.00005" : "Q7.nb.nbalert.clssendmsg.00006");
    rsAlert.MoveNext();
  }
  posts.Commit();
  sInfoString += items;
}

}  // namespace q7
