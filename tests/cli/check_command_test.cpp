// `q7faalert check REQUEST` through the real program: each fault of a small
// data set gives its one line and exit 4, clean data exits 0, and nothing the
// check reads is changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/alert_fixture.h"
#include "cli/database_files.h"
#include "fixtures/host_run.h"

// The columns of a row the tests write; the receipt columns keep their defaults.
#define LEDGER_COLUMNS "(cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason)"

namespace q7::test {
namespace {

// Starts the program as its own process on a fixture of two operators and two expiring assets, and
// compares exit code, stdout and stderr. WriteRequest puts the request into the fixture's folder,
// Check passes it on together with settings.toml, and RunHost hands back the outcome. Findings
// come on stdout, while the summary or the reason for stopping comes on stderr. Exit 1 means the
// check could not run and exit 2 a wrong call. Tests that loop over changes to the data or
// settings build the fixture anew for every case, so a case sees its own change alone.
constexpr const char* kAllChannels = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
// Ends the line of a Null that stops the whole run. A Null that merely costs one message, such as
// cUserHand, has its own ending and does not use this.
constexpr const char* kRunFails = ": the run fails with error 94 before it sends anything";

class CheckCommandTest : public AlertFixture {
 protected:
  // The baseline has to be free of findings: both operators have a name, an address, a number and
  // a locale with a catalog. A fault case then expects its own lines and no others.
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u01", "Lee", "lee@example.org", "13800000001", "en-US");
    AddOperator("u02", "Wang", "wang@example.org", "13900000002", "zh-CN");
    AddExpiringAsset(1, "C01", "Laptop");
    AddExpiringAsset(2, "C02", "Desk");
    // Card C01 gets its single depreciation row here; the case that inserts another one relies on
    // this for its count of 2.
    AccountSql("INSERT INTO fa_DeprTransactions VALUES ('C01', 12, '100.00', '1234467.50');");
    // Opened without append, so a new SetUp also drops the sections that an earlier case added.
    // The temporary stream closes at the end of the statement, which puts the text on disk before
    // the program starts.
    std::ofstream(dir_ + "/settings.toml")
        << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n";
  }

  // The request of a run with `notify` as the Notify element's attributes
  // and `communication` and `object` (when given) as the Communication
  // element's content and the Object element's attributes.
  std::string WriteRequest(const std::string& notify = kAllChannels,
                           const char* communication = nullptr, const char* object = nullptr) {
    RequestParts parts;
    parts.notify = notify;
    // Null keeps the default Object attributes of RequestParts, whereas an empty string would
    // replace them.
    if (object) parts.object = object;
    // The default SMS server is a folder that does not exist yet, so a check that sent something
    // could be noticed by the folder appearing.
    parts.communication = communication ? communication : "<Sms server=\"file:" + dir_ + "/sms\"/>";
    // The same name is used on each call, so a later request overwrites the earlier one.
    const std::string path = dir_ + "/request.xml";
    std::ofstream(path) << Request(parts);
    return path;
  }

  HostOutcome Check(const std::string& request) {
    // settings.toml is given without a folder and is found because RunHost is handed dir_, where
    // SetUp wrote it.
    return RunHost(dir_, "check " + request + " --config settings.toml");
  }

  // The system and account files joined into one string, which serves just for an equality test
  // before and after a check.
  std::string DatabaseBytes() {
    return FileText(SystemDatabasePath(dir_)) + FileText(AccountDatabasePath(dir_, "001", "2026"));
  }
};

TEST_F(CheckCommandTest, CleanDataExitsZeroAndChangesNoFile) {
  const std::string before = DatabaseBytes();
  const HostOutcome o = Check(WriteRequest());
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // Clean data leaves stdout empty; the "no findings" summary goes to stderr, so stdout holds
  // finding lines and nothing else.
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "q7faalert check: account 001, year 2026: no findings\n");
  EXPECT_EQ(DatabaseBytes(), before);
  // Neither the SMS folder nor the maildir may come into being: the check examines what a run
  // would send without sending it.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/sms"));
  EXPECT_FALSE(std::filesystem::exists(settings_.mail.maildir));
}

// With the ledger on, the check reads the ledger as the run does: what was
// told is not checked again, an unreadable row is named, and the data stay
// as they were.
TEST_F(CheckCommandTest, WithTheLedgerOnlyTheNoticesStillDueAreChecked) {
  // Appended, because the [resources] section from SetUp must stay for the locale checks to find
  // their catalogs.
  std::ofstream(dir_ + "/settings.toml", std::ios::app) << "[delivery]\nonce_per_period = true\n";
  // Builds four rows for u02 in period 12: SMS and mail, each for C01 and C02. A comma goes before
  // every row but the first, which is recognised by the string still being empty.
  std::string told;
  for (const char* channel : {"sms", "mail"}) {
    for (const char* card : {"C01", "C02"}) {
      told += std::string(told.empty() ? "" : ",") + "('001',2026,12,'u02','" + channel + "','" + card +
              "','sent',1,'2026-12-01T07:00:00Z','2026-12-01T07:00:00Z','')";
    }
  }
  // The order matters: the rows must exist before one of them is spoiled. SQLite stores 'abc' even
  // in an integer column, which makes an unreadable count possible. Both operators then lose their
  // locale, so whoever still has an SMS or mail due gives a line.
  SystemSql("INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " VALUES " + told + ";"
            "UPDATE FA_NoticeLedger SET iAttempts = 'abc' WHERE sCardNum = 'C02' AND cChannel = 'sms';"
            "UPDATE Ua_User SET localeid = NULL");
  const std::string before = DatabaseBytes();
  const HostOutcome o = Check(WriteRequest());
  EXPECT_EQ(o.exitCode, 4) << o.err;
  // The spoiled row counts as given up, so C02 by SMS is not due again for u02 and the Null locale
  // of u02 stays unmentioned. u01 has no ledger rows, so all is still due there and its Null
  // locale is found.
  EXPECT_EQ(o.out,
            "FA_NoticeLedger: notice ledger row 001 2026 12 u02 sms C02: iAttempts is no whole "
            "number from -2147483648 to 2147483647; taken as given up\n"
            "operator u01: localeid is Null" + std::string(kRunFails) + "\n")
      << "u02 was told everything";
  // The unreadable row is reported but not repaired.
  EXPECT_EQ(DatabaseBytes(), before);
}

// Each fault is a change to the clean data; `lines` is the whole output.
TEST_F(CheckCommandTest, EachFaultGivesItsLine) {
  struct Case {
    const char* fault;
    // An empty string here or in accountSql means that database is left as SetUp made it; several
    // statements may be joined with semicolons.
    const char* systemSql;
    const char* accountSql;
    // Compared with stdout exactly, including the order of the lines. Empty means that the change
    // is no fault, as for the locale ' zh_cn', which still finds the zh-CN catalog.
    std::string lines;
    // The defaults let most rows end after `lines`. A row that needs `object` must fill the two
    // members before it, for which kAllChannels and nullptr give the same request as leaving them
    // out.
    const char* notify = kAllChannels;
    const char* communication = nullptr;
    const char* object = nullptr;  // the Object element's attributes, when not all mode
  } cases[] = {
      {"Null locale", "UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u02'", "",
       std::string("operator u02: localeid is Null") + kRunFails + "\n"},
      {"empty locale", "UPDATE Ua_User SET localeid = '' WHERE cUser_Id = 'u02'", "",
       "operator u02: localeid is empty: the SMS and mail come in the default language\n"},
      {"locale without a catalog", "UPDATE Ua_User SET localeid = 'fr-FR' WHERE cUser_Id = 'u02'", "",
       "operator u02: localeid \"fr-FR\" has no catalog of its own or of its language: the SMS "
       "and mail come in the default language\n"},
      {"another spelling of a locale that has one", "UPDATE Ua_User SET localeid = ' zh_cn' WHERE cUser_Id = 'u02'",
       "", ""},
      {"Null name", "UPDATE Ua_User SET cUser_Name = NULL WHERE cUser_Id = 'u02'", "",
       std::string("operator u02: cUser_Name is Null") + kRunFails + "\n"},
      {"empty name", "UPDATE Ua_User SET cUser_Name = '' WHERE cUser_Id = 'u02'", "",
       "operator u02: cUser_Name is empty: the log items of this operator name nobody\n"},
      {"empty address", "UPDATE Ua_User SET cUserEmail = '' WHERE cUser_Id = 'u02'", "",
       "operator u02: cUserEmail is empty: no mail to this operator\n"},
      // The mail library takes what the check takes: one mailbox, a name allowed.
      {"addresses with names", "UPDATE Ua_User SET cUserEmail = 'Lee Ming <lee@acme.test>' WHERE cUser_Id = 'u01';"
       "UPDATE Ua_User SET cUserEmail = '\"Lima, Ana\" <ana@beta.test>' WHERE cUser_Id = 'u02'", "", ""},
      {"an address that is not one mailbox",
       "UPDATE Ua_User SET cUserEmail = 'Lima, Ana <ana@beta.test>' WHERE cUser_Id = 'u02'", "",
       "operator u02: cUserEmail \"Lima, Ana <ana@beta.test>\" is not one mailbox: bad address, no mail "
       "to this operator\n"},
      {"a bad address, mail off", "UPDATE Ua_User SET cUserEmail = 'a b@x' WHERE cUser_Id = 'u02'", "", "",
       "mail=\"\" sms=\"checked\" infocenter=\"checked\""},
      // With SMS on and a number, the mail channel still reads the address.
      {"Null address", "UPDATE Ua_User SET cUserEmail = NULL WHERE cUser_Id = 'u02'", "",
       std::string("operator u02: cUserEmail is Null") + kRunFails + "\n"},
      {"Null address, mail only", "UPDATE Ua_User SET cUserEmail = NULL WHERE cUser_Id = 'u02'", "",
       "operator u02: cUserEmail is Null: no mail to this operator\n",
       "mail=\"checked\" sms=\"\" infocenter=\"\""},
      {"locale of an operator who gets no mail", "UPDATE Ua_User SET cUserEmail = '', localeid = 'fr-FR' WHERE cUser_Id = 'u02'",
       "", "operator u02: cUserEmail is empty: no mail to this operator\n",
       "mail=\"checked\" sms=\"\" infocenter=\"\""},
      {"Null number", "UPDATE Ua_User SET cUserHand = NULL WHERE cUser_Id = 'u01'", "",
       "operator u01: cUserHand is Null: no SMS to this operator\n"},
      {"empty number, SMS off", "UPDATE Ua_User SET cUserHand = '' WHERE cUser_Id = 'u01'", "", "",
       "mail=\"checked\" sms=\"\" infocenter=\"checked\""},
      {"SMS on without a server", "", "",
       "request: the sms channel: error 91: Object variable or With block variable not set: the "
       "run fails\n",
       kAllChannels, "<Mail/>"},
      {"a blank SMS server", "", "", "request: the SMS server is blank: no operator gets an SMS\n",
       kAllChannels, "<Sms server=\"  \"/>"},
      {"no channel on", "UPDATE Ua_User SET cUserEmail = NULL, localeid = NULL", "", "",
       "mail=\"\" sms=\"\" infocenter=\"\""},
      {"two depreciation rows of a card", "",
       "INSERT INTO fa_DeprTransactions VALUES ('C01', 11, '100.00', '1234367.50')",
       "fa_DeprTransactions: card C01 has 2 rows, so the run lists the expiring asset 2 times\n"},
      {"holder without a user row", "INSERT INTO ua_holdauth VALUES ('001', 2026, 'u09', 1, 'admin')", "",
       "ua_holdauth: user u09 holds the alert authority of account 001, year 2026 but has no "
       "Ua_User row: the run does not tell them\n"},
      {"role member without a user row",
       "INSERT INTO ua_holdauth VALUES ('001', 2026, 'R1', 0, 'FA18082');"
       "INSERT INTO UA_role VALUES ('R1', 'u01'), ('R1', 'u10')",
       "",
       "UA_role: user u10, member of role R1 which holds the alert authority of account 001, "
       "year 2026, has no Ua_User row: the run does not tell them\n"},
      {"holder of another year", "INSERT INTO ua_holdauth VALUES ('001', 2025, 'u09', 1, 'admin')", "", ""},
      // A selection without anyone is no error to the run: it tells nobody.
      {"nobody holds the authority in the year", "UPDATE ua_holdauth SET iYear = 2025", "",
       "ua_holdauth: no operator would be told: no user with a Ua_User row holds the alert authority "
       "(FA18082 or admin, directly or through a role) of account 001, year 2026\n"},
      {"a filter that selects nobody", "", "",
       "request: no operator would be told: the filter selects none of the 2 holders of the alert "
       "authority of account 001, year 2026\n",
       kAllChannels, nullptr, "all=\"checked\" filter=\"a.localeid = 'fr-FR'\" ids=\"\""},
      {"no listed id names a user", "", "",
       "request: no operator would be told: no listed id names a Ua_User row\n"
       "request: the listed id \"u08\" has no Ua_User row: the run tells nobody under it\n",
       kAllChannels, nullptr, "all=\"\" ids=\"u08\""},
      // A blank keeps an id apart, and two commas make an empty one.
      {"listed ids without a user row", "", "",
       "request: the listed id \" u02\" has no Ua_User row: the run tells nobody under it\n"
       "request: the listed id \"\" has no Ua_User row: the run tells nobody under it\n",
       kAllChannels, nullptr, "all=\"\" ids=\"u01, u02,,u01\""},
      {"no period row", "", "DELETE FROM accinformation WHERE cName = 'iLastPeriod'",
       "accinformation: no iLastPeriod row of csysid 'fa': the run stops and tells nobody\n"},
      {"period 0", "", "UPDATE accinformation SET cValue = '0' WHERE cName = 'iLastPeriod'",
       "accinformation: iLastPeriod is 0 or Null: the run stops and tells nobody\n"},
      {"period Null", "", "UPDATE accinformation SET cValue = NULL WHERE cName = 'iLastPeriod'",
       "accinformation: iLastPeriod is 0 or Null: the run stops and tells nobody\n"},
      {"period 13", "", "UPDATE accinformation SET cValue = '13' WHERE cName = 'iLastPeriod'",
       "accinformation: iLastPeriod 13 is out of range: fa_Cards lacks a column of the period "
       "(no such column: dblDeprT13): the run fails with error -2147217900\n"},
      {"period -1", "", "UPDATE accinformation SET cValue = '-1' WHERE cName = 'iLastPeriod'",
       "accinformation: iLastPeriod -1 is out of range: periods start at 1, and the run's asset "
       "statement fails\n"},
      {"period beyond 16 bits", "", "UPDATE accinformation SET cValue = '40000' WHERE cName = 'iLastPeriod'",
       "accinformation: iLastPeriod \"40000\" is out of range: the run fails with error 6\n"},
      {"period not a number", "", "UPDATE accinformation SET cValue = 'twelve' WHERE cName = 'iLastPeriod'",
       "accinformation: iLastPeriod \"twelve\" is not a number: the run fails with error 13\n"},
      // No asset expires in period 11: the operators are checked all the same.
      {"a period without expiring assets", "UPDATE Ua_User SET cUserHand = '' WHERE cUser_Id = 'u01'",
       "UPDATE accinformation SET cValue = '11' WHERE cName = 'iLastPeriod'",
       "operator u01: cUserHand is empty: no SMS to this operator\n"},
      {"no settings table", "", "DROP TABLE accinformation",
       "accinformation: the period settings: error -2147217900: no such table: accinformation: "
       "the run fails\n"},
      {"no writable date", "", "DELETE FROM accinformation WHERE cName = 'dWritableDate'",
       "accinformation: no dWritableDate row of csysid 'fa': the run stops and tells nobody\n"},
      {"item 401 missing",
       "DELETE FROM UA_AccountInfo WHERE iItem = 401;"
       "INSERT INTO UA_AccountInfo VALUES ('001', 2026, 402, '2026-12-31')",
       "",
       "UA_AccountInfo: item 401 of account 001, year 2026 is missing: the asset statement "
       "counts the period of every date from it (the first day of period 1)\n"
       "fa_Cards: the expiring-asset statement of period 12: error -2147217913: "
       "Fa_GetAccountDate: the account start (text) is not a date of the form yyyy-mm-dd: the run "
       "fails\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // GoogleTest runs SetUp and TearDown once per test, not per loop pass, so they are called by
    // hand to get clean data for each fault. Tearing down first keeps the calls paired: the
    // framework's SetUp is matched by the first TearDown here, and the last SetUp by the
    // framework's TearDown.
    TearDown();
    SetUp();
    if (*c.systemSql) SystemSql(c.systemSql);
    if (*c.accountSql) AccountSql(c.accountSql);
    // Read after the fault is written, so the comparison covers what the check does and not the
    // change made by the case.
    const std::string before = DatabaseBytes();
    const HostOutcome o = Check(WriteRequest(c.notify, c.communication, c.object));
    // For example, ids "u01, u02,,u01" is split at the commas into "u01", " u02", "" and "u01".
    // The blank is kept and the empty id counts, so two lines are expected, and the repeated u01
    // adds none.
    EXPECT_EQ(o.out, c.lines) << o.err;
    // The expected code follows from the lines: none gives 0, one or more gives 4, even where the
    // finding would not stop a run, such as an empty name.
    EXPECT_EQ(o.exitCode, c.lines.empty() ? 0 : 4) << o.err;
    EXPECT_EQ(DatabaseBytes(), before);
  }
}

// [check] accept keeps known findings of an operator's column: they are still
// listed, marked, and the check exits 0 when nothing else is found.
TEST_F(CheckCommandTest, AcceptedFindingsAreMarkedAndPassTheGate) {
  // Kept without a line feed, so that a case can add either " (accepted)" or nothing before ending
  // the line.
  constexpr const char* kNoSms = "operator u01: cUserHand is empty: no SMS to this operator";
  constexpr const char* kNoMail = "operator u02: cUserEmail is empty: no mail to this operator";
  struct Case {
    const char* what;
    // Pasted between the brackets as it stands, so the quotes and the commas between entries
    // belong to the text.
    const char* accept;  // the TOML array's entries
    const char* systemSql;
    std::string lines;
    // Stated per case, since it cannot be told from `lines`: an accepted finding is still printed
    // and yet gives 0.
    int exitCode;
    // The end of the stderr line. The noun follows the count, "1 finding" but "2 findings", and
    // the accepted part is left out when nothing was accepted.
    const char* summary;
  } cases[] = {
      {"the finding accepted", "\"u01:cUserHand\"", "UPDATE Ua_User SET cUserHand = '' WHERE cUser_Id = 'u01'",
       std::string(kNoSms) + " (accepted)\n", 0, "1 finding, 1 accepted"},
      {"the column in another letter case", "\"u02:cuseremail\", \"u01:CUSERHAND\"",
       "UPDATE Ua_User SET cUserHand = '' WHERE cUser_Id = 'u01'", std::string(kNoSms) + " (accepted)\n", 0,
       "1 finding, 1 accepted"},
      {"one of two accepted", "\"u01:cUserHand\"",
       "UPDATE Ua_User SET cUserHand = '' WHERE cUser_Id = 'u01';"
       "UPDATE Ua_User SET cUserEmail = '' WHERE cUser_Id = 'u02'",
       std::string(kNoSms) + " (accepted)\n" + kNoMail + "\n", 4, "2 findings, 1 accepted"},
      {"another operator's column", "\"u02:cUserHand\", \"u0:cUserHand\", \"u01:cUserEmail\"",
       "UPDATE Ua_User SET cUserHand = '' WHERE cUser_Id = 'u01'", std::string(kNoSms) + "\n", 4, "1 finding"},
      // A Null the run fails on is never accepted, though it names the column.
      {"a finding that fails the run", "\"u02:localeid\"", "UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u02'",
       std::string("operator u02: localeid is Null") + kRunFails + "\n", 4, "1 finding"},
      {"nothing to accept", "\"u01:cUserHand\"", "", "", 0, "no findings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // Must come after SetUp, which writes settings.toml anew and would wipe the section.
    std::ofstream(dir_ + "/settings.toml", std::ios::app) << "[check]\naccept = [" << c.accept << "]\n";
    if (*c.systemSql) SystemSql(c.systemSql);
    const HostOutcome o = Check(WriteRequest());
    // The operator id has to match as a whole: "u0:cUserHand" does not cover u01. The column's
    // letter case is ignored, so "u01:CUSERHAND" does cover it.
    EXPECT_EQ(o.out, c.lines) << o.err;
    // One finding left unaccepted is enough for 4: with two findings and one accepted, one
    // remains.
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_EQ(o.err, "q7faalert check: account 001, year 2026: " + std::string(c.summary) + "\n");
  }
}

// An entry that names no operator column stops the check before it reads
// anything, naming the entry.
TEST_F(CheckCommandTest, AnAcceptEntryThatNamesNoColumnIsASettingsError) {
  // In turn: no colon at all, a column that is not known, an empty operator id and an empty
  // column.
  for (const char* entry : {"u01", "u01:cUserPhone", ":cUserHand", "u01:"}) {
    SCOPED_TRACE(entry);
    TearDown();
    SetUp();
    // A valid entry goes first, so the faulty one is the second. The message must then say
    // accept[2], which shows that entries are counted from 1 and that the good one is passed over.
    std::ofstream(dir_ + "/settings.toml", std::ios::app)
        << "[check]\naccept = [\"u02:localeid\", \"" << entry << "\"]\n";
    const HostOutcome o = Check(WriteRequest());
    // Bad settings give 1 and not 4, so a caller can tell a check that did not run from one that
    // found something.
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("check.accept[2] \"" + std::string(entry) + "\""), std::string::npos) << o.err;
  }
}

TEST_F(CheckCommandTest, ACheckThatCannotRunExitsOneAndAWrongCallTwo) {
  struct Case {
    const char* what;
    // The whole command line after the program name. The Check helper does not fit here because it
    // adds exactly one request and a --config of its own.
    std::string args;
    // The fixture is not rebuilt between these cases, so bad.xml stays in the folder; each case
    // that reads it writes its own content first.
    std::string request;  // written to bad.xml when not empty
    int exitCode;
    // Just the start is fixed, which leaves open what follows, such as the parser's own words or
    // the error number for the absent settings file.
    std::string err;  // the start of stderr
  } cases[] = {
      {"no request", "check", "", 2, "q7faalert check: one request file"},
      {"two requests", "check a.xml b.xml", "", 2, "q7faalert check: one request file"},
      {"an unknown option", "check a.xml --bogus", "", 2, "q7faalert check: unknown option --bogus"},
      {"no such file", "check missing.xml", "", 1, "q7faalert check: error 53: File not found: missing.xml"},
      {"not well-formed", "check bad.xml", "<alert", 1,
       "q7faalert check: error 5: the request bad.xml is not a well-formed XML document"},
      {"a database that does not open", "check bad.xml",
       "<alert account=\"001\" year=\"2026\" ConnString=\"Provider=SQLite;Data Source=" + dir_ +
           "/nowhere;\" AppServer=\"\"/>",
       1, "q7faalert check: set-up: the account database ZKDATA_001_2026 did not open"},
      {"a settings file that is not there", "check bad.xml --config none.toml", "<alert/>", 1,
       "q7faalert check: error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.request.empty()) std::ofstream(dir_ + "/bad.xml") << c.request;
    const HostOutcome o = RunHost(dir_, c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    // The output is cut to the length of the expected start. If it is shorter, substr returns what
    // there is, and the comparison fails without an exception.
    EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << o.err;
    // When the check does not run, stdout stays empty, so nothing there can be mistaken for a
    // finding.
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
}  // namespace q7::test
