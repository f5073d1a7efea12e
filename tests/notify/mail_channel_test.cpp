// The mail channel: the document, its cells and numbers, the send and its log.
#include "notify/mail_channel.h"

#include <gtest/gtest.h>

#include <ctime>

#include "fixtures/alert_fixture.h"
#include "platform/error.h"

namespace q7::test {
namespace {

// These tests run whole alerts through the fixture with mail switched on and look at the MailCall
// records that mail_ collects. The expected HTML is rebuilt by Cell, HeaderRow and Document and
// compared as text, so a changed space or attribute fails a test. FixedClock keeps the date in the
// document constant. Two resource ids, one for sent and one for not sent, are looked for in
// MailString, the log that a run leaves in RunLogs. The later tests cover empty, malformed and
// null addresses, and a mail library that cannot be loaded.
constexpr const char* kSent = "Q7.nb.nbalert.clssendmsg.00009";
constexpr const char* kNotSent = "Q7.nb.nbalert.clssendmsg.00010";

// Noon of 2026-03-04, local time.
class FixedClock : public Clock {
 public:
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give March 2026. The result must
  // agree with the literal 2026-03-04 in Document.
  std::chrono::system_clock::time_point Now() const override {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 12;
    // -1 lets mktime work out whether daylight saving applies, so the local hour stays 12 in any
    // time zone.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
  }
};

// The content goes in unescaped, so a caller passes text that is already HTML, such as
// "&lt;core&gt;".
std::string Cell(int width, const std::string& content) {
  return "<td width='" + std::to_string(width) + "'>" + content + "</td>";
}

// The two spaces after "<tr" belong to the expected text. The eight widths are those of the data
// rows, which open with a plain "<tr>" instead.
std::string HeaderRow(const std::string& l) {
  return "<tr  align='center'>" + Cell(33, Text("Q7.CW.FA.GDZCSQL_Res.7616", l)) +
         Cell(53, Text("Q7.CW.FA.Prjzksvr.clszksvr.00069", l)) +
         Cell(53, Text("Q7.CW.FA.GDZCSQL.clsvouchers.00593", l)) +
         Cell(63, Text("Q7.CW.FA.GDZCSQL_Res.15176", l)) +
         Cell(40, Text("Q7.CW.FA.GDZCSQL.clsdataset.00193", l)) +
         Cell(40, Text("Q7.CW.FA.GDZCSQL.clsdataset.00184", l)) +
         Cell(40, Text("Q7.CW.FA.Prjzksvr.clszksvr.00083", l)) +
         Cell(40, Text("Q7.CW.FA.GDZCSQL_Res.50304", l)) + "</tr>";
}

// The title comes in ready made while the other labels are looked up by locale, because the title
// does not follow the operator's language.
std::string Document(const std::string& title, const std::string& locale, const std::string& rows) {
  return "<html><head><style>body{FONT-SIZE: 9pt;}table{FONT-SIZE: 9pt;}</style>\r\n"
         "</head><body><p style='margin-top: -10' align='center'><font size='5'>" +
         title + "</font></p><p style='margin-top: 0; margin-bottom: 10'>" +
         Text("Q7.CW.FA.GDZCSQL_Res.15515", locale) + "2026-03-04</p><table border='1' "
         "cellspacing='0' width='1528' bordercolordark='#FFFFFF' bordercolorlight='#800000'>" +
         HeaderRow(locale) + rows + "</table></body></html>";
}

class MailNoticeTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    env_->set_clock(clock_);
  }
  // Tests that also want SMS overwrite notify with both attributes and set communication as well.
  RequestParts MailOnly() {
    RequestParts requestParts;
    requestParts.notify = "mail=\"checked\"";
    return requestParts;
  }
  FixedClock clock_;
};

TEST_F(MailNoticeTest, DocumentOfATwoAssetOperatorPieceByPiece) {
  AddExpiringAsset(1, "C1", "Desk");
  // The second asset holds the awkward values: markup characters in the name, a NULL department
  // that shows as two &nbsp;, a NULL dblBV that shows as 0.00, a negative fraction padded to
  // -0.50, and 1000000000000000, which must come out grouped and not in exponent form.
  AccountSql(
      "INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, sDeptNames, "
      "lLife, dblValue, dblBV, dInputdate, dblDeprT12, lDeprMonths11, lDeprMonths12) VALUES "
      "(2,'C2','A-C2','Router <core> & \"switch\"','01',NULL,1200,'-0.5',NULL,'2024-01-01',"
      "'1000000000000000',1199,1200)");
  AddOperator("u1", "Lee", "lee@example.org", nullptr);
  RunLogs logs;
  RunAlert(Request(MailOnly()), &logs);
  // ASSERT, not EXPECT, because calls[0] is read next and would be out of range if nothing was
  // sent.
  ASSERT_EQ(mail_->calls.size(), 1u);
  const MailCall& call = mail_->calls[0];
  const std::string title = Text("Q7.CW.FA.GDZCSQL_Res.15457");
  const std::string rows =
      "<tr>" + Cell(33, "C1") + Cell(53, "A-C1") + Cell(53, "Desk") + Cell(63, "Finance") +
      Cell(40, "36") + Cell(40, "1,234,567.50") + Cell(40, "1,234,467.50") + Cell(40, "100.00") +
      "</tr><tr>" + Cell(33, "C2") + Cell(53, "A-C2") +
      Cell(53, "Router &lt;core&gt; &amp; &quot;switch&quot;") + Cell(63, "&nbsp;&nbsp;") +
      Cell(40, "1,200") + Cell(40, "-0.50") + Cell(40, "1,000,000,000,000,000.00") +
      Cell(40, "0.00") + "</tr>";
  EXPECT_EQ(call.content, Document(title, "en-US", rows));
  EXPECT_EQ(call.sendType, 3);
  EXPECT_EQ(call.address, "lee@example.org");
  EXPECT_EQ(call.contentType, "text/html");
  EXPECT_EQ(call.topic, title);
  EXPECT_EQ(call.error, "");
  // An entry is the resource id in braces, the operator's name and two spaces. Further entries
  // follow directly, as the two-operator test below shows.
  EXPECT_EQ(logs.MailString, std::string("{resid:") + kSent + "}Lee  ");
}

TEST_F(MailNoticeTest, EachOperatorGetsLabelsInTheirOwnLanguage) {
  AddExpiringAsset(1, "C1", "Desk");
  AddOperator("u1", "Lee", "lee@example.org", nullptr, "en-US");
  AddOperator("u2", "王伟", "wang@example.org", nullptr, "zh-CN");
  RunAlert(Request(MailOnly()));
  ASSERT_EQ(mail_->calls.size(), 2u);
  // The whole header row is searched for, so one label in the wrong language is enough to fail.
  EXPECT_NE(mail_->calls[0].content.find(HeaderRow("en-US")), std::string::npos);
  EXPECT_NE(mail_->calls[1].content.find(HeaderRow("zh-CN")), std::string::npos);
  // The subject is the same for both operators, although their table labels differ.
  EXPECT_EQ(mail_->calls[0].topic, mail_->calls[1].topic);
}

TEST_F(MailNoticeTest, EmptyAddressIsStillSentAndTheResultDecides) {
  AddExpiringAsset(1, "C1", "Desk");
  // Lee starts with an empty address and a null phone, so the first run passes him over and only
  // Kim is mailed.
  AddOperator("u1", "Lee", "", nullptr);
  RequestParts both = MailOnly();
  both.notify = "mail=\"checked\" sms=\"checked\"";
  both.communication = "<Sms server=\"gw\"/>";
  AddOperator("u2", "Kim", "kim@example.org", "139");
  mail_->results = {0, 1};
  RunLogs logs;
  RunAlert(Request(both), &logs);
  ASSERT_EQ(mail_->calls.size(), 1u) << "Lee has neither contact: no channel";
  // With a phone number Lee counts as reachable, and the mail channel then calls the library for
  // him too, with the empty address.
  SystemSql("UPDATE Ua_User SET cUserHand = '138' WHERE cUser_Id = 'u1'");
  mail_->calls.clear();
  // The script is set again so that the second run starts at its first result: 0 for Lee, logged
  // as not sent, then 1 for Kim, logged as sent.
  mail_->results = {0, 1};
  RunAlert(Request(both), &logs);
  ASSERT_EQ(mail_->calls.size(), 2u);
  EXPECT_EQ(mail_->calls[0].address, "");
  EXPECT_EQ(logs.MailString,
            std::string("{resid:") + kNotSent + "}Lee  {resid:" + kSent + "}Kim  ");
}

// The dry run says what the mail library will do with each address: a
// mailbox with a name goes, an address that is not one mailbox is refused at
// the send, and an empty one is no contact at all.
TEST_F(MailNoticeTest, TheDryRunNamesAnAddressTheLibraryWillRefuse) {
  // A comma inside quotes is part of the name, so "Lima, Ana" is one mailbox; the bare comma after
  // Bob Chen splits the text and makes it a bad address.
  const struct {
    const char* address;
    const char* action;
  } cases[] = {
      {"lee@acme.test", "send"},
      {"Lee Ming <lee@acme.test>", "send"},
      {"\"Lima, Ana\" <ana@beta.test>", "send"},
      {"Bob Chen, <bob@acme.test>", "bad address"},
      {"a@b.test, c@d.test", "bad address"},
      {"not an address", "bad address"},
      {"", "no contact"},
  };
  AddExpiringAsset(1, "C1", "Desk");
  int id = 0;
  for (const auto& c : cases) AddOperator("u" + std::to_string(++id), "Op", c.address, nullptr);
  auto getDatas = NewGetDatas();
  getDatas->Preview(Request(MailOnly()));
  const NoticePlan& plan = getDatas->last_plan();
  ASSERT_EQ(plan.size(), std::size(cases));
  for (size_t i = 0; i < plan.size(); ++i) {
    // The plan's order is not relied on. The case is found from the operator id: "u3" gives 3,
    // less 1 is cases[2].
    EXPECT_EQ(plan[i].action, cases[std::stoi(plan[i].operatorId.substr(1)) - 1].action)
        << cases[std::stoi(plan[i].operatorId.substr(1)) - 1].address;
  }
  EXPECT_TRUE(mail_->calls.empty());
}

TEST_F(MailNoticeTest, NullAddressEndsTheRunBeforeAnySend) {
  AddExpiringAsset(1, "C1", "Desk");
  // Null is not treated like the empty address above: it ends the run with an error, even though
  // Lee has a phone number.
  AddOperator("u1", "Lee", nullptr, "138");
  RequestParts both = MailOnly();
  both.notify = "mail=\"checked\" sms=\"checked\"";
  both.communication = "<Sms server=\"gw\"/>";
  RunLogs logs;
  const std::string result = RunAlert(Request(both), &logs);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull));
  EXPECT_TRUE(mail_->calls.empty());
  EXPECT_EQ(logs.MailString, "");
  EXPECT_EQ(mail_->iniSends, 0) << "the rows are checked before the session opens";
}

TEST_F(MailNoticeTest, MissingLibraryFileIsAnErrorAtTheFirstCall) {
  AddExpiringAsset(1, "C1", "Desk");
  AddOperator("u1", "Lee", "lee@example.org", nullptr);
  // Creating clsGetDatas with this path succeeds; the error appears only in Alert, which returns
  // its number in the success attribute instead of throwing.
  env_->settings().mail.library = dir_ + "/no-such-library.so";
  auto getDatas = std::make_shared<clsGetDatas>(*env_);
  const std::string result = getDatas->Alert(Request(MailOnly()), 0);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kFileNotFound)) << result;
}

}  // namespace
}  // namespace q7::test
