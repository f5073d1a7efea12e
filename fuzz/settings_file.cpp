// The settings loader: any file gives settings (with warnings) or the
// system's error naming the fault.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "hosting/settings_file.h"
#include "platform/error.h"

namespace {

const std::string& SettingsPath() {
  static const std::string path = "/tmp/q7fuzz-settings-" + std::to_string(getpid()) + ".toml";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(SettingsPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    q7::LoadSettingsFile(SettingsPath());
  } catch (const q7::Error&) {
  }
  std::remove(SettingsPath().c_str());
  return 0;
}
