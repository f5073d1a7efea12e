#include "component/login_and_connection.h"

#include <exception>

#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/error.h"

namespace q7 {
namespace {

std::string RootText(XmlDocument& dom, const char* name) {
  return ToText(NodeAttribute(dom.DocumentElement(), name));
}

bool RootHas(XmlDocument& dom, const char* name) {
  return !NodeAttribute(dom.DocumentElement(), name).IsNull();
}

// The likeliest slip in a connection text: the catalog keyword glued to the
// last value of ConnString.
std::string SemicolonHint(const std::string& connString) {
  if (connString.empty() || connString.back() == ';') return "";
  return " (ConnString does not end with \";\", so \"Initial CATALOG=\" is glued to its last value)";
}

// Why the account database did not open, by what the request gave for it.
std::string OpenStep(const Variant& connString, const std::string& connText,
                     const std::string& catalog) {
  const std::string failed = "the account database " + catalog + " did not open";
  if (connString.IsNull()) return failed + " (the request has no ConnString attribute)";
  if (connText.empty()) return failed + " (the request's ConnString is empty)";
  return failed + SemicolonHint(connText);
}

// The steps of set-up. Each failure stops it where it is; the text that is
// returned (or, for an error, `step` with the error's description) says why.
// None of them holds a password.
std::string SetUp(GetDatasMembers& m, std::string& step) {
  XmlDocument& dom = m.dom();
  step = "the request's account";
  if (!RootHas(dom, "account")) return "the request has no account attribute";
  m.m_sAccount = RootText(dom, "account");
  if (!RootHas(dom, "year")) return "the request has no year attribute";
  m.m_sYear = RootText(dom, "year");

  const std::string catalog = CatalogName(RootText(dom, "account"), RootText(dom, "year"));
  const Variant connString = NodeAttribute(dom.DocumentElement(), "ConnString");
  const std::string connText = connString.IsNull() ? std::string() : ToText(connString);
  const std::string text = AccountConnectionText(connText, catalog);
  Connection& cn = m.cn();
  step = "the account connection";
  cn.SetConnectionString(text);
  step = OpenStep(connString, connText, catalog);
  try {
    cn.Open("", "", -1);
  } catch (const Error& e) {
    // The account database opened, but the system database attached to its
    // connection did not: that is the file to look at.
    if (e.description().starts_with("system database ")) {
      step = "the account connection to " + catalog + " did not open";
    }
    throw;
  }
  if ((cn.State() & kStateOpen) == 0) return step;

  std::string account = RootText(dom, "account");
  std::string year = RootText(dom, "year");
  step = "the login component could not be created";
  LoginComponent& login = m.login();
  if (!RootHas(dom, "AppServer")) return "the request has no AppServer attribute, so no login took place";
  std::string server = RootText(dom, "AppServer");
  std::string subsystem = "DP", user = m.env.settings().login.user,
              password = m.env.settings().login.password, date = "1899-01-01", serial;
  const std::string where = server.empty() ? " at the request's empty AppServer" : " at the AppServer";
  step = "login user " + user + where;
  const bool loggedIn = login.Login(subsystem, account, year, user, password, date, server, serial);
  if (!loggedIn || !login.IsLoggedIn()) {
    const std::string why = login.FailureReason();
    return "login user " + m.env.settings().login.user + (server.empty() ? where : "") + ": " +
           (why.empty() ? "refused" : why);
  }
  return "";
}

std::string Described(const std::string& step, const LoginComponent* login) {
  try {
    throw;
  } catch (const Error& e) {
    // The login component knows better than its error what went wrong.
    const std::string why = login ? login->FailureReason() : std::string();
    return step + ": " + (why.empty() ? e.description() : why);
  } catch (const std::exception& e) {
    return step + ": " + e.what();
  }
}

}  // namespace

std::string CatalogName(const std::string& account, const std::string& year) {
  return "ZKDATA_" + account + "_" + year;
}

std::string AccountConnectionText(const std::string& connString, const std::string& catalog) {
  return connString + "Initial CATALOG=" + catalog;
}

std::string GetLoginAndConnection(GetDatasMembers& members) {
  std::string step;
  try {
    return SetUp(members, step);
  } catch (const std::exception& e) {
    // A stop while the connection or the login waited for its server is no
    // failure of set-up: the run ends with it.
    const auto* error = dynamic_cast<const Error*>(&e);
    if (error && error->number() == errnum::kUserInterrupt) throw;
    // Set-up ends quietly at its first failure; what it set stays set, and
    // the reason is set aside for whoever shows why the run failed.
    const bool inLogin = step.starts_with("login user");
    return Described(step, inLogin ? members.m_login.get() : nullptr);
  }
}

}  // namespace q7
