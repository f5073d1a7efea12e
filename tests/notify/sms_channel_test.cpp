// The SMS channel: the text of each message, the library call and its result.
#include "notify/sms_channel.h"

#include <gtest/gtest.h>

#include "fixtures/alert_fixture.h"
#include "platform/error.h"

namespace q7::test {
namespace {

// Runs alerts with only SMS switched on against a fake library that records each call and takes
// its answers from the test, then checks the message, the server and the SmsString log. These two
// resource ids are the log's texts for a sent and an unsent message. Two tests leave that path:
// one calls SendMsgTermData directly on its own recordsets, and the last uses the real loading of
// a library file.
constexpr const char* kSent = "Q7.nb.nbalert.clssendmsg.00007";
constexpr const char* kNotSent = "Q7.nb.nbalert.clssendmsg.00008";

// Builds the text from the resource catalog, without the channel's own function, so that a change
// to the channel's wording or order shows up. Labels follow the locale, while the bracketed values
// go in as they are; the period reads as its label, a colon and the number, such as 12.
std::string ExpectedText(const std::string& locale, const std::string& card,
                         const std::string& asset, const std::string& name, const char* period) {
  return Text("Q7.CW.FA.GDZCSQL_Res.7616", locale) + "[" + card + "];" +
         Text("Q7.CW.FA.Prjzksvr.clszksvr.00069", locale) + "[" + asset + "];" +
         Text("Q7.CW.FA.GDZCSQL.clsvouchers.00593", locale) + "[" + name + "]" +
         Text("Q7.BPM.DSS.Q7GDP.IndexCenter002", locale) + "[" +
         Text("Q7.GL.ZWSQL.OTHER.00019", locale) + ":" + period + "]" +
         Text("Q7.CW.FA.GDZCSQL_Res.15516", locale);
}

class SmsNoticeTest : public AlertFixture {
 protected:
  RequestParts SmsOnly(const std::string& server = "gw") {
    RequestParts requestParts;
    requestParts.notify = "sms=\"checked\"";
    requestParts.communication = "<Sms server=\"" + server + "\"/>";
    return requestParts;
  }
};

TEST_F(SmsNoticeTest, OneMessagePerAssetInTheOperatorsLanguage) {
  AddExpiringAsset(1, "C1", "Desk");
  AddExpiringAsset(2, "C2", "车床");
  AddOperator("u1", "Lee", nullptr, "13800000001", "en-US");
  AddOperator("u2", "王伟", nullptr, "13800000002", "zh-CN");
  RunLogs logs;
  RunAlert(Request(SmsOnly()), &logs);
  // Operators are the outer loop and assets the inner one, so index 2 is u2's first card.
  ASSERT_EQ(sms_->calls.size(), 4u);
  EXPECT_EQ(sms_->calls[0].message, "13800000001," + ExpectedText("en-US", "C1", "A-C1", "Desk", "12"));
  EXPECT_EQ(sms_->calls[1].message, "13800000001," + ExpectedText("en-US", "C2", "A-C2", "车床", "12"));
  EXPECT_EQ(sms_->calls[2].message, "13800000002," + ExpectedText("zh-CN", "C1", "A-C1", "Desk", "12"));
  // Guards the checks above: if both catalogs held the same text, a message in the wrong language
  // could pass.
  EXPECT_NE(Text("Q7.GL.ZWSQL.OTHER.00019", "zh-CN"), Text("Q7.GL.ZWSQL.OTHER.00019", "en-US"));
  EXPECT_EQ(sms_->calls[0].server, "gw");
  EXPECT_EQ(logs.SmsString,
            Item("Lee", kSent) + Item("Lee", kSent) + Item("王伟", kSent) + Item("王伟", kSent));
}

TEST_F(SmsNoticeTest, ResultsOtherThanOneAreNotSentAndOutOfRangeOverflows) {
  AddExpiringAsset(1, "C1", "Desk");
  AddExpiringAsset(2, "C2", "Chair");
  AddExpiringAsset(3, "C3", "Lamp");
  AddExpiringAsset(4, "C4", "Rug");
  AddOperator("u1", "Lee", nullptr, "138");
  // One answer per call, in card order. 0, 2 and -1 are each logged as not sent and the run goes
  // on to the next card; only 1 counts as sent.
  sms_->results = {0, 2, -1, 1};
  RunLogs logs;
  RunAlert(Request(SmsOnly()), &logs);
  EXPECT_EQ(logs.SmsString, Item("Lee", kNotSent) + Item("Lee", kNotSent) +
                                Item("Lee", kNotSent) + Item("Lee", kSent));
  sms_->calls.clear();
  // 70000 does not fit in 16 bits, so the second call ends the run with an overflow: cards C3 and
  // C4 are never tried, hence two calls, and the log keeps only the first card's entry.
  sms_->results = {1, 70000};
  const std::string result = RunAlert(Request(SmsOnly()), &logs);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kOverflow));
  EXPECT_EQ(logs.SmsString, Item("Lee", kSent));
  EXPECT_EQ(sms_->calls.size(), 2u);
}

TEST_F(SmsNoticeTest, ServerTheLibraryLeavesIsWhatTheNextCallGets) {
  AddExpiringAsset(1, "C1", "Desk");
  AddExpiringAsset(2, "C2", "Chair");
  AddOperator("u1", "Lee", nullptr, "138");
  AddOperator("u2", "Kim", nullptr, "139");
  int n = 0;
  // The fake overwrites the server string it is handed: call 0 gets gw0 and leaves gw1, which call
  // 1 gets. Call 3 is u2's second card, so its gw3 shows the value carrying over between
  // operators.
  sms_->rewriteServer = [&n](std::string& server) { server = "gw" + std::to_string(++n); };
  RunAlert(Request(SmsOnly("gw0")));
  ASSERT_EQ(sms_->calls.size(), 4u);
  EXPECT_EQ(sms_->calls[0].server, "gw0");
  EXPECT_EQ(sms_->calls[1].server, "gw1");
  EXPECT_EQ(sms_->calls[3].server, "gw3") << "later operators get it too";
}

TEST_F(SmsNoticeTest, NullNameOfTheThirdAssetEndsTheRunBeforeAnySms) {
  AddExpiringAsset(1, "C1", "Desk");
  AddExpiringAsset(2, "C2", "Chair");
  AddExpiringAsset(3, "C3", nullptr);
  AddOperator("u1", "Lee", nullptr, "138");
  RunLogs logs;
  // The first two assets are complete, yet they are not sent either, because the rows are checked
  // before the first SMS.
  const std::string result = RunAlert(Request(SmsOnly()), &logs);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull));
  EXPECT_EQ(Attribute(result, "description"),
            "Invalid use of Null: sAssetname of an expiring asset, for operator u1");
  EXPECT_EQ(logs.SmsString, "");
  EXPECT_TRUE(sms_->calls.empty());
}

TEST_F(SmsNoticeTest, NullMobileNumberStillGoesToTheLibraryThroughTheMethod) {
  AddExpiringAsset(1, "C1", "Desk");
  AddOperator("u1", "Lee", nullptr, nullptr);
  auto getDatas = NewGetDatas();
  getDatas->Alert("<x", 0);  // a loaded instance with its resource reader
  GetDatasMembers& m = getDatas->members();
  // Called directly, the method relies on the period and the open connection being in the members
  // already, so the test fills them in by hand.
  m.m_iLastPeriod = 12;
  m.cn().SetConnectionString(ConnString() + "Initial CATALOG=ZKDATA_001_2026");
  m.cn().Open();
  auto rsOperator = m.cn().Execute("SELECT * FROM ZKSystem..Ua_User");
  auto rsAlert = m.cn().Execute("SELECT sCardNum, sAssetNum, sAssetName FROM fa_Cards");
  Variant log;  // holds no value yet
  Variant gsm;
  XmlDocument dom;
  getDatas->SendMsgTermData(dom, *rsOperator, *rsAlert, log, gsm);
  ASSERT_EQ(sms_->calls.size(), 1u);
  // A Null number becomes an empty one, leaving the comma first; the library is still called and
  // its answer decides the log entry.
  EXPECT_EQ(sms_->calls[0].message.substr(0, 1), ",");
  EXPECT_EQ(log.AsString(), Item("Lee", kSent));
  EXPECT_TRUE(rsAlert->Eof());
}

TEST_F(SmsNoticeTest, MissingLibraryFileIsAnErrorAtTheCall) {
  AddExpiringAsset(1, "C1", "Desk");
  AddOperator("u1", "Lee", nullptr, "138");
  env_->settings().sms.library = dir_ + "/no-such-library.so";
  // Built directly instead of through NewGetDatas, so that the configured library path is really
  // used. The failure comes back in the response's success attribute, not as an exception.
  auto getDatas = std::make_shared<clsGetDatas>(*env_);
  const std::string result = getDatas->Alert(Request(SmsOnly()), 0);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kFileNotFound)) << result;
}

}  // namespace
}  // namespace q7::test
