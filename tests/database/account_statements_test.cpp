// The statements that an alert run sends, run through the SQLite driver on a
// small account and system database of the shape the statements assume.
#include <gtest/gtest.h>

#include <set>

#include "database_fixture.h"
#include "platform/database/connection.h"
#include "platform/database/recordset.h"
#include "term_data_statement.h"

namespace q7 {
namespace {

// The numbered columns are generated, and the two series differ: dblDeprT runs from 1 to 12,
// lDeprMonths from 0 to 12, so period 1 also has a month count before it. Only type T1 gets a
// name; a card of another type shows what a missing type row does to the result.
std::string AccountSchema() {
  std::string cards =
      "CREATE TABLE fa_Cards (sCardID TEXT PRIMARY KEY, sCardNum TEXT, sAssetNum TEXT, sAssetName "
      "TEXT, sTypeNum TEXT, sDeptNames TEXT, lLife INTEGER, dblValue REAL, dblBV REAL, dInputdate "
      "TEXT, dTransDate TEXT, dDisposedate TEXT";
  for (int n = 1; n <= 12; ++n) cards += ", dblDeprT" + std::to_string(n) + " REAL";
  for (int n = 0; n <= 12; ++n) cards += ", lDeprMonths" + std::to_string(n) + " INTEGER";
  return cards + ");" +
         "CREATE TABLE accinformation (csysid TEXT, cName TEXT, cValue TEXT);"
         "CREATE TABLE fa_AssetTypes (sNum TEXT PRIMARY KEY, sName TEXT);"
         "CREATE TABLE fa_DeprTransactions (sCardNum TEXT, iPeriod INTEGER, dblDepr REAL);"
         "INSERT INTO fa_AssetTypes VALUES ('T1', 'Machines');"
         "INSERT INTO fa_DeprTransactions VALUES ('C01', 12, 2.675);";
}

// Each user stands for one way to qualify or to fail. In account 001 and year 2009, u1 and o'brien
// hold the authority directly, u2 only through group g1, and u3 both directly and through g1. u4
// holds it in another account, u5 in another year. Where iisuser is 0, cUser_Id holds the id of a
// group, not of a user. The doubled quote in o'brien is SQL's way of writing a single one.
const char* const kSystemSchema =
    "CREATE TABLE Ua_User (cUser_Id TEXT PRIMARY KEY, cUser_Name TEXT, cUserEmail TEXT, cUserHand "
    "TEXT, localeid TEXT);"
    "CREATE TABLE ua_holdauth (cacc_id TEXT, iYear INTEGER, cUser_Id TEXT, iisuser INTEGER, "
    "cAuth_Id TEXT);"
    "CREATE TABLE UA_role (cGroup_Id TEXT, cUser_Id TEXT);"
    "CREATE TABLE UA_Message (iId INTEGER PRIMARY KEY, nMsgType INTEGER, cSender TEXT, cReceiver "
    "TEXT, cTitle TEXT, cContent TEXT, cAuthId TEXT, cExtra TEXT, cParam TEXT, dSendTime TEXT);"
    "INSERT INTO Ua_User VALUES ('u1', 'Lee', 'lee@example.org', '13900000001', 'en-US'),"
    " ('u2', 'Wang', '', '13900000002', 'zh-CN'), ('u3', 'Chen', 'chen@example.org', '', 'zh-CN'),"
    " ('u4', 'Other account', '', '', 'en-US'), ('u5', 'No authority', '', '', 'en-US'),"
    " ('o''brien', 'O''Brien', '', '', 'en-US');"
    "INSERT INTO ua_holdauth VALUES ('001', 2009, 'u1', 1, 'FA18082'), ('001', 2009, 'u3', 1, 'admin'),"
    " ('001', 2009, 'o''brien', 1, 'FA18082'), ('002', 2009, 'u4', 1, 'FA18082'),"
    " ('001', 2008, 'u5', 1, 'FA18082'), ('001', 2009, 'g1', 0, 'admin');"
    "INSERT INTO UA_role VALUES ('g1', 'u2'), ('g1', 'u3');";

class AccountStatementsTest : public ::testing::Test {
 protected:
  // Both files are created before the connection opens. The account database is the one connected
  // to; the statements reach the system database beside it through the ZKSystem.. prefix.
  void SetUp() override {
    test::CreateDatabase(folder_.path() / "ZKDATA_001_2009.db", AccountSchema());
    test::CreateDatabase(folder_.path() / "ZKSystem.db", kSystemSchema);
    cn_.SetConnectionString(test::ConnectionText(folder_.path(), "ZKDATA_001_2009"));
    cn_.Open("", "", -1);
  }

  // The fields that a case may leave NULL are Variants. The two month counts go to lDeprMonths11
  // and lDeprMonths12, the columns around the end of period 12.
  struct Card {
    const char* id;
    const char* number;
    const char* type;
    int32_t life;
    Variant value;
    const char* input;
    Variant transferred;
    Variant disposed;
    int32_t months11;
    int32_t months12;
  };
  // The values are bound by position, so their order must follow the column list in the statement
  // below. Book value 0.1 and depreciation 2.675 are the same for each card, and the decimal
  // checks count on them. Columns that are not listed stay NULL.
  void AddCard(const Card& c) {
    const std::vector<Variant> params = {c.id,          c.number,   "A-" + std::string(c.number),
                                         "Lathe",       c.type,     "Finance",
                                         c.life,        c.value,    0.1,
                                         c.input,       c.transferred, c.disposed,
                                         2.675,         c.months11, c.months12};
    cn_.Execute(
        "insert into fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, sDeptNames, "
        "lLife, dblValue, dblBV, dInputdate, dTransDate, dDisposedate, dblDeprT12, lDeprMonths11, "
        "lDeprMonths12) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, params);
  }
  // Starts from the first row wherever the recordset stands, and leaves it past the last one. A
  // caller that reads fields afterwards has to call MoveFirst again.
  std::vector<std::string> Column(Recordset& rs, const char* name) {
    std::vector<std::string> values;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) values.push_back(rs.Field(name).AsString());
    return values;
  }

  // The order of these members matters: the connection is built from settings_, and as the last
  // one declared it is destroyed first, before the folder that holds its database files.
  Settings settings_;
  test::TempFolder folder_;
  Connection cn_{settings_};
};

TEST_F(AccountStatementsTest, PeriodSettingsComeBackWithNullAsZero) {
  const std::string lastPeriod =
      "select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
      "='iLastPeriod'";
  // isnull replaces a null value, not a missing row: without the setting the result is empty, and
  // the caller has to check Eof before reading.
  EXPECT_TRUE(cn_.Execute(lastPeriod)->Eof());
  cn_.Execute("insert into accinformation values ('fa', 'iLastPeriod', NULL)");
  // The replacement arrives as the integer 0 although the column holds text, whereas a stored '12'
  // comes back as a string. Code that reads the setting must cope with both kinds.
  EXPECT_EQ(cn_.Execute(lastPeriod)->Field("cValue"), Variant(int32_t{0}));
  // This update has no condition and would overwrite other settings too, so it has to run before
  // dWritableDate is inserted.
  cn_.Execute("update accinformation set cValue = '12'");
  EXPECT_EQ(cn_.Execute(lastPeriod)->Field("CVALUE"), Variant("12"));
  cn_.Execute("insert into accinformation values ('fa', 'dWritableDate', '2009-12-31')");
  EXPECT_EQ(cn_.Execute("select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' "
                        "AND cName ='dWritableDate'")
                ->Field("cValue"),
            Variant("2009-12-31"));
}

TEST_F(AccountStatementsTest, ExpiringAssetsOfPeriod12) {
  const Variant none = Variant::Null();
  // Period 12 of a year starting 2009-01-01 is December 2009. Where two cards share a number, the
  // later input date decides: C07 drops out because its newer card has a life of 24, although the
  // older one would qualify, and C08 is the reverse. C08 also shows that a transfer in June and a
  // disposal on 2009-12-20 do not exclude a card, while the dates in 2010 on C06 and C09 do.
  const Card cards[] = {
      {"001", "C01", "T1", 12, 1234567.5, "2009-01-05", none, none, 11, 12},   // life ends now
      {"002", "C02", "T1", 24, 10.0, "2009-01-05", none, none, 11, 12},        // half way
      {"003", "C03", "T9", 1, 10.0, "2009-12-01", none, none, 0, 1},           // new, one month
      {"004", "C04", "T1", 12, none, "2009-01-05", none, none, 0, 11},         // no value
      {"005", "C05", "T1", 12, 10.0, "2010-01-05", none, none, 11, 12},        // entered later
      {"006", "C06", "T1", 12, 10.0, "2009-01-05", none, "2010-02-01", 11, 12},  // disposed later
      {"007a", "C07", "T1", 12, 10.0, "2008-01-05", none, none, 11, 12},       // superseded
      {"007b", "C07", "T1", 24, 10.0, "2009-01-05", none, none, 11, 12},
      {"008a", "C08", "T1", 24, 10.0, "2008-01-05", none, none, 11, 12},
      {"008b", "C08", "T1", 12, 10.0, "2009-01-05", "2009-06-01 10:00:00", "2009-12-20", 11, 12},
      {"009", "C09", "T1", 12, 10.0, "2009-01-05", "2010-03-01", none, 11, 12},  // moved later
  };
  for (const Card& card : cards) AddCard(card);

  Recordset rs;
  rs.Open(test::TermDataStatement(12, "2009-01-01"), cn_, kCursorStatic, kLockReadOnly, -1);
  // The order counts too: the checks below step through the rows and expect C01, C03 and C04 in
  // turn.
  EXPECT_EQ(Column(rs, "sCardnum"), (std::vector<std::string>{"C01", "C03", "C04", "C08"}));

  // Column has run to the end, so the recordset must go back before fields are read.
  rs.MoveFirst();
  EXPECT_EQ(rs.Field("sAssetNum"), Variant("A-C01"));
  EXPECT_EQ(rs.Field("sAssetName"), Variant("Lathe"));
  EXPECT_EQ(rs.Field("sTypeName"), Variant("Machines"));
  EXPECT_EQ(rs.Field("sDeptName"), Variant("Finance"));
  EXPECT_EQ(rs.Field("lLife"), Variant(int32_t{12}));
  // The columns are stored as REAL but must arrive as exact decimals with two places: 1234567.5 as
  // 123456750 units, 2.675 as 268 and 0.1 as 10.
  for (const auto& [column, units] : {std::pair{"dblValue", 123456750}, {"dblDeprTotal", 268},
                                      {"dblBV", 10}}) {
    const Variant value = rs.Field(column);
    ASSERT_EQ(value.kind(), VariantKind::Decimal) << column;
    EXPECT_EQ(value.AsDecimal().units, units) << column;
    EXPECT_EQ(value.AsDecimal().scale, 2) << column;
  }
  // C03 has type T9, which has no row in fa_AssetTypes. The asset must still be listed, with a
  // null type name, and not vanish from the result.
  rs.MoveNext();
  EXPECT_TRUE(rs.Field("sTypeName").IsNull());
  rs.MoveNext();
  EXPECT_TRUE(rs.Field("dblValue").IsNull());
}

TEST_F(AccountStatementsTest, RecipientsOfAnAuthorityDirectlyOrThroughARole) {
  // The first half of the UNION finds users with the authority themselves, the second the members
  // of groups that hold it. Table and database names are written in varying case on purpose of the
  // test data's match: ZKSystem and zksystem must reach the same database.
  const std::string holders =
      "SELECT cUser_id, cUser_Name, cUserEmail, cUserHand, localeid FROM ZKSystem..ua_user WHERE "
      "cUser_id IN (SELECT a.cUser_Id FROM zksystem..Ua_User a WHERE a.cUser_Id IN (SELECT DISTINCT "
      "cUser_Id FROM zksystem..ua_holdauth WHERE cacc_id = ? AND iYear = ? AND iisuser = 1 AND "
      "(cAuth_Id = 'FA18082' OR cAuth_Id = 'admin')) UNION SELECT a.cUser_Id FROM zksystem..Ua_User a "
      "WHERE a.cUser_Id IN (SELECT DISTINCT cUser_Id FROM zksystem..UA_role WHERE cGroup_Id IN "
      "(SELECT DISTINCT cUser_Id FROM zksystem..ua_holdauth WHERE cacc_id = ? AND iYear = ? AND "
      "iisuser = 0 AND (cAuth_Id = 'FA18082' OR cAuth_Id = 'admin'))))";
  // Placeholders are filled by position, so account and year are given twice, once for each half
  // of the UNION.
  const std::vector<Variant> params = {"001", int32_t{2009}, "001", int32_t{2009}};
  Recordset rs;
  rs.SetCursorLocation(kUseClient);
  rs.Open(holders, cn_, -1, -1, kCmdText, params);
  const auto ids = Column(rs, "cUser_ID");
  // The statement sets no order, so the comparison ignores it. A multiset still counts repeats,
  // which a set would hide: u3 qualifies in both halves and must come back once.
  EXPECT_EQ(std::multiset<std::string>(ids.begin(), ids.end()),
            (std::multiset<std::string>{"o'brien", "u1", "u2", "u3"}));
  rs.MoveFirst();
  // Some of these users have empty addresses or phone numbers. Empty text has to stay a string and
  // not turn into null.
  for (const char* column : {"cUser_Name", "cUserEmail", "cUserHand", "localeid"}) {
    EXPECT_EQ(rs.Field(column).kind(), VariantKind::String) << column;
  }
}

TEST_F(AccountStatementsTest, ListedRecipientsMatchTheirWholeIdOnly) {
  // The ids are bound, so a quote inside one is plain data: o'brien is found, and the value shaped
  // like a condition matches nobody. The empty id matches no one, and " u1" is not trimmed to u1.
  // u5 is found because this statement asks for no authority.
  const std::vector<Variant> ids = {"u5", "o'brien", "x' or '1'='1", "", " u1"};
  Recordset rs;
  rs.Open("SELECT cUser_id, cUser_Name FROM ZKSystem..ua_user WHERE cUser_id IN (?,?,?,?,?) ORDER "
          "BY cUser_id",
          cn_, -1, -1, kCmdText, ids);
  EXPECT_EQ(Column(rs, "cUser_name"), (std::vector<std::string>{"O'Brien", "No authority"}));
}

TEST_F(AccountStatementsTest, PurgeRemovesEveryAlertMessageAndNothingElse) {
  // The rows differ in type and receiver, so the result shows that the type alone decides what is
  // deleted. iId is left out because SQLite assigns an INTEGER PRIMARY KEY itself.
  cn_.Execute("insert into ZKSystem..UA_Message (nMsgType, cReceiver) values (312058, 'u1'), "
              "(312058, 'someone else'), (1, 'u1')");
  auto purged = cn_.Execute("delete from ZKSystem..UA_Message where nMsgType = 312058");
  // A statement without rows still returns a recordset, one that stands at its beginning and its
  // end at once, so callers can test it like any empty result.
  EXPECT_TRUE(purged->Bof() && purged->Eof());
  auto left = cn_.Execute("select nMsgType from ZKSystem..UA_Message");
  EXPECT_EQ(left->RecordCount(), 1u);
  EXPECT_EQ(left->Field("nMsgType"), Variant(int32_t{1}));
}

}  // namespace
}  // namespace q7
