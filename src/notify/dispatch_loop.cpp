#include "notify/dispatch_loop.h"

#include <iostream>
#include <utility>

#include "data/operators.h"
#include "data/period_check.h"
#include "notify/channel_flags.h"
#include "notify/delivery_bounds.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
#include "notify/mail_notice.h"
#include "notify/message_centre_notice.h"
#include "notify/row_check.h"
#include "notify/sms_notice.h"
#include "platform/conversions.h"
#include "platform/error.h"
#include "platform/outside/sms_gateway.h"
#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr int32_t kAlertTitleText = 15457;
constexpr const char* kNoMobileKey = "Q7.nb.nbalert.clssendmsg.00002";
constexpr const char* kNoEmailKey = "Q7.nb.nbalert.clssendmsg.00003";

// The mail library's session from IniSend on: CloseSend is called once, by
// Close on the normal path or, when an error ends the run, as the error
// leaves the run, before it goes on to the trap.
class MailSendSession {
 public:
  // Loads the library and calls IniSend when `on`; a session that IniSend did
  // not open is not closed.
  MailSendSession(DeliveryLibraries& libraries, bool on) {
    if (!on) return;
    MailLibrary& library = libraries.Mail();
    library.IniSend();
    library_ = &library;
  }
  ~MailSendSession() {
    // The run's own error is what counts: a failing close must not replace it.
    try {
      Close();
    } catch (...) {
    }
  }
  MailSendSession(const MailSendSession&) = delete;
  MailSendSession& operator=(const MailSendSession&) = delete;

  void Close() {
    if (MailLibrary* library = std::exchange(library_, nullptr)) library->CloseSend();
  }

 private:
  MailLibrary* library_ = nullptr;
};

// Ends the SMS library's run (its connection and outbox files) on every way
// out of the loop, so that a host that keeps the component between runs holds
// nothing open in between.
class SmsRunEnd {
 public:
  explicit SmsRunEnd(DeliveryLibraries& libraries) : libraries_(libraries) {}
  ~SmsRunEnd() { libraries_.EndSmsRun(); }
  SmsRunEnd(const SmsRunEnd&) = delete;
  SmsRunEnd& operator=(const SmsRunEnd&) = delete;

 private:
  DeliveryLibraries& libraries_;
};

// The run's delivery bounds, known to the channels while the loop runs.
class BoundsInPlace {
 public:
  BoundsInPlace(GetDatasMembers& members, DeliveryBounds& bounds) : members_(members) {
    members_.bounds = &bounds;
  }
  ~BoundsInPlace() { members_.bounds = nullptr; }
  BoundsInPlace(const BoundsInPlace&) = delete;
  BoundsInPlace& operator=(const BoundsInPlace&) = delete;

 private:
  GetDatasMembers& members_;
};

class Run {
 public:
  Run(GetDatasMembers& members, XmlDocument& dom, std::string& sms, std::string& mail,
      std::string& info)
      : m_(members), dom_(dom), sms_(sms), mail_(mail), info_(info) {}

  void Go(std::shared_ptr<Recordset> rsAlert) {
    rsAlert_ = std::move(rsAlert);
    m_.m_sTitle = LoadString(kAlertTitleText);
    rsOperator_ = GetOperators(dom_, m_.cn());
    if (rsOperator_->Bof() && rsOperator_->Eof()) {
      rsOperator_->Close();
      m_.cn().Close();
      return;
    }
    DeliveryBounds bounds(m_.env, std::cerr);
    BoundsInPlace boundsInPlace(m_, bounds);
    SmsRunEnd smsRunEnd(m_.libraries);
    ReadBeforeSending();
    if (bounds.StopRequested()) throw Error::UserInterrupt();
    MailSendSession mailSession(m_.libraries, flags_.mail);
    // The purge commits on its own; each operator's posts commit before that
    // operator's SMS and mail go out, so no write lock is held while a
    // library talks to a server.
    if (flags_.infoCentre) PurgeAlertMessages(m_);
    // A stop is taken between operators: the one in hand keeps its posts,
    // and its deliveries that had not started are logged as not sent.
    while (!rsOperator_->Eof() && !bounds.StopRequested()) TakeTurn();
    bounds.ReportHeldBack();
    mailSession.Close();
    rsAlert_->Close();
    rsOperator_->Close();
    m_.cn().Close();
    if (bounds.StopRequested()) throw Error::UserInterrupt();
  }

 private:
  // Everything the channels will read, before the first side effect (the
  // mail session, the purge, a post): the switches, the SMS gateway and
  // server, and the rows, so that a request without an SMS server or one bad
  // row fails the run with the error the channels would have met, before
  // anything was deleted, posted or sent.
  void ReadBeforeSending() {
    flags_ = ReadChannelFlags(dom_);
    if (flags_.sms) {
      gateway_ = m_.env.CreateObject(kSmsGatewayClassName);
      m_.m_sSmsServer = ToText(NodeAttribute(dom_.SelectSingleNode("//Communication/Sms"), "server"));
    }
    CheckRowsBeforeSending(m_, flags_, *rsOperator_, *rsAlert_, m_.badRows);
  }

  std::string OperatorName() { return OperatorText(*rsOperator_, "cUser_Name"); }

  void TakeTurn() {
    std::string smsNote, mailNote;
    rsAlert_->MoveFirst();
    if (flags_.infoCentre) SendInfoTermData(m_, *rsOperator_, *rsAlert_, info_);
    if (flags_.sms && LacksSmsContact(rsOperator_->Field("cUserHand"), m_.m_sSmsServer)) {
      smsNote = FormatLogItem(OperatorName(), kNoMobileKey);
    }
    if (flags_.mail && MissingText(rsOperator_->Field("cUserEmail"))) {
      mailNote = FormatLogItem(OperatorName(), kNoEmailKey);
    }
    if (TurnIsServed(flags_, !smsNote.empty(), !mailNote.empty())) {
      rsAlert_->MoveFirst();
      if (flags_.sms) SendMsgTermData(m_, *rsOperator_, *rsAlert_, sms_);
      rsAlert_->MoveFirst();
      if (flags_.mail) SendMailTermData(m_, *rsOperator_, *rsAlert_, mail_);
    } else {
      sms_ += smsNote;
      mail_ += mailNote;
      m_.tally.noMobile += smsNote.empty() ? 0 : 1;
      m_.tally.noAddress += mailNote.empty() ? 0 : 1;
    }
    rsOperator_->MoveNext();
  }

  GetDatasMembers& m_;
  XmlDocument& dom_;
  std::string& sms_;
  std::string& mail_;
  std::string& info_;
  ChannelFlags flags_;
  std::shared_ptr<Object> gateway_;
  std::shared_ptr<Recordset> rsAlert_;
  std::shared_ptr<Recordset> rsOperator_;
};

}  // namespace

Variant AlertForTermData(GetDatasMembers& members, XmlDocument& dom, std::string& SmsString,
                         std::string& MailString, std::string& sInfoString) {
  std::shared_ptr<Recordset> rsAlert = OpenExpiringAssets(members);
  if (!rsAlert) return Variant();
  Run(members, dom, SmsString, MailString, sInfoString).Go(std::move(rsAlert));
  return Variant();
}

}  // namespace q7
