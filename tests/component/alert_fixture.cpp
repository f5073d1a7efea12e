/*
 * Gives each test its own folder of SQLite databases, seeds them with SQL, runs the alert against
 * them and reads back what came out. SetUp must come first, because the database paths and the
 * default connection string are derived from dir_. A test then adds operators and assets, builds a
 * request document and passes it to a clsGetDatas made from env_. The outcome is read from the
 * attributes of the result XML, from the system database and from the calls kept by the two fakes,
 * which are shared by all runs of one test.
 */
#include "alert_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/database_files.h"
#include "hosting/host_env.h"
#include "platform/text_codec.h"
#include "platform/xml/xml_document.h"

namespace q7::test {
namespace {

// Opens a connection of its own for each call and closes it again, so no handle is held while a
// run uses the file. Without SQLITE_OPEN_CREATE a wrong path fails instead of leaving an empty
// database behind. A failed assertion returns from this function only; the caller carries on.
void ExecOn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the result is asserted only after
  // the close, so a failing statement leaves no open handle.
  std::string why = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << why << "\n" << sql;
}

// Makes an SQL literal: a null pointer becomes the bare word NULL, an empty string becomes '', and
// each apostrophe is doubled, so 'Ltd' with its quotes is written as '''Ltd'''.
std::string Quoted(const char* text) {
  if (!text) return "NULL";
  std::string out = "'";
  for (const char* p = text; *p; ++p) out += *p == '\'' ? std::string("''") : std::string(1, *p);
  return out + "'";
}

}  // namespace

int32_t FakeSmsLibrary::SMSCall(std::string& server, const std::string& message) {
  // Recorded before rewriteServer runs, so the entry holds the server as it was passed in, while
  // the caller sees the rewritten one.
  calls.push_back({server, message});
  if (rewriteServer) rewriteServer(server);
  // The call is already counted here, so call n takes results[n - 1]. With results {1, 0} the
  // first call returns 1, the second 0 and the third 1 again.
  return calls.size() <= results.size() ? results[calls.size() - 1] : 1;
}

int32_t FakeMailLibrary::Warn_NoFile(int32_t sendType, const std::u16string& address,
                                     const std::u16string& contentType,
                                     const std::u16string& content, const std::u16string& topic,
                                     const std::u16string& error) {
  // Stored as UTF-8 so that tests can compare with ordinary string literals.
  calls.push_back({sendType, Utf16ToUtf8(address), Utf16ToUtf8(contentType), Utf16ToUtf8(content),
                   Utf16ToUtf8(topic), Utf16ToUtf8(error)});
  return calls.size() <= results.size() ? results[calls.size() - 1] : 1;
}

void AlertFixture::SetUp() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/q7alert-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  settings_.resources.dir = std::string(Q7_SOURCE_DIR) + "/resources";
  settings_.mail.maildir = dir_ + "/maildir";
  CreateSystemDatabase(dir_, settings_);
  CreateAccountDatabase(dir_, "001", "2026");
  // Needs the account database made just above. Period 12 is the one in which the assets of
  // AddExpiringAsset reach their full life, and type '01' is the one they refer to.
  AccountSql(
      "INSERT INTO accinformation VALUES ('fa','iLastPeriod','12'), "
      "('fa','dWritableDate','2026-12-01');"
      "INSERT INTO fa_AssetTypes VALUES ('01','Computers');");
  env_ = MakeHostEnv(settings_);
}

void AlertFixture::TearDown() {
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void AlertFixture::SystemSql(const std::string& sql) { ExecOn(SystemDatabasePath(dir_), sql); }

void AlertFixture::AccountSql(const std::string& sql) {
  ExecOn(AccountDatabasePath(dir_, "001", "2026"), sql);
}

long AlertFixture::SystemCount(const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(SystemDatabasePath(dir_).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // Stays -1 when the query fails or gives no row, so a missing table is not mistaken for a count
  // of 0.
  long value = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

void AlertFixture::AddOperator(const std::string& id, const std::string& name, const char* email,
                               const char* hand, const std::string& locale) {
  // The inserts name no columns, so the values must follow the table's column order. A null email
  // or hand is stored as SQL Null, which differs from an empty string.
  SystemSql("INSERT INTO Ua_User VALUES (" + Quoted(id.c_str()) + "," + Quoted(name.c_str()) + "," +
            Quoted(email) + "," + Quoted(hand) + "," + Quoted(locale.c_str()) + ");" +
            "INSERT INTO ua_holdauth VALUES ('001',2026," + Quoted(id.c_str()) + ",1,'FA18082');");
}

void AlertFixture::AddExpiringAsset(int cardId, const std::string& cardNum, const char* name,
                                    const char* dept) {
  // A life of 36 months with 35 depreciated in period 11 and 36 in period 12 makes the asset
  // expire in period 12 and not in period 11.
  AccountSql("INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, "
             "sDeptNames, lLife, dblValue, dblBV, dInputdate, dblDeprT12, lDeprMonths11, "
             "lDeprMonths12) VALUES (" +
             std::to_string(cardId) + "," + Quoted(cardNum.c_str()) + ",'A-" + cardNum + "'," +
             Quoted(name) + ",'01'," + Quoted(dept) +
             ",36,'1234567.5','100.00','2024-01-15','1234467.50',35,36);");
}

std::string AlertFixture::ConnString() const { return "Provider=SQLite;Data Source=" + dir_ + ";"; }

// The parts are joined as raw XML, so notify and object must be ready-made attribute lists and
// communication well-formed elements.
std::string AlertFixture::Request(const RequestParts& requestParts) const {
  std::string root = "<request";
  if (requestParts.withAccount) root += " account=\"" + requestParts.account + "\"";
  if (requestParts.withYear) root += " year=\"" + requestParts.year + "\"";
  if (requestParts.withConnString) {
    // An empty connString selects the fixture's folder; to send no ConnString at all, clear
    // withConnString. AppServer keeps the fixture's folder in either case.
    root += " ConnString=\"" + (requestParts.connString.empty() ? ConnString() : requestParts.connString) + "\"";
  }
  if (requestParts.withAppServer) root += " AppServer=\"" + ConnString() + "\"";
  root += ">";
  // Object sits inside Notify, so clearing withNotify drops both.
  if (requestParts.withNotify) root += "<Notify " + requestParts.notify + "><Object " + requestParts.object + "/></Notify>";
  if (!requestParts.communication.empty()) root += "<Communication>" + requestParts.communication + "</Communication>";
  return root + "</request>";
}

std::shared_ptr<clsGetDatas> AlertFixture::NewGetDatas() {
  auto getDatas = std::make_shared<clsGetDatas>(*env_);
  getDatas->members().libraries.UseSms(sms_);
  getDatas->members().libraries.UseMail(mail_);
  return getDatas;
}

std::string AlertFixture::RunAlert(const std::string& request, RunLogs* logs) {
  auto getDatas = NewGetDatas();
  std::string result = getDatas->Alert(request, 0);
  if (logs) *logs = getDatas->last_logs();
  return result;
}

std::string Item(const std::string& name, const char* key) {
  return std::string("{resid:") + key + "}" + name + "  ";
}

std::string Attribute(const std::string& resultXml, const std::string& name) {
  XmlDocument doc;
  // The two bracketed words keep a broken document and a missing attribute apart from an attribute
  // that is present but empty.
  if (!doc.LoadXml(resultXml)) return "<not xml>";
  Variant value = doc.DocumentElement()->GetAttribute(name);
  return value.IsNull() ? "<absent>" : value.AsString();
}

std::string Text(const std::string& key, const std::string& locale) {
  std::ifstream in(std::string(Q7_SOURCE_DIR) + "/resources/" + locale + ".json");
  auto json = nlohmann::json::parse(in);
  // A key the catalog lacks gives an empty string, while a missing catalog file makes the parse
  // throw.
  return json.value(key, std::string());
}

}  // namespace q7::test
