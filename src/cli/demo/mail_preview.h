#pragma once
// Pictures of the demo's mails as a browser shows them, one per language, so
// that whoever runs the demo sees the mail without a mail client.
#include <map>
#include <string>
#include <vector>

namespace q7 {

struct MailPreviews {
  std::vector<std::string> pictures;  // PNG files written, one per language
  std::string note;                   // why there are none, when there are none
};

// For the first mail of each language in MAILDIR/new (the language of its
// recipient in `localeByAddress`), writes its HTML part to
// PREVIEWDIR/<locale>.html and a screenshot of it, as headless Chromium
// shows it, to PREVIEWDIR/<locale>.png. Without Chromium nothing is written
// and the note says so.
MailPreviews WriteMailPreviews(const std::string& maildir, const std::string& previewDir,
                               const std::map<std::string, std::string>& localeByAddress);

// The language of each user's e-mail address, from the system database in
// `dir`; empty when it cannot be read.
std::map<std::string, std::string> RecipientLocales(const std::string& dir);

}  // namespace q7
