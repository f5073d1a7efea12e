#pragma once
// What the system needs of the suite's login component.
#include <cstdint>
#include <string>

#include "platform/object.h"

namespace q7 {

class LoginComponent : public virtual Object {
 public:
  // Logs in for an account and year. Every text is passed by reference, in the
  // suite's order: subsystem ("DP"), account, year, user, password, date
  // ("1899-01-01"), application server, serial (""). Returns the component's
  // flag: true when logged in. May throw (an unreachable server, say).
  virtual bool Login(std::string& subsystem, std::string& account, std::string& year,
                     std::string& user, std::string& password, std::string& date,
                     std::string& server, std::string& serial) = 0;
  // Fills `value` with account item `item` (401: the first day of period 1 as
  // yyyy-mm-dd). Throws when not logged in: a run that did not log in must not
  // read account data.
  virtual bool GetAccountInfo(int32_t item, std::string& value) = 0;
  virtual bool IsLoggedIn() const = 0;
  // Why the component is not logged in, in words for the person who runs the
  // system ("wrong password", "no such account or year"); "" when it is
  // logged in or does not say. Never holds a password.
  virtual std::string FailureReason() const { return {}; }
};

}  // namespace q7

namespace q7 {
// The class name under which the registry holds the suite's login component.
inline constexpr std::string_view kLoginComponentClassName = "Q7Login.LoginComponent";
}  // namespace q7
