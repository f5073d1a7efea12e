#pragma once
// Parsing of a connection text as ADO parses it: "key=value" pairs separated by
// ";", keywords without regard to case and surrounding blanks, values optionally
// in double or single quotes (a quote doubled inside stands for itself), empty
// pairs skipped. A keyword given twice makes the text ambiguous: Error 3001.
#include <string_view>

#include "platform/database/driver.h"

namespace q7 {

ConnectionProperties ParseConnectionString(std::string_view text);

}  // namespace q7
