#include "delivery/mail/subject_header.h"

#include <cstddef>

#include "delivery/mail/base64.h"

namespace q7 {
namespace {

// "Subject: " (9) and an encoded word of 42 bytes (12 + 56) stay within 78.
constexpr std::size_t kLongestPlainValue = 78 - 9;
constexpr std::size_t kBytesPerWord = 42;

std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

bool CanStayPlain(const std::string& text) {
  if (text.size() > kLongestPlainValue || text.find("=?") != std::string::npos) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the longest prefix of `text` of at most `limit` bytes that
// ends on a character boundary (at least one character, even a long one).
std::size_t WholeCharacters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && IsContinuationByte(text[end])) --end;
  if (end > 0) return end;
  end = 1;
  while (end < text.size() && IsContinuationByte(text[end])) ++end;
  return end;
}

}  // namespace

std::string EncodedWords(std::string_view text, std::string_view separator) {
  std::string value;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t take = WholeCharacters(rest, kBytesPerWord);
    if (!value.empty()) value += separator;
    value += "=?UTF-8?B?" + Base64(rest.substr(0, take)) + "?=";
    rest.remove_prefix(take);
  }
  return value;
}

std::string SubjectHeaderValue(std::string_view subject) {
  std::string text = WithoutControls(subject);
  if (CanStayPlain(text)) return text;
  return EncodedWords(text, "\r\n ");
}

}  // namespace q7
