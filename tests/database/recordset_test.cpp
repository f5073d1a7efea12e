/*
 * Tests a Recordset on rows built in memory and then on rows filled from a Connection. The first
 * group covers the cursor, which starts on the first row and may step once past the last, the
 * lookup of fields by name or index, and the closed state. The second group runs statements
 * through Open on a two-row table and checks that the rows are detached from the database and that
 * a failed Open leaves the recordset closed.
 */
#include "platform/database/recordset.h"

#include <gtest/gtest.h>

#include <functional>

#include "caught_error.h"
#include "platform/database/database_errors.h"
#include "database_fixture.h"
#include "platform/database/connection.h"

namespace q7 {
namespace {

using test::CaughtError;

ResultSet Operators() {
  return ResultSet{{"cUser_id", "cUser_Name"}, {{"u1", "Lee"}, {"u2", "Wang"}, {"u3", "Chen"}}};
}

TEST(RecordsetTest, WalksForwardAndRewindsToTheFirstRow) {
  Recordset rs(Operators());
  EXPECT_FALSE(rs.Bof());
  std::string names;
  for (int pass = 0; pass < 2; ++pass) {
    // On the second pass the cursor stands past the last row, so MoveFirst must also work from
    // there.
    rs.MoveFirst();
    while (!rs.Eof()) {
      names += rs.Field("cUser_Name").AsString() + ",";
      rs.MoveNext();
    }
  }
  EXPECT_EQ(names, "Lee,Wang,Chen,Lee,Wang,Chen,");
  // Past the end of a set with rows Bof stays false; in an empty set Bof and Eof are both true.
  EXPECT_FALSE(rs.Bof());
  EXPECT_EQ(CaughtError([&] { rs.MoveNext(); }).number(), 3021);
}

TEST(RecordsetTest, FieldNamesMatchWithoutRegardToAsciiCase) {
  Recordset rs(ResultSet{{"sCardNum", "Größe"}, {{"C1", "x"}}});
  EXPECT_EQ(rs.Field("sCardnum"), Variant("C1"));
  EXPECT_EQ(rs.Field("SCARDNUM"), Variant("C1"));
  // Only the ASCII letters of the name change case here. In the next line ö becomes Ö as well,
  // which is not folded, so the column is not found.
  EXPECT_EQ(rs.Field("GRößE"), Variant("x"));
  EXPECT_EQ(CaughtError([&] { rs.Field("GRÖßE"); }).number(), 3265);
  EXPECT_EQ(CaughtError([&] { rs.Field("sCard"); }).number(), 3265);
}

TEST(RecordsetTest, NoCurrentRowIs3021ButUnknownNameComesFirst) {
  Recordset empty(ResultSet{{"a"}, {}});
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(CaughtError([&] { empty.Field("a"); }).number(), 3021);
  EXPECT_EQ(CaughtError([&] { empty.Field("b"); }).number(), 3265);
  Recordset walked(Operators());
  // Three steps over three rows end just past the last one, where a known column fails with 3021
  // as it does in an empty set.
  for (int i = 0; i < 3; ++i) walked.MoveNext();
  EXPECT_EQ(CaughtError([&] { walked.Field("cUser_id"); }).number(), 3021);
}

// A column found once by name reads the same field on every row.
TEST(RecordsetTest, ColumnFoundOnceReadsEveryRow) {
  Recordset rs(Operators());
  const size_t name = rs.ColumnIndex("CUSER_NAME");
  std::string names;
  for (; !rs.Eof(); rs.MoveNext()) names += rs.FieldAt(name).AsString() + ",";
  EXPECT_EQ(names, "Lee,Wang,Chen,");
  EXPECT_EQ(CaughtError([&] { rs.FieldAt(name); }).number(), 3021);
  // "cUser" begins both column names, but a name must match in full.
  EXPECT_EQ(CaughtError([&] { rs.ColumnIndex("cUser"); }).number(), 3265);
}

TEST(RecordsetTest, ClosedRecordsetRefusesEveryUse) {
  Recordset rs(Operators());
  rs.Close();
  EXPECT_EQ(rs.State(), kStateClosed);
  const std::function<void()> uses[] = {
      [&] { rs.Close(); },     [&] { rs.Bof(); },          [&] { rs.Eof(); },
      [&] { rs.MoveFirst(); }, [&] { rs.MoveNext(); },     [&] { rs.Field("cUser_id"); },
      [&] { rs.RecordCount(); },
  };
  for (const auto& use : uses) EXPECT_EQ(CaughtError(use).number(), 3704);
  Recordset never;
  EXPECT_EQ(never.State(), kStateClosed);
  EXPECT_EQ(CaughtError([&] { never.Eof(); }).number(), 3704);
}

class RecordsetOnConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cn_.SetConnectionString(dbs_.Text());
    cn_.Open();
    // Together with the fixture's 'account' row this gives acc two rows in each test.
    cn_.Execute("insert into acc values ('second')");
  }
  test::TwoDatabases dbs_;
  Connection cn_{dbs_.settings};
};

TEST_F(RecordsetOnConnectionTest, StaticRowsSurviveChangesAfterOpen) {
  Recordset rs;
  rs.Open("select v from acc order by v", cn_, kCursorStatic, kLockReadOnly, -1);
  // Deletes the rows under the open recordset. The walk past the end and back would then find
  // nothing if the rows were fetched again instead of held by the recordset.
  cn_.Execute("delete from acc");
  rs.MoveNext();
  rs.MoveNext();
  rs.MoveFirst();
  EXPECT_EQ(rs.Field("v"), Variant("account"));
  EXPECT_EQ(rs.RecordCount(), 2u);
}

TEST_F(RecordsetOnConnectionTest, ClosedRecordsetOpensAgainOnAnotherStatement) {
  Recordset rs;
  rs.SetCursorLocation(kUseClient);
  const Variant params[] = {Variant("second")};
  rs.Open("select v as value from acc where v = ?", cn_, -1, -1, kCmdText, params);
  EXPECT_EQ(CaughtError([&] { rs.Open("select 1", cn_); }).number(), 3705);
  rs.Close();
  rs.Open("select v as other from ZKSystem..sys", cn_);
  EXPECT_EQ(rs.Field("OTHER"), Variant("system"));
  // "value" was a column of the first statement; finding it now would mean that the old columns
  // had outlived Close.
  EXPECT_EQ(CaughtError([&] { rs.Field("value"); }).number(), 3265);
}

TEST_F(RecordsetOnConnectionTest, OpenOnAClosedConnectionIs3704AndLeavesItClosed) {
  cn_.Close();
  Recordset rs;
  EXPECT_EQ(CaughtError([&] { rs.Open("select 1", cn_); }).number(), 3704);
  EXPECT_EQ(rs.State(), kStateClosed);
}

TEST_F(RecordsetOnConnectionTest, FailingStatementLeavesItClosed) {
  Recordset rs;
  EXPECT_EQ(CaughtError([&] { rs.Open("select nope from acc", cn_); }).number(),
            errnum::kDbCommandText);
  EXPECT_EQ(rs.State(), kStateClosed);
}

}  // namespace
}  // namespace q7
