// The demo's mails, sent with a sender as a site sets it, as the spam filters
// of mail servers score them: SpamAssassin's local rules and rspamd's shipped
// rules, both on this machine. Each test skips where its filter is not
// installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fixtures/host_run.h"
#include "harness/spam_filters.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

// The demo's recipients by language.
const std::map<std::string, std::string> kLocaleOf = {
    {"alice.walker@example.com", "en-US"}, {"bob.chen@example.com", "en-US"}, {"wang.wei@example.cn", "zh-CN"}};

struct DemoMail {
  std::string path;
  std::string locale;
};

// The demo run twice: once with a sender as a site sets it, once with the
// built-in default sender (q7faalert@localhost), whose mails show what the
// filters hold against a sender without a real domain or a display name.
class SpamScoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "q7spam-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = new std::string(pattern);
    std::ofstream(*dir_ + "/settings.toml") << "[mail]\nfrom = \"Fixed assets <fixed-assets@acme.example>\"\n";
    const HostOutcome site = RunHost(*dir_, "demo --dir site --config settings.toml");
    ASSERT_EQ(site.exitCode, 0) << site.err;
    const HostOutcome defaults = RunHost(*dir_, "demo --dir defaults");
    ASSERT_EQ(defaults.exitCode, 0) << defaults.err;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (dir_ != nullptr) fs::remove_all(*dir_, ignored);
    delete dir_;
    dir_ = nullptr;
  }

  // Every mail of one demo run, with its recipient's language; both
  // languages are among them.
  static std::vector<DemoMail> Mails(const std::string& demo = "site") {
    std::vector<DemoMail> mails;
    for (const auto& entry : fs::directory_iterator(*dir_ + "/" + demo + "/outbox/maildir/new")) {
      const std::string text = FileText(entry.path());
      const std::size_t to = text.find("\r\nTo: ") + 6;
      const std::string address = text.substr(to, text.find("\r\n", to) - to);
      mails.push_back({entry.path(), kLocaleOf.count(address) ? kLocaleOf.at(address) : "unknown"});
    }
    std::size_t chinese = 0;
    for (const DemoMail& mail : mails) chinese += mail.locale == "zh-CN";
    EXPECT_EQ(mails.size(), 3u);
    EXPECT_EQ(chinese, 1u);
    return mails;
  }

  static std::string* dir_;
};

std::string* SpamScoreTest::dir_ = nullptr;

TEST_F(SpamScoreTest, SpamAssassinScoresEachDemoMailAtMostHalfAPoint) {
  if (!SpamAssassinIsInstalled()) GTEST_SKIP() << "spamassassin is not installed (scripts/install-deps)";
  for (const DemoMail& mail : Mails()) {
    SCOPED_TRACE(mail.locale + " " + mail.path);
    const std::optional<double> score = SpamAssassinScore(mail.path);
    ASSERT_TRUE(score.has_value());
    EXPECT_LE(*score, 0.5);
  }
}

// The symbols that a sender on a real domain, a display name, a Message-ID on
// the sender's domain and text parts in quoted-printable keep away. A
// Chinese text part is shorter in base64 and goes so: MIME_BASE64_TEXT is
// expected away only where a mail's text is mostly ASCII.
TEST_F(SpamScoreTest, RspamdFindsNoneOfTheSymbolsOfAnUntrustedSender) {
  if (!RspamdHarness::IsInstalled()) GTEST_SKIP() << "rspamd is not installed (scripts/install-deps)";
  RspamdHarness rspamd;
  ASSERT_TRUE(rspamd.Start());
  for (const DemoMail& mail : Mails()) {
    SCOPED_TRACE(mail.locale + " " + mail.path);
    const std::set<std::string> symbols = rspamd.Symbols(mail.path, "fixed-assets@acme.example");
    ASSERT_FALSE(symbols.empty());
    for (const char* symbol : {"MID_RHS_NOT_FQDN", "HFILTER_FROMHOST_NOT_FQDN", "FROM_NO_DN"}) {
      EXPECT_EQ(symbols.count(symbol), 0u) << symbol;
    }
    if (mail.locale == "en-US") {
      EXPECT_EQ(symbols.count("MIME_BASE64_TEXT"), 0u);
    }
    EXPECT_EQ(symbols.count("FROM_HAS_DN"), 1u);
  }
  // The same filter finds them all in a mail of the default sender.
  const std::set<std::string> defaults = rspamd.Symbols(Mails("defaults").front().path, "q7faalert@localhost");
  for (const char* symbol : {"MID_RHS_NOT_FQDN", "HFILTER_FROMHOST_NOT_FQDN", "FROM_NO_DN"}) {
    EXPECT_EQ(defaults.count(symbol), 1u) << symbol;
  }
}

}  // namespace
}  // namespace q7::test
