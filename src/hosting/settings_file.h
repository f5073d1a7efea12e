#pragma once
// Reading the host's settings: `--config FILE`, else $Q7FAALERT_CONFIG, else
// the built-in defaults.
#include <string>

#include "platform/settings.h"

namespace q7 {

// Reads the TOML file at `path`. Throws Error naming the file and the fault
// when it cannot be read or parsed, when a key is unknown or has the wrong
// type, or when a value is out of range.
Settings LoadSettingsFile(const std::string& path);
// The [metrics] file that a settings file names, for a run that the file
// itself stopped (a mistyped key elsewhere): "" when the file cannot be read
// or parsed, or its [metrics] file is missing or would be refused. Throws
// nothing.
std::string MetricsFileOfRefusedSettings(const std::string& path);
// The settings file that applies: `configured` when not empty, else the
// environment's Q7FAALERT_CONFIG, else "" (built-in defaults).
std::string SettingsPath(const std::string& configured);

}  // namespace q7
