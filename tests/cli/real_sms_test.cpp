// Whole runs through the real SMS library: what a request may reach (only the
// gateways and outbox folders of the settings), and long texts through a real
// Kannel, which arrive whole in concatenated parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "harness/kannel_harness.h"

namespace q7::test {
namespace {

// Resource keys that the SMS log items carry. The tests tell a message that went out from a
// refused one by these keys alone, since the run answers success 1 in both cases.
constexpr const char* kSent = "Q7.nb.nbalert.clssendmsg.00007";
constexpr const char* kNotSent = "Q7.nb.nbalert.clssendmsg.00008";

// Rebuilds the SMS text of one asset from the catalog of the locale. The name goes in exactly
// once, so each character added to it lengthens the text by one; NameForLength relies on that.
std::string ExpectedText(const std::string& locale, const std::string& card,
                         const std::string& name) {
  return Text("Q7.CW.FA.GDZCSQL_Res.7616", locale) + "[" + card + "];" +
         Text("Q7.CW.FA.Prjzksvr.clszksvr.00069", locale) + "[A-" + card + "];" +
         Text("Q7.CW.FA.GDZCSQL.clsvouchers.00593", locale) + "[" + name + "]" +
         Text("Q7.BPM.DSS.Q7GDP.IndexCenter002", locale) + "[" +
         Text("Q7.GL.ZWSQL.OTHER.00019", locale) + ":12]" +
         Text("Q7.CW.FA.GDZCSQL_Res.15516", locale);
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: 桌 is E6 A1
// 8C, of which only E6 counts, giving 1.
size_t Characters(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// An asset name that makes the text of `locale` exactly `length` characters,
// made of the characters of `filler` over and over.
std::string NameForLength(const std::string& locale, const std::string& card, size_t length,
                          const std::vector<std::string>& filler) {
  std::string name;
  // Each filler entry must be a single character, or the loop could step past the length. A text
  // that is already long enough leaves the name empty, so the caller checks the final length
  // itself.
  for (size_t i = 0; Characters(ExpectedText(locale, card, name)) < length; ++i) {
    name += filler[i % filler.size()];
  }
  return name;
}

class RealSmsTest : public AlertFixture {
 protected:
  RequestParts SmsTo(const std::string& server) {
    RequestParts requestParts;
    requestParts.notify = "sms=\"checked\"";
    requestParts.communication = "<Sms server=\"" + server + "\"/>";
    return requestParts;
  }
  // A run through a clsGetDatas that loads the real libraries.
  RunLogs RunReal(const RequestParts& requestParts) {
    auto getDatas = std::make_shared<clsGetDatas>(*env_);
    const std::string result = getDatas->Alert(Request(requestParts), 0);
    EXPECT_EQ(Attribute(result, "success"), "1") << result;
    return getDatas->last_logs();
  }
};

TEST_F(RealSmsTest, UnlistedServersGetNotSentAndNothingIsWritten) {
  AddExpiringAsset(1, "C1", "Desk");
  AddExpiringAsset(2, "C2", "Lathe");
  AddOperator("u1", "Lee", nullptr, "13800000001");
  const std::string listed = dir_ + "/outbox";
  std::filesystem::create_directory(listed);
  // The link lies inside the listed folder but leads out to its parent, so comparing path prefixes
  // alone would accept it.
  std::filesystem::create_directory_symlink(dir_, listed + "/up");
  env_->settings().sms.outbox_dirs = {listed};
  env_->settings().sms.gateways = {"http://127.0.0.1:1/cgi-bin/sendsms"};
  // One operator and two assets make two items for each run.
  const std::string notSent = Item("Lee", kNotSent) + Item("Lee", kNotSent);
  // In turn: a sibling folder, a climb out with "..", a way out through the link, and a gateway
  // that differs from the listed one only in its port.
  for (const std::string& server :
       {"file:" + dir_ + "/elsewhere", "file:" + listed + "/../elsewhere", "file:" + listed + "/up",
        std::string("http://127.0.0.1:2/cgi-bin/sendsms")}) {
    EXPECT_EQ(RunReal(SmsTo(server)).SmsString, notSent) << server;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/elsewhere"));
  // This is where a message sent through the link would have landed.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/sms.jsonl"));

  // A folder below the listed one is accepted, which shows that the refusals above are not a
  // blanket failure.
  EXPECT_EQ(RunReal(SmsTo("file:" + listed + "/sms")).SmsString,
            Item("Lee", kSent) + Item("Lee", kSent));
  std::ifstream written(listed + "/sms/sms.jsonl");
  std::stringstream content;
  content << written.rdbuf();
  const std::string lines = content.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

// An English text of 300 characters goes as GSM 7-bit, a Chinese one of 150 as
// UCS-2: both are longer than one SMS.
TEST_F(RealSmsTest, LongTextsReachTheCentreWholeInConcatenatedParts) {
  if (!KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
  KannelHarness kannel;
  ASSERT_TRUE(kannel.Start());
  const std::string english = NameForLength("en-US", "C1", 300, {"D", "e", "s", "k", " ", "2"});
  const std::string chinese = NameForLength("zh-CN", "C2", 150, {"办", "公", "桌"});
  // Both operators get both assets, each in their own language, so the run sends four messages.
  AddExpiringAsset(1, "C1", english.c_str());
  AddExpiringAsset(2, "C2", chinese.c_str());
  AddOperator("u1", "Lee", nullptr, "13800000001", "en-US");
  AddOperator("u2", "王伟", nullptr, "13800000002", "zh-CN");
  env_->settings().sms.username = kannel.username();
  env_->settings().sms.password = kannel.password();
  env_->settings().sms.sender = "10010";
  env_->settings().sms.gateways = {kannel.SendsmsUrl()};

  const RunLogs logs = RunReal(SmsTo(kannel.SendsmsUrl()));
  EXPECT_EQ(logs.SmsString, Item("Lee", kSent) + Item("Lee", kSent) + Item("王伟", kSent) +
                                Item("王伟", kSent));

  const std::string englishText = ExpectedText("en-US", "C1", english);
  const std::string chineseText = ExpectedText("zh-CN", "C2", chinese);
  ASSERT_EQ(Characters(englishText), 300u);
  ASSERT_EQ(Characters(chineseText), 150u);
  auto received = kannel.WaitForReceived(4, std::chrono::seconds(60));
  ASSERT_EQ(received.size(), 4u);
  // Keyed by text, so the order of arrival does not matter.
  std::map<std::string, ReceivedSms> byText;
  for (const ReceivedSms& sms : received) {
    EXPECT_GT(sms.parts, 1u) << sms.text;
    EXPECT_EQ(sms.from, "10010");
    byText[sms.text] = sms;
  }
  // Asserted before the lookup, because operator[] would quietly insert an empty entry for a
  // missing text.
  ASSERT_EQ(byText.count(englishText), 1u);
  EXPECT_EQ(byText[englishText].to, "13800000001");
  ASSERT_EQ(byText.count(chineseText), 1u);
  EXPECT_EQ(byText[chineseText].to, "13800000002");
  // The crossed pairs: each name inside the other language's wording, where the length is not
  // fixed at 300 or 150.
  EXPECT_EQ(byText.count(ExpectedText("en-US", "C2", chinese)), 1u);
  EXPECT_EQ(byText.count(ExpectedText("zh-CN", "C1", english)), 1u);
}

}  // namespace
}  // namespace q7::test
