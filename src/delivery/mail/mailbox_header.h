#pragma once
// A mailbox in a header (From, To) as every reader shows it.
#include <string>

#include "platform/mailbox.h"

namespace q7 {

// The value to write after "From: " or "To: ". Without a display name, the
// address alone. A name of atom characters and blanks goes as it is, a
// printable ASCII name with other characters as a quoted string, and a name
// with other characters as RFC 2047 encoded words, folded onto lines of their
// own; the address follows in angle brackets.
std::string MailboxHeaderValue(const Mailbox& mailbox);

}  // namespace q7
