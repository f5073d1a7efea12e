/*
 * Resolves a provider name through the provider table, whose entry makes the driver that the
 * caller then owns.
 */
#include "platform/database/driver.h"

#include "platform/database/ado_errors.h"
#include "platform/database/providers.h"

namespace q7 {

std::unique_ptr<Driver> DriverForProvider(const std::string& provider) {
  const Provider* found = FindProvider(provider);
  if (!found) throw ProviderNotFoundError();
  return found->newDriver();
}

}  // namespace q7
