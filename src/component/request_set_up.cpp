#include "component/request_set_up.h"

#include "component/login_and_connection.h"
#include "component/request_names.h"
#include "platform/error.h"

namespace q7 {

std::string SetUpFromRequest(GetDatasMembers& members, const std::string& request,
                             const std::string& source) {
  if (!members.dom().LoadXml(request)) {
    throw Error(errnum::kInvalidArgument,
                "the request " + source + " is not a well-formed XML document");
  }
  const std::string unusable = UnusableRequestName(members.dom());
  if (!unusable.empty()) throw Error(errnum::kInvalidArgument, unusable);
  return GetLoginAndConnection(members);
}

}  // namespace q7
