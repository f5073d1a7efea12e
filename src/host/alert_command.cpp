#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "component/alert_types.h"
#include "component/cls_ret_term_datas.h"
#include "host/commands.h"
#include "host/host_env.h"
#include "host/request_libraries.h"
#include "host/run_logs_file.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Reads at most `limit` + 1 bytes: anything longer is refused by the XML layer
// anyway, and must not fill the memory first.
std::string ReadBounded(std::istream& in, size_t limit) {
  std::string text;
  char buffer[65536];
  while (text.size() <= limit && in.read(buffer, sizeof buffer).gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (text.size() > limit + 1) text.resize(limit + 1);
  return text;
}

std::string ReadRequest(const std::string& source, size_t limit) {
  if (source == "-") return ReadBounded(std::cin, limit);
  std::error_code ec;
  if (std::filesystem::is_directory(source, ec)) {
    throw Error(errnum::kInvalidArgument, "Request file " + source + " is a folder, not a file");
  }
  std::ifstream file(source, std::ios::binary);
  if (!file) throw Error(errnum::kFileNotFound, "File not found: " + source);
  return ReadBounded(file, limit);
}

}  // namespace

int RunAlertCommand(const Arguments& args) {
  if (args.positional.size() > 1) {
    return UsageError("alert", "one request file at most (or - for standard input)");
  }
  try {
    // Everything the run depends on is checked before it starts: the
    // settings, the logs file, the request and the libraries its channels use.
    auto env = MakeHostEnv(LoadHostSettings(args.Option("config")));
    std::optional<RunLogsFile> logsFile;
    if (!args.Option("logs").empty()) logsFile.emplace(args.Option("logs"));
    const std::string request = ReadRequest(
        args.positional.empty() ? "-" : args.positional[0], env->settings().xml.max_text_bytes);
    const RequestLibraries libraries = LoadRequestLibraries(env->settings(), request);

    auto host = env->Create<clsRetTermDatas>(kClsRetTermDatasClassName);
    const std::string result = host->Alert(request);
    std::cout << result << "\n" << std::flush;
    if (logsFile && host->last_get_datas()) logsFile->Write(host->last_get_datas()->last_logs());
    return kExitOk;
  } catch (const Error& e) {
    std::cerr << "q7faalert: error " << e.number() << ": " << e.description() << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
