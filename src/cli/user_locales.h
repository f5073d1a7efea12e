#pragma once
// The demo's reads of who speaks which language, straight from the system
// database of a demo folder: the summary shows each log item in its
// operator's language, the previews pick one mail per language.
#include <map>
#include <string>

namespace q7 {

// `keyColumn` of Ua_User (rows where it is not empty) to the user's
// localeid. Empty when the database cannot be read: the demo shows what it
// can.
std::map<std::string, std::string> UserLocales(const std::string& dir, const std::string& keyColumn);

}  // namespace q7
