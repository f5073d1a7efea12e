/*
 * Loads the catalogs from the folder the resource settings resolve to; the caller owns the result.
 */
#include "hosting/run_catalogs.h"

#include "suite/resource_reader.h"

namespace q7 {

std::unique_ptr<const LocaleCatalogs> LoadRunCatalogs(const Settings& settings) {
  return std::make_unique<const ResourceCatalogs>(ResourceCatalogs::Load(
      CatalogsFolder(settings.resources), settings.resources.default_locale));
}

}  // namespace q7
