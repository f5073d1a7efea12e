/*
 * Turns the mails of a Maildir into one HTML page and one PNG per recipient language. Each file is
 * read whole, its To address is looked up in the locale map, and its HTML part is decoded, saved
 * and rendered by headless Chromium. The parsing relies on the exact header layout and CRLF line
 * ends it searches for and is no general MIME reader.
 */
#include "cli/demo/mail_preview.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/demo/headless_chromium.h"
#include "cli/mime_header.h"
#include "cli/user_locales.h"

namespace q7 {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of the header `name` in the header block `head` (unfolded lines
// are enough for the headers the library writes).
std::string HeaderValue(const std::string& head, const std::string& name) {
  // The leading line break ties the match to the start of a line, so "To" does not match inside
  // "Reply-To".
  const std::string start = "\r\n" + name + ": ";
  std::size_t at = ("\r\n" + head).find(start);
  if (at == std::string::npos) return "";
  // The search ran on a text two characters longer than `head`, hence the - 2. For "To: x" the
  // match is at 0, `start` has 6 characters, and the value begins at 4.
  at += start.size() - 2;
  return head.substr(at, head.find("\r\n", at) - at);
}

// The decoded text/html part of a mail the library wrote, "" when it has none.
std::string HtmlPart(const std::string& mail) {
  const std::string type = "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: ";
  std::size_t at = mail.find(type);
  if (at == std::string::npos) return "";
  at += type.size();
  const std::size_t eol = mail.find("\r\n", at);
  // The encoding must be the part's last header, with the blank line right after it.
  if (eol == std::string::npos || mail.compare(eol, 4, "\r\n\r\n") != 0) return "";
  const std::string encoding = mail.substr(at, eol - at);
  at = eol + 4;
  // The line break before the boundary belongs to the boundary.
  std::size_t end = mail.find("\r\n--", at);
  return DecodeBody(mail.substr(at, end == std::string::npos ? std::string::npos : end - at), encoding);
}

}  // namespace

std::map<std::string, std::string> RecipientLocales(const std::string& dir) {
  return UserLocales(dir, "cUserEmail");
}

MailPreviews WriteMailPreviews(const std::string& maildir, const std::string& previewDir,
                               const std::map<std::string, std::string>& localeByAddress) {
  MailPreviews previews;
  if (!ChromiumIsInstalled()) {
    previews.note = std::string("no previews: ") + kChromiumPath + " is not installed";
    return previews;
  }
  std::vector<fs::path> mails;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(maildir + "/new", ec)) mails.push_back(entry.path());
  // Makes "first mail of a language" the one with the lowest file name.
  std::sort(mails.begin(), mails.end());
  fs::create_directories(previewDir, ec);
  std::set<std::string> shown;
  for (const fs::path& mail : mails) {
    const std::string raw = ReadFile(mail);
    // The + 2 keeps the line break of the last header, which HeaderValue needs to find the value's
    // end.
    auto locale = localeByAddress.find(HeaderValue(raw.substr(0, raw.find("\r\n\r\n") + 2), "To"));
    // The insert is tested last, so a mail whose recipient has no known locale does not use up a
    // language.
    if (locale == localeByAddress.end() || locale->second.empty() || !shown.insert(locale->second).second) continue;
    const std::string html = HtmlPart(raw);
    if (html.empty()) continue;
    const fs::path page = fs::path(previewDir) / (locale->second + ".html");
    const fs::path picture = fs::path(previewDir) / (locale->second + ".png");
    // The temporary stream closes at the end of this statement, so the page is written out before
    // Chromium opens it.
    std::ofstream(page, std::ios::binary) << html;
    // Removes a picture from an earlier run, so that the exists test below speaks for this one.
    fs::remove(picture, ec);
    ChromiumRun run = RunHeadlessChromium(FileUrl(fs::absolute(page).string()),
                                          {"--hide-scrollbars", "--window-size=1600,600",
                                           "--screenshot=" + fs::absolute(picture).string()});
    if (run.finished && fs::exists(picture)) previews.pictures.push_back(picture.string());
  }
  if (previews.pictures.empty()) previews.note = "no previews: Chromium made no screenshot";
  return previews;
}

}  // namespace q7
