#pragma once
// The two delivery libraries as the channels call them. The real ones are
// shared libraries loaded with dlopen, by the host before the run (which
// hands them to the run through its Env) or at the run's first call (a
// missing file or function is an error raised at that call), and kept loaded
// for the life of the clsGetDatas, so that a session or kept-alive connection
// lasts the run. Each is configured once, as it loads, and its run ended once.
// Tests put their own implementations in place through DeliveryLibraries.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/settings.h"

namespace q7 {

class SmsLibrary {
 public:
  virtual ~SmsLibrary() = default;
  // SMSCall(server, no string, message): `server` is passed writable and
  // holds afterwards what the library left in it. The raw 32-bit result.
  virtual int32_t SMSCall(std::string& server, const std::string& message) = 0;
  // The run is over: the library may close its connection and files now
  // rather than when it is unloaded, which a long-lived host does late. A
  // run that is ended already is not ended again.
  virtual void EndOfRun() {}
  // The messages written so far are to survive a power loss from here on:
  // before a record that calls them sent is committed. A library without a
  // sync entry is taken to need none.
  virtual void MakeDurable() {}
  // With [delivery] receipts: the next SMSCall's message carries `token`
  // (the library's SetReceiptToken). False when the library takes none.
  virtual bool SetReceiptToken(const std::string& /*token*/) { return false; }
};

class MailLibrary {
 public:
  virtual ~MailLibrary() = default;
  virtual int32_t IniSend() = 0;
  // Texts are UTF-16 for the library; an empty text goes as a null pointer.
  virtual int32_t Warn_NoFile(int32_t sendType, const std::u16string& address,
                              const std::u16string& contentType, const std::u16string& content,
                              const std::u16string& topic, const std::u16string& error) = 0;
  // The same send with the texts in UTF-8, as the channel holds them. A
  // library with a UTF-8 entry takes them as they are; any other gets them
  // through Warn_NoFile (this default), converted to UTF-16.
  virtual int32_t Warn_NoFileUtf8(int32_t sendType, const std::string& address,
                                  const std::string& contentType, const std::string& content,
                                  const std::string& topic, const std::string& error);
  virtual int32_t CloseSend() = 0;
  // With [delivery] receipts: the next send carries `token` (the library's
  // SetReceiptToken). False when the library takes none.
  virtual bool SetReceiptToken(const std::string& /*token*/) { return false; }
};

// Libraries loaded before a run, for the run to call instead of loading its
// own; either may be absent.
struct DeliveryLibrarySet {
  std::shared_ptr<SmsLibrary> sms;
  std::shared_ptr<MailLibrary> mail;
};

// The libraries of one clsGetDatas: those of `loaded`, and the others loaded
// on first use from the settings' paths (empty: the library built beside the
// program).
class DeliveryLibraries {
 public:
  explicit DeliveryLibraries(const Settings& settings, DeliveryLibrarySet loaded = {})
      : settings_(settings), sms_(std::move(loaded.sms)), mail_(std::move(loaded.mail)) {}

  SmsLibrary& Sms();
  MailLibrary& Mail();

  // Tells a loaded SMS library that the run is over; loads nothing.
  void EndSmsRun() {
    if (sms_) sms_->EndOfRun();
  }

  // Asks a loaded SMS library to make its messages so far durable; loads
  // nothing.
  void MakeSmsDurable() {
    if (sms_) sms_->MakeDurable();
  }

  void UseSms(std::shared_ptr<SmsLibrary> library) { sms_ = std::move(library); }
  void UseMail(std::shared_ptr<MailLibrary> library) { mail_ = std::move(library); }

 private:
  const Settings& settings_;
  std::shared_ptr<SmsLibrary> sms_;
  std::shared_ptr<MailLibrary> mail_;
};

// The real libraries, loaded and handed their settings. Throw Error 53 / 453
// when the file or an entry is missing, Error 5 naming the settings key when
// the library refuses a setting.
std::shared_ptr<SmsLibrary> LoadSmsLibrary(const Settings& settings);
std::shared_ptr<MailLibrary> LoadMailLibrary(const Settings& settings);

}  // namespace q7
