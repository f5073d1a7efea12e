// The check of the rows before a run's first side effect, on rows no schema
// of ours allows (a Null card number, an operator without an id), as another
// data source may deliver them: the error must be the one the channels would
// have met first, in their order of reads.
#include "notify/row_check.h"

#include <gtest/gtest.h>

#include "component/run_context_of.h"
#include "fixtures/alert_fixture.h"
#include "notify/channel_table.h"
#include "notify/run_context.h"
#include "platform/error.h"

namespace q7::test {
namespace {

const Variant kNull = Variant::Null();

std::shared_ptr<Recordset> Operators(std::vector<std::vector<Variant>> rows) {
  ResultSet set{{"cUser_id", "cUser_Name", "cUserEmail", "cUserHand", "localeid"}, std::move(rows)};
  return std::make_shared<Recordset>(std::move(set));
}

std::shared_ptr<Recordset> Assets(std::vector<std::vector<Variant>> rows) {
  ResultSet set{{"sCardNum", "sAssetNum", "sAssetName"}, std::move(rows)};
  return std::make_shared<Recordset>(std::move(set));
}

class RowCheckTest : public AlertFixture {
 protected:
  // The description of the error the check throws, "" when it throws none.
  std::string Check(const std::vector<Channel*>& on, Recordset& rsOperator, Recordset& rsAlert,
                    const std::string& smsServer) {
    GetDatasMembers members(*env_);
    members.m_sSmsServer = smsServer;
    badRows_.clear();
    try {
      CheckRowsBeforeSending(RunContextOf(members), on, rsOperator, rsAlert, badRows_);
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), errnum::kInvalidUseOfNull);
      return e.description();
    }
    return "";
  }
  std::vector<std::string> badRows_;
  const ChannelTable table_ = BuiltInChannels();  // the message centre, SMS, mail
};

TEST_F(RowCheckTest, TheFirstErrorFollowsTheChannelsOrderOfReads) {
  const std::vector<Channel*> centre{table_[0].get()}, sms{table_[1].get()},
      mail{table_[2].get()}, all{table_[0].get(), table_[1].get(), table_[2].get()};
  struct Case {
    const char* what;
    std::vector<Channel*> on;
    std::vector<std::vector<Variant>> operators, assets;
    std::string description;
    std::vector<std::string> badRows;
    const char* smsServer = "file:/tmp/x";
  } cases[] = {
      {"the centre reads the first card before the operator's name", centre,
       {{"u1", kNull, "", "", "en-US"}}, {{kNull, "A1", "Desk"}, {"C2", "A2", "Chair"}},
       "Invalid use of Null: sCardNum of an expiring asset, for operator u1",
       {"operator u1: cUser_Name is Null", "expiring asset in row 1: sCardNum is Null"}},
      {"and the name before the second card", centre,
       {{"u1", kNull, "", "", "en-US"}}, {{"C1", "A1", "Desk"}, {kNull, "A2", "Chair"}},
       "Invalid use of Null: cUser_Name of operator u1",
       {"operator u1: cUser_Name is Null", "expiring asset in row 2: sCardNum is Null"}},
      {"an operator without an id", centre, {{kNull, "Lee", "", "", "en-US"}},
       {{"C1", "A1", "Desk"}}, "Invalid use of Null: cUser_id of an operator without cUser_id",
       {"the operator in row 1 (no cUser_id): cUser_id is Null"}},
      {"SMS reads the second card after the first SMS", sms,
       {{"u1", "Lee", "", "138", "en-US"}}, {{"C1", "A1", "Desk"}, {kNull, "A2", kNull}},
       "Invalid use of Null: sCardnum of an expiring asset, for operator u1",
       {"expiring asset in row 2: sCardNum, sAssetName are Null"}},
      {"the second operator, everything on", all,
       {{"u1", "Lee", "lee@x", "138", "en-US"}, {"u2", "Kim", kNull, "139", kNull}},
       {{"C1", "A1", "Desk"}}, "Invalid use of Null: localeid of operator u2",
       {"operator u2: localeid, cUserEmail are Null"}},
      // The name goes into the note of an operator without an address, after
      // an operator who was served.
      {"mail only, a Null name of an operator without an address", mail,
       {{"u1", "Lee", "lee@x", "", "en-US"}, {"u2", kNull, kNull, "", "en-US"}},
       {{"C1", "A1", "Desk"}}, "Invalid use of Null: cUser_Name of operator u2",
       {"operator u2: cUser_Name is Null"}},
      {"mail only reads none of the asset texts", mail, {{"u1", "Lee", "lee@x", "", "en-US"}},
       {{"C1", kNull, kNull}}, "", {}},
      {"a blank SMS server serves nobody, whose locale is then not read", sms,
       {{"u1", "Lee", "", "138", kNull}}, {{"C1", "A1", "Desk"}}, "", {}, "  "},
      {"clean rows", all, {{"u1", "Lee", "lee@x", "138", "en-US"}}, {{"C1", "A1", "Desk"}}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rsOperator = Operators(c.operators);
    auto rsAlert = Assets(c.assets);
    EXPECT_EQ(Check(c.on, *rsOperator, *rsAlert, c.smsServer), c.description);
    EXPECT_EQ(badRows_, c.badRows);
    if (c.description.empty()) {
      EXPECT_EQ(rsOperator->Field("cUser_id").AsString(), "u1") << "left on the first row";
      EXPECT_EQ(rsAlert->Field("sCardNum").AsString(), "C1");
    }
  }
}

}  // namespace
}  // namespace q7::test
