// Floor of the SMTP transport: the same mails sent in one session through a
// bare libcurl SMTP client (one handle, its connection kept between mails).
//   q7floor_smtp_client SMTP_URL FROM MAILS_FILE
// MAILS_FILE holds one "RECIPIENT<TAB>MESSAGE_FILE" a line.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

namespace {

// One mail, fully in memory before the clock starts; the recipient already carries its angle
// brackets.
struct Mail {
  std::string recipient;
  std::string content;
};

// How far libcurl has read into one mail. It only points at the content, so the Mail must outlive
// the transfer.
struct Cursor {
  const std::string* content;
  size_t offset;
};

// Hands libcurl the next piece, never more than its buffer holds. With a 16,384-byte buffer a
// 20,000-byte mail goes out as 16,384, then 3,616, then 0 bytes, and the 0 ends the mail.
size_t ReadContent(char* buffer, size_t size, size_t count, void* user) {
  auto* cursor = static_cast<Cursor*>(user);
  const size_t take = std::min(size * count, cursor->content->size() - cursor->offset);
  std::memcpy(buffer, cursor->content->data() + cursor->offset, take);
  cursor->offset += take;
  return take;
}

std::vector<Mail> ReadMails(const std::string& list) {
  std::vector<Mail> mails;
  for (const std::string& line : q7::bench::ReadLines(list)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) q7::bench::Fail("bad mail list line", line.c_str());
    // Only the first tab splits the line, so a later one belongs to the file name.
    mails.push_back({"<" + line.substr(0, tab) + ">", q7::bench::ReadWhole(line.substr(tab + 1))});
  }
  return mails;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) q7::bench::Fail("usage: SMTP_URL FROM MAILS_FILE");
  const auto mails = ReadMails(argv[3]);
  const std::string from = std::string("<") + argv[2] + ">";
  curl_global_init(CURL_GLOBAL_DEFAULT);
  q7::bench::FloorClock clock;
  CURL* handle = curl_easy_init();
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_URL, argv[1]);
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadContent);
  for (const Mail& mail : mails) {
    curl_slist* recipients = curl_slist_append(nullptr, mail.recipient.c_str());
    // A new cursor for each mail starts at offset 0, while the handle and its other options are
    // kept.
    Cursor cursor{&mail.content, 0};
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(handle, CURLOPT_READDATA, &cursor);
    const CURLcode code = curl_easy_perform(handle);
    // libcurl does not copy the recipient list, so it can be freed only after the transfer has
    // returned.
    curl_slist_free_all(recipients);
    if (code != CURLE_OK) q7::bench::Fail("send failed:", curl_easy_strerror(code));
  }
  curl_easy_cleanup(handle);
  clock.Report();
  return 0;
}
