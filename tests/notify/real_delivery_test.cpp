// Whole runs that reach real servers: a Kannel gateway with a fake SMS centre,
// and an SMTP server. The delivery libraries are the real ones.
#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/alert_fixture.h"
#include "harness/kannel_harness.h"
#include "harness/mail_reader.h"
#include "harness/smtp_harness.h"
#include "notify/sms_channel.h"
#include "text/multi_lang.h"

namespace q7::test {
namespace {

// The lines of a CRLF text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A last line without CRLF is kept, and a closing CRLF adds no empty line after it. For
  // "a\r\n\r\nb", of size 6, `at` goes 0, 3, 5, 8 and the lines are "a", "" and "b". An empty text
  // gives no lines.
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find("\r\n", at);
    if (eol == std::string::npos) eol = text.size();
    lines.push_back(text.substr(at, eol - at));
    at = eol + 2;
  }
  return lines;
}

// The tests share two assets and two operators with different languages, so a run sends four SMS,
// one per asset and operator, but two mails, one per operator. Settings are changed in `env_`
// before RunReal, which builds the object and runs it in one go.
class RealDeliveryTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    // The Chinese name also goes to the English operator, so a text in either language has to
    // carry characters outside ASCII.
    AddExpiringAsset(2, "C2", "车床");
    // The expected logs rely on this order: all of Lee's items come before those of 王伟.
    AddOperator("u1", "Lee", "lee@example.org", "13800000001", "en-US");
    AddOperator("u2", "王伟", "wang@example.cn", "13800000002", "zh-CN");
  }
  // A run through a clsGetDatas that loads the real libraries.
  std::string RunReal(const RequestParts& requestParts, RunLogs& logs) {
    auto getDatas = std::make_shared<clsGetDatas>(*env_);
    std::string result = getDatas->Alert(Request(requestParts), 0);
    // The logs are copied out here because `getDatas` ends with this function.
    logs = getDatas->last_logs();
    return result;
  }
};

TEST_F(RealDeliveryTest, SmsReachesTheSmsCentreThroughKannel) {
  if (!KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
  KannelHarness kannel;
  ASSERT_TRUE(kannel.Start());
  env_->settings().sms.username = kannel.username();
  env_->settings().sms.password = kannel.password();
  env_->settings().sms.gateways = {kannel.SendsmsUrl()};
  RequestParts requestParts;
  requestParts.notify = "sms=\"checked\"";
  // The gateway's address is given twice, in the settings' gateway list and in the request, and
  // both must name the harness's gateway.
  requestParts.communication = "<Sms server=\"" + kannel.SendsmsUrl() + "\"/>";
  RunLogs logs;
  const std::string result = RunReal(requestParts, logs);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  const char* sent = "Q7.nb.nbalert.clssendmsg.00007";
  EXPECT_EQ(logs.SmsString, Item("Lee", sent) + Item("Lee", sent) + Item("王伟", sent) +
                                Item("王伟", sent));

  // The log is complete when the run returns, but the messages still have to pass through the
  // gateway to the SMS centre, hence the wait.
  auto received = kannel.WaitForReceived(4, std::chrono::seconds(30));
  ASSERT_EQ(received.size(), 4u);
  // Messages may arrive in any order, so they are compared as multisets; unlike a set, these still
  // show a message delivered twice.
  std::multiset<std::pair<std::string, std::string>> got, expected;
  for (const ReceivedSms& sms : received) got.insert({sms.to, sms.text});
  // The expected texts come from SmsText, so this checks that text, language and number survive
  // the delivery, not the wording itself.
  expected.insert({"13800000001", SmsText("en-US", "C1", "A-C1", "Desk", 12)});
  expected.insert({"13800000001", SmsText("en-US", "C2", "A-C2", "车床", 12)});
  expected.insert({"13800000002", SmsText("zh-CN", "C1", "A-C1", "Desk", 12)});
  expected.insert({"13800000002", SmsText("zh-CN", "C2", "A-C2", "车床", 12)});
  EXPECT_EQ(got, expected);
}

TEST_F(RealDeliveryTest, StoppedGatewayLogsEveryMessageAsNotSent) {
  if (!KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
  KannelHarness kannel;
  ASSERT_TRUE(kannel.Start());
  // The address is taken from a gateway that did run, so it is well formed but nothing answers
  // there once it has stopped.
  const std::string url = kannel.SendsmsUrl();
  kannel.Stop();
  env_->settings().sms.timeout_s = 2;
  env_->settings().sms.gateways = {url};
  RequestParts requestParts;
  requestParts.notify = "sms=\"checked\"";
  requestParts.communication = "<Sms server=\"" + url + "\"/>";
  RunLogs logs;
  const std::string result = RunReal(requestParts, logs);
  // A failed delivery does not change the answer: the run still wrote log items, and only their
  // key tells that nothing was sent.
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  const char* notSent = "Q7.nb.nbalert.clssendmsg.00008";
  EXPECT_EQ(logs.SmsString, Item("Lee", notSent) + Item("Lee", notSent) + Item("王伟", notSent) +
                                Item("王伟", notSent));
}

TEST_F(RealDeliveryTest, MailReachesTheSmtpServerAsValidMimeInEachLanguage) {
  SmtpServer smtp;
  ASSERT_TRUE(smtp.Start());
  env_->settings().mail.transport = "smtp";
  env_->settings().mail.url = smtp.Url();
  RequestParts requestParts;
  requestParts.notify = "mail=\"checked\"";
  RunLogs logs;
  const std::string result = RunReal(requestParts, logs);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  const char* sent = "Q7.nb.nbalert.clssendmsg.00009";
  // One mail lists both assets, so each operator has one item here, where the SMS log has two.
  EXPECT_EQ(logs.MailString, Item("Lee", sent) + Item("王伟", sent));

  const auto received = smtp.Received();
  ASSERT_EQ(received.size(), 2u);
  for (const ReceivedMail& mail : received) {
    ASSERT_EQ(mail.recipients.size(), 1u);
    // The language is found from the recipient, so the check does not depend on which mail came
    // first.
    const bool zh = mail.recipients[0] == "wang@example.cn";
    const std::string locale = zh ? "zh-CN" : "en-US";
    SCOPED_TRACE(mail.recipients[0]);
    ParsedMail parsed = ParseMail(mail.content);
    // The subject is looked up without a locale, even for the zh-CN operator, since
    // title_in_operator_language is not set here; the table headings below do follow the operator.
    EXPECT_EQ(DecodeEncodedWords(parsed.One("Subject")), Text("Q7.CW.FA.GDZCSQL_Res.15457"));
    EXPECT_FALSE(parsed.One("Date").empty());
    EXPECT_FALSE(parsed.One("Message-ID").empty());
    const Alternatives parts = ReadAlternatives(parsed);
    const std::string& html = parts.html;
    for (const char* key : {"Q7.CW.FA.GDZCSQL_Res.7616", "Q7.CW.FA.GDZCSQL.clsvouchers.00593",
                            "Q7.CW.FA.GDZCSQL_Res.50304"}) {
      // The enclosing ">" and "<" make the heading the whole text of its element, not part of a
      // longer one.
      EXPECT_NE(html.find(">" + Text(key, locale) + "<"), std::string::npos) << key;
    }
    size_t rows = 0;
    // Only a bare <tr> is counted, one per asset; a heading row written the same way would make it
    // 3.
    for (size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1)) {
      ++rows;
    }
    EXPECT_EQ(rows, 2u);
    EXPECT_NE(html.find("<td width='40'>1,234,567.50</td>"), std::string::npos);
    EXPECT_NE(html.find("<td width='53'>车床</td>"), std::string::npos);

    // The text part: the title, the date line and one labelled line per asset.
    const std::vector<std::string> lines = Lines(parts.text);
    // Title, date line, empty line and two assets make five; the checks below index up to
    // lines[4], so a shorter text must stop the test here.
    ASSERT_EQ(lines.size(), 5u) << parts.text;
    EXPECT_EQ(lines[0], Text("Q7.CW.FA.GDZCSQL_Res.15457"));
    EXPECT_EQ(lines[1].rfind(Text("Q7.CW.FA.GDZCSQL_Res.15515", locale), 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "");
    EXPECT_NE(lines[3].find(Text("Q7.CW.FA.GDZCSQL_Res.7616", locale) + ": C1 | "), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(Text("Q7.CW.FA.GDZCSQL.clsvouchers.00593", locale) + ": 车床 | "), std::string::npos)
        << lines[4];
    // No " | " is asked for after the amount, so it may stand last on its line.
    EXPECT_NE(lines[4].find(Text("Q7.CW.FA.GDZCSQL.clsdataset.00184", locale) + ": 1,234,567.50"),
              std::string::npos)
        << lines[4];
  }
}

// The opt-in notice settings, all on, through real servers: a sender with a
// display name, subjects and headings in each operator's language with the
// suffix, and one SMS part per operator.
TEST_F(RealDeliveryTest, NoticeOptionsReachTheRealServers) {
  if (!KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
  KannelHarness kannel;
  ASSERT_TRUE(kannel.Start());
  SmtpServer smtp;
  ASSERT_TRUE(smtp.Start());
  // With four assets, SMS per asset would make eight messages; per operator there must be two,
  // each naming four cards.
  AddExpiringAsset(3, "C3", "Lamp");
  AddExpiringAsset(4, "C4", "Rug");
  Settings& settings = env_->settings();
  settings.mail.transport = "smtp";
  settings.mail.url = smtp.Url();
  settings.mail.from = "Fixed assets <fixed-assets@acme.example>";
  settings.sms.username = kannel.username();
  settings.sms.password = kannel.password();
  settings.sms.gateways = {kannel.SendsmsUrl()};
  settings.sms.per_operator = true;
  settings.text.title_in_operator_language = true;
  // The leading space belongs to the setting: the suffix becomes " (001, 2026/12)" and is joined
  // to the title as it stands.
  settings.text.subject_suffix = " ({account}, {year}/{period})";
  RequestParts requestParts;
  requestParts.notify = "mail=\"checked\" sms=\"checked\"";
  requestParts.communication = "<Sms server=\"" + kannel.SendsmsUrl() + "\"/>";
  RunLogs logs;
  const std::string result = RunReal(requestParts, logs);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;

  const auto mails = smtp.Received();
  ASSERT_EQ(mails.size(), 2u);
  for (const ReceivedMail& mail : mails) {
    const std::string locale = mail.recipients.at(0) == "wang@example.cn" ? "zh-CN" : "en-US";
    SCOPED_TRACE(locale);
    const std::string title = Text("Q7.CW.FA.GDZCSQL_Res.15457", locale);
    // The envelope sender is the bare address, while the From header keeps the display name as
    // well.
    EXPECT_EQ(mail.mail_from, "fixed-assets@acme.example");
    const ParsedMail parsed = ParseMail(mail.content);
    EXPECT_EQ(parsed.One("From"), "Fixed assets <fixed-assets@acme.example>");
    EXPECT_EQ(DecodeEncodedWords(parsed.One("Subject")), title + " (001, 2026/12)");
    // The closing tag right after the title shows that the suffix stays out of the heading.
    EXPECT_NE(ReadAlternatives(parsed).html.find("<font size='5'>" + title + "</font>"), std::string::npos);
  }

  const auto sms = kannel.WaitForReceived(2, std::chrono::seconds(60));
  ASSERT_EQ(sms.size(), 2u);
  for (const ReceivedSms& message : sms) {
    SCOPED_TRACE(message.text);
    // Naming all four cards is not enough: the text must also arrive as a single part.
    EXPECT_EQ(message.parts, 1u);
    for (const char* card : {"C1", "C2", "C3", "C4"}) EXPECT_NE(message.text.find(card), std::string::npos);
  }
  const char* sent = "Q7.nb.nbalert.clssendmsg.00007";
  // The log still counts cards, not messages: one SMS naming four cards gives four items for its
  // operator.
  EXPECT_EQ(logs.SmsString, Item("Lee", sent) + Item("Lee", sent) + Item("Lee", sent) + Item("Lee", sent) +
                                Item("王伟", sent) + Item("王伟", sent) + Item("王伟", sent) + Item("王伟", sent));
}

TEST_F(RealDeliveryTest, SmtpServerDownLogsEveryMailAsNotSent) {
  SmtpServer smtp;
  ASSERT_TRUE(smtp.Start());
  smtp.Stop();
  env_->settings().mail.transport = "smtp";
  // The address is asked for after Stop(), so the harness must still give it then.
  env_->settings().mail.url = smtp.Url();
  env_->settings().mail.timeout_s = 2;
  RequestParts requestParts;
  requestParts.notify = "mail=\"checked\"";
  RunLogs logs;
  const std::string result = RunReal(requestParts, logs);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  const char* notSent = "Q7.nb.nbalert.clssendmsg.00010";
  // As with mails that were sent, there is one item per operator, not one per asset.
  EXPECT_EQ(logs.MailString, Item("Lee", notSent) + Item("王伟", notSent));
}

}  // namespace
}  // namespace q7::test
