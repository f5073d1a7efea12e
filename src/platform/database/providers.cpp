#include "platform/database/providers.h"

#include "platform/database/ascii_case.h"

namespace q7 {

std::optional<ProviderKind> ProviderKindOf(std::string_view name) {
  for (const Provider& provider : kProviders) {
    if (EqualsIgnoringAsciiCase(name, provider.name)) return provider.kind;
  }
  return std::nullopt;
}

}  // namespace q7
