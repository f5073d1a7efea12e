#include "delivery/sms/kannel_client.h"

#include <algorithm>

#include "delivery/sms/sendsms_answer.h"
#include "delivery/sms/sendsms_request.h"

namespace q7::sms {
namespace {

// Kannel's answers are one short line; a longer body is read but not kept.
constexpr size_t kLongestKeptAnswer = 1024;

size_t KeepAnswer(char* data, size_t size, size_t count, void* answer_text) {
  auto& answer = *static_cast<std::string*>(answer_text);
  size_t bytes = size * count;
  if (answer.size() < kLongestKeptAnswer) {
    answer.append(data, std::min(bytes, kLongestKeptAnswer - answer.size()));
  }
  return bytes;
}

bool SetFixedOptions(CURL* handle) {
  return curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_PROXY, "") == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepAnswer) == CURLE_OK;
}

bool SetRequestOptions(CURL* handle, const std::string& url, long timeout_s,
                       std::string& answer) {
  return curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeout_s) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout_s) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
}

SmsResult ClassifyFailure(CURLcode code) {
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    return SmsResult::kNoTransport;
  }
  return SmsResult::kTransportFailure;
}

}  // namespace

KannelClient::~KannelClient() {
  if (handle_) curl_easy_cleanup(handle_);
}

CURL* KannelClient::HandleFor(const std::string& origin) {
  if (handle_ && origin == origin_) return handle_;
  if (handle_) curl_easy_cleanup(handle_);
  origin_.clear();
  handle_ = curl_easy_init();
  if (handle_ && !SetFixedOptions(handle_)) {
    curl_easy_cleanup(handle_);
    handle_ = nullptr;
  }
  if (handle_) origin_ = origin;
  return handle_;
}

SmsResult KannelClient::Send(const std::string& sendsms_url, const SmsMessage& message,
                             const SmsSettings& settings) {
  auto request = BuildSendsmsRequest(sendsms_url, message, settings);
  if (!request) return SmsResult::kNoTransport;
  CURL* handle = HandleFor(request->origin);
  std::string answer;
  if (!handle || !SetRequestOptions(handle, request->url, settings.timeout_s, answer)) {
    return SmsResult::kTransportFailure;
  }
  CURLcode code = curl_easy_perform(handle);
  // The handle must not keep pointing at this call's buffer.
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  if (code != CURLE_OK) return ClassifyFailure(code);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return ClassifyAnswer(status, answer);
}

}  // namespace q7::sms
