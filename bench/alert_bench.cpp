// One whole alert with only the message centre on, over 1,000 operators and
// 1,000 expiring assets (1,000,000 messages), beside its floor: the same
// million rows inserted into UA_Message with one prepared statement in one
// transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "component/alert_types.h"
#include "component/cls_get_datas.h"
#include "host/database_files.h"
#include "host/host_env.h"
#include "text/multi_lang.h"

namespace {

constexpr int kOperators = 1000;
constexpr int kAssets = 1000;

// Runs every statement in the string in turn and stops at the first that fails. SQLite allocates
// the error text, so it is copied before the free and the copy is thrown.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(why);
  }
}

void ExecOnFile(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  Exec(db, sql);
  sqlite3_close(db);
}

// A generated account: period 12, every asset ending its life, every operator
// holding the authority directly.
struct GeneratedPair {
  std::string dir;
  q7::Settings settings;

  GeneratedPair() {
    char pattern[] = "/tmp/q7bench-XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so the pattern has to be a writable
    // array and not a pointer to a literal.
    dir = mkdtemp(pattern);
    settings.resources.dir = std::string(Q7_SOURCE_DIR) + "/resources";
    q7::CreateSystemDatabase(dir, settings);
    q7::CreateAccountDatabase(dir, "001", "2026");
    // Each database's rows are gathered in one string from BEGIN to COMMIT. Without that, every
    // INSERT would be a transaction of its own and the setup would take far longer.
    std::string system = "BEGIN;", account = "BEGIN;";
    for (int i = 0; i < kOperators; ++i) {
      const std::string id = "u" + std::to_string(i);
      system += "INSERT INTO Ua_User VALUES ('" + id + "','Operator " + std::to_string(i) +
                "',NULL,NULL,'en-US');INSERT INTO ua_holdauth VALUES ('001',2026,'" + id +
                "',1,'FA18082');";
    }
    account += "INSERT INTO accinformation VALUES ('fa','iLastPeriod','12'),"
               "('fa','dWritableDate','2026-12-01');";
    for (int i = 0; i < kAssets; ++i) {
      const std::string card = "C" + std::to_string(100000 + i);
      // The amounts agree with each other: 1000.00 less 990.00 depreciated leaves 10.00. The month
      // count goes from 35 in period 11 to 36 in period 12, which equals lLife, so the asset ends
      // its life exactly in period 12.
      account += "INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sDeptNames, "
                 "lLife, dblValue, dblBV, dInputdate, dblDeprT12, lDeprMonths11, lDeprMonths12) "
                 "VALUES (" + std::to_string(i + 1) + ",'" + card + "','A" + card +
                 "','Asset','Dept',36,'1000.00','10.00','2024-01-01','990.00',35,36);";
    }
    // ExecOnFile opens without the create flag, so both databases must have been created above
    // before they are filled.
    ExecOnFile(q7::SystemDatabasePath(dir), system + "COMMIT;");
    ExecOnFile(q7::AccountDatabasePath(dir, "001", "2026"), account + "COMMIT;");
  }
  ~GeneratedPair() { std::filesystem::remove_all(dir); }

  // ConnString and AppServer both name this pair's folder. Of the Notify attributes only
  // infocenter is set, which keeps other channels out of the measurement.
  std::string Request() const {
    const std::string server = "Provider=SQLite;Data Source=" + dir + ";";
    return "<r account=\"001\" year=\"2026\" ConnString=\"" + server + "\" AppServer=\"" + server +
           "\"><Notify infocenter=\"checked\"><Object all=\"checked\" filter=\"\"/></Notify></r>";
  }
};

void BM_WholeAlertMessageCentreOnly(benchmark::State& state) {
  GeneratedPair pair;
  // Declared after the pair, so the environment is destroyed before the pair's destructor deletes
  // the folder.
  auto env = q7::MakeHostEnv(pair.settings);
  const std::string request = pair.Request();
  for (auto _ : state) {
    // Built inside the loop, so constructing the object counts as part of the alert.
    q7::clsGetDatas getDatas(*env);
    const std::string result = getDatas.Alert(request, q7::eTermData);
    // An alert that gave up early would look fast, so a result without the success mark is
    // reported as an error instead of a time.
    if (result.find("success=\"1\"") == std::string::npos) state.SkipWithError(result.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kOperators * kAssets);
}

void BM_FloorOnePreparedInsertInOneTransaction(benchmark::State& state) {
  GeneratedPair pair;
  sqlite3* db = nullptr;
  sqlite3_open_v2(q7::SystemDatabasePath(pair.dir).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  const std::string title = "Fixed assets reaching the end of their depreciation life";
  for (auto _ : state) {
    // Emptying the table is kept off the clock; only the transaction, the prepare and the inserts
    // are timed.
    state.PauseTiming();
    Exec(db, "DELETE FROM UA_Message;");
    state.ResumeTiming();
    Exec(db, "BEGIN;");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO UA_Message (nMsgType, cSender, cReceiver, cTitle, cContent, "
                       "cAuthId, cExtra, cParam, dSendTime) VALUES (?,?,?,?,?,?,?,?,?)",
                       -1, &stmt, nullptr);
    for (int o = 0; o < kOperators; ++o) {
      const std::string receiver = "u" + std::to_string(o);
      for (int a = 0; a < kAssets; ++a) {
        const std::string card = "C" + std::to_string(100000 + a);
        // For the first card this gives the title, C100000, FA18082, an empty field, a:001 and
        // y:2026, parted by tabs.
        const std::string param = title + "\t" + card + "\tFA18082\t\ta:001\ty:2026";
        sqlite3_bind_int(stmt, 1, 312058);
        sqlite3_bind_text(stmt, 2, "admin", -1, SQLITE_STATIC);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so that copy is part of the floor's
        // time. The literals outlive the statement and are bound as static.
        sqlite3_bind_text(stmt, 3, receiver.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 5, card.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 6, "FA18082", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 7, "", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 8, param.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 9, "2026-12-22T12:00:00", -1, SQLITE_STATIC);
        sqlite3_step(stmt);
        // A stepped statement must be reset before it takes new bindings for the next row.
        sqlite3_reset(stmt);
      }
    }
    sqlite3_finalize(stmt);
    Exec(db, "COMMIT;");
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kOperators * kAssets);
}

// Each repetition calls the function anew and so builds a new pair; no repetition sees rows of an
// earlier one. Real time includes waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_WholeAlertMessageCentreOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_FloorOnePreparedInsertInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
