// Floor of the message centre: every operator's message for every asset
// inserted into UA_Message with one prepared INSERT in one transaction, or
// with "per-operator" in one transaction per operator, as the run commits.
// Either way with the run's settings for its WAL database: synchronous=NORMAL
// and a checkpoint every 10,000 pages. Durable work: each COMMIT appends the
// transaction's pages to the WAL without a sync, as the run's commits do; the
// WAL is synced only when a checkpoint runs (every 10,000 pages and at close),
// so the per-operator floor writes the same and syncs as often as the run.
//   q7floor_sqlite_insert SYSTEM_DB RECEIVERS_FILE CARDS_FILE TITLE ACCOUNT YEAR [per-operator]
#include <sqlite3.h>

#include <ctime>
#include <string>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"
#include "floors/run_wal_settings.h"

namespace {

using q7::bench::Fail;

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql, sqlite3_errmsg(db));
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) Fail("usage: SYSTEM_DB RECEIVERS CARDS TITLE ACCOUNT YEAR [per-operator]");
  const bool perOperator = argc == 8 && std::string(argv[7]) == "per-operator";
  const auto receivers = q7::bench::ReadLines(argv[2]);
  const auto cards = q7::bench::ReadLines(argv[3]);
  const std::string title = argv[4];
  const std::string tail = std::string("\tFA18082\t\ta:") + argv[5] + "\ty:" + argv[6];
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Fail("cannot open", argv[1]);
  }
  q7::bench::UseTheRunsSettings(db);
  q7::bench::FloorClock clock;
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO UA_Message (nMsgType, cSender, cReceiver, cTitle, cContent, "
                         "cAuthId, cExtra, cParam, dSendTime) VALUES (?,?,?,?,?,?,?,?,?)",
                         -1, &insert, nullptr) != SQLITE_OK) {
    Fail("prepare", sqlite3_errmsg(db));
  }
  const std::string sent = LocalTimeText();
  for (const std::string& receiver : receivers) {
    if (perOperator && &receiver != &receivers.front()) Exec(db, "COMMIT; BEGIN");
    for (const std::string& card : cards) {
      const std::string param = title + "\t" + card + tail;
      sqlite3_bind_int(insert, 1, 312058);
      sqlite3_bind_text(insert, 2, "admin", 5, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, receiver.data(), static_cast<int>(receiver.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 5, card.data(), static_cast<int>(card.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 6, "FA18082", 7, SQLITE_STATIC);
      sqlite3_bind_text(insert, 7, "", 0, SQLITE_STATIC);
      sqlite3_bind_text(insert, 8, param.data(), static_cast<int>(param.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 9, sent.data(), static_cast<int>(sent.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) Fail("insert", sqlite3_errmsg(db));
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_close(db);
  clock.Report();
  return 0;
}
