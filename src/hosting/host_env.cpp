/*
 * Prepares a command's Env from the loaded settings and the registered component and suite
 * classes.
 */
#include "hosting/host_env.h"

#include "component/cls_ret_term_datas.h"
#include "hosting/settings_file.h"
#include "suite/register_suite.h"

namespace q7 {

void RegisterAllClasses(ClassRegistry& registry) {
  RegisterComponentClasses(registry);
  RegisterSuiteClasses(registry);
}

Settings LoadHostSettings(const std::string& configPath) {
  const std::string path = SettingsPath(configPath);
  // An empty path means the defaults, and no file is opened.
  if (path.empty()) return Settings{};
  return LoadSettingsFile(path);
}

std::unique_ptr<Env> MakeHostEnv(Settings settings) {
  auto env = std::make_unique<Env>(std::move(settings));
  // Done before the Env is returned, so callers get a filled registry.
  RegisterAllClasses(env->classes());
  return env;
}

}  // namespace q7
