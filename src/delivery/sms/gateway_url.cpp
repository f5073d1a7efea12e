/*
 * Lets libcurl's URL parser take a URL apart, turns down those with parts a gateway may not carry,
 * and joins the rest into one key. Comparing two gateways is then a plain string comparison.
 */
#include "delivery/sms/gateway_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace q7::sms {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part of `url`, or empty when the URL has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  // libcurl allocates the part's text, so it is copied and given back with curl_free.
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<GatewayUrl> ParseGatewayUrl(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  const std::string text(url);
  // c_str() would end at a NUL, and only the text before it would be parsed and judged.
  if (!parsed || text.find('\0') != std::string::npos ||
      curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  for (CURLUPart forbidden : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS,
                              CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    if (Part(parsed.get(), forbidden)) return std::nullopt;
  }
  auto scheme = Part(parsed.get(), CURLUPART_SCHEME);
  auto host = Part(parsed.get(), CURLUPART_HOST);
  auto port = Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto path = Part(parsed.get(), CURLUPART_PATH);
  if (!scheme || !host || host->empty() || !port || !path) return std::nullopt;
  *scheme = LowerCase(*scheme);
  if (*scheme != "http" && *scheme != "https") return std::nullopt;
  if (path->empty()) *path = "/";
  return GatewayUrl{*scheme + "://" + LowerCase(*host) + ":" + *port + *path};
}

}  // namespace q7::sms
