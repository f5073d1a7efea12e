#include "delivery/sms/kannel_client.h"

#include <algorithm>
#include <string_view>

#include "delivery/sms/sendsms_answer.h"
#include "delivery/sms/sendsms_request.h"
#include "platform/secret_forms.h"

namespace q7::sms {
namespace {

// Kannel's answers are one short line; a longer body is read but not kept.
constexpr size_t kLongestKeptAnswer = 1024;
// How much of an answer a note shows.
constexpr size_t kLongestShownAnswer = 200;

// Reports all bytes as taken, even those dropped, because libcurl ends the transfer with a write
// error on any other count. With 1000 bytes held and 100 arriving, 24 are kept and 100 returned.
size_t KeepAnswer(char* data, size_t size, size_t count, void* answer_text) {
  auto& answer = *static_cast<std::string*>(answer_text);
  size_t bytes = size * count;
  if (answer.size() < kLongestKeptAnswer) {
    answer.append(data, std::min(bytes, kLongestKeptAnswer - answer.size()));
  }
  return bytes;
}

// The handle keeps the address of `answer`, so that string must stay in place as long as the
// handle is used. The empty proxy name is what turns off proxies from the environment.
bool SetFixedOptions(CURL* handle, std::string& answer) {
  return curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_PROXY, "") == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepAnswer) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
}

// Separates a URL libcurl cannot use, where trying the same one again cannot help, from failures
// of the exchange itself.
SmsResult ClassifyFailure(CURLcode code) {
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    return SmsResult::kNoTransport;
  }
  return SmsResult::kTransportFailure;
}

// The answer as one line of bounded length, the password (should a gateway
// ever echo it, say percent-encoded from the query) blotted out before the
// answer is cut, so that no part of it is left at the cut.
std::string AnswerToShow(std::string_view answer, const SmsSettings& settings) {
  std::string shown = MaskSecretForms(std::string(answer),
                                      SecretForms(settings.username, settings.password));
  shown.resize(std::min(shown.size(), kLongestShownAnswer));
  std::replace_if(shown.begin(), shown.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, ' ');
  // npos means that nothing but blanks is left, and the text is emptied; the min below covers the
  // same case, as erase throws for a start past the end.
  size_t end = shown.find_last_not_of(' ');
  shown.erase(end == std::string::npos ? 0 : end + 1);
  shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
  return shown.empty() ? "(no text)" : shown;
}

}  // namespace

KannelClient::~KannelClient() { Close(); }

void KannelClient::Close() {
  if (handle_) curl_easy_cleanup(handle_);
  handle_ = nullptr;
}

// A handle that did not take every fixed option is closed rather than used, so no message goes out
// with a proxy or redirects enabled. The next Send tries anew.
bool KannelClient::Ready() {
  if (handle_) return true;
  handle_ = curl_easy_init();
  if (handle_ && !SetFixedOptions(handle_, answer_)) Close();
  return handle_ != nullptr;
}

SmsResult KannelClient::Send(const GatewayUrl& gateway, const SmsMessage& message,
                             const SmsSettings& settings, std::string& reason) {
  if (!Ready()) {
    reason = "SMS not sent to " + gateway.key + ": libcurl cannot start";
    return SmsResult::kTransportFailure;
  }
  url_.clear();
  AppendSendsmsUrl(url_, gateway, message, settings);
  answer_.clear();
  if (curl_easy_setopt(handle_, CURLOPT_URL, url_.c_str()) != CURLE_OK ||
      curl_easy_setopt(handle_, CURLOPT_TIMEOUT, settings.timeout_s) != CURLE_OK ||
      curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, settings.timeout_s) != CURLE_OK) {
    reason = "SMS not sent to " + gateway.key + ": libcurl refused the request";
    return SmsResult::kTransportFailure;
  }
  CURLcode code = curl_easy_perform(handle_);
  if (code != CURLE_OK) {
    reason = "SMS not sent to " + gateway.key + ": " + curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT) {
      reason += " (timeout_s = " + std::to_string(settings.timeout_s) + ")";
    }
    return ClassifyFailure(code);
  }
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  SmsResult result = ClassifyAnswer(status, answer_);
  if (result != SmsResult::kSent) {
    reason = (result == SmsResult::kRefused ? "SMS refused by " : "SMS not sent to ") + gateway.key +
             ": HTTP " + std::to_string(status) + ": " + AnswerToShow(answer_, settings);
  }
  return result;
}

}  // namespace q7::sms
