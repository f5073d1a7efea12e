#pragma once
// What the library accepts as an address: one plain mailbox local@domain, as
// it can stand in an SMTP envelope and a To header without quoting.
#include <string_view>

namespace q7 {

// True for one mailbox: a dot-atom local part (at most 64 characters), "@", and
// a domain of letter-digit-hyphen labels (a name without dots such as
// "localhost" included), at most 254 characters in all. Quoted local parts,
// address literals, display names, angle brackets, lists, blanks and control
// characters are refused, so that an accepted address can change neither the
// SMTP dialogue nor the header it is written into.
bool IsSingleMailbox(std::string_view address);

}  // namespace q7
