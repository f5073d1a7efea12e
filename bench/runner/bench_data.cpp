/*
 * Builds a data folder on disk and brings it back to a known state between runs. The constructor
 * writes the settings, lets the host's init command make the databases, fills them with numbered
 * operators and assets, and sets a copy of the system database aside as ZKSystem.generated. Reset
 * and FreshSystemDbCopy both start from that copy, so a later change to the system database lasts
 * only if KeepSystemDbAsGenerated is called after it. Rows and list files take their ids from the
 * same index functions and therefore agree.
 */
#include "runner/bench_data.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "runner/process.h"

namespace q7::bench {
namespace {

namespace fs = std::filesystem;

// Only the length of this key is used, in MessageCentreLogBytes.
constexpr char kPostedKey[] = "Q7.nb.nbalert.clssendmsg.00005";

// Owns one SQLite connection. Copying is deleted because two owners would close the same handle
// twice.
class Database {
 public:
  // Without the create flag a missing file is an error here and not a new, empty database.
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(why + " in " + sql);
    }
  }

  // Runs `sql` once per row, binding the row's texts in order.
  template <class Rows>
  void InsertAll(const std::string& sql, int count, Rows rowTexts) {
    // One prepared statement serves all rows. Bindings survive a reset, so each row must give as
    // many texts as there are placeholders, or an old value would stay bound. No transaction is
    // opened here; the caller does that.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    for (int i = 0; i < count; ++i) {
      const std::vector<std::string> texts = rowTexts(i);
      for (size_t t = 0; t < texts.size(); ++t) {
        // SQLite counts parameters from 1. The texts die at the end of each pass, so SQLite is
        // told to copy them.
        sqlite3_bind_text(statement, static_cast<int>(t) + 1, texts[t].c_str(), -1, SQLITE_TRANSIENT);
      }
      if (sqlite3_step(statement) != SQLITE_DONE) {
        sqlite3_finalize(statement);
        throw std::runtime_error(sqlite3_errmsg(db_));
      }
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string CardNumber(int i) { return "C" + std::to_string(100000 + i); }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The side files go too, because a write-ahead log or journal left by the old database must not
// meet a new file of the same name. Removing a file that does not exist is no error.
void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);
}

std::string TomlList(const std::string& item) { return item.empty() ? "[]" : "[\"" + item + "\"]"; }

}  // namespace

std::string OperatorId(int i) { return "u" + std::to_string(i); }
std::string OperatorName(int i) { return "Operator " + std::to_string(i); }
std::string OperatorEmail(int i) { return "u" + std::to_string(i) + "@example.org"; }

BenchData::BenchData(const Paths& paths, const std::string& name, Shape shape)
    : paths_(paths), dir_(paths.work + "/" + name), shape_(shape) {
  // A folder left from an earlier run is cleared first. The settings file must be written before
  // init, which is given its path.
  fs::remove_all(dir_);
  fs::create_directories(SmsOutbox());
  WriteConfig(Delivery{});
  const Finished init = RunMeasured(
      {paths_.host, "init", dir_, "--account", kAccount, "--year", kYear, "--config", Config()});
  CheckExit(init, "q7faalert init");
  Fill();
  fs::copy_file(SystemDb(), dir_ + "/ZKSystem.generated", fs::copy_options::overwrite_existing);
}

std::string BenchData::AccountDb() const {
  return dir_ + "/ZKDATA_" + kAccount + "_" + kYear + ".db";
}

void BenchData::Fill() const {
  {
    // The inner block closes this connection before Fill returns. In WAL mode the last close moves
    // the log into the main file, and the constructor copies the main file alone.
    Database system(SystemDb());
    system.Exec("BEGIN");
    system.InsertAll("INSERT INTO Ua_User VALUES (?, ?, ?, ?, 'en-US')", shape_.operators,
                     [](int i) {
                       return std::vector<std::string>{OperatorId(i), OperatorName(i), OperatorEmail(i),
                                                       std::to_string(13800000000LL + i)};
                     });
    system.InsertAll("INSERT INTO ua_holdauth VALUES ('001', 2026, ?, 1, 'FA18082')", shape_.operators,
                     [](int i) { return std::vector<std::string>{OperatorId(i)}; });
    system.Exec("COMMIT");
  }
  Database account(AccountDb());
  account.Exec("BEGIN");
  account.Exec("INSERT INTO accinformation VALUES ('fa','iLastPeriod','12'), "
               "('fa','dWritableDate','2026-12-01');"
               "INSERT INTO fa_AssetTypes VALUES ('01','Computers');");
  // 1234567.50 less 1234467.50 depreciated leaves the 100.00 of dblBV, and month 36 of 36 falls in
  // period 12.
  account.InsertAll(
      "INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, sDeptNames, lLife, "
      "dblValue, dblBV, dInputdate, dblDeprT12, lDeprMonths11, lDeprMonths12) VALUES "
      "(?, ?, ?, ?, '01', 'Finance', 36, '1234567.50', '100.00', '2024-01-15', '1234467.50', 35, 36)",
      shape_.assets, [](int i) {
        return std::vector<std::string>{std::to_string(i + 1), CardNumber(i), "A-" + CardNumber(i),
                                        "Asset " + std::to_string(i)};
      });
  account.Exec("COMMIT");

  std::string receivers, cards;
  for (int i = 0; i < shape_.operators; ++i) receivers += OperatorId(i) + "\n";
  for (int i = 0; i < shape_.assets; ++i) cards += CardNumber(i) + "\n";
  WriteText(ReceiversFile(), receivers);
  WriteText(CardsFile(), cards);
}

// Writes the whole file anew, so nothing of an earlier delivery remains. An empty kannelUrl gives
// an empty gateway list, while the outbox folder is always listed.
void BenchData::WriteConfig(const Delivery& delivery) const {
  std::string text = "[resources]\ndir = \"" + paths_.source + "/resources\"\n\n";
  text += "[mail]\ntransport = \"" + delivery.mailTransport + "\"\nmaildir = \"" + Maildir() +
          "\"\nurl = \"" + delivery.mailUrl + "\"\n\n";
  text += "[sms]\nusername = \"" + delivery.smsUser + "\"\npassword = \"" + delivery.smsPassword +
          "\"\ngateways = " + TomlList(delivery.kannelUrl) + "\noutbox_dirs = " +
          TomlList(SmsOutbox()) + "\n";
  if (delivery.oncePerPeriod) text += "\n[delivery]\nonce_per_period = true\n";
  WriteText(Config(), text);
}

// The arguments go into the XML as they are, so they must already be well formed. A connString
// changes ConnString only; AppServer keeps the SQLite folder. Using a name again overwrites that
// request.
std::string BenchData::WriteRequest(const std::string& name, const std::string& notify,
                                    const std::string& communication,
                                    const std::string& payload,
                                    const std::string& connString) const {
  const std::string server = "Provider=SQLite;Data Source=" + dir_ + ";";
  std::string text = "<alert account=\"001\" year=\"2026\" ConnString=\"" +
                     (connString.empty() ? server : connString) +
                     "\" AppServer=\"" + server + "\"><Notify " + notify +
                     "><Object all=\"checked\" filter=\"\"/></Notify>";
  if (!communication.empty()) text += "<Communication>" + communication + "</Communication>";
  text += payload + "</alert>";
  const std::string path = dir_ + "/" + name + ".xml";
  WriteText(path, text);
  return path;
}

void BenchData::KeepSystemDbAsGenerated() const {
  // Copies the main file only, so whoever changed the database must have closed it, with no rows
  // left in its log.
  fs::copy_file(SystemDb(), dir_ + "/ZKSystem.generated", fs::copy_options::overwrite_existing);
}

// The old database is removed first because this copy_file throws when its target exists. The
// account database is left as it is.
void BenchData::Reset() const {
  RemoveDatabase(SystemDb());
  fs::copy_file(dir_ + "/ZKSystem.generated", SystemDb());
  fs::remove_all(Maildir());
  fs::remove_all(SmsOutbox());
  fs::create_directories(SmsOutbox());
}

std::string BenchData::FreshSystemDbCopy(const std::string& name) const {
  const std::string path = dir_ + "/" + name + ".db";
  RemoveDatabase(path);
  fs::copy_file(dir_ + "/ZKSystem.generated", path);
  return path;
}

// Each message counts 7 bytes for the opening, 30 for the key, 3 more, and the operator's name.
// With 2 assets, "Operator 0" adds 2 * (40 + 10) = 100 bytes; names grow with the index, hence the
// loop.
size_t BenchData::MessageCentreLogBytes() const {
  size_t bytes = 0;
  const size_t itemFrame = std::string("{resid:").size() + std::string(kPostedKey).size() + 1 + 2;
  for (int i = 0; i < shape_.operators; ++i) {
    bytes += static_cast<size_t>(shape_.assets) * (itemFrame + OperatorName(i).size());
  }
  return bytes;
}

}  // namespace q7::bench
