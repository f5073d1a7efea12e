/*
 * Runs a whole alert on local SQLite demo data, with mail going to a Maildir and SMS to a folder,
 * and prints what came of it. The settings are redirected first, then the data is created if
 * absent, the delivery libraries are loaded, and the request runs last. The previews and the
 * summary read what that run left on disk, so they must follow it.
 */
#include <filesystem>
#include <iostream>

#include "component/alert_types.h"
#include "component/cls_ret_term_datas.h"
#include "cli/commands.h"
#include "cli/database_files.h"
#include "cli/demo/demo_summary.h"
#include "cli/embedded_schema.h"
#include "cli/request_libraries.h"
#include "cli/demo/mail_preview.h"
#include "hosting/host_env.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Account and year name the database file and also fill the request's attributes; both uses must
// agree for the alert to find its data.
constexpr const char* kDemoAccount = "001";
constexpr const char* kDemoYear = "2026";

// One pass over the text, so the & of an inserted entity is not escaped again. The results stand
// in double-quoted attributes, which is why > and ' can stay.
std::string XmlAttributeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Creates the demo's databases and data once; a later run reuses them.
void PrepareDemoData(const std::string& dir, const Settings& settings) {
  // The system database file alone decides: when it exists, nothing is created and neither demo
  // script runs again.
  if (std::filesystem::exists(SystemDatabasePath(dir))) {
    std::cout << "Using the demo data in " << dir << "\n";
    return;
  }
  // The order matters: creating the account database opens the system database, and the scripts
  // open both files without creating them.
  CreateSystemDatabase(dir, settings);
  CreateAccountDatabase(dir, kDemoAccount, kDemoYear);
  RunSqlOnFile(SystemDatabasePath(dir), std::string(EmbeddedSql("demo_system")));
  RunSqlOnFile(AccountDatabasePath(dir, kDemoAccount, kDemoYear),
               std::string(EmbeddedSql("demo_account")));
  std::cout << "Created the demo data in " << dir << "\n";
}

std::string DemoRequest(const std::string& dir, const std::string& smsDir) {
  const std::string server = XmlAttributeText("Provider=SQLite;Data Source=" + dir + ";");
  return std::string("<alert account=\"") + kDemoAccount + "\" year=\"" + kDemoYear +
         "\" ConnString=\"" + server + "\" AppServer=\"" + server + "\">" +
         "<Notify mail=\"checked\" sms=\"checked\" infocenter=\"checked\">"
         "<Object all=\"checked\" filter=\"\" ids=\"\"/></Notify>"
         "<Communication><Sms server=\"file:" + XmlAttributeText(smsDir) + "\"/></Communication>"
         "</alert>";
}

}  // namespace

int RunDemoCommand(const Arguments& args) {
  if (!args.positional.empty()) {
    return UsageError("demo", "takes no folder of its own: use --dir DIR");
  }
  try {
    const std::string dirOption = args.Option("dir").empty() ? "demo" : args.Option("dir");
    std::filesystem::create_directories(dirOption);
    // canonical() throws for a missing path, hence the folder is created first. The absolute path
    // is used for settings and request alike, so the SMS folder in the request is spelled exactly
    // as in outbox_dirs.
    const std::string dir = std::filesystem::canonical(dirOption).string();
    DemoPlaces places{dir, dir + "/outbox/sms", dir + "/outbox/maildir", dir + "/outbox/preview"};

    Settings settings = LoadHostSettings(args.Option("config"));
    // Overrides whatever transport the configuration names, so the demo's mail goes to its own
    // Maildir.
    settings.mail.transport = "maildir";
    settings.mail.maildir = places.maildir;
    // The SMS library writes only into folders the settings list, and makes
    // none of them itself.
    settings.sms.outbox_dirs.push_back(places.smsDir);
    std::filesystem::create_directories(places.smsDir);
    PrepareDemoData(dir, settings);

    auto env = MakeHostEnv(settings);
    const std::string request = DemoRequest(dir, places.smsDir);
    // As for alert: a library that is missing or refuses its settings stops
    // the demo before anything is posted or sent.
    env->set_delivery_libraries(LoadRequestLibraries(env->settings(), request));
    auto host = env->Create<clsRetTermDatas>(kClsRetTermDatasClassName);
    const std::string result = host->Alert(request);
    const MailPreviews previews =
        WriteMailPreviews(places.maildir, places.previewDir, RecipientLocales(places.dir));
    std::cout << "\n";
    PrintDemoSummary(std::cout, *env, places, result, host->last_get_datas()->last_logs(), previews);
    // The result document is printed but not judged: a run that gets this far exits 0.
    return kExitOk;
  } catch (const Error& e) {
    std::cerr << "q7faalert: error " << e.number() << ": " << e.description() << "\n";
    return kExitFailed;
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "q7faalert: " << e.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
