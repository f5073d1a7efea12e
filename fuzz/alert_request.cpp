// The request and a whole Alert on the demo data set, with delivery libraries
// that only record: any request text is answered with a result document whose
// root is `alert` with a `success` flag. "@DIR@" in the input stands for the
// folder of the data set, so that inputs can name its databases.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "component/cls_get_datas.h"
#include "fuzz_input.h"
#include "cli/database_files.h"
#include "cli/embedded_schema.h"
#include "hosting/host_env.h"
#include "platform/error.h"
#include "platform/outside/delivery_libraries.h"
#include "platform/xml/xml_document.h"

namespace {

class RecordingSms : public q7::SmsLibrary {
 public:
  int32_t SMSCall(std::string&, const std::string&) override { return 1; }
};

class RecordingMail : public q7::MailLibrary {
 public:
  int32_t IniSend() override { return 1; }
  int32_t CloseSend() override { return 1; }
  int32_t Warn_NoFile(int32_t, const std::u16string&, const std::u16string&, const std::u16string&,
                      const std::u16string&, const std::u16string&) override {
    return 1;
  }
};

struct DataSet {
  std::string dir;
  std::unique_ptr<q7::Env> env;
};

void RemoveDataSet();

// Made once and never destroyed, so that it outlives every exit handler.
DataSet& Data() {
  static DataSet& data = *[] {
    auto* fresh = new DataSet;
    DataSet& made = *fresh;
    made.dir = "/tmp/q7fuzz-alert-" + std::to_string(getpid());
    std::filesystem::remove_all(made.dir);
    q7::Settings settings;
    settings.resources.dir = std::string(Q7_SOURCE_DIR) + "/resources";
    q7::CreateSystemDatabase(made.dir, settings);
    q7::CreateAccountDatabase(made.dir, "001", "2026");
    q7::RunSqlOnFile(q7::SystemDatabasePath(made.dir), std::string(q7::EmbeddedSql("demo_system")));
    q7::RunSqlOnFile(q7::AccountDatabasePath(made.dir, "001", "2026"),
                     std::string(q7::EmbeddedSql("demo_account")));
    made.env = q7::MakeHostEnv(settings);
    std::atexit(RemoveDataSet);
    return fresh;
  }();
  return data;
}

void RemoveDataSet() {
  std::error_code ignored;
  std::filesystem::remove_all(Data().dir, ignored);
}

std::string WithDataFolder(std::string_view input) {
  std::string text(input);
  for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, Data().dir);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = q7::fuzz::Text(data, size);
  auto getDatas = std::make_shared<q7::clsGetDatas>(*Data().env);
  getDatas->members().libraries.UseSms(std::make_shared<RecordingSms>());
  getDatas->members().libraries.UseMail(std::make_shared<RecordingMail>());
  const std::string result = getDatas->Alert(WithDataFolder(input), 0);
  q7::XmlDocument answer;
  if (!answer.LoadXml(result)) q7::fuzz::Finding("the result is no document", input);
  auto root = answer.DocumentElement();
  if (!root || answer.SelectSingleNode("//alert/@success") == std::nullopt) {
    q7::fuzz::Finding("the result has no success flag", input);
  }
  return 0;
}
