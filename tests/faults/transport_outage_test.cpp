// A transport that fails run after run with [delivery] once_per_period on: a
// gateway answering HTTP 503, a Maildir and an SMS outbox on a full disk.
// Each is a transport failure, like a server that cannot be reached: it trips
// max_consecutive_failures and uses no attempt, so however many daily runs
// the fault lasts, the first run after it tells every notice of the period.
#include <filesystem>
#include <fstream>

#include "fault_fixture.h"
#include "cli/database_files.h"
#include "silent_server.h"

namespace q7::test {
namespace {

constexpr int kOperators = 8;
constexpr int kMaxAttempts = 2;
// More faulty runs than max_attempts: a fault that used attempts would have
// given the first operators' notices up by the last of them.
constexpr int kFaultyRuns = kMaxAttempts + 1;

// What a gateway answers to every request, on a connection of its own.
std::string HttpAnswer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class TransportOutageTest : public FaultFixture {
 protected:
  std::string Ledger(const std::string& data, const std::string& where) {
    const auto rows = Query(SystemDatabasePath(data), "SELECT count(*) FROM FA_NoticeLedger WHERE " + where);
    return rows.empty() ? "?" : rows.front();
  }
};

TEST_F(TransportOutageTest, AFailingTransportUsesNoAttemptAndTheRunAfterItTellsEveryone) {
  enum class Fault { kGateway503, kFullMaildir, kFullOutbox };
  struct Case {
    const char* name;
    Fault fault;
    const char* channel;  // the ledger's cChannel of the failing transport
  };
  for (const Case c : {Case{"gateway answering 503", Fault::kGateway503, "sms"},
                       Case{"Maildir on a full disk", Fault::kFullMaildir, "mail"},
                       Case{"SMS outbox on a full disk", Fault::kFullOutbox, "sms"}}) {
    SCOPED_TRACE(c.name);
    const std::string data = dir_ + "/data-" + c.channel + std::to_string(static_cast<int>(c.fault));
    const std::string maildir = data + "-maildir", outbox = data + "-outbox";
    SmallDisk disk(c.fault == Fault::kFullMaildir ? maildir : outbox, 256);
    if (c.fault != Fault::kGateway503) Q7_SKIP_UNLESS_MOUNTED(disk);
    for (const char* sub : {"/tmp", "/new", "/cur"}) std::filesystem::create_directories(maildir + sub);
    std::filesystem::create_directories(outbox);
    MakeData(data, kOperators, 1);
    GiveMobiles(data);
    const std::string ledger = "[delivery]\nonce_per_period = true\nmax_attempts = " +
                               std::to_string(kMaxAttempts) + "\n";
    SilentServer down(HttpAnswer("503 Service Unavailable", "Sending failed."));
    SilentServer up(HttpAnswer("202 Accepted", "0: Accepted for delivery"));
    const auto gatewayOf = [](const SilentServer& server) {
      return "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/sendsms";
    };
    const std::string server = c.fault == Fault::kGateway503 ? gatewayOf(down) : outbox;
    std::string request = WriteSmsRun(data, maildir, server, "outage", ledger);
    if (c.fault != Fault::kGateway503) disk.Fill();

    for (int run = 1; run <= kFaultyRuns; ++run) {
      SCOPED_TRACE("faulty run " + std::to_string(run));
      const HostRun faulty = Run(request);
      EXPECT_EQ(faulty.exitCode, 0) << faulty.err;
      EXPECT_NE(faulty.err.find("max_consecutive_failures"), std::string::npos) << faulty.err;
      EXPECT_EQ(Ledger(data, std::string("cChannel = '") + c.channel + "' AND cOutcome = 'sent'"), "0");
      EXPECT_EQ(Ledger(data, std::string("cChannel = '") + c.channel + "' AND iAttempts > 0"), "0")
          << "a transport failure used an attempt";
    }

    if (c.fault == Fault::kGateway503) {
      request = WriteSmsRun(data, maildir, gatewayOf(up), "outage", ledger);
    } else {
      disk.Free();
    }
    const HostRun after = Run(request);
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(Ledger(data, std::string("cChannel = '") + c.channel + "' AND cOutcome = 'sent' AND iAttempts = 1"),
              std::to_string(kOperators))
        << after.err;
    EXPECT_EQ(Ledger(data, "cOutcome <> 'sent'"), "0") << after.err;
  }
}

}  // namespace
}  // namespace q7::test
