/*
 * Exercises a Connection on real SQLite files: its open and closed states, its error numbers, its
 * statements and its transactions. The fixture builds fresh databases for each test, and OpenOn
 * sets the text before it opens, since an open connection refuses new text. Tests that change the
 * acc table read it back through Execute to see what lasted.
 */
#include "platform/database/connection.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "caught_error.h"
#include "platform/database/database_errors.h"
#include "database_fixture.h"
#include "platform/database/recordset.h"

namespace q7 {
namespace {

using test::CaughtError;

class ConnectionTest : public ::testing::Test {
 protected:
  // Declared before cn_, which is built from dbs_.settings. Members are destroyed in reverse
  // order, so the connection is gone before the folder with its files is removed.
  test::TwoDatabases dbs_;
  Connection cn_{dbs_.settings};

  void OpenOn(const std::string& text) {
    cn_.SetConnectionString(text);
    cn_.Open("", "", -1);
  }
};

TEST_F(ConnectionTest, OpensClosesAndOpensAgain) {
  EXPECT_EQ(cn_.State(), kStateClosed);
  OpenOn(dbs_.Text());
  EXPECT_EQ(cn_.State() & 1, kStateOpen);
  cn_.Close();
  EXPECT_EQ(cn_.State(), kStateClosed);
  // No text is passed or set here, so the text from the first opening must have outlived Close.
  cn_.Open();
  EXPECT_EQ(cn_.Execute("select v from acc")->Field("V"), Variant("account"));
}

// The fixture's connection has not been opened here, so Close in the table shows that closing a
// closed connection is an error and not a silent no-op.
TEST_F(ConnectionTest, EveryUseOfAClosedConnectionIs3704) {
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"Execute", [&] { cn_.Execute("select 1"); }},
      {"ExecuteNoRecords", [&] { cn_.ExecuteNoRecords("select 1"); }},
      {"Close", [&] { cn_.Close(); }},
      {"BeginTrans", [&] { cn_.BeginTrans(); }},
      {"CommitTrans", [&] { cn_.CommitTrans(); }},
      {"RollbackTrans", [&] { cn_.RollbackTrans(); }},
      {"Session", [&] { cn_.Session(); }},
  };
  for (const auto& [name, use] : uses) {
    const Error error = CaughtError(use);
    EXPECT_EQ(error.number(), 3704) << name;
    EXPECT_EQ(error.description(), "Operation is not allowed when the object is closed.") << name;
  }
}

TEST_F(ConnectionTest, OpenConnectionRefusesOpenAndNewText) {
  OpenOn(dbs_.Text());
  EXPECT_EQ(CaughtError([&] { cn_.Open(); }).number(), 3705);
  EXPECT_EQ(CaughtError([&] { cn_.SetConnectionString("Provider=SQLite"); }).number(), 3705);
  EXPECT_EQ(cn_.ConnectionString(), dbs_.Text());
}

TEST_F(ConnectionTest, TextThatDoesNotOpenLeavesItClosed) {
  const std::string dir = dbs_.folder.path().string();
  // The first two texts repeat a keyword in another case, which is ambiguous and gives 3001. An
  // unknown provider and an absent one both give 3706. The last text is well formed and fails only
  // because the catalog has no file.
  const std::pair<std::string, int32_t> cases[] = {
      {dbs_.Text() + ";initial catalog=Other", 3001},
      {"Provider=SQLite;Data Source=" + dir + ";Data source=" + dir + ";Initial CATALOG=x", 3001},
      {"Provider=Oracle;Data Source=" + dir + ";Initial CATALOG=" + dbs_.catalog, 3706},
      {"Data Source=" + dir + ";Initial CATALOG=" + dbs_.catalog, 3706},
      {"Provider=SQLite;Data Source=" + dir + ";Initial CATALOG=Missing", errnum::kDbGeneral},
  };
  // One connection takes all the texts in turn, so each failure must also leave it able to accept
  // the next text.
  for (const auto& [text, number] : cases) {
    SCOPED_TRACE(text);
    cn_.SetConnectionString(text);
    EXPECT_EQ(CaughtError([&] { cn_.Open(); }).number(), number);
    EXPECT_EQ(cn_.State(), kStateClosed);
  }
}

TEST_F(ConnectionTest, StatementWithoutRowsGivesAnOpenEmptyRecordset) {
  OpenOn(dbs_.Text());
  auto deleted = cn_.Execute("delete from acc");
  EXPECT_EQ(deleted->State(), kStateOpen);
  EXPECT_TRUE(deleted->Bof());
  EXPECT_TRUE(deleted->Eof());
  auto none = cn_.Execute("select v from acc");
  EXPECT_TRUE(none->Bof() && none->Eof());
}

// The same prepared insert runs again and again with new values, also after a
// run whose values did not bind; its rows are never read.
TEST_F(ConnectionTest, ExecuteNoRecordsRunsWithFreshValuesEachTime) {
  OpenOn(dbs_.Text());
  const std::string insert = "insert into acc values (?)";
  const std::array<Variant, 1> first{Variant("first")}, second{Variant("second")};
  // An object held in a Variant has no database value, so binding it fails with 13, a type
  // mismatch.
  const std::array<Variant, 1> object{Variant(std::shared_ptr<Object>(std::make_shared<Connection>(dbs_.settings)))};
  const std::array<Variant, 2> tooMany{Variant("a"), Variant("b")};
  cn_.ExecuteNoRecords(insert, first);
  EXPECT_EQ(CaughtError([&] { cn_.ExecuteNoRecords(insert, object); }).number(), 13);
  CaughtError([&] { cn_.ExecuteNoRecords(insert, tooMany); });
  cn_.ExecuteNoRecords(insert, second);
  cn_.ExecuteNoRecords("select v from acc");
  CaughtError([&] { cn_.ExecuteNoRecords("select nothing from nowhere"); });
  auto rows = cn_.Execute("select v from acc order by v");
  std::vector<Variant> values;
  for (; !rows->Eof(); rows->MoveNext()) values.push_back(rows->Field("v"));
  // The initial row and the two good inserts are all there is: neither failed run added a row or
  // spoiled the statement for the next values.
  EXPECT_EQ(values, (std::vector<Variant>{Variant("account"), Variant("first"), Variant("second")}));
}

TEST_F(ConnectionTest, TransactionsCommitOrRollBack) {
  OpenOn(dbs_.Text());
  cn_.BeginTrans();
  cn_.Execute("insert into acc values ('rolled back')");
  cn_.RollbackTrans();
  cn_.BeginTrans();
  cn_.Execute("insert into acc values ('kept')");
  cn_.CommitTrans();
  auto rows = cn_.Execute("select v from acc order by v");
  EXPECT_EQ(rows->RecordCount(), 2u);
  EXPECT_EQ(rows->Field("v"), Variant("account"));
  rows->MoveNext();
  EXPECT_EQ(rows->Field("v"), Variant("kept"));
  // The transaction ended with the commit above, so this one has nothing to commit and SQLite's
  // own message comes through.
  const Error error = CaughtError([&] { cn_.CommitTrans(); });
  EXPECT_EQ(error.number(), errnum::kDbCommandText);
  EXPECT_EQ(error.description(), "cannot commit - no transaction is active");
}

TEST_F(ConnectionTest, ClosingRollsBackWhatWasNotCommitted) {
  OpenOn(dbs_.Text());
  cn_.BeginTrans();
  cn_.Execute("insert into acc values ('lost')");
  cn_.Close();
  cn_.Open();
  // The one row is the fixture's 'account'; a count of 2 would mean that the insert had survived
  // the close.
  EXPECT_EQ(cn_.Execute("select count(*) as n from acc")->Field("n"), Variant(int32_t{1}));
}

}  // namespace
}  // namespace q7
