// The outcome of Alert: the result document for every way a run can end, and
// the small public helpers of clsGetDatas.
#include "component/cls_get_datas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/alert_fixture.h"
#include "component/alert_types.h"
#include "component/cls_ret_term_datas.h"
#include "hosting/host_env.h"
#include "platform/error.h"
#include "text/multi_lang.h"

namespace q7::test {
namespace {

using ClsGetDatasTest = AlertFixture;

// Keys into the shipped catalogs, not texts. The tests compare against Text(key), so rewording a
// catalog entry does not break them.
constexpr const char* kParamErr = "Q7.CW.APAR.APARAlert.XML_Param_Err";
constexpr const char* kSuccess = "Q7.CW.APAR.APARAlert.Alert_Success";
constexpr const char* kNoInfo = "Q7.CW.APAR.APARAlert.No_Alert_Info";

// Counts how often InitMultiLang created its first object.
void CountFactoryCreations(Env& env, int& count) {
  // A second, private registry holds the real factory. Creating it through env.classes() inside
  // the lambda would find the lambda itself again and recurse without end. The lambda owns this
  // registry through the shared_ptr, but holds count by reference, so the caller's counter must
  // outlive the runs on env.
  auto real = std::make_shared<ClassRegistry>();
  RegisterAllClasses(*real);
  env.classes().Register("Glossar.ResourceServiceFactory", [real, &count](Env& e) {
    ++count;
    return real->Create("Glossar.ResourceServiceFactory", e);
  });
}

// Covers both text that does not parse and text that brings a DOCTYPE. Each request gets a new
// clsGetDatas, so the empty account and year below cannot be hidden by values left from an earlier
// request.
TEST_F(ClsGetDatasTest, RequestThatIsNotWellFormedGetsTheParameterErrorAndNothingElse) {
  int factoryCreations = 0;
  CountFactoryCreations(*env_, factoryCreations);
  // Nested entities: a is 10 characters and each of the six further levels repeats the one before
  // ten times, so expanding g would give 10 * 10^6, ten million characters.
  const std::string billionLaughs =
      "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "]><r account=\"&g;\"/>";
  const std::string external =
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r account=\"&x;\"/>";
  // The 40-character cut leaves a truncated document, and the last entry puts a DOCTYPE without
  // entities before a request that is otherwise good, so the declaration alone must be enough for
  // the refusal.
  for (const std::string& request :
       {std::string(), std::string("<x"), std::string("not xml at all"),
        Request({}).substr(0, 40), std::string("<a/><b/>"), billionLaughs, external,
        "<!DOCTYPE alert>" + Request({})}) {
    SCOPED_TRACE(request.substr(0, 60));
    auto getDatas = NewGetDatas();
    const std::string result = getDatas->Alert(request, eTermData);
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(result.rfind("<alert description=", 0), 0u) << result;
    // A completed alert also reports "1", so this attribute cannot tell the two apart; the
    // description on the next line does.
    EXPECT_EQ(Attribute(result, "success"), "1");
    EXPECT_EQ(Attribute(result, "description"), Text(kParamErr));
    EXPECT_EQ(Attribute(result, "account"), "");
    EXPECT_EQ(Attribute(result, "year"), "");
    // Passes when there is no connection object at all and when there is one that was not opened.
    EXPECT_FALSE(getDatas->members().m_cn && getDatas->members().m_cn->State() != 0);
  }
  // Checked after the loop, so the zero covers all the requests together.
  EXPECT_EQ(factoryCreations, 0) << "InitMultiLang ran for a malformed request";
}

// The same instance serves both calls: account and year are members that a refused request leaves
// as they were. On a new instance they would be empty, as in the test above.
TEST_F(ClsGetDatasTest, MalformedSecondRequestKeepsTheFirstRequestsAccountAndYear) {
  AddOperator("u1", "Lee", "lee@example.org", "13800000001");
  AddExpiringAsset(1, "C1", "Desk");
  auto getDatas = NewGetDatas();
  const std::string first = getDatas->Alert(Request({}), eTermData);
  EXPECT_EQ(Attribute(first, "success"), "1") << first;
  const std::string second = getDatas->Alert("<broken", eTermData);
  EXPECT_EQ(Attribute(second, "success"), "1");
  EXPECT_EQ(Attribute(second, "description"), Text(kParamErr));
  EXPECT_EQ(Attribute(second, "account"), "001");
  EXPECT_EQ(Attribute(second, "year"), "2026");
}

TEST_F(ClsGetDatasTest, OutcomeFollowsTheLogStrings) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  // Nothing expires: all three logs stay empty.
  std::string result = RunAlert(Request({}));
  // "0" means the run went through without error and had nothing to report; failures carry their
  // own error number here.
  EXPECT_EQ(Attribute(result, "success"), "0") << result;
  EXPECT_EQ(Attribute(result, "description"), Text(kNoInfo));
  EXPECT_EQ(Attribute(result, "account"), "001");
  EXPECT_EQ(Attribute(result, "year"), "2026");

  // Only the message centre logs: that is enough for success.
  AddExpiringAsset(1, "C1", "Desk");
  RunLogs logs;
  result = RunAlert(Request({}), &logs);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  EXPECT_EQ(Attribute(result, "description"), Text(kSuccess));
  EXPECT_TRUE(logs.SmsString.empty());
  EXPECT_TRUE(logs.MailString.empty());
  EXPECT_EQ(logs.sInfoString, "{resid:Q7.nb.nbalert.clssendmsg.00005}Lee  ");
}

// An operator and an expiring asset are in place, so the missing message can come only from the
// alert type and not from a lack of data.
TEST_F(ClsGetDatasTest, OtherAlertTypeRunsSetUpButNoDispatch) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  int factoryCreations = 0;
  CountFactoryCreations(*env_, factoryCreations);
  auto getDatas = NewGetDatas();
  const std::string result = getDatas->Alert(Request({}), 1);
  EXPECT_EQ(Attribute(result, "success"), "0");
  EXPECT_EQ(Attribute(result, "account"), "001");
  // Exactly one creation shows that set-up went past the point where a malformed request stops.
  EXPECT_EQ(factoryCreations, 1);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
  EXPECT_EQ(getDatas->members().m_cn->State(), 1) << "set-up opened the connection";
}

TEST_F(ClsGetDatasTest, ConnectionThatDoesNotOpenShowsAsTheFirstStatementsError) {
  RequestParts requestParts;
  requestParts.connString = "Provider=SQLite;Data Source=" + dir_;  // no final semicolon
  const std::string result = RunAlert(Request(requestParts));
  // The failed open is not reported by itself; the run goes on until a statement meets the closed
  // connection. Account and year are still filled in.
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kObjectClosed)) << result;
  EXPECT_EQ(Attribute(result, "account"), "001");
  EXPECT_EQ(Attribute(result, "year"), "2026");
}

// A login component whose account lookup fails with a chosen error.
class FailingLogin : public LoginComponent {
 public:
  FailingLogin(int32_t number, std::string description)
      : number_(number), description_(std::move(description)) {}
  bool Login(std::string&, std::string&, std::string&, std::string&, std::string&, std::string&,
             std::string&, std::string&) override {
    return true;
  }
  // Login and IsLoggedIn report success, so the run gets as far as this lookup, and the error
  // thrown here is the one the result has to carry.
  bool GetAccountInfo(int32_t, std::string&) override { throw Error(number_, description_); }
  bool IsLoggedIn() const override { return true; }

 private:
  int32_t number_;
  std::string description_;
};

TEST_F(ClsGetDatasTest, ErrorBecomesTheResultWithItsNumberAndEscapedDescription) {
  // Takes the place of the login class in this test's registry.
  env_->classes().Register(kLoginComponentClassName, [](Env&) {
    return std::make_shared<FailingLogin>(-2147217900, "bad <thing> & \"more\"");
  });
  const std::string result = RunAlert(Request({}));
  EXPECT_EQ(Attribute(result, "success"), "-2147217900");
  EXPECT_EQ(Attribute(result, "description"), "bad <thing> & \"more\"");
  // Attribute gives the text back unescaped, so the raw document is searched as well to see the
  // escaping itself.
  EXPECT_NE(result.find("bad &lt;thing&gt; &amp; &quot;more&quot;"), std::string::npos) << result;
}

// Null is the one input that changes: to a 16-bit 0 or to an empty string. An empty string and an
// Empty variant are not Null and come back as they are.
TEST_F(ClsGetDatasTest, NullHelpersPassEveryOtherValueThroughUnchanged) {
  auto getDatas = NewGetDatas();
  struct Case {
    Variant in, zero, str;
  } cases[] = {
      {Variant::Null(), Variant(int16_t{0}), Variant(std::string())},
      {Variant(std::string()), Variant(std::string()), Variant(std::string())},
      {Variant(), Variant(), Variant()},
      {Variant(12.5), Variant(12.5), Variant(12.5)},
      {Variant(int32_t{5}), Variant(int32_t{5}), Variant(int32_t{5})},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(getDatas->NullToZero(c.in) == c.zero);
    EXPECT_TRUE(getDatas->NullToStr(c.in) == c.str);
  }
}

TEST_F(ClsGetDatasTest, MethodsAreCalledByNameInInterfaceOrder) {
  auto getDatas = NewGetDatas();
  const std::vector<std::string_view> expected = {
      "Warn_NoFile",   "Alert",           "AlertForTermData",      "SendInfoTermData",
      "SendMsgTermData", "FilterAlertRecord", "GetLoginAndConnection", "GetResString",
      "LoadString",    "NullToZero",      "NullToStr"};
  // Vector equality is sensitive to order, so adding, removing or moving a method fails here.
  EXPECT_EQ(getDatas->Methods(), expected);

  std::vector<Variant> args{Variant::Null()};
  // The lower-case spelling must reach NullToZero: lookup by name ignores case.
  EXPECT_TRUE(getDatas->Invoke("nulltozero", args) == Variant(int16_t{0}));
  std::vector<Variant> filter{Variant("d"), Variant("r"), Variant("n"), Variant("x")};
  EXPECT_TRUE(getDatas->Invoke("FilterAlertRecord", filter).IsEmpty());
  EXPECT_TRUE(filter[2] == Variant("n"));
  std::vector<Variant> request{Variant("<x"), Variant(int32_t{0})};
  EXPECT_EQ(Attribute(getDatas->Invoke("Alert", request).AsString(), "success"), "1");
  // Invoke takes the argument vector itself, so a method could write back into it; the request
  // must come out as it went in.
  EXPECT_TRUE(request[0] == Variant("<x")) << "the request text is not changed";
  std::vector<Variant> none;
  try {
    getDatas->Invoke("NoSuchMethod", none);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kNoSuchMethod);
  }
}

// An error while the instance is being created leaves the host call as an exception, unlike an
// error during the run, which becomes a result document.
TEST_F(ClsGetDatasTest, FailingReaderMakesCreationAndTheHostCallFail) {
  env_->classes().Register(kResourceReaderClassId, [](Env&) -> std::shared_ptr<Object> {
    throw Error(-2147024894, "resource reader is missing");
  });
  try {
    clsGetDatas getDatas(*env_);
    FAIL() << "creation succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), -2147024894);
  }
  // Stands outside the try: building the host must succeed without a reader, and the failure comes
  // with Alert.
  clsRetTermDatas host(*env_);
  try {
    host.Alert(Request({}));
    FAIL() << "Alert answered";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), -2147024894);
    EXPECT_EQ(e.description(), "resource reader is missing");
  }
}

TEST_F(ClsGetDatasTest, EachHostCallGetsANewInstanceAndTheReaderIsReplaced) {
  clsRetTermDatas host(*env_);
  host.Alert("<x");
  // auto copies, so the second call cannot change the values that are compared afterwards.
  auto first = host.last_get_datas();
  auto firstReader = ThreadMultiLang().reader;
  host.Alert("<x");
  EXPECT_NE(host.last_get_datas(), first);
  EXPECT_NE(ThreadMultiLang().reader, firstReader);
  EXPECT_TRUE(host.last_get_datas()->members().m_sAccount.empty());
}

}  // namespace
}  // namespace q7::test

namespace q7::test {
namespace {

TEST_F(ClsGetDatasTest, CatalogThatIsNotJsonMakesTheHostCallFail) {
  std::filesystem::create_directories(dir_ + "/texts");
  // The JSON stops after the colon. The temporary stream closes at the end of the statement, so
  // the file is fully written before the host reads it.
  std::ofstream(dir_ + "/texts/en-US.json") << "{\"Q7.CW.APAR.APARAlert.XML_Param_Err\": ";
  env_->settings().resources.dir = dir_ + "/texts";
  clsRetTermDatas host(*env_);
  try {
    host.Alert("<x");
    FAIL() << "a result came back";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("en-US.json"), std::string::npos) << e.description();
  }
  std::filesystem::remove(dir_ + "/texts/en-US.json");
  // The same host is used again, so this also shows that the failed load does not spoil later
  // calls.
  EXPECT_NO_THROW(host.Alert("<x")) << "a locale without a catalog is no error";
}

}  // namespace
}  // namespace q7::test
