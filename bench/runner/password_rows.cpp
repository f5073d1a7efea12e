// The password check: the login's check of a hash of 600,000 iterations (a
// 1 × 1 run with that hash less the same run with a hash of one iteration, so
// that the run's start, databases and post drop out) against its floor, the
// 1.2 million SHA-256 compressions that the iterations take at the least;
// bare OpenSSL PKCS5_PBKDF2_HMAC at 600,000 beside it, labelled as what it
// is: a reference that rebuilds its HMAC state every iteration. Neither floor
// nor check writes anything durable.
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

#include "runner/rows.h"

namespace q7::bench {
namespace {

constexpr char kInfoCentreOnly[] = "infocenter=\"checked\"";
constexpr int kIterations = 600000;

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

// A 1 × 1 run whose login checks a hash of `iterations`.
struct HashedUnit {
  BenchData data;
  std::string request;

  HashedUnit(const Bench& bench, const std::string& name, int iterations)
      : data(bench.paths, name, Shape{1, 1}) {
    SetLoginHash(data, StoredHash(iterations));
    data.KeepSystemDbAsGenerated();
    request = data.WriteRequest("infocentre", kInfoCentreOnly);
  }
};

}  // namespace

void PasswordRow(Bench& bench) {
  std::fprintf(stderr, "password check: generating\n");
  const HashedUnit checked(bench, "unit-600k", kIterations);
  const HashedUnit single(bench, "unit-1", 1);
  RunAlert(bench, checked.data, checked.request);
  RunAlert(bench, single.data, single.request);
  const std::string iterations = std::to_string(kIterations);
  Samples program, oneIteration, compressions, openssl;
  for (int i = 0; i < bench.reps; ++i) {
    program.runs.push_back(RunAlert(bench, checked.data, checked.request).cost);
    oneIteration.runs.push_back(RunAlert(bench, single.data, single.request).cost);
    compressions.runs.push_back(RunFloor({Floor(bench, "sha256_compressions"), iterations}));
    openssl.runs.push_back(RunFloor({Floor(bench, "pbkdf2"), iterations}));
    std::fprintf(stderr, ".");
  }
  const double check = program.Wall() - oneIteration.Wall();
  const double checkCpu = program.Cpu() - oneIteration.Cpu();
  bench.table.Add({"password: login check of a 600,000-iteration hash, vs 1.2 M bare SHA-256 compressions",
                   SecondsText(check), SecondsText(compressions.Wall()),
                   RatioText(compressions.Wall() / check), "≥ 0.9",
                   "check = 1 × 1 run " + SecondsText(program.Wall()) + " − the same at 1 iteration " +
                       SecondsText(oneIteration.Wall()) + "; CPU-time ratio " +
                       RatioText(compressions.Cpu() / checkCpu)});
  bench.table.Add({"password: the same check, vs OpenSSL PKCS5_PBKDF2_HMAC at 600,000 (reference)",
                   SecondsText(check), SecondsText(openssl.Wall()), RatioText(openssl.Wall() / check),
                   "—", "a reference, not a floor: OpenSSL rebuilds its HMAC state every iteration"});
}

}  // namespace q7::bench
