#include "platform/outside/delivery_libraries.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/install_layout.h"
#include "platform/settings_table.h"
#include "platform/shared_library.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

using ConfigureFn = int32_t (*)(const char*, const char*);
using SmsCallFn = int32_t (*)(char*, char*, const char*);
using NoArgFn = int32_t (*)();
using WarnNoFileFn = int32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*,
                                 const char16_t*, const char16_t*);
using WarnNoFileUtf8Fn = int32_t (*)(int32_t, const char*, const char*, const char*, const char*,
                                     const char*);

std::string LibraryPath(const std::string& configured, const char* builtName) {
  return configured.empty() ? DeliveryLibraryPath(builtName) : configured;
}

// Hands the library the settings of the table's keys that go to `library`,
// when it takes any. A setting that the library refuses is an error naming
// the key (never the value, which may be a secret): a library left on its own
// defaults would deliver somewhere else.
void Configure(const SharedLibrary& library, std::string_view libraryName, const Settings& settings) {
  auto configure = reinterpret_cast<ConfigureFn>(library.OptionalFunction("ConfigureDelivery"));
  if (!configure) return;
  for (const SettingKey& key : SettingKeys()) {
    if (key.library != libraryName) continue;
    const std::string value = LibraryText(key.read(settings));
    if (value.empty() && !key.handedWhenEmpty) continue;
    if (configure(std::string(key.libraryName).c_str(), value.c_str()) != 1) {
      throw Error(errnum::kInvalidArgument, "The delivery library " + library.path() +
                                                " refuses the setting " + key.FullName());
    }
  }
}

const char16_t* TextOrNull(const std::u16string& text) {
  return text.empty() ? nullptr : text.c_str();
}

const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

using TokenFn = int32_t (*)(const char*);

// The library's SetReceiptToken, which a library of a site's own may lack.
bool GiveToken(const SharedLibrary& library, const std::string& token) {
  auto give = reinterpret_cast<TokenFn>(library.OptionalFunction("SetReceiptToken"));
  return give && give(token.c_str()) == 1;
}

class LoadedSmsLibrary final : public SmsLibrary {
 public:
  explicit LoadedSmsLibrary(const Settings& settings)
      : library_(LibraryPath(settings.sms.library, "libq7smsclient.so")),
        code_page_(settings.regional.ansi_code_page) {
    Configure(library_, "sms", settings);
    encoder_.emplace(code_page_);
  }
  // A run that failed before its dispatch loop ended it is ended here.
  ~LoadedSmsLibrary() override { EndOfRun(); }

  // The library closes its connection and files; its next message starts a
  // new run.
  void EndOfRun() override {
    if (!in_run_) return;
    in_run_ = false;
    auto close = reinterpret_cast<NoArgFn>(library_.OptionalFunction("CloseDelivery"));
    if (close) close();
  }
  // A failure is the library's to tell; the run goes on.
  void MakeDurable() override {
    if (!in_run_) return;
    auto sync = reinterpret_cast<NoArgFn>(library_.OptionalFunction("SyncDelivery"));
    if (sync) sync();
  }
  bool SetReceiptToken(const std::string& token) override { return GiveToken(library_, token); }
  LoadedSmsLibrary(const LoadedSmsLibrary&) = delete;
  LoadedSmsLibrary& operator=(const LoadedSmsLibrary&) = delete;

  int32_t SMSCall(std::string& server, const std::string& message) override {
    if (!call_) call_ = reinterpret_cast<SmsCallFn>(library_.Function("SMSCall"));
    in_run_ = true;
    if (server != server_.text) server_ = EncodedServer(server);
    // The library may rewrite the server text in place, within its length.
    writable_.assign(server_.bytes.begin(), server_.bytes.end());
    writable_.push_back('\0');
    // Text for a UTF-8 library goes unchecked: the library checks it as it
    // writes and replaces what is not valid, as Encode would.
    const bool asItIs = encoder_->PassesUtf8Through();
    if (!asItIs) encoded_message_ = encoder_->Encode(message);
    int32_t result = call_(writable_.data(), nullptr, (asItIs ? message : encoded_message_).c_str());
    if (server_.bytes == writable_.data()) {
      server = server_.text = server_.decoded;
    } else {
      server = DecodeText(std::string(writable_.data()), code_page_);
    }
    return result;
  }

 private:
  // The server text of the last call in the code page, worked out once for a
  // run that passes the same text for every message.
  struct ServerBytes {
    std::string text;     // as the caller passed it
    std::string bytes;    // in the code page
    std::string decoded;  // the bytes read back, as a call that leaves them unchanged returns them
  };

  ServerBytes EncodedServer(const std::string& server) {
    ServerBytes encoded{server, encoder_->Encode(server), ""};
    encoded.decoded = DecodeText(encoded.bytes, code_page_);
    return encoded;
  }

  SharedLibrary library_;
  std::string code_page_;
  std::optional<CodePageEncoder> encoder_;  // made once the library took the code page
  SmsCallFn call_ = nullptr;
  bool in_run_ = true;  // from its configuration, or its first message after an end, to its end
  ServerBytes server_;
  std::vector<char> writable_;
  std::string encoded_message_;
};

class LoadedMailLibrary final : public MailLibrary {
 public:
  explicit LoadedMailLibrary(const Settings& settings)
      : library_(LibraryPath(settings.mail.library, "libq7postlink.so")) {
    Configure(library_, "mail", settings);
  }

  int32_t IniSend() override {
    return reinterpret_cast<NoArgFn>(library_.Function("IniSend"))();
  }
  int32_t CloseSend() override {
    return reinterpret_cast<NoArgFn>(library_.Function("CloseSend"))();
  }
  bool SetReceiptToken(const std::string& token) override { return GiveToken(library_, token); }
  int32_t Warn_NoFile(int32_t sendType, const std::u16string& address,
                      const std::u16string& contentType, const std::u16string& content,
                      const std::u16string& topic, const std::u16string& error) override {
    auto send = reinterpret_cast<WarnNoFileFn>(library_.Function("Warn_NoFile"));
    return send(sendType, TextOrNull(address), TextOrNull(contentType), TextOrNull(content),
                TextOrNull(topic), TextOrNull(error));
  }
  int32_t Warn_NoFileUtf8(int32_t sendType, const std::string& address, const std::string& contentType,
                          const std::string& content, const std::string& topic,
                          const std::string& error) override {
    auto send = reinterpret_cast<WarnNoFileUtf8Fn>(library_.OptionalFunction("Warn_NoFileUtf8"));
    if (!send) return MailLibrary::Warn_NoFileUtf8(sendType, address, contentType, content, topic, error);
    return send(sendType, TextOrNull(address), TextOrNull(contentType), TextOrNull(content),
                TextOrNull(topic), TextOrNull(error));
  }

 private:
  SharedLibrary library_;
};

}  // namespace

int32_t MailLibrary::Warn_NoFileUtf8(int32_t sendType, const std::string& address,
                                     const std::string& contentType, const std::string& content,
                                     const std::string& topic, const std::string& error) {
  return Warn_NoFile(sendType, Utf8ToUtf16(address), Utf8ToUtf16(contentType), Utf8ToUtf16(content),
                     Utf8ToUtf16(topic), Utf8ToUtf16(error));
}

std::shared_ptr<SmsLibrary> LoadSmsLibrary(const Settings& settings) {
  return std::make_shared<LoadedSmsLibrary>(settings);
}

std::shared_ptr<MailLibrary> LoadMailLibrary(const Settings& settings) {
  return std::make_shared<LoadedMailLibrary>(settings);
}

SmsLibrary& DeliveryLibraries::Sms() {
  if (!sms_) sms_ = LoadSmsLibrary(settings_);
  return *sms_;
}

MailLibrary& DeliveryLibraries::Mail() {
  if (!mail_) mail_ = LoadMailLibrary(settings_);
  return *mail_;
}

}  // namespace q7
