// Runs against servers that accept and never answer: after
// [delivery] max_consecutive_failures time-outs in a row the channel's
// remaining messages are not sent at once, and past [delivery] max_run_s no
// delivery starts; either way the run ends, answers and says why on stderr.
// Only a hang would break the tests' generous bounds.
#include <cstdio>
#include <fstream>

#include "fault_fixture.h"
#include "silent_server.h"

namespace q7::test {
namespace {

constexpr int kOperators = 30;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

constexpr char kSmsSent[] = "clssendmsg.00007}", kSmsNotSent[] = "clssendmsg.00008}";
constexpr char kMailSent[] = "clssendmsg.00009}", kMailNotSent[] = "clssendmsg.00010}";

class BoundedRunTest : public FaultFixture {
 protected:
  HostRun RunWithLogs(const std::string& request, std::string& logs) {
    const std::string out = dir_ + "/bounded.out", logsFile = dir_ + "/bounded.json";
    std::remove(logsFile.c_str());
    HostRun run;
    run.exitCode = Wait(Start(request, out, {"--logs", logsFile}));
    run.out = ReadFile(out);
    run.err = ReadFile(out + ".err");
    logs = ReadFile(logsFile);
    return run;
  }
};

TEST_F(BoundedRunTest, ASilentServerCostsABoundedNumberOfTimeOuts) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  MakeData(data, kOperators, 1);
  GiveMobiles(data);
  struct Case {
    const char* name;
    const char* greeting;  // what the silent server says before it falls silent
    bool sms;              // the SMS goes to it (else the mail does)
    const char* delivery;  // the [delivery] table
    const char* note;      // what stderr says
  };
  for (const Case c : {
           Case{"silent gateway", "", true, "", "max_consecutive_failures"},
           Case{"SMTP silent after its greeting", "220 q7 ready\r\n", false, "",
                "max_consecutive_failures"},
           Case{"run past max_run_s", "", true,
                "max_consecutive_failures = 1000\nmax_run_s = 2\n", "max_run_s = 2 s"},
       }) {
    SCOPED_TRACE(c.name);
    SilentServer server(c.greeting);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    const std::string gateway = "http://" + address + "/cgi-bin/sendsms";
    const std::string extra = std::string("timeout_s = 1\n[delivery]\n") + c.delivery;
    std::string request;
    if (c.sms) {
      request = WriteSmsRun(data, maildir, gateway, "bounded", extra);
    } else {
      request = WriteRun(data, maildir, "bounded");
      std::ofstream(dir_ + "/bounded.toml", std::ios::trunc)
          << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n"
          << "[mail]\ntransport = \"smtp\"\nurl = \"smtp://" << address << "\"\n" << extra;
    }

    std::string logs;
    const HostRun run = RunWithLogs(request, logs);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Attribute(run.out, "success"), "1") << run.out << run.err;
    EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    const char* sent = c.sms ? kSmsSent : kMailSent;
    const char* notSent = c.sms ? kSmsNotSent : kMailNotSent;
    EXPECT_EQ(Count(logs, sent), 0u);
    EXPECT_EQ(Count(logs, notSent), static_cast<size_t>(kOperators)) << "every message is logged";
    EXPECT_LT(server.accepted(), kOperators) << "the run stopped trying";
    // A cut-off holds back only its own channel; past max_run_s every
    // channel's deliveries stop.
    if (c.sms && std::string(c.delivery).empty()) {
      EXPECT_EQ(Count(logs, kMailSent), static_cast<size_t>(kOperators)) << "the mail was not held back";
    }
  }
}

}  // namespace
}  // namespace q7::test
