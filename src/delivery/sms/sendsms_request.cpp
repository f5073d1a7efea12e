#include "delivery/sms/sendsms_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace q7::sms {
namespace {

static_assert(LIBCURL_VERSION_NUM >= 0x075200, "curl_easy_escape without a handle needs 7.82");

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

std::optional<std::string> Escape(std::string_view value) {
  CurlText escaped(curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())));
  if (!escaped) return std::nullopt;
  return std::string(escaped.get());
}

bool AppendParameter(CURLU* url, std::string_view name, std::string_view value) {
  auto escaped = Escape(value);
  if (!escaped) return false;
  std::string parameter = std::string(name) + "=" + *escaped;
  return curl_url_set(url, CURLUPART_QUERY, parameter.c_str(), CURLU_APPENDQUERY) == CURLUE_OK;
}

const char* CodingFor(std::string_view text) {
  bool beyond_ascii = std::any_of(text.begin(), text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond_ascii ? "2" : "0";
}

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  CurlText owned(text);
  return std::string(owned.get());
}

std::optional<std::string> Origin(CURLU* url) {
  auto scheme = Part(url, CURLUPART_SCHEME);
  auto host = Part(url, CURLUPART_HOST);
  auto port = Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return *scheme + "://" + *host + ":" + *port;
}

bool IsHttp(CURLU* url) {
  auto scheme = Part(url, CURLUPART_SCHEME);
  return scheme && (*scheme == "http" || *scheme == "https");
}

}  // namespace

std::optional<SendsmsRequest> BuildSendsmsRequest(const std::string& sendsms_url,
                                                  const SmsMessage& message,
                                                  const SmsSettings& settings) {
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, sendsms_url.c_str(), 0) != CURLUE_OK ||
      !IsHttp(url.get())) {
    return std::nullopt;
  }
  const std::pair<std::string_view, std::string_view> parameters[] = {
      {"username", settings.username}, {"password", settings.password},
      {"to", message.number},          {"text", message.text},
      {"charset", settings.charset},   {"coding", CodingFor(message.text)},
  };
  for (const auto& [name, value] : parameters) {
    if (!AppendParameter(url.get(), name, value)) return std::nullopt;
  }
  auto full = Part(url.get(), CURLUPART_URL);
  auto origin = Origin(url.get());
  if (!full || !origin) return std::nullopt;
  return SendsmsRequest{std::move(*full), std::move(*origin)};
}

}  // namespace q7::sms
