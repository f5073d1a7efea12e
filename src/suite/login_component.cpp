/*
 * Checks a user's credentials against the hash in the system database, then reads the items of one
 * account and year into memory. Login clears the previous result, opens a connection and leaves
 * the decisions to CheckAndLoad, which tests the password before it looks at the account. A
 * refusal leaves two texts: a vague one for the error that GetAccountInfo throws and an exact one
 * for FailureReason. Once logged in, GetAccountInfo answers from the loaded map without a
 * database. Calls by name reach the same methods through the table built in the constructor.
 */
#include "suite/login_component.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>

#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/database/recordset.h"
#include "platform/error.h"
#include "suite/password_hash.h"

namespace q7 {
namespace {

constexpr char kPasswordHashSql[] = "SELECT cPasswordHash FROM UA_Login WHERE cUser_Id = ?";
constexpr char kAccountItemsSql[] =
    "SELECT iItem, cValue FROM UA_AccountInfo WHERE cAcc_Id = ? AND iYear = ?";
// What the error of a run that did not log in says: the suite's host sees it,
// and it does not tell a user name that exists from one that does not.
constexpr char kWrongCredentials[] = "wrong user name or password";
constexpr char kUnknownAccount[] = "unknown account or year";

// An unknown user costs as much time as a wrong password, so that the answer
// time does not tell which user names exist.
const std::string& UnknownUserHash() {
  // Made at the first call and shared from then on, so later calls pay only for the verification.
  // If HashPassword throws, the static stays unset and the next call tries again.
  static const std::string hash = HashPassword("");
  return hash;
}

// The two failures are kept apart only for the operator's reason; the refusal text is the same for
// both.
enum class PasswordCheck { kMatches, kNoSuchUser, kWrongPassword };

PasswordCheck CheckPassword(Connection& cn, const std::string& user, const std::string& password) {
  const std::array<Variant, 1> params{Variant(user)};
  auto rs = cn.Execute(kPasswordHashSql, -1, params);
  if (rs->Eof()) {
    // Called for its cost alone. The result is dropped because, without a row, no password may
    // match.
    VerifyPassword(password, UnknownUserHash());
    return PasswordCheck::kNoSuchUser;
  }
  // A stored text that is not a well-formed hash ends as kWrongPassword, since VerifyPassword
  // treats it as a mismatch.
  return VerifyPassword(password, TextOrEmpty(rs->Field("cPasswordHash")))
             ? PasswordCheck::kMatches
             : PasswordCheck::kWrongPassword;
}

// The year is an INTEGER column: only a whole decimal number can name one.
std::optional<int32_t> ParseYear(const std::string& text) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "2026a" parses as 2026 but stops before the "a", while an empty or too
  // large text sets ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::map<int32_t, std::string> LoadAccountItems(Connection& cn, const std::string& account,
                                                int32_t year) {
  const std::array<Variant, 2> params{Variant(account), Variant(year)};
  auto rs = cn.Execute(kAccountItemsSql, -1, params);
  std::map<int32_t, std::string> items;
  for (; !rs->Eof(); rs->MoveNext()) {
    // Assignment, so if an item number comes twice the later row wins.
    items[ToLong(rs->Field("iItem"))] = TextOrEmpty(rs->Field("cValue"));
  }
  return items;
}

}  // namespace

SuiteLogin::SuiteLogin(Env& env) : env_(env), methods_(BuildMethods()) {}

bool SuiteLogin::Login(std::string& /*subsystem*/, std::string& account, std::string& year,
                       std::string& user, std::string& password, std::string& /*date*/,
                       std::string& server, std::string& /*serial*/) {
  // Cleared before anything can throw, so a failed second login cannot leave the first one's items
  // readable.
  logged_in_ = false;
  account_items_.clear();
  refusal_ = failure_reason_ = "the login check did not complete";
  Connection cn(env_.settings(), env_.stop_request());
  try {
    // The catalog keyword is appended directly, so `server` has to end with ";" or the keyword
    // would run into the value before it.
    cn.SetConnectionString(server + "Initial CATALOG=ZKSystem");
    cn.Open();
  } catch (const Error& e) {
    // A folder where a connection text belongs is the likeliest slip.
    const bool noKeywords = server.find('=') == std::string::npos;
    // Only the operator's reason gets the database's details; refusal_ keeps the neutral text set
    // above.
    failure_reason_ = "system database not found or not opened: " + e.description() +
                     (noKeywords ? " (AppServer is a connection text: Provider=SQLite;Data Source=DIR;)"
                                 : "");
    throw;
  }
  const bool ok = CheckAndLoad(cn, account, year, user, password);
  cn.Close();
  return ok;
}

bool SuiteLogin::CheckAndLoad(Connection& cn, const std::string& account, const std::string& year,
                              const std::string& user, const std::string& password) {
  switch (CheckPassword(cn, user, password)) {
    case PasswordCheck::kNoSuchUser: return Refuse(kWrongCredentials, "no such user in UA_Login");
    case PasswordCheck::kWrongPassword: return Refuse(kWrongCredentials, "wrong password");
    case PasswordCheck::kMatches: break;
  }
  const auto yearNumber = ParseYear(year);
  if (!yearNumber) return Refuse(kUnknownAccount, "no such account or year (the year is no number)");
  auto items = LoadAccountItems(cn, account, *yearNumber);
  if (items.empty()) {
    return Refuse(kUnknownAccount, "no such account or year in UA_AccountInfo: " + account + ", " + year);
  }
  // The members change only after the last check has passed, with logged_in_ set last.
  account_items_ = std::move(items);
  refusal_.clear();
  failure_reason_.clear();
  logged_in_ = true;
  return true;
}

// Returns false so that a check can refuse in one statement. It leaves logged_in_ alone, which
// Login has already cleared.
bool SuiteLogin::Refuse(std::string refusal, std::string reason) {
  refusal_ = std::move(refusal);
  failure_reason_ = std::move(reason);
  return false;
}

bool SuiteLogin::GetAccountInfo(int32_t item, std::string& value) {
  if (!logged_in_) {
    throw Error(kLoginNotLoggedIn, "Login component: not logged in (" + refusal_ + ")");
  }
  const auto it = account_items_.find(item);
  value = it == account_items_.end() ? std::string() : it->second;
  return it != account_items_.end();
}

Variant SuiteLogin::Invoke(std::string_view name, std::span<Variant> args) {
  return methods_.Invoke(name, args);
}

MethodTable SuiteLogin::BuildMethods() {
  MethodTable table;
  table.Add("Login", 8, [this](std::span<Variant> a) {
    std::array<std::string, 8> t;
    // Login works on these copies, so nothing is written back to the caller's arguments, unlike
    // GetAccountInfo below, which stores its value in a[1].
    for (size_t i = 0; i < t.size(); ++i) t[i] = ToText(a[i]);
    return Variant(Login(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]));
  });
  table.Add("GetAccountInfo", 2, [this](std::span<Variant> a) {
    std::string value;
    const bool found = GetAccountInfo(ToLong(a[0]), value);
    a[1] = Variant(std::move(value));
    return Variant(found);
  });
  table.Add("IsLoggedIn", 0, [this](std::span<Variant>) { return Variant(IsLoggedIn()); });
  return table;
}

void RegisterSuiteLogin(ClassRegistry& registry) {
  registry.Register(kLoginComponentClassName,
                    [](Env& env) { return std::make_shared<SuiteLogin>(env); });
}

}  // namespace q7
