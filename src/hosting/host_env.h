#pragma once
// The process's Env for a command: settings from the settings file that
// applies, every class of the system and the suite in the registry.
#include <memory>
#include <string>

#include "platform/env.h"

namespace q7 {

// Puts the component's classes and the suite's outside components into
// `registry`.
void RegisterAllClasses(ClassRegistry& registry);

// Settings from `configPath` (or $Q7FAALERT_CONFIG, or the defaults). Throws
// Error for a settings file that cannot be read or parsed, or that holds an
// unknown key or a value out of range.
Settings LoadHostSettings(const std::string& configPath);

std::unique_ptr<Env> MakeHostEnv(Settings settings);

}  // namespace q7
