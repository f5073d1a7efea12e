#pragma once
// What a channel reads of the run it serves. The account, year, period and
// title are the run's and fixed while the channels work; the services are
// the run's own (its connection, login and delivery libraries), the tally is
// where the dispatch loop counts what the channels did, and the ledger the
// one the run keeps. A channel never sees the component's members: what it
// takes of an operator's row comes through the arguments of its steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/run_tally.h"
#include "platform/database/connection.h"
#include "platform/env.h"
#include "platform/outside/delivery_libraries.h"
#include "platform/outside/login_component.h"

namespace q7 {

class NoticeLedger;

struct RunContext {
  Env& env;
  const std::string& account;
  const std::string& year;
  const std::string& title;
  int16_t period;
  // The connection the run reads and posts through, created on first use.
  std::function<const std::shared_ptr<Connection>&()> connection;
  // The login component, created on first use (the message centre needs it).
  std::function<const std::shared_ptr<LoginComponent>&()> login;
  DeliveryLibraries& libraries;
  // The SMS server text: the SMS library may rewrite it at every call.
  std::string& smsServer;
  RunTally& tally;
  // With [delivery] once_per_period and a channel that keeps it: the
  // period's notice ledger, loaded before the first side effect; none
  // otherwise, and then every notice goes.
  NoticeLedger* ledger = nullptr;

  const Settings& settings() const { return env.settings(); }
  Connection& cn() const { return *connection(); }
};


}  // namespace q7
