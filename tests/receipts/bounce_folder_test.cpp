// Bounces read from a Maildir: which are matched to their mail and recorded,
// which stay for a person; and a real Postfix that bounces a mail of the
// mail library to an unknown user.
#include "receipts/bounce_folder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "delivery/mail/postlink.h"
#include "harness/postfix_harness.h"
#include "platform/error.h"
#include "receipts/delivery_status.h"
#include "receipts/ledger_fixture.h"
#include "receipts/ledger_receipts.h"
#include "notify/receipt_token.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

// Feeds bounces to ReadBounces and checks the counts it returns, the files it moves from new to
// cur and the receipts it writes to the ledger. A token made from a ReceiptKey and this secret
// ties a bounce to its ledger rows, so the tests make tokens with the same secret they pass to
// ReadBounces. Most bounces are composed by PostfixBounce and stored with Put; the last test sends
// a mail through the loaded mail library and reads what a running Postfix returns.
const std::string kSecret = "0123456789abcdef0123456789abcdef";
// One mail stands for both ledger rows of u1, C1 and C2, so a bounce matched by this key is
// recorded on both.
const ReceiptKey kMailKey{"001", 2026, 12, "u1", "mail", "", 1};

// A bounce as Postfix writes it (its virtual agent, an unknown user), with
// the envelope sender's token in To and the returned mail's Message-ID.
std::string PostfixBounce(const std::string& toToken, const std::string& idToken,
                          const std::string& action = "failed") {
  const std::string to = "bounces" + (toToken.empty() ? "" : "+" + toToken) + "@receipts.test";
  // The three parts are the readable notice, the delivery status and the returned mail; the
  // boundary must be the same in the header and at each part. The Diagnostic-Code runs over two
  // lines, the second starting with a blank, so its reader has to join them.
  return "Return-Path: <>\n"
         "X-Original-To: " + to + "\nDelivered-To: " + to + "\n"
         "From: Mail Delivery System <MAILER-DAEMON@receipts.test>\n"
         "Subject: Undelivered Mail Returned to Sender\n"
         "To: " + to + "\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/report; report-type=delivery-status;\n"
         "\tboundary=\"B.1/mx.receipts.test\"\n\n"
         "This is a MIME-encapsulated message.\n\n"
         "--B.1/mx.receipts.test\nContent-Type: text/plain; charset=us-ascii\n\n"
         "<nobody@receipts.test>: unknown user: \"nobody@receipts.test\"\n\n"
         "--B.1/mx.receipts.test\nContent-Type: message/delivery-status\n\n"
         "Reporting-MTA: dns; mx.receipts.test\n"
         "Arrival-Date: Thu, 31 Dec 2026 04:13:58 +0000 (UTC)\n\n"
         "Final-Recipient: rfc822; nobody@receipts.test\n"
         "Action: " + action + "\nStatus: 5.1.1\n"
         "Diagnostic-Code: X-Postfix; unknown user:\n \"nobody@receipts.test\"\n\n"
         "--B.1/mx.receipts.test\nContent-Type: message/rfc822\n\n"
         "From: Fixed assets <fixed-assets@receipts.test>\nTo: nobody@receipts.test\n"
         "Message-ID: <" + idToken + (idToken.empty() ? "" : ".") + "1a2b.1798690438@receipts.test>\n\n"
         "hello\n\n"
         "--B.1/mx.receipts.test--\n";
}

class BounceFolderTest : public LedgerFixture {
 protected:
  // The base set-up comes first, because the ledger rows, the receipts on cn_ and the Maildir
  // under folder_ build on it.
  void SetUp() override {
    LedgerFixture::SetUp();
    AddRow("u1", "mail", "C1", "sent", 1);
    AddRow("u1", "mail", "C2", "sent", 1);
    receipts_ = std::make_unique<LedgerReceipts>(*cn_);
    maildir_ = folder_ + "/bounces";
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir_ + "/" + sub);
  }

  // The temporary stream closes at the end of the statement, so the file is complete before
  // ReadBounces looks at it.
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(maildir_ + "/new/" + name) << text;
  }

  std::vector<std::string> Names(const char* sub) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(maildir_ + "/" + sub)) {
      names.push_back(entry.path().filename());
    }
    // A directory is listed in no fixed order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string ReceiptOf(const std::string& card) {
    return SystemText("SELECT cReceipt || '|' || cReceiptReason FROM FA_NoticeLedger WHERE cChannel = 'mail' "
                      "AND sCardNum = '" + card + "'");
  }

  std::unique_ptr<LedgerReceipts> receipts_;
  std::string maildir_;
  std::ostringstream log_;
};

TEST_F(BounceFolderTest, MatchedBouncesAreRecordedAndMovedTheRestStayAndAreCounted) {
  const std::string token = MakeReceiptToken(kMailKey, kSecret);
  // This token is made with the right secret but for another channel, so a valid token alone must
  // not be enough to record a mail bounce.
  ReceiptKey sms = kMailKey;
  sms.channel = "sms";
  sms.card = "C1";
  Put("1.by-envelope", PostfixBounce(token, ""));
  Put("2.by-message-id", PostfixBounce("", token));
  // Same key, other secret: the token must not match although it names a mail that is in the
  // ledger.
  Put("3.foreign-token", PostfixBounce(MakeReceiptToken(kMailKey, std::string(32, 'x')), ""));
  // Both tokens are valid here, but the action is "delayed": the mail may still arrive, so nothing
  // is recorded.
  Put("4.delayed", PostfixBounce(token, token, "delayed"));
  Put("5.not-a-report", "From: a@b.example\nTo: bounces@receipts.test\nSubject: hi\n\nhello\n");
  Put("6.an-sms-token", PostfixBounce(MakeReceiptToken(sms, kSecret), ""));
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  Put("7.garbage", std::string("\0\xff\r\n--\n", 7));
  fs::create_directory(maildir_ + "/new/8.a-folder");

  const BounceCounts counts = ReadBounces(maildir_, kSecret, *receipts_, Clock::System(), log_);
  // The eight entries add up as 1 recorded, 1 known and 6 unmatched; the subfolder counts among
  // the unmatched.
  EXPECT_EQ(counts.recorded, 1u);
  EXPECT_EQ(counts.known, 1u);  // the second bounce of the same mail
  EXPECT_EQ(counts.unmatched, 6u);
  // A known bounce is moved like a recorded one. The ending ":2,S" is the Maildir mark for a
  // message that has been seen.
  EXPECT_EQ(Names("cur"), (std::vector<std::string>{"1.by-envelope:2,S", "2.by-message-id:2,S"}));
  EXPECT_EQ(Names("new"), (std::vector<std::string>{"3.foreign-token", "4.delayed", "5.not-a-report",
                                                    "6.an-sms-token", "7.garbage", "8.a-folder"}));
  for (const char* card : {"C1", "C2"}) {
    // The folded diagnostic is joined by one blank, and the quoted recipient is replaced by
    // <address>, so the ledger keeps no mail address.
    EXPECT_EQ(ReceiptOf(card), "bounced|5.1.1 X-Postfix; unknown user: <address>") << card;
  }
}

TEST_F(BounceFolderTest, ABounceTheLedgerCannotTakeStaysForTheNextRead) {
  Put("1.bounce", PostfixBounce(MakeReceiptToken(kMailKey, kSecret), ""));
  // Without its table the ledger fails while the bounce is being handled. The file must still be
  // in new afterwards: moved before it was recorded, it would be missed by the next read.
  SystemSql("DROP TABLE FA_NoticeLedger");
  EXPECT_THROW(ReadBounces(maildir_, kSecret, *receipts_, Clock::System(), log_), Error);
  EXPECT_EQ(Names("new"), std::vector<std::string>{"1.bounce"});
  // A missing Maildir is an error as well, so it cannot pass for a folder without bounces.
  EXPECT_THROW(ReadBounces(folder_ + "/no-such", kSecret, *receipts_, Clock::System(), log_), Error);
}

// The mail library's entries, loaded as the component loads them.
class MailLibrary {
 public:
  MailLibrary() : handle_(dlopen(Q7_BUILD_DIR "/libq7postlink.so", RTLD_NOW | RTLD_LOCAL)) {}
  ~MailLibrary() {
    if (handle_) dlclose(handle_);
  }
  template <class Function>
  Function Entry(const char* name) {
    // A null handle must not reach dlsym: on Linux it means the default search through the whole
    // process, which could find an entry of the same name elsewhere. A null result is caught by
    // the test's ASSERT on the entries.
    return reinterpret_cast<Function>(handle_ ? dlsym(handle_, name) : nullptr);
  }
  void* handle_;
};

TEST_F(BounceFolderTest, APostfixBounceOfAMailToAnUnknownUserIsRecorded) {
  if (const std::string why = PostfixServer::CannotRun(); !why.empty()) GTEST_SKIP() << why;
  PostfixServer postfix;
  ASSERT_TRUE(postfix.Start());
  MailLibrary library;
  // decltype takes only the entry's type from the header, so the test calls the loaded library and
  // needs no link to it.
  auto configure = library.Entry<decltype(&ConfigureDelivery)>("ConfigureDelivery");
  auto iniSend = library.Entry<decltype(&IniSend)>("IniSend");
  auto setToken = library.Entry<decltype(&SetReceiptToken)>("SetReceiptToken");
  auto send = library.Entry<decltype(&Warn_NoFileUtf8)>("Warn_NoFileUtf8");
  auto closeSend = library.Entry<decltype(&CloseSend)>("CloseSend");
  ASSERT_TRUE(configure && iniSend && setToken && send && closeSend);
  for (auto [name, value] : {std::pair{"transport", "smtp"}, {"from", "Fixed assets <fixed-assets@receipts.test>"},
                             {"bounce_address", "bounces@receipts.test"}}) {
    ASSERT_EQ(configure(name, value), 1) << name;
  }
  ASSERT_EQ(configure("url", postfix.Url().c_str()), 1);
  ASSERT_EQ(iniSend(), 1);
  // Set before the mail is sent, since this token is what leads the bounce back to the ledger
  // rows.
  ASSERT_EQ(setToken(MakeReceiptToken(kMailKey, kSecret).c_str()), 1);
  ASSERT_EQ(send(3, "nobody@receipts.test", "text/html", "<html>C1</html>", "Fixed assets", nullptr), 1);
  closeSend();
  configure("bounce_address", "");

  const std::vector<std::string> mails = postfix.WaitForMail(1, std::chrono::seconds(60));
  ASSERT_EQ(mails.size(), 1u) << postfix.Log();
  const BounceCounts counts = ReadBounces(postfix.maildir(), kSecret, *receipts_, Clock::System(), log_);
  EXPECT_EQ(counts.recorded, 1u) << log_.str();
  EXPECT_EQ(counts.unmatched, 0u);
  // The 14 characters cover the state and status code only; the diagnostic after them is worded by
  // the running Postfix.
  EXPECT_EQ(ReceiptOf("C1").substr(0, 14), "bounced|5.1.1 ") << ReceiptOf("C1");
  // The path found in the Maildir is gone because the recorded bounce was moved.
  EXPECT_FALSE(fs::exists(mails[0]));
}

}  // namespace
}  // namespace q7::test
