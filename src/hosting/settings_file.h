#pragma once
// Reading the host's settings: `--config FILE`, else $Q7FAALERT_CONFIG, else
// the built-in defaults.
#include <string>
#include <vector>

#include "platform/settings.h"

namespace q7 {

struct LoadedSettings {
  Settings settings;
  std::vector<std::string> warnings;  // unknown keys and the like, one line each
};

// Reads the TOML file at `path`. Throws Error naming the file and the fault
// when it cannot be read or parsed, or when a key has the wrong type.
LoadedSettings LoadSettingsFile(const std::string& path);
// The settings file that applies: `configured` when not empty, else the
// environment's Q7FAALERT_CONFIG, else "" (built-in defaults).
std::string SettingsPath(const std::string& configured);

}  // namespace q7
