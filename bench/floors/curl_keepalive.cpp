// Floor of the Kannel client: the same sendsms GETs through one libcurl handle
// that keeps its connection alive. Its figure that counts is CPU time.
//   q7floor_curl_keepalive URLS_FILE
#include <curl/curl.h>

#include <string>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

namespace {

size_t KeepAnswer(char* data, size_t size, size_t count, void* answer) {
  static_cast<std::string*>(answer)->append(data, size * count);
  return size * count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) q7::bench::Fail("usage: URLS_FILE");
  const auto urls = q7::bench::ReadLines(argv[1]);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  q7::bench::FloorClock clock;
  CURL* handle = curl_easy_init();
  std::string answer;
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  for (const std::string& url : urls) {
    answer.clear();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK || status / 100 != 2) q7::bench::Fail("sendsms failed:", answer.c_str());
  }
  curl_easy_cleanup(handle);
  clock.Report();
  return 0;
}
