/*
 * Turns the XML text of an alert request into a result document, and offers the single steps by
 * C++ call or by name. Alert, Preview and MarkSent meet in TrappedRun, which answers errors as a
 * document; inside it RunAlert loads the request, does the set-up and hands over to the notify
 * step. A null plan means a real run. The steps share members_, so one called alone works with the
 * account, year and connection that an earlier set-up left there.
 */
#include "component/cls_get_datas.h"

#include <new>

#include "component/alert_types.h"
#include "component/login_and_connection.h"
#include "component/request_names.h"
#include "component/result_document.h"
#include "notify/dispatch_loop.h"
#include "notify/mail_channel.h"
#include "notify/message_centre_channel.h"
#include "component/run_context_of.h"
#include "notify/sms_channel.h"
#include "platform/conversions.h"
#include "platform/error.h"
#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr const char* kXmlParamErrKey = "Q7.CW.APAR.APARAlert.XML_Param_Err";
constexpr const char* kAlertSuccessKey = "Q7.CW.APAR.APARAlert.Alert_Success";
constexpr const char* kNoAlertInfoKey = "Q7.CW.APAR.APARAlert.No_Alert_Info";

// The error in flight, as the system's one error type: anything else that a
// library throws becomes an error with a number of its own.
Error CurrentError() {
  // The bare throw needs an error in flight, so this may be called only while a catch block is
  // handling one. Error and bad_alloc derive from std::exception and have to be caught before it.
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Error(errnum::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    return Error(errnum::kInternalError, std::string("Internal error: ") + e.what());
  }
}

// By-reference text arguments of a call by name: read from the caller's
// variants and written back when the call ends, by an error too, so that log
// items already appended are never lost.
class TextArgs {
 public:
  // `from` is the index of the first text: with 1, args[1] becomes texts_[0]. An Empty argument
  // starts as an empty text.
  TextArgs(std::span<Variant> args, size_t from) : args_(args.subspan(from)) {
    for (const Variant& v : args_) texts_.push_back(v.IsEmpty() ? std::string() : ToText(v));
  }
  ~TextArgs() {
    for (size_t i = 0; i < texts_.size(); ++i) args_[i] = Variant(std::move(texts_[i]));
  }
  // A copy would write its own texts back over the same arguments a second time.
  TextArgs(const TextArgs&) = delete;
  TextArgs& operator=(const TextArgs&) = delete;
  std::string& operator[](size_t i) { return texts_[i]; }

 private:
  std::span<Variant> args_;
  std::vector<std::string> texts_;
};

// Whether the run would write a log item: every planned notice does, but one
// the ledger holds as told or given up, which it skips.
bool WouldLog(const NoticePlan& plan) {
  for (const PlannedNotice& notice : plan) {
    if (notice.logsItem) return true;
  }
  return false;
}

}  // namespace

clsGetDatas::clsGetDatas(Env& env) : members_(env), methods_(BuildMethodTable()) {
  SetUpResourceReader(env);
}

int32_t clsGetDatas::Warn_NoFile(int32_t sendType, std::string sAddress,
                                 std::string sContend_type, std::string sContendValue,
                                 std::string sTopic, std::string sError) {
  return q7::Warn_NoFile(RunContextOf(members_), sendType, sAddress, sContend_type, sContendValue, sTopic,
                         sError);
}

std::string clsGetDatas::Alert(const std::string& strAlertXml, int32_t eAlertType) {
  return TrappedRun(strAlertXml, eAlertType, nullptr);
}

std::string clsGetDatas::Preview(const std::string& strAlertXml) {
  // A run that ends before the notify step, say on a malformed request, must not leave the
  // previous plan to be read.
  last_plan_.clear();
  return TrappedRun(strAlertXml, eTermData, &last_plan_);
}

std::string clsGetDatas::MarkSent(const std::string& strAlertXml) {
  last_plan_.clear();
  return TrappedRun(strAlertXml, eTermData, &last_plan_, true);
}

std::string clsGetDatas::TrappedRun(const std::string& strAlertXml, int32_t eAlertType,
                                    NoticePlan* plan, bool markSent) {
  // Declared outside the try so that items logged before an error still reach last_logs_.
  RunLogs logs;
  std::string result;
  try {
    result = RunAlert(strAlertXml, eAlertType, logs, plan, markSent);
  } catch (const std::exception&) {
    const Error error = CurrentError();
    last_logs_ = std::move(logs);
    // An error while answering the error is not trapped: Alert fails with it.
    return BuildResultXml(std::to_string(error.number()), error.description());
  }
  last_logs_ = std::move(logs);
  return result;
}

std::string clsGetDatas::RunAlert(const std::string& strAlertXml, int32_t eAlertType,
                                  RunLogs& logs, NoticePlan* plan, bool markSent) {
  // The failure text, tally and bad rows describe one call, so those of the previous one go first.
  set_up_failure_.clear();
  members_.tally = RunTally{};
  members_.badRows.clear();
  XmlDocument& dom = members_.dom();
  request_well_formed_ = dom.LoadXml(strAlertXml);
  if (request_well_formed_) {
    // A document that loads can still hold an unusable account or year; the reason is kept, and
    // the request then counts as malformed.
    set_up_failure_ = UnusableRequestName(dom);
    request_well_formed_ = set_up_failure_.empty();
  }
  // Answered before set-up, so no connection or login is tried. The flag is "1" here as well as
  // for a run that logged something, so the flag alone does not tell them apart.
  if (!request_well_formed_) return BuildResultXml("1", GetResString(kXmlParamErrKey));
  // The run goes on when set-up stopped short; the reason is only kept for the host.
  set_up_failure_ = q7::GetLoginAndConnection(members_);
  InitMultiLang(members_.env);
  if (eAlertType == eTermData) {
    TermDataRun run = TermDataRunOf(members_);
    q7::AlertForTermData(run, channels_, dom, logs, plan, markSent);
  }
  // With a plan, the planned notices decide; without one, a single non-empty log is enough for
  // "1". An eAlertType other than eTermData logs nothing and answers "0".
  const bool logged = plan ? WouldLog(*plan)
                           : !logs.SmsString.empty() || !logs.MailString.empty() ||
                                 !logs.sInfoString.empty();
  return BuildResultXml(logged ? "1" : "0",
                        GetResString(logged ? kAlertSuccessKey : kNoAlertInfoKey));
}

// Until set-up has read them, account and year are empty, so a new instance answers a malformed
// request with neither.
std::string clsGetDatas::BuildResultXml(const std::string& flag, const std::string& description) {
  return q7::BuildResultXml(flag, description, members_.m_sAccount, members_.m_sYear);
}

Variant clsGetDatas::AlertForTermData(XmlDocument& dom, std::string& SmsString,
                                      std::string& MailString, std::string& sInfoString) {
  RunLogs logs{std::move(SmsString), std::move(MailString), std::move(sInfoString)};
  // The caller's strings get every item back, also when an error ends the run.
  struct GiveBack {
    // giveBack is declared after logs and so destroyed before it: the texts it moves out still
    // exist then.
    RunLogs& logs;
    std::string &sms, &mail, &info;
    ~GiveBack() {
      sms = std::move(logs.SmsString);
      mail = std::move(logs.MailString);
      info = std::move(logs.sInfoString);
    }
  } giveBack{logs, SmsString, MailString, sInfoString};
  TermDataRun run = TermDataRunOf(members_);
  return q7::AlertForTermData(run, channels_, dom, logs);
}

void clsGetDatas::SendInfoTermData(XmlDocument&, Recordset& rsOperator, Recordset& rsAlert,
                                   std::string& sInfoString, Connection&) {
  q7::SendInfoTermData(RunContextOf(members_), rsOperator, rsAlert, sInfoString);
}

void clsGetDatas::SendMsgTermData(XmlDocument&, Recordset& rsOperator, Recordset& rsAlert,
                                  Variant& SmsString, Variant&) {
  // The items are appended to a plain text, not to SmsString itself, so both the normal and the
  // error path have to store it back.
  std::string log = SmsString.IsEmpty() ? std::string() : ToText(SmsString);
  try {
    q7::SendMsgTermData(RunContextOf(members_), rsOperator, rsAlert, log);
  } catch (...) {
    SmsString = Variant(std::move(log));  // items of earlier assets stay
    throw;
  }
  SmsString = Variant(std::move(log));
}

Variant clsGetDatas::FilterAlertRecord(Variant&, Variant&, Variant&, Variant&) { return Variant(); }

void clsGetDatas::GetLoginAndConnection() { set_up_failure_ = q7::GetLoginAndConnection(members_); }

std::string clsGetDatas::GetResString(const std::string& sResNo) { return q7::GetResString(sResNo); }

std::string clsGetDatas::LoadString(int32_t MsgID) { return q7::LoadString(MsgID); }

Variant clsGetDatas::NullToZero(const Variant& vValue) {
  return vValue.IsNull() ? Variant(int16_t{0}) : vValue;
}

Variant clsGetDatas::NullToStr(const Variant& vValue) {
  return vValue.IsNull() ? Variant(std::string()) : vValue;
}

Variant clsGetDatas::Invoke(std::string_view name, std::span<Variant> args) {
  return methods_.Invoke(name, args);
}

// The number after each name is the count of arguments its function takes: 6 for Warn_NoFile, a[0]
// to a[5].
MethodTable clsGetDatas::BuildMethodTable() {
  MethodTable t;
  t.Add("Warn_NoFile", 6, [this](std::span<Variant> a) {
    return Variant(Warn_NoFile(ToLong(a[0]), ToText(a[1]), ToText(a[2]), ToText(a[3]),
                               ToText(a[4]), ToText(a[5])));
  });
  t.Add("Alert", 2, [this](std::span<Variant> a) {
    return Variant(Alert(ToText(a[0]), ToLong(a[1])));
  });
  t.Add("AlertForTermData", 4, [this](std::span<Variant> a) {
    auto dom = As<XmlDocument>(a[0]);
    TextArgs logs(a, 1);
    // The result is built before `logs` is destroyed, which then writes the three texts to a[1] to
    // a[3].
    return AlertForTermData(*dom, logs[0], logs[1], logs[2]);
  });
  t.Add("SendInfoTermData", 5, [this](std::span<Variant> a) {
    auto dom = As<XmlDocument>(a[0]);
    auto rsOperator = As<Recordset>(a[1]);
    auto rsAlert = As<Recordset>(a[2]);
    auto cn = As<Connection>(a[4]);
    // A span of just a[3]: starting at 3 without the limit would take in a[4] too and overwrite
    // the connection with text.
    TextArgs info(a.subspan(3, 1), 0);
    SendInfoTermData(*dom, *rsOperator, *rsAlert, info[0], *cn);
    return Variant();
  });
  t.Add("SendMsgTermData", 5, [this](std::span<Variant> a) {
    // a[3] goes in as the Variant itself, since the method writes the log back to it.
    SendMsgTermData(*As<XmlDocument>(a[0]), *As<Recordset>(a[1]), *As<Recordset>(a[2]), a[3],
                    a[4]);
    return Variant();
  });
  t.Add("FilterAlertRecord", 4,
        [this](std::span<Variant> a) { return FilterAlertRecord(a[0], a[1], a[2], a[3]); });
  t.Add("GetLoginAndConnection", 0, [this](std::span<Variant>) {
    GetLoginAndConnection();
    return Variant();
  });
  t.Add("GetResString", 1,
        [this](std::span<Variant> a) { return Variant(GetResString(ToText(a[0]))); });
  t.Add("LoadString", 1,
        [this](std::span<Variant> a) { return Variant(LoadString(ToLong(a[0]))); });
  t.Add("NullToZero", 1, [this](std::span<Variant> a) { return NullToZero(a[0]); });
  t.Add("NullToStr", 1, [this](std::span<Variant> a) { return NullToStr(a[0]); });
  return t;
}

}  // namespace q7
