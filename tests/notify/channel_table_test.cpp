// A channel that only these tests know, added to a component's channel table:
// the dispatch loop, the host's library check before a run and the run's
// summary take it through the table alone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "cli/request_libraries.h"
#include "cli/run_summary.h"
#include "notify/channel.h"
#include "notify/field_text.h"
#include "notify/log_item.h"
#include "platform/error.h"

namespace q7::test {
namespace {

constexpr const char* kPaged = "Test.pager.paged";
constexpr const char* kNoPager = "Test.pager.nopager";

// Pages an operator at their mobile number: one page per operator, naming
// how many assets reach their end. Records every call the loop makes.
class PagerChannel final : public Channel {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> paged;  // operator id, then the asset count
  std::string failAt;              // an operator id whose page throws
  DeliveryLibrary library = DeliveryLibrary::kNone;
  long pages = 0, noPager = 0;

  std::string_view Name() const override { return "pager"; }
  std::string_view Switch() const override { return "//Notify/@pager"; }
  DeliveryLibrary Library() const override { return library; }
  std::string RunLogs::*Log() const override { return &RunLogs::sInfoString; }
  bool NeedsContact() const override { return true; }

  void Prepare(const RunContext&, const XmlDocument&) override { calls.push_back("Prepare"); }
  void Open(const RunContext&) override { calls.push_back("Open"); }
  std::string MissingContact(const RunContext&, Recordset& rsOperator) override {
    if (!MissingText(rsOperator.Field("cUserHand"))) return "";
    return FormatLogItem(OperatorText(rsOperator, "cUser_Name"), kNoPager);
  }
  void CountMissingContact(RunTally&) override { ++noPager; }
  void Tell(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
            std::string& log) override {
    const std::string id = OperatorText(rsOperator, "cUser_id");
    if (id == failAt) throw Error(errnum::kInvalidArgument, "pager down");
    long assets = 0;
    for (; !rsAlert.Eof(); rsAlert.MoveNext()) ++assets;
    paged.push_back(id + ":" + std::to_string(assets) + ":" + run.account);
    AppendLogItem(log, OperatorText(rsOperator, "cUser_Name"), kPaged);
    ++pages;
  }
  void End(const RunContext&) override { calls.push_back("End"); }
  void Abandon(const RunContext&) noexcept override { calls.push_back("Abandon"); }

  ChannelFigures Figures(const RunTally&) const override {
    ChannelFigures figures;
    figures.name = "pager";
    figures.doneName = "paged";
    figures.done = pages;
    figures.notDoneName = "not_paged";
    figures.notDone = noPager;
    figures.items = {{kPaged, pages}, {kNoPager, noPager}};
    return figures;
  }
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

// The host loads, before the run, the library of every switched-on channel
// of the table, the added one too: a missing one stops the host first.
TEST_F(ChannelTableTest, TheHostsCheckLoadsTheLibraryAnAddedChannelNeeds) {
  ChannelTable table = BuiltInChannels();
  table.push_back(pager_);
  Settings settings;
  settings.sms.library = dir_ + "/no-such-library.so";
  const std::string request = PagerRequest("pager=\"checked\" sms=\"\" mail=\"\" infocenter=\"\"");
  EXPECT_NO_THROW(LoadRequestLibraries(settings, request, table));
  pager_->library = DeliveryLibrary::kSms;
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
