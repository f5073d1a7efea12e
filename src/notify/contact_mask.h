#pragma once
// Contacts as a dry run and a history show them: enough to tell which one it
// is, not enough to copy it.
#include <string>
#include <string_view>

namespace q7 {

// "lee@example.org" -> "l**@example.org": the first character of the local
// part and the domain; an address without "@" is masked like a number.
std::string MaskAddress(std::string_view address);
// "13812345678" -> "*******5678": the last four characters, the others as
// '*'; four characters or fewer are all masked.
std::string MaskNumber(std::string_view number);

}  // namespace q7
