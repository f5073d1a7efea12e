// Floor of a run's fixed cost: open the account database, attach the system
// database with the run's sync and checkpoint settings, insert one message
// and check one password with PBKDF2-HMAC-SHA256 of the iteration count new
// logins get, the HMAC states made once as the run makes them. Timed as a
// whole process, as a run is.
//   q7floor_fixed_cost ACCOUNT_DB SYSTEM_DB
#include <openssl/crypto.h>
#include <sqlite3.h>

#include <string>

#include "floors/floor_clock.h"
#include "floors/run_wal_settings.h"
#include "suite/password_hash.h"
#include "suite/pbkdf2_sha256.h"

namespace {

using q7::bench::Fail;

void Exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(sql.c_str(), sqlite3_errmsg(db));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: ACCOUNT_DB SYSTEM_DB");
  q7::bench::FloorClock clock;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Fail("cannot open", argv[1]);
  }
  char* attach = sqlite3_mprintf("ATTACH DATABASE %Q AS ZKSystem", argv[2]);
  Exec(db, attach);
  sqlite3_free(attach);
  q7::bench::UseTheRunsSettings(db);
  Exec(db,
       "INSERT INTO ZKSystem.UA_Message (nMsgType, cSender, cReceiver, cTitle, cContent, cAuthId, "
       "cExtra, cParam, dSendTime) VALUES (312058, 'admin', 'u0', 'title', 'C100000', 'FA18082', "
       "'', 'title\tC100000\tFA18082\t\ta:001\ty:2026', '2026-12-23T05:00:00')");
  sqlite3_close(db);
  const char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto hash = q7::Pbkdf2HmacSha256("DEVOZO", std::string_view(salt, sizeof salt),
                                         q7::kPasswordHashIterations, 32);
  const unsigned char stored[32] = {};
  if (CRYPTO_memcmp(hash.data(), stored, sizeof stored) == 0) Fail("impossible match");
  clock.Report();
  return 0;
}
