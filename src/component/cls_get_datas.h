#pragma once
// clsGetDatas: does all the work of a run. Creating one sets up this thread's
// resource reader; Alert runs one alert and always answers with a result
// document unless even that cannot be built.
#include <cstdint>
#include <string>

#include "component/get_datas_members.h"
#include "notify/channel_table.h"
#include "notify/notice_plan.h"
#include "notify/run_logs.h"
#include "platform/database/recordset.h"
#include "platform/env.h"
#include "platform/method_table.h"
#include "platform/object.h"
#include "platform/xml/xml_document.h"

namespace q7 {

class clsGetDatas : public Object {
 public:
  // Throws when the resource reader cannot be created or its Init fails.
  explicit clsGetDatas(Env& env);

  // The public methods, in interface order.
  int32_t Warn_NoFile(int32_t sendType, std::string sAddress, std::string sContend_type,
                      std::string sContendValue, std::string sTopic, std::string sError);
  std::string Alert(const std::string& strAlertXml, int32_t eAlertType);
  // A dry run of Alert: the result document the run would answer, with what
  // it would do in last_plan(). Nothing is purged, posted or sent.
  std::string Preview(const std::string& strAlertXml);
  // Preview, then every notice still due recorded in the notice ledger as
  // sent, as an older version told it (alert --mark-sent); last_plan() holds
  // what was recorded. Nothing is purged, posted or sent.
  std::string MarkSent(const std::string& strAlertXml);
  Variant AlertForTermData(XmlDocument& dom, std::string& SmsString, std::string& MailString,
                           std::string& sInfoString);
  void SendInfoTermData(XmlDocument& dom, Recordset& rsOperator, Recordset& rsAlert,
                        std::string& sInfoString, Connection& cn);
  void SendMsgTermData(XmlDocument& dom, Recordset& rsOperator, Recordset& rsAlert,
                       Variant& SmsString, Variant& Gsm);
  Variant FilterAlertRecord(Variant& dom, Variant& rsAlert, Variant& NotifyType, Variant& Name);
  void GetLoginAndConnection();
  std::string GetResString(const std::string& sResNo);
  std::string LoadString(int32_t MsgID);
  Variant NullToZero(const Variant& vValue);
  Variant NullToStr(const Variant& vValue);

  std::vector<std::string_view> Methods() const override { return methods_.Names(); }
  Variant Invoke(std::string_view name, std::span<Variant> args) override;

  // The member state, for the host and for tests.
  GetDatasMembers& members() { return members_; }
  // The channels this component's runs tell through: the built-in ones, to
  // which a host or a test may add its own before a run. After a run they
  // hold what it counted.
  ChannelTable& channels() { return channels_; }
  const ChannelTable& channels() const { return channels_; }
  const RunLogs& last_logs() const { return last_logs_; }
  // What the last Preview found the run would do, operator by operator.
  const NoticePlan& last_plan() const { return last_plan_; }
  // Why the last set-up stopped short ("" when it completed or did not run),
  // set aside for a host that shows it when the run then fails; the result
  // document never carries it. Never holds a password.
  const std::string& set_up_failure() const { return set_up_failure_; }
  // The rows with a Null that a channel would take as text, found before the
  // last run sent anything (the run then failed with the first of them).
  const std::vector<std::string>& last_bad_rows() const { return members_.badRows; }
  // What the last Alert call told, counted as it was logged.
  const RunTally& last_tally() const { return members_.tally; }
  // False when the last Alert call's request was not a well-formed document,
  // or its account or year could not become part of a name (request_names.h):
  // the result then carries the parameter-error text with the flag "1".
  bool last_request_well_formed() const { return request_well_formed_; }

 private:
  std::string RunAlert(const std::string& strAlertXml, int32_t eAlertType, RunLogs& logs,
                       NoticePlan* plan, bool markSent);
  std::string TrappedRun(const std::string& strAlertXml, int32_t eAlertType, NoticePlan* plan,
                         bool markSent = false);
  std::string BuildResultXml(const std::string& flag, const std::string& description);
  MethodTable BuildMethodTable();

  GetDatasMembers members_;
  ChannelTable channels_ = BuiltInChannels();
  RunLogs last_logs_;
  NoticePlan last_plan_;
  std::string set_up_failure_;
  bool request_well_formed_ = true;
  MethodTable methods_;
};

}  // namespace q7
