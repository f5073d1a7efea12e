#pragma once
// A server that echoes what it received can hand a password back in the form
// it travelled in: as sent, base64 in an SMTP AUTH PLAIN or LOGIN exchange, or
// percent-encoded in a URL's query. Whatever the system shows of a server's
// words passes through MaskSecretForms first.
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// The forms of `password` to mask: itself; base64 of "\0user\0password" (AUTH
// PLAIN), of the password and of the user (AUTH LOGIN); and the password
// percent-encoded, with upper- and lower-case hexadecimal digits. None when
// the password is empty.
std::vector<std::string> SecretForms(std::string_view user, std::string_view password);

// `text` with every occurrence of each of `forms` replaced by "***".
std::string MaskSecretForms(std::string text, const std::vector<std::string>& forms);

}  // namespace q7
