#include "component/login_and_connection.h"

#include <exception>

#include "platform/conversions.h"
#include "platform/database/connection.h"

namespace q7 {
namespace {

std::string RootText(XmlDocument& dom, const char* name) {
  return ToText(NodeAttribute(dom.DocumentElement(), name));
}

void SetUp(GetDatasMembers& m) {
  XmlDocument& dom = m.dom();
  m.m_sAccount = RootText(dom, "account");
  m.m_sYear = RootText(dom, "year");

  const std::string catalog = CatalogName(RootText(dom, "account"), RootText(dom, "year"));
  const Variant connString = NodeAttribute(dom.DocumentElement(), "ConnString");
  const std::string text =
      AccountConnectionText(connString.IsNull() ? std::string() : ToText(connString), catalog);
  Connection& cn = m.cn();
  cn.SetConnectionString(text);
  cn.Open("", "", -1);
  if ((cn.State() & kStateOpen) == 0) return;

  std::string account = RootText(dom, "account");
  std::string year = RootText(dom, "year");
  LoginComponent& login = m.login();
  std::string server = RootText(dom, "AppServer");
  std::string subsystem = "DP", user = m.env.settings().login.user,
              password = m.env.settings().login.password, date = "1899-01-01", serial;
  login.Login(subsystem, account, year, user, password, date, server, serial);
}

}  // namespace

std::string CatalogName(const std::string& account, const std::string& year) {
  return "ZKDATA_" + account + "_" + year;
}

std::string AccountConnectionText(const std::string& connString, const std::string& catalog) {
  return connString + "Initial CATALOG=" + catalog;
}

void GetLoginAndConnection(GetDatasMembers& members) {
  try {
    SetUp(members);
  } catch (const std::exception&) {
    // Set-up ends quietly at its first failure; what it set stays set.
  }
}

}  // namespace q7
