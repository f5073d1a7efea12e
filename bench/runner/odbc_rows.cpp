// The ODBC route: the message centre at 300 × 300 with the account database
// reached through unixODBC and the SQLite ODBC driver (Provider=MSDASQL),
// against the same run on the SQLite driver; once with the data source as
// the driver leaves it and once with the options that spare the syncs. No
// target: the route is for sites whose data is behind ODBC.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runner/rows.h"

namespace q7::bench {
namespace {

namespace fs = std::filesystem;

constexpr char kSqliteOdbcDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr char kInfoCentreOnly[] = "infocenter=\"checked\"";
constexpr int kSide = 300;

// odbcinst.ini and odbc.ini in `dir`, for the host's driver manager: the
// data source Q7BenchPlain as the driver leaves it, and Q7BenchNormal with
// SyncPragma=NORMAL.
void WriteOdbcConfig(const Bench& bench, const std::string& dir, const std::string& database) {
  std::ofstream(dir + "/odbcinst.ini") << "[Q7SQLite]\nDriver=" << kSqliteOdbcDriver << "\n";
  const std::string common = "Driver=Q7SQLite\nDatabase=" + database +
                             "\nNoCreat=1\nTimeout=5000\nLoadExt=" + bench.paths.floors +
                             "/libq7sqlite_ext.so\n";
  std::ofstream(dir + "/odbc.ini") << "[Q7BenchPlain]\n" << common << "\n[Q7BenchNormal]\n"
                                   << common << "SyncPragma=NORMAL\n";
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
}

std::string OdbcText(const std::string& source) {
  return "Provider=MSDASQL;DSN=" + source + ";";
}

}  // namespace

void OdbcRow(Bench& bench) {
  const std::string workload = "ODBC route: message centre 300 × 300 through MSDASQL + SQLite ODBC";
  if (!fs::exists(kSqliteOdbcDriver)) {
    return bench.table.Skip(workload, "—", "the SQLite ODBC driver is not installed");
  }
  std::fprintf(stderr, "ODBC route 300 × 300: generating\n");
  BenchData data(bench.paths, "odbc", Shape{kSide, kSide});
  WriteOdbcConfig(bench, data.dir(), data.AccountDb());
  const std::string sqlite = data.WriteRequest("infocentre", kInfoCentreOnly);
  const std::string plain = data.WriteRequest("odbc-plain", kInfoCentreOnly, "", "", OdbcText("Q7BenchPlain"));
  const std::string normal =
      data.WriteRequest("odbc-normal", kInfoCentreOnly, "", "", OdbcText("Q7BenchNormal"));
  for (const std::string& request : {sqlite, plain, normal}) RunAlert(bench, data, request);
  Samples onSqlite, onPlain, onNormal;
  for (int i = 0; i < bench.reps; ++i) {
    onSqlite.runs.push_back(RunAlert(bench, data, sqlite).cost);
    onPlain.runs.push_back(RunAlert(bench, data, plain).cost);
    onNormal.runs.push_back(RunAlert(bench, data, normal).cost);
    std::fprintf(stderr, ".");
  }
  const double messages = static_cast<double>(kSide) * kSide;
  char note[240];
  std::snprintf(note, sizeof note,
                "ratio = SQLite driver ÷ ODBC; µs per message: SQLite driver %.2f, ODBC %.2f, ODBC "
                "with SyncPragma=NORMAL %.2f (%s, ratio %s)",
                onSqlite.Wall() / messages * 1e6, onPlain.Wall() / messages * 1e6,
                onNormal.Wall() / messages * 1e6, SecondsText(onNormal.Wall()).c_str(),
                RatioText(onSqlite.Wall() / onNormal.Wall()).c_str());
  bench.table.Add({workload, SecondsText(onPlain.Wall()), SecondsText(onSqlite.Wall()),
                   RatioText(onSqlite.Wall() / onPlain.Wall()), "— (measured)", note});
}

}  // namespace q7::bench
