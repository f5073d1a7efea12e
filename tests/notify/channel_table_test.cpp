// A channel that only these tests know, added to a component's channel table:
// the dispatch loop, the row check before a run, the dry run, the notice
// ledger, the host's library check before a run and the run's summary and
// metrics take it through the table alone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "cli/request_libraries.h"
#include "cli/run_metrics.h"
#include "cli/run_summary.h"
#include "notify/channel.h"
#include "notify/field_text.h"
#include "platform/conversions.h"
#include "platform/error.h"

namespace q7::test {
namespace {

constexpr const char* kPaged = "Test.pager.paged";
constexpr const char* kNotPaged = "Test.pager.notpaged";
constexpr const char* kNoPager = "Test.pager.nopager";

constexpr ChannelLabels kPagerLabels{"pager",  "paged",   "not_paged", kPaged,
                                     kNotPaged, kNoPager, "page",      "page"};

// Pages an operator at their mobile number in their language: one page per
// operator, naming how many assets reach their end. Records every step the
// run takes it through but the operator's turns.
class PagerChannel final : public Channel {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> paged;  // operator id, asset count and account
  std::string failAt;              // an operator id whose page throws
  std::string library;
  bool keepsLedger = false;

  std::string_view Name() const override { return "pager"; }
  std::string_view Switch() const override { return "//Notify/@pager"; }
  std::string_view Library() const override { return library; }
  std::string RunLogs::*Log() const override { return &RunLogs::sInfoString; }
  const ChannelLabels& Labels() const override { return kPagerLabels; }
  bool KeepsLedger() const override { return keepsLedger; }
  bool NeedsContact() const override { return true; }
  std::string_view ContactColumn() const override { return "cUserHand"; }
  bool HasContact(const RunContext&, Recordset& rsOperator) const override {
    return !MissingText(rsOperator.Field("cUserHand"));
  }
  std::string ShownContact(Recordset& rsOperator) const override {
    return TextOrEmpty(rsOperator.Field("cUserHand"));
  }
  NoticeShape Shape(const RunContext&) const override { return NoticeShape::kAllAssets; }
  std::vector<ColumnRead> Reads(const RunContext&) const override {
    return {{"cUser_id", ReadOf::kOperator, ReadAt::kNotice},
            {"localeid", ReadOf::kOperator, ReadAt::kNotice},
            {"cUser_Name", ReadOf::kOperator, ReadAt::kAfterDelivery}};
  }

  void Prepare(const RunContext&, const XmlDocument&) override { calls.push_back("Prepare"); }
  void Open(const RunContext&) override { calls.push_back("Open"); }
  Delivery Deliver(const RunContext& run, const Notice& notice) override {
    const std::string& id = notice.texts.Operator("cUser_id");
    if (id == failAt) throw Error(errnum::kInvalidArgument, "pager down");
    long assets = 0;
    for (; !notice.rsAlert.Eof(); notice.rsAlert.MoveNext()) ++assets;
    paged.push_back(id + ":" + std::to_string(assets) + ":" + run.account);
    return {true, false, ""};
  }
  void End(const RunContext&) override { calls.push_back("End"); }
  void Abandon(const RunContext&) noexcept override { calls.push_back("Abandon"); }
};

class ChannelTableTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddOperator("u1", "Lee", "lee@example.org", "138");
    AddOperator("u2", "Kim", "kim@example.org", nullptr);
  }
  std::string PagerRequest(const std::string& switches) {
    RequestParts requestParts;
    requestParts.notify = switches;
    requestParts.communication = "<Sms server=\"file:/tmp/x\"/>";
    return Request(requestParts);
  }
  // A component whose table holds the pager after the built-in channels.
  std::shared_ptr<clsGetDatas> WithPager() {
    auto getDatas = NewGetDatas();
    getDatas->channels().push_back(pager_);
    return getDatas;
  }
  std::shared_ptr<PagerChannel> pager_ = std::make_shared<PagerChannel>();
};

TEST_F(ChannelTableTest, TheLoopTakesAnAddedChannelThroughEveryStep) {
  auto getDatas = WithPager();
  const std::string result =
      getDatas->Alert(PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\""), 0);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  EXPECT_EQ(pager_->calls, (std::vector<std::string>{"Prepare", "Open", "End"}));
  EXPECT_EQ(pager_->paged, (std::vector<std::string>{"u1:2:001"}));
  EXPECT_EQ(getDatas->last_logs().sInfoString, Item("Lee", kPaged) + Item("Kim", kNoPager));
  EXPECT_TRUE(sms_->calls.empty());
  EXPECT_TRUE(mail_->calls.empty());
}

// The turn's rule holds across every channel that needs a contact: with mail
// on as well, an operator without a number is still given to the pager,
// since the mail reaches them.
TEST_F(ChannelTableTest, AnOperatorReachableOnAnyContactChannelIsGivenToAll) {
  auto getDatas = WithPager();
  getDatas->Alert(PagerRequest("pager=\"checked\" sms=\"\" mail=\"checked\" infocenter=\"\""), 0);
  EXPECT_EQ(pager_->paged, (std::vector<std::string>{"u1:2:001", "u2:2:001"}));
  EXPECT_EQ(mail_->calls.size(), 2u);
}

TEST_F(ChannelTableTest, AnErrorAbandonsTheAddedChannelAndTheBuiltInOnes) {
  auto getDatas = WithPager();
  pager_->failAt = "u1";
  const std::string result =
      getDatas->Alert(PagerRequest("pager=\"checked\" sms=\"\" mail=\"checked\" infocenter=\"\""), 0);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidArgument)) << result;
  EXPECT_EQ(pager_->calls, (std::vector<std::string>{"Prepare", "Open", "Abandon"}));
  EXPECT_EQ(mail_->iniSends, 1);
  EXPECT_EQ(mail_->closeSends, 1);
}

TEST_F(ChannelTableTest, TheSummaryShowsTheAddedChannelsFigures) {
  auto getDatas = WithPager();
  const std::string result =
      getDatas->Alert(PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\""), 0);
  const std::string summary = RunSummaryJson(result, getDatas->channels(), getDatas->last_tally(),
                                             std::chrono::milliseconds(0));
  EXPECT_NE(summary.find(R"("sInfoString":{"Test.pager.paged":1,"Test.pager.nopager":1})"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(R"("pager":{"paged":1,"not_paged":1})"), std::string::npos) << summary;
}

TEST_F(ChannelTableTest, TheMetricsCountTheAddedChannel) {
  auto getDatas = WithPager();
  getDatas->Alert(PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\""), 0);
  const std::vector<ChannelOutcomes> outcomes =
      ChannelOutcomesOf(getDatas->channels(), getDatas->last_tally());
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[3].channel, "pager");
  EXPECT_EQ(outcomes[3].sent, 1);
  EXPECT_EQ(outcomes[3].notSent, 1);
}

// A Null in a column the added channel declares it reads stops the run
// before its first side effect, as for the built-in channels: no page, no
// mail, and the bad row named.
TEST_F(ChannelTableTest, TheRowCheckRefusesANullInAColumnTheAddedChannelReads) {
  AddOperator("u3", "Ann", "ann@example.org", "139");
  SystemSql("UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u3'");
  auto getDatas = WithPager();
  const std::string result =
      getDatas->Alert(PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\""), 0);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull)) << result;
  EXPECT_EQ(Attribute(result, "description"), "Invalid use of Null: localeid of operator u3");
  EXPECT_EQ(pager_->calls, (std::vector<std::string>{"Prepare", "Abandon"}));
  EXPECT_TRUE(pager_->paged.empty());
  EXPECT_EQ(getDatas->last_bad_rows(), (std::vector<std::string>{"operator u3: localeid is Null"}));
}

TEST_F(ChannelTableTest, TheDryRunShowsTheAddedChannel) {
  auto getDatas = WithPager();
  getDatas->Preview(PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\""));
  const NoticePlan& plan = getDatas->last_plan();
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].channel, "pager");
  EXPECT_EQ(plan[0].contact, "138");
  EXPECT_EQ(plan[0].cards, (std::vector<std::string>{"C1", "C2"}));
  EXPECT_EQ(plan[0].action, "page");
  EXPECT_EQ(plan[1].operatorId, "u2");
  EXPECT_EQ(plan[1].action, "no contact");
  EXPECT_TRUE(pager_->paged.empty());
}

// With [delivery] once_per_period the added channel's notices are kept in
// the ledger under its name and not told again in the period.
TEST_F(ChannelTableTest, TheLedgerKeepsTheAddedChannelsNotices) {
  env_->settings().delivery.once_per_period = true;
  pager_->keepsLedger = true;
  const std::string request = PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\"");
  WithPager()->Alert(request, 0);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cChannel = 'pager' AND "
                        "cUser_Id = 'u1' AND cOutcome = 'sent'"),
            2);
  auto again = WithPager();
  again->Alert(request, 0);
  EXPECT_EQ(pager_->paged, (std::vector<std::string>{"u1:2:001"}));
  EXPECT_EQ(again->last_tally().Of("pager").alreadySent, 1);
  const std::string summary =
      RunSummaryJson("", again->channels(), again->last_tally(), std::chrono::milliseconds(0));
  EXPECT_NE(summary.find(R"("pager":{"paged":0,"not_paged":1,"already_sent":1,"given_up":0})"),
            std::string::npos)
      << summary;
}

// The host loads, before the run, the library of every switched-on channel
// of the table, the added one too: a missing one stops the host first.
TEST_F(ChannelTableTest, TheHostsCheckLoadsTheLibraryAnAddedChannelNeeds) {
  ChannelTable table = BuiltInChannels();
  table.push_back(pager_);
  Settings settings;
  settings.sms.library = dir_ + "/no-such-library.so";
  const std::string request = PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\"");
  EXPECT_NO_THROW(LoadRequestLibraries(settings, request, table));
  pager_->library = "sms";
  try {
    LoadRequestLibraries(settings, request, table);
    ADD_FAILURE() << "a missing library must stop the host";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("no-such-library.so"), std::string::npos) << e.description();
  }
  EXPECT_NO_THROW(LoadRequestLibraries(settings, request));
}

}  // namespace
}  // namespace q7::test
