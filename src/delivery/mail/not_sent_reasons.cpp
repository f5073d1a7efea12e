#include "delivery/mail/not_sent_reasons.h"

namespace q7 {
namespace {

constexpr std::size_t kMostReasons = 20;

std::string Printable(std::string text) {
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return text;
}

std::string Masked(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace

void NotSentReasons::Tell(const std::string& reason) {
  std::string text = Printable(Masked(reason, secret_));
  if (told_.count(text) > 0 || left_out_) return;
  if (told_.size() == kMostReasons) {
    left_out_ = true;
    std::fputs("further reasons for mails not sent in this run are left out\n", out_);
  } else {
    told_.insert(text);
    std::fprintf(out_, "mail not sent: %s\n", text.c_str());
  }
  std::fflush(out_);
}

}  // namespace q7
