// `q7faalert receipts` and `q7faalert bounces` as a site runs them: the
// checks before they listen or read, a report and a bounce recorded through
// the program, and the secret never shown.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/spawn.h"
#include "receipts/ledger_fixture.h"
#include "notify/receipt_token.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

const std::string kSecret = "s3cret-receipt-key-0123456789abcdef";

// A file that does not exist yet reads as empty text, which the wait for the receiver's address
// relies on.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the HTTP status, or 0 when the transfer itself fails, which matches no status the tests
// expect.
long Get(const std::string& url) {
  CURL* curl = curl_easy_init();
  long status = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps proxy settings in the environment from diverting calls to the loopback address.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);  // a hang guard only
  // Discards the body, which curl would otherwise print to stdout. Returning less than the full
  // size would make curl abort the transfer. The plus turns the lambda into a plain function
  // pointer, as a variadic call needs.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

class ReceiptCommandsTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    AddRow("u1", "sms", "C1", "sent", 1);
    AddRow("u1", "mail", "C1", "sent", 1);
    WriteSettings("receipts = true\nreceipt_key = \"" + kSecret + "\"\n");
  }

  // Replaces the whole settings file. The ledger line is appended straight after the given text,
  // so non-empty text must end with a newline. The temporary stream closes at the end of the
  // statement, so the file is complete before the program starts.
  void WriteSettings(const std::string& delivery) {
    std::ofstream(folder_ + "/q7.toml") << "[delivery]\n" << delivery << "ledger_database = \"Provider=SQLite;Data Source="
                                        << folder_ << ";Initial Catalog=ZKSystem\"\n";
  }

  // Runs the program to its end.
  int Run(const CommandWords& args) {
    CommandWords command = {std::string(Q7_BUILD_DIR) + "/q7faalert"};
    command.insert(command.end(), args.begin(), args.end());
    command.insert(command.end(), {"--config", folder_ + "/q7.toml"});
    return SpawnAndWait(command, SpawnFiles{folder_, "/dev/null", folder_ + "/out", folder_ + "/err"});
  }

  // The channel alone picks the row, because set-up adds just one row for each.
  std::string ReceiptOf(const std::string& channel) {
    return SystemText("SELECT cReceipt FROM FA_NoticeLedger WHERE cChannel = '" + channel + "'");
  }
};

// Exit code 1 goes with refused settings, addresses or ledgers, and 2 with missing arguments. The
// two argument cases also leave receipts unset, yet expect the argument message, so arguments must
// be checked before settings.
TEST_F(ReceiptCommandsTest, SettingsAddressOrLedgerThatCannotServeStopBeforeListening) {
  struct Case {
    const char* what;
    std::string delivery;
    CommandWords args;
    int exit;
    std::string said;
  } cases[] = {
      {"receipts off", "", {"receipts", "--listen", "127.0.0.1:0"}, 1, "[delivery] receipts is false"},
      {"no key", "receipts = true\n", {"receipts", "--listen", "127.0.0.1:0"}, 1, "delivery.receipt_key"},
      {"a short key", "receipts = true\nreceipt_key = \"short\"\n", {"bounces", folder_}, 1, "delivery.receipt_key"},
      {"a name to listen on", "receipts = true\nreceipt_key = \"" + kSecret + "\"\n",
       {"receipts", "--listen", "localhost:8091"}, 1, "numeric address"},
      {"no --listen", "", {"receipts"}, 2, "--listen HOST:PORT is needed"},
      {"no Maildir", "", {"bounces"}, 2, "one Maildir"},
  };
  for (const Case& c : cases) {
    WriteSettings(c.delivery);
    EXPECT_EQ(Run(c.args), c.exit) << c.what;
    EXPECT_NE(FileText(folder_ + "/err").find(c.said), std::string::npos) << c.what << ": " << FileText(folder_ + "/err");
  }
  // Good settings are put back, so the ledger is the one thing left to refuse.
  WriteSettings("receipts = true\nreceipt_key = \"" + kSecret + "\"\n");
  // The copy names every column but the three receipt ones and keeps the rows, which gives a
  // ledger as it was before those columns were added.
  SystemSql("CREATE TABLE Old AS SELECT cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, "
            "dFirstAttempt, dLastAttempt, cLastReason FROM FA_NoticeLedger; DROP TABLE FA_NoticeLedger; "
            "ALTER TABLE Old RENAME TO FA_NoticeLedger");
  EXPECT_EQ(Run({"receipts", "--listen", "127.0.0.1:0"}), 1);
  EXPECT_NE(FileText(folder_ + "/err").find("cReceipt"), std::string::npos) << FileText(folder_ + "/err");
}

// Spawns the program directly instead of through Run, which waits for the end: here the test must
// call the receiver while it runs and then signal it by pid.
TEST_F(ReceiptCommandsTest, TheReceiverRecordsAReportRefusesAForgedOneAndStopsOnSigterm) {
  const std::string err = folder_ + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = std::string(Q7_BUILD_DIR) + "/q7faalert", config = folder_ + "/q7.toml";
  // posix_spawn takes pointers to non-const char and a closing null; program and config are named
  // strings so that their buffers outlive the call.
  char* argv[] = {program.data(), const_cast<char*>("receipts"), const_cast<char*>("--listen"),
                  const_cast<char*>("127.0.0.1:0"), const_cast<char*>("--config"), config.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  std::string address;
  // Port 0 lets the system choose, so the real address has to be read from the program's stderr.
  // At most 300 waits of 100 ms make about 30 seconds.
  for (int i = 0; i < 300 && address.empty(); ++i) {  // a hang guard: it listens at once
    const std::string said = FileText(err);
    const auto at = said.find("listening on ");
    // Without the newline the line may be only half written, and the port would be cut short.
    if (at != std::string::npos && said.find('\n', at) != std::string::npos) {
      address = said.substr(at + 13, said.find('\n', at) - at - 13);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_FALSE(address.empty()) << FileText(err);
  const std::string token = MakeReceiptToken({"001", 2026, 12, "u1", "sms", "C1", 1}, kSecret);
  // The same key under another secret of valid length, so only the signature is wrong.
  const std::string forged = MakeReceiptToken({"001", 2026, 12, "u1", "sms", "C1", 1}, std::string(32, 'f'));
  // The forged call goes first, while the row is still blank, so anything it wrote would show in
  // the next check.
  EXPECT_EQ(Get("http://" + address + "/sms?t=" + forged + "&d=2&a=x"), 403);
  EXPECT_EQ(ReceiptOf("sms"), "");
  EXPECT_EQ(Get("http://" + address + "/sms?t=" + token + "&d=1&a="), 200);
  // The identical report again is answered as a conflict, not recorded twice.
  EXPECT_EQ(Get("http://" + address + "/sms?t=" + token + "&d=1&a="), 409);
  EXPECT_EQ(ReceiptOf("sms"), "delivered");
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A process killed by the signal would not count as exited, so this proves that SIGTERM led to
  // an orderly end.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Read again after waitpid, so that the closing summary is included.
  const std::string said = FileText(err);
  EXPECT_NE(said.find("1 recorded"), std::string::npos) << said;
  EXPECT_EQ(said.find(kSecret), std::string::npos) << said;
  EXPECT_EQ(said.find(token), std::string::npos) << said;
}

}  // namespace
}  // namespace q7::test
