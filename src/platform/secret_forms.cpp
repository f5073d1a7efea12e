/*
 * Lists the texts that a user and a password can appear as, and blanks them out of another text.
 * MaskSecretForms takes the list in the order given, so the order that SecretForms sorts into
 * decides which form is replaced first.
 */
#include "platform/secret_forms.h"

#include <algorithm>

#include "platform/base64.h"

namespace q7 {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string PercentEncoded(std::string_view text, const char* hexDigits) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      out += c;
    } else {
      out += '%';
      // The high four bits pick the first digit and the low four the second: "/" is 0x2F and
      // becomes "%2F" or "%2f".
      out += hexDigits[byte >> 4];
      out += hexDigits[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> SecretForms(std::string_view user, std::string_view password) {
  if (password.empty()) return {};
  std::string plain;
  plain += '\0';
  plain += user;
  plain += '\0';
  plain += password;
  std::vector<std::string> forms{std::string(password), Base64(plain), Base64(password),
                                 PercentEncoded(password, "0123456789ABCDEF"),
                                 PercentEncoded(password, "0123456789abcdef")};
  if (!user.empty()) forms.push_back(Base64(user));
  // The longest first, so that no shorter form breaks up a longer one.
  std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  // std::unique drops only neighbours, which the sort has made of equal forms: the password "abc"
  // comes out alike plain and in both percent-encodings, and stays once.
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

std::string MaskSecretForms(std::string text, const std::vector<std::string>& forms) {
  for (const std::string& form : forms) {
    // An empty text is found at every position, so the loop below would insert stars without end.
    if (form.empty()) continue;
    // The search goes on behind the three stars just written; otherwise a form "*" would be found
    // in its own mask forever.
    for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3)) {
      text.replace(at, form.size(), "***");
    }
  }
  return text;
}

}  // namespace q7
