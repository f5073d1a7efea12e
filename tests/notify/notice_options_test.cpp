// The opt-in notice settings: the title in each operator's language, a
// subject suffix, and one SMS per operator. With all of them off a run is as
// every other test of the channels shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "hosting/host_env.h"
#include "notify/operator_sms_text.h"
#include "platform/text_codec.h"

namespace q7::test {
namespace {

constexpr const char* kTitleKey = "Q7.CW.FA.GDZCSQL_Res.15457";
constexpr const char* kSmsSent = "Q7.nb.nbalert.clssendmsg.00007";

class NoticeOptionsTest : public AlertFixture {
 protected:
  // Settings changed after the fixture's set-up take effect in a new Env.
  void UseSettings() { env_ = MakeHostEnv(settings_); }

  void AddTwoLanguages() {
    AddOperator("u1", "Lee", "lee@example.org", "13800000001", "en-US");
    AddOperator("u2", "王伟", "wang@example.cn", "13800000002", "zh-CN");
  }

  RequestParts AllChannels() {
    RequestParts requestParts;
    requestParts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    requestParts.communication = "<Sms server=\"gw\"/>";
    return requestParts;
  }

  long CentreRows(const std::string& receiver, const std::string& title) {
    return SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = '" + receiver + "' AND cTitle = '" +
                       title + "'");
  }
};

TEST_F(NoticeOptionsTest, TitleInOperatorLanguageGivesEachOperatorHisOwnSubjectHeadingAndCentreTitle) {
  AddExpiringAsset(1, "C1", "Desk");
  AddTwoLanguages();
  const std::string english = Text(kTitleKey, "en-US"), chinese = Text(kTitleKey, "zh-CN");
  ASSERT_NE(english, chinese);
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    settings_.text.title_in_operator_language = on;
    UseSettings();
    mail_->calls.clear();
    RunAlert(Request(AllChannels()));
    ASSERT_EQ(mail_->calls.size(), 2u);
    const std::string wangTitle = on ? chinese : english;
    EXPECT_EQ(mail_->calls[0].topic, english);
    EXPECT_EQ(mail_->calls[1].topic, wangTitle);
    EXPECT_NE(mail_->calls[0].content.find("<font size='5'>" + english + "</font>"), std::string::npos);
    EXPECT_NE(mail_->calls[1].content.find("<font size='5'>" + wangTitle + "</font>"), std::string::npos);
    EXPECT_EQ(CentreRows("u1", english), 1);
    EXPECT_EQ(CentreRows("u2", wangTitle), 1);
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = 'u2' AND cParam LIKE '" + wangTitle + "\tC1\t%'"), 1);
  }
}

TEST_F(NoticeOptionsTest, SubjectSuffixNamesTheAccountYearAndPeriod) {
  AddExpiringAsset(1, "C1", "Desk");
  AddTwoLanguages();
  settings_.text.subject_suffix = " [{account}/{year}, {period}; {other} {account}]";
  UseSettings();
  RunAlert(Request(AllChannels()));
  ASSERT_EQ(mail_->calls.size(), 2u);
  for (const MailCall& call : mail_->calls) {
    EXPECT_EQ(call.topic, Text(kTitleKey) + " [001/2026, 12; {other} 001]");
  }
  EXPECT_EQ(CentreRows("u2", Text(kTitleKey)), 1) << "the suffix is the mail's only";
}

TEST_F(NoticeOptionsTest, OneSmsPerOperatorNamesEveryCardThatFitsAndLogsEachCard) {
  AddTwoLanguages();
  const int kAssets = 40;
  for (int i = 1; i <= kAssets; ++i) AddExpiringAsset(i, "C" + std::to_string(1000 + i), "Desk");
  settings_.sms.per_operator = true;
  UseSettings();
  RunLogs logs;
  RunAlert(Request(AllChannels()), &logs);
  ASSERT_EQ(sms_->calls.size(), 2u) << "one per operator";
  for (const SmsCall& call : sms_->calls) {
    const std::string text = call.message.substr(call.message.find(',') + 1);
    SCOPED_TRACE(text);
    EXPECT_TRUE(FitsOneSmsPart(text));
    EXPECT_NE(text.find("C1001"), std::string::npos);
    EXPECT_EQ(text.find("C1040"), std::string::npos) << "more than one part holds";
    EXPECT_NE(text.find("40"), std::string::npos);
    EXPECT_NE(text.find("001"), std::string::npos);
  }
  EXPECT_EQ(sms_->calls[0].message.rfind("13800000001,40 fixed assets of account 001 ", 0), 0u);
  EXPECT_NE(sms_->calls[1].message.find("账套001有40项"), std::string::npos);
  std::string expected;
  for (const char* name : {"Lee", "王伟"}) {
    for (int i = 0; i < kAssets; ++i) expected += Item(name, kSmsSent);
  }
  EXPECT_EQ(logs.SmsString, expected);
}

// The cut falls where the next card would overflow the part, in either
// coding (a text with Chinese goes as UCS-2, 70 units); a list that fits
// stays whole, and the number of cards left out is told.
TEST_F(NoticeOptionsTest, OperatorSmsTextStopsAtTheLastCardThatFits) {
  struct Case {
    const char* locale;
    std::size_t cards;
    std::size_t part;  // what one part holds, in the text's coding
  };
  const Case cases[] = {{"en-US", 3, 160}, {"en-US", 40, 160}, {"zh-CN", 3, 70}, {"zh-CN", 40, 70}};
  auto getDatas = NewGetDatas();  // sets up this thread's catalogs
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.cards));
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < c.cards; ++i) cards.push_back("C" + std::to_string(1000 + i));
    const std::string text = OperatorSmsText(c.locale, cards, "001", 12);
    const std::size_t length = Utf8ToUtf16(text).size();
    EXPECT_TRUE(FitsOneSmsPart(text));
    EXPECT_LE(length, c.part);
    std::size_t shown = 0;
    while (shown < cards.size() && text.find(cards[shown]) != std::string::npos) ++shown;
    for (std::size_t i = shown; i < cards.size(); ++i) EXPECT_EQ(text.find(cards[i]), std::string::npos) << i;
    if (shown == cards.size()) continue;
    EXPECT_GT(shown, 0u);
    EXPECT_NE(text.find(std::to_string(cards.size() - shown)), std::string::npos) << "the number left out";
    // Another card and its separator (at most 2 characters) would not fit,
    // even with one digit fewer in the number left out.
    EXPECT_GT(length + cards[shown].size() + 2 - 1, c.part);
  }
}

}  // namespace
}  // namespace q7::test
