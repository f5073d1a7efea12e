/*
 * Loads the request into the members' document, refuses unusable names, and only then lets
 * GetLoginAndConnection work from that document.
 */
#include "cli/request_set_up.h"

#include "component/login_and_connection.h"
#include "component/request_names.h"
#include "cli/request_file.h"
#include "platform/error.h"

namespace q7 {

std::string SetUpFromRequest(GetDatasMembers& members, const std::string& source) {
  // The same limit bounds the read and is taken from the members' own settings.
  const std::string request = ReadRequest(source, members.env.settings().xml.max_text_bytes);
  if (!members.dom().LoadXml(request)) {
    throw Error(errnum::kInvalidArgument,
                "the request " + source + " is not a well-formed XML document");
  }
  const std::string unusable = UnusableRequestName(members.dom());
  if (!unusable.empty()) throw Error(errnum::kInvalidArgument, unusable);
  return GetLoginAndConnection(members);
}

}  // namespace q7
