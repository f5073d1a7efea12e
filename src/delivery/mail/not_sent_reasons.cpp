/*
 * Masks, cleans and de-duplicates each reason before printing it and flushing.
 */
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

}  // namespace

void NotSentReasons::Tell(const std::string& reason) {
  // Masking comes first: once control characters are blanks, a secret containing one would no
  // longer match its forms.
  std::string text = Printable(MaskSecretForms(reason, secret_forms_));
  if (told_.count(text) > 0 || left_out_) return;
  // The 21st distinct reason prints this notice instead; left_out_ then silences all later ones.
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
