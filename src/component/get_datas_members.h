#pragma once
// The member state of a clsGetDatas. The data and notify steps of a run work on
// it; clsGetDatas owns it. m_cn, m_login and m_dom are created on first use by
// whichever step touches them first, and by nothing else.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/run_tally.h"
#include "platform/outside/delivery_libraries.h"
#include "platform/database/connection.h"
#include "platform/env.h"
#include "platform/outside/login_component.h"
#include "platform/variant.h"
#include "platform/xml/xml_document.h"

namespace q7 {

struct GetDatasMembers {
  explicit GetDatasMembers(Env& environment)
      : env(environment), libraries(environment.settings(), environment.delivery_libraries()) {}

  Env& env;
  std::string m_sTitle;
  std::string m_sSmsServer;
  int16_t m_iLastPeriod = 0;
  Date m_dWritableDate{};
  std::string m_sAccount;
  std::string m_sYear;
  std::shared_ptr<Connection> m_cn;
  std::shared_ptr<LoginComponent> m_login;
  std::shared_ptr<XmlDocument> m_dom;
  DeliveryLibraries libraries;
  RunTally tally;  // of the last (or current) Alert call
  // The rows that stopped the last run before anything was sent, one line
  // each (operator or asset, and the Null columns).
  std::vector<std::string> badRows;

  Connection& cn() {
    if (!m_cn) m_cn = std::make_shared<Connection>(env.settings(), env.stop_request());
    return *m_cn;
  }
  // Throws the registry's error when the login component cannot be created.
  LoginComponent& login() {
    if (!m_login) m_login = env.Create<LoginComponent>(kLoginComponentClassName);
    return *m_login;
  }
  XmlDocument& dom() {
    if (!m_dom) m_dom = std::make_shared<XmlDocument>(env.settings().xml.max_text_bytes);
    return *m_dom;
  }
};

}  // namespace q7
