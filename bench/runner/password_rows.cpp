// The password check: a whole 1 × 1 run, whose login checks a hash of
// 600,000 iterations, against bare OpenSSL PKCS5_PBKDF2_HMAC at 600,000
// alone; beside it the same run with a hash of 210,000 iterations (what init
// wrote before) and OpenSSL at 210,000.
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

#include "runner/rows.h"

namespace q7::bench {
namespace {

constexpr char kInfoCentreOnly[] = "infocenter=\"checked\"";
constexpr int kNew = 600000;
constexpr int kBefore = 210000;

std::string Base64(const unsigned char* bytes, size_t size) {
  // EVP_EncodeBlock writes four characters for every three bytes begun, then a NUL. The 16-byte
  // salt needs 4 × 6 + 1 = 25 places and the 32-byte hash 4 × 11 + 1 = 45. The call returns the
  // length without the NUL, so the resize cuts the text to 24 or 44 characters.
  std::string text(4 * ((size + 2) / 3) + 1, '\0');
  text.resize(static_cast<size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size))));
  return text;
}

// A stored hash of the bench's login password ("DEVOZO", the settings'
// default) with `iterations`.
std::string StoredHash(int iterations) {
  // A fixed salt gives the same stored text on every run. It is written into the result beside the
  // iteration count, so the hash can be computed again from the text and the password.
  const unsigned char salt[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  unsigned char hash[32];
  // The 6 is the length of the literal before it and has to change with it.
  if (PKCS5_PBKDF2_HMAC("DEVOZO", 6, salt, sizeof salt, iterations, EVP_sha256(), sizeof hash,
                        hash) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Base64(salt, sizeof salt) + "$" +
         Base64(hash, sizeof hash);
}

// The UPDATE has no WHERE clause, so the test for exactly one changed row also requires that the
// table holds a single login; none or several end in the exception.
void SetLoginHash(const BenchData& data, const std::string& stored) {
  sqlite3* db = nullptr;
  sqlite3_stmt* update = nullptr;
  // The chain stops at the first step that fails. Opening without SQLITE_OPEN_CREATE makes a
  // missing database an error instead of a new empty file.
  const bool done =
      sqlite3_open_v2(data.SystemDb().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "UPDATE UA_Login SET cPasswordHash = ?", -1, &update, nullptr) == SQLITE_OK &&
      sqlite3_bind_text(update, 1, stored.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
  // The statement goes first, because sqlite3_close refuses a connection that still has one open.
  // After an early failure it is null, which sqlite3_finalize accepts.
  sqlite3_finalize(update);
  sqlite3_close(db);
  if (!done) throw std::runtime_error("cannot set the login's hash in " + data.SystemDb());
}

// Uses RunMeasured and not RunFloor, so process start-up counts here just as it does for the host.
Cost BarePbkdf2(const Bench& bench, int iterations) {
  // A whole process, as a run is.
  Finished run = RunMeasured({Floor(bench, "pbkdf2"), std::to_string(iterations)});
  CheckExit(run, "q7floor_pbkdf2");
  return run.cost;
}

}  // namespace

void PasswordRow(Bench& bench) {
  std::fprintf(stderr, "password check: generating\n");
  BenchData before(bench.paths, "unit-210k", Shape{1, 1});
  SetLoginHash(before, StoredHash(kBefore));
  // Comes after the hash is set and before the first RunAlert, which resets the data set each
  // time.
  before.KeepSystemDbAsGenerated();
  BenchData now(bench.paths, "unit-600k", Shape{1, 1});
  SetLoginHash(now, StoredHash(kNew));
  now.KeepSystemDbAsGenerated();
  const std::string request = now.WriteRequest("infocentre", kInfoCentreOnly);
  const std::string beforeRequest = before.WriteRequest("infocentre", kInfoCentreOnly);
  // One run of each data set goes unrecorded, which keeps first-run costs such as cold file caches
  // out of the samples.
  RunAlert(bench, now, request);
  RunAlert(bench, before, beforeRequest);
  Samples program, bare, program210, bare210;
  // The four measurements take turns within a round, so a machine that slows down midway affects
  // them alike.
  for (int i = 0; i < bench.reps; ++i) {
    program.runs.push_back(RunAlert(bench, now, request).cost);
    bare.runs.push_back(BarePbkdf2(bench, kNew));
    program210.runs.push_back(RunAlert(bench, before, beforeRequest).cost);
    bare210.runs.push_back(BarePbkdf2(bench, kBefore));
    std::fprintf(stderr, ".");
  }
  bench.table.Add({"password: 1 × 1 run, 600,000-iteration hash, vs bare PKCS5_PBKDF2_HMAC at 600,000",
                   SecondsText(program.Wall()), SecondsText(bare.Wall()),
                   RatioText(bare.Wall() / program.Wall()), "≥ 1 (run faster)",
                   "ratio = bare ÷ run; CPU " + SecondsText(program.Cpu()) + " vs " +
                       SecondsText(bare.Cpu()) + "; at 210,000: run " + SecondsText(program210.Wall()) +
                       ", bare " + SecondsText(bare210.Wall())});
}

}  // namespace q7::bench
