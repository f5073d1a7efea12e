#pragma once
// The catalogs that a run's resource reader loads, for a host that checks a
// request before its run.
#include <memory>

#include "platform/outside/resource_reader.h"
#include "platform/settings.h"

namespace q7 {

// The catalogs of [resources] dir (or the shipped ones) with its default
// locale. Throws the resource store's Error for a folder or catalog that
// cannot be read.
std::unique_ptr<const LocaleCatalogs> LoadRunCatalogs(const Settings& settings);

}  // namespace q7
