// The report receiver on a loopback port, called as Kannel calls it and as
// nobody should: what it answers, what it records, and that it keeps
// serving.
#include "receipts/report_receiver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/database/database_errors.h"
#include "platform/error.h"
#include "notify/receipt_token.h"

namespace q7::test {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

// Keeps what it was given; a second receipt of the same key and state is
// stale, as the ledger has it.
class KeptReceipts : public ReceiptRecorder {
 public:
  RecordOutcome Record(const ReceiptKey& key, const Receipt& receipt) override {
    if (!rowsWritten.load()) return RecordOutcome::kNotYet;
    if (busy.exchange(false)) throw Error(errnum::kDbBusy, "database is locked");
    for (const auto& [k, r] : kept) {
      if (k == key && r.state == receipt.state) return RecordOutcome::kStale;
    }
    kept.emplace_back(key, receipt);
    ++recordedCount;
    return RecordOutcome::kRecorded;
  }
  std::vector<std::pair<ReceiptKey, Receipt>> kept;
  // False: no row has the key yet, as before the run's commit.
  std::atomic<bool> rowsWritten{true};
  std::atomic<size_t> recordedCount{0};  // read while the receiver serves
  std::atomic<bool> busy{false};         // true: the next call meets a run's write lock
};

class Flag : public StopRequest {
 public:
  bool Requested() const override { return raised.load(); }
  std::atomic<bool> raised{false};
};

size_t Collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

struct Answer {
  long status = 0;
  std::string body;
};

class ReportReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = std::make_unique<ReportHandler>(kept_, kSecret, Clock::System(), log_);
    // A silent connection is closed after a second: the malformed calls
    // below that never finish a request end there.
    ReceiverBounds bounds;
    bounds.timeoutS = 1;
    receiver_ = std::make_unique<ReportReceiver>(*handler_, bounds);
    receiver_->Listen(ParseListenAddress("127.0.0.1:0"));
    address_ = receiver_->Address();
    serving_ = std::thread([this] { receiver_->Serve(stop_); });
  }
  void TearDown() override {
    stop_.raised = true;
    serving_.join();
  }

  Answer Call(const std::string& target, const std::string& body = "", const char* method = nullptr) {
    CURL* curl = curl_easy_init();
    Answer answer;
    const std::string url = "http://" + address_ + target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);  // a hang guard only
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    if (method) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
  }

  // Bytes written straight to the port, and what came back before it closed.
  std::string Raw(const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(address_.substr(address_.rfind(':') + 1))));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      (void)!write(fd, bytes.data(), bytes.size());
      shutdown(fd, SHUT_WR);
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
  }

  static std::string Report(const std::string& token, const std::string& type, const std::string& answer = "") {
    return "/sms?t=" + token + "&d=" + type + (answer.empty() ? "" : "&a=" + answer);
  }

  KeptReceipts kept_;
  std::ostringstream log_;
  std::unique_ptr<ReportHandler> handler_;
  std::unique_ptr<ReportReceiver> receiver_;
  std::string address_;
  Flag stop_;
  std::thread serving_;
};

const ReceiptKey kKey{"001", 2026, 12, "u1", "sms", "C1", 1};

TEST_F(ReportReceiverTest, RecordsEachReportTypeOnceWithTheSmsCentresReason) {
  const std::string token = MakeReceiptToken(kKey, kSecret);
  struct Case {
    std::string type;
    long status;
  } cases[] = {{"8", 200}, {"4", 200}, {"2", 200}, {"2", 409}, {"1", 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(Report(token, c.type, "id%3A7%20stat%3AUNDELIV%0D%0Aerr%3A001")).status, c.status) << c.type;
  }
  ASSERT_EQ(kept_.kept.size(), 3u);  // 8 is not asked for; the second 2 is stale
  EXPECT_EQ(kept_.kept[0].second.state, ReceiptState::kBuffered);
  EXPECT_EQ(kept_.kept[0].second.reason, "");
  EXPECT_EQ(kept_.kept[1].second.state, ReceiptState::kFailed);
  EXPECT_EQ(kept_.kept[1].second.reason, "id:7 stat:UNDELIV err:001");  // the line end folded
  EXPECT_EQ(kept_.kept[2].second.state, ReceiptState::kDelivered);
  EXPECT_EQ(kept_.kept[2].first, kKey);
}

TEST_F(ReportReceiverTest, AForgedOrAlteredOrForeignTokenIsRefusedAndRecordsNothing) {
  std::string altered = MakeReceiptToken(kKey, kSecret);
  altered[3] = altered[3] == 'a' ? 'b' : 'a';
  ReceiptKey mail = kKey;
  mail.channel = "mail";
  const std::string tokens[] = {
      altered,
      MakeReceiptToken(kKey, std::string(32, 'x')),  // made with another key
      MakeReceiptToken(mail, kSecret),               // a mail's token is no SMS report
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "%00",
  };
  for (const std::string& token : tokens) EXPECT_EQ(Call(Report(token, "1")).status, 403) << token;
  EXPECT_TRUE(kept_.kept.empty());
  EXPECT_EQ(handler_->counts().refused, std::size(tokens));
  EXPECT_EQ(log_.str().find(altered), std::string::npos) << "no token in the log";
}

TEST_F(ReportReceiverTest, MalformedAndOversizedCallsRecordNothingAndTheReceiverServesOn) {
  const std::string token = MakeReceiptToken(kKey, kSecret);
  struct Case {
    const char* what;
    std::string target, body;
    const char* method;
    long status;
  } cases[] = {
      {"no type", "/sms?t=" + token, "", nullptr, 400},
      {"no token", "/sms?d=1", "", nullptr, 400},
      {"a token twice", Report(token, "1") + "&t=" + token, "", nullptr, 400},
      {"a type twice", Report(token, "1") + "&d=2", "", nullptr, 400},
      {"a body", Report(token, "1"), std::string(100000, 'x'), nullptr, 405},
      {"a body on GET", Report(token, "1"), "x=1", "GET", 413},
      {"another method", Report(token, "1"), "", "DELETE", 405},
      {"a request line past the bound", Report(token, "1") + "&z=" + std::string(20000, 'z'), "", nullptr, 414},
  };
  for (const Case& c : cases) {
    const Answer answer = Call(c.target, c.body, c.method);
    // The library answers an oversized request line 414 or closes at once.
    if (c.status == 414) {
      EXPECT_TRUE(answer.status == 414 || answer.status == 431 || answer.status == 0) << c.what;
    } else {
      EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    }
  }
  for (const std::string& bytes : {std::string("\x16\x03\x01\x02\x00", 5), std::string("GET /\r\n\r\n"),
                                   std::string("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n"),
                                   std::string(30000, 'A') + "\r\n\r\n"}) {
    Raw(bytes);
  }
  EXPECT_TRUE(kept_.kept.empty());
  EXPECT_EQ(Call(Report(token, "1")).status, 200) << "the receiver serves on";
  EXPECT_EQ(kept_.kept.size(), 1u);
}

TEST_F(ReportReceiverTest, AReportFasterThanItsRowOrMeetingTheRunsLockIsHeldAndRecordedLater) {
  kept_.rowsWritten = false;
  EXPECT_EQ(Call(Report(MakeReceiptToken(kKey, kSecret), "1")).status, 202);
  EXPECT_TRUE(kept_.kept.empty());
  kept_.rowsWritten = true;
  // The receiver tries again every slice; a hang guard only bounds the wait.
  for (int i = 0; i < 300 && kept_.recordedCount.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(kept_.recordedCount.load(), 1u);
  // A report that meets the run's write lock is held the same way.
  ReceiptKey other = kKey;
  other.card = "C2";
  kept_.busy = true;
  EXPECT_EQ(Call(Report(MakeReceiptToken(other, kSecret), "2")).status, 202);
  for (int i = 0; i < 300 && kept_.recordedCount.load() == 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(kept_.recordedCount.load(), 2u);
}

TEST(ReportReceiver, ListensOnlyOnTheAddressGiven) {
  for (const char* text : {"localhost:8091", "127.1:8091", "127.0.0.1", "127.0.0.1:65536", "[::1:80",
                           "127.0.0.1:-1", ":8091", "127.0.0.1:08x"}) {
    EXPECT_THROW(ParseListenAddress(text), Error) << text;
  }
  const ListenAddress v6 = ParseListenAddress("[::1]:8091");
  EXPECT_EQ(ListenAddressText(reinterpret_cast<const sockaddr*>(&v6.address)), "[::1]:8091");
  KeptReceipts kept;
  std::ostringstream log;
  ReportHandler handler(kept, kSecret, Clock::System(), log);
  ReportReceiver first(handler);
  first.Listen(ParseListenAddress("127.0.0.1:0"));
  ReportReceiver second(handler);
  EXPECT_THROW(second.Listen(ParseListenAddress(first.Address())), Error) << "a port in use";
  EXPECT_EQ(first.Address().rfind("127.0.0.1:", 0), 0u);
}

}  // namespace
}  // namespace q7::test
