// A site's own catalogs, which come from its suite and lack the texts the
// program added: those texts come from the program's built-in catalogs, and a
// text that would make a whole notice empty stops the run before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPerOperatorKey = "Q7.CW.FA.FAAlert.SmsPerOperator";

class SiteCatalogsTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u01", "Lee", "lee@example.org", "13800000001", "en-US");
    AddOperator("u02", "Wang", "wang@example.org", "13900000002", "zh-CN");
    AddExpiringAsset(1, "C01", "Laptop");
    AddExpiringAsset(2, "C02", "Desk");
    fs::create_directories(dir_ + "/sms");
    RequestParts parts;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    parts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    std::ofstream(dir_ + "/request.xml") << Request(parts);
  }

  // The shipped catalog of `locale` as a site would have it: without the
  // program's own texts, and with `texts` set.
  void WriteSiteCatalog(const std::string& locale, const nlohmann::json& texts = nlohmann::json::object()) {
    std::ifstream in(std::string(Q7_SOURCE_DIR) + "/resources/" + locale + ".json");
    nlohmann::json catalog = nlohmann::json::parse(in);
    for (auto it = catalog.begin(); it != catalog.end();) {
      it = it.key().starts_with("Q7.CW.FA.FAAlert.") ? catalog.erase(it) : std::next(it);
    }
    catalog.update(texts);
    fs::create_directories(dir_ + "/site");
    std::ofstream(dir_ + "/site/" + locale + ".json") << catalog.dump();
  }

  // Runs `command` over the catalogs in `folder`, with one SMS per operator
  // unless `perOperator` is false.
  HostOutcome RunWith(const std::string& command, const std::string& folder, bool perOperator = true) {
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << folder << "\"\n"
                                           << "[sms]\nper_operator = " << (perOperator ? "true" : "false")
                                           << "\noutbox_dirs = [\"" << dir_
                                           << "/sms\"]\n[mail]\nmaildir = \"" << dir_ << "/maildir\"\n";
    return RunHost(dir_, command + " request.xml --config settings.toml");
  }

  std::string TakeSms() {
    const std::string sms = FileText(dir_ + "/sms/sms.jsonl");
    fs::remove(dir_ + "/sms/sms.jsonl");
    return sms;
  }
};

// Each operator's SMS is the one that the shipped catalogs give, in the
// operator's language, whichever catalogs of the site lack the texts.
TEST_F(SiteCatalogsTest, TextsTheSiteLacksComeFromTheBuiltInCatalogs) {
  const HostOutcome shipped = RunWith("alert", std::string(Q7_SOURCE_DIR) + "/resources");
  ASSERT_EQ(shipped.exitCode, 0) << shipped.err;
  const std::string expected = TakeSms();
  ASSERT_NE(expected.find("\"text\":\"2 fixed assets of account 001"), std::string::npos) << expected;
  struct Case {
    const char* what;
    std::vector<const char*> locales;  // the site's catalogs
  } cases[] = {
      {"both languages", {"en-US", "zh-CN"}},
      {"the default language only", {"en-US"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ + "/site");
    for (const char* locale : c.locales) WriteSiteCatalog(locale);
    const HostOutcome o = RunWith("alert", dir_ + "/site");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(TakeSms(), expected);
  }
}

// A catalog that holds the text empty is the site's own, and would send every
// SMS of the run empty: the run and the dry run stop before anything is
// posted or sent, naming the key, and `check` says so. One SMS per asset does
// not use the text.
TEST_F(SiteCatalogsTest, AnEmptyTextStopsTheRunBeforeItStarts) {
  WriteSiteCatalog("en-US");
  WriteSiteCatalog("zh-CN", {{kPerOperatorKey, ""}});
  for (const char* command : {"alert", "alert --dry-run"}) {
    SCOPED_TRACE(command);
    const HostOutcome o = RunWith(command, dir_ + "/site");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(std::string(kPerOperatorKey) + " has no text in locale zh-cn of " + dir_ + "/site"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_FALSE(fs::exists(dir_ + "/sms/sms.jsonl"));
    EXPECT_FALSE(fs::exists(dir_ + "/maildir"));
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0) << "nothing posted";
  }
  const HostOutcome check = RunWith("check", dir_ + "/site");
  EXPECT_EQ(check.exitCode, 4) << check.err;
  EXPECT_EQ(check.out, "resources: Invalid resource catalog: " + std::string(kPerOperatorKey) +
                           " has no text in locale zh-cn of " + dir_ +
                           "/site: the SMS of [sms] per_operator would go out empty: the run stops before it starts\n");
  const HostOutcome perAsset = RunWith("alert", dir_ + "/site", false);
  EXPECT_EQ(perAsset.exitCode, 0) << perAsset.err;
  const std::string sms = TakeSms();
  EXPECT_EQ(std::count(sms.begin(), sms.end(), '\n'), 4) << "two operators, two assets";
}

}  // namespace
}  // namespace q7::test
