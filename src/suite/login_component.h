#pragma once
// The suite's login component (class "Q7Login.LoginComponent").
//
// Login checks a user name and password against the system database's
// UA_Login (salted hashes, see suite/password_hash.h) and that the account and
// year exist in UA_AccountInfo; on success it keeps that account and year's
// items and closes its connection again. One instance belongs to one run and
// its thread.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/class_registry.h"
#include "platform/env.h"
#include "platform/method_table.h"
#include "platform/outside/login_component.h"

namespace q7 {

class Connection;

// The number of the error that GetAccountInfo throws without a login
// (vbObjectError + 513); its description says why the login did not happen.
inline constexpr int32_t kLoginNotLoggedIn = -2147220991;

class SuiteLogin final : public LoginComponent {
 public:
  // `env` supplies the database settings and outlives the instance.
  explicit SuiteLogin(Env& env);
  SuiteLogin(const SuiteLogin&) = delete;
  SuiteLogin& operator=(const SuiteLogin&) = delete;

  // `server` is "Provider=SQLite;Data Source=DIR;", DIR holding ZKSystem.db.
  // Returns true and is logged in when the user, password, account and year
  // all check out; returns false, logged out, when any of them does not.
  // Throws the database's error when `server` does not parse or open; the
  // instance is then logged out too. A new call forgets the previous login.
  // `subsystem`, `date` and `serial` take no part in the check.
  bool Login(std::string& subsystem, std::string& account, std::string& year, std::string& user,
             std::string& password, std::string& date, std::string& server,
             std::string& serial) override;
  // Logged in: `value` = the item's text and true, or "" and false when the
  // account has no such item. Not logged in: throws kLoginNotLoggedIn.
  bool GetAccountInfo(int32_t item, std::string& value) override;
  bool IsLoggedIn() const override { return logged_in_; }
  // Why the instance is not logged in, for the person who runs the system
  // ("wrong password", "no such user in UA_Login", "no such account or year
  // ...", "system database not found ..."); "" when it is. The error of
  // GetAccountInfo says less: it does not tell which user names exist. Never
  // holds a password.
  std::string FailureReason() const override { return failure_reason_; }

  // Login (8 texts), GetAccountInfo (item, value written back), IsLoggedIn.
  std::vector<std::string_view> Methods() const override { return methods_.Names(); }
  Variant Invoke(std::string_view name, std::span<Variant> args) override;

 private:
  using AccountItems = std::map<int32_t, std::string>;

  bool CheckAndLoad(Connection& cn, const std::string& account, const std::string& year,
                    const std::string& user, const std::string& password);
  bool Refuse(std::string refusal, std::string reason);
  MethodTable BuildMethods();

  Env& env_;
  bool logged_in_ = false;
  std::string refusal_ = "Login was not called";
  std::string failure_reason_ = "Login was not called";
  AccountItems account_items_;
  MethodTable methods_;
};

// Puts SuiteLogin under kLoginComponentClassName.
void RegisterSuiteLogin(ClassRegistry& registry);

}  // namespace q7
