#pragma once
// What the system accepts as an address: one plain mailbox local@domain, as
// it can stand in an SMTP envelope without quoting; and a mailbox of a sender
// or a recipient, that address with an optional display name. The mail
// library, `check` and the dry run judge an address by the same parse.
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// True for one mailbox: a dot-atom local part (at most 64 characters), "@", and
// a domain of letter-digit-hyphen labels (a name without dots such as
// "localhost" included), at most 254 characters in all. Quoted local parts,
// address literals, display names, angle brackets, lists, blanks and control
// characters are refused, so that an accepted address can change neither the
// SMTP dialogue nor the header it is written into.
bool IsSingleMailbox(std::string_view address);

// True for a domain as IsSingleMailbox takes it after the "@".
bool IsMailDomain(std::string_view domain);

// A mailbox taken apart: the display name as a reader sees it (UTF-8, quotes
// and backslash escapes removed; "" when there is none) and the plain address.
struct Mailbox {
  std::string display_name;
  std::string address;
};

// One RFC 5322 mailbox: a plain address (IsSingleMailbox), or an optional
// display name followed by that address in angle brackets, as in
// `Fixed assets <fixed-assets@acme.example>` or
// `"Assets, Finance" <fa@acme.example>`. The name is words of atom
// characters, dots and UTF-8 letters separated by blanks, or one quoted
// string; at most 256 bytes. Nothing for any other text: control characters,
// a second address, comments, a group or unbalanced quotes.
std::optional<Mailbox> ParseMailbox(std::string_view text);

// True when the text is one mailbox as ParseMailbox takes it: the test that
// an operator's cUserEmail passes before the mail library is given it.
bool IsOneMailbox(std::string_view text);

// The domain of a plain address: the text after its "@".
std::string_view DomainOf(std::string_view address);

}  // namespace q7
