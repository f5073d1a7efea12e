#pragma once
// Record texts and the title go into the mail's HTML as text, never as markup.
#include <string>

namespace q7 {

// `text` with &, <, >, " and ' written as character references.
std::string EscapeHtml(const std::string& text);

}  // namespace q7
