#pragma once
// A generated data folder for the host: the system database and the account
// database of account 001, year 2026 (period 12), with `operators` operators
// holding the alert authority and `assets` assets ending their life in
// period 12; the settings file and the requests the rows run.
#include <string>

namespace q7::bench {

// Where the runner finds the host, the floors and the shipped resources.
struct Paths {
  std::string host;    // build-bench/q7faalert
  std::string floors;  // the folder of the q7floor_* programs
  std::string source;  // the source tree (resources/)
  std::string work;    // the folder under which the data folders are made
};

struct Shape {
  int operators = 1;
  int assets = 1;
};

// The delivery settings a row runs with; the folders are the data folder's.
struct Delivery {
  std::string mailTransport = "maildir";
  std::string mailUrl;
  std::string kannelUrl;  // also the one gateway allowed
  std::string smsUser;
  std::string smsPassword;
  bool oncePerPeriod = false;  // [delivery] once_per_period: the notice ledger
};

inline constexpr char kAccount[] = "001";
inline constexpr char kYear[] = "2026";

class BenchData {
 public:
  // Creates the folder with `host init` and fills it. Throws
  // std::runtime_error when any step fails.
  BenchData(const Paths& paths, const std::string& name, Shape shape);

  const Shape& shape() const { return shape_; }
  const std::string& dir() const { return dir_; }
  std::string Config() const { return dir_ + "/q7faalert.toml"; }
  std::string Maildir() const { return dir_ + "/maildir"; }
  std::string SmsOutbox() const { return dir_ + "/smsout"; }
  std::string SystemDb() const { return dir_ + "/ZKSystem.db"; }
  std::string AccountDb() const;
  // One operator id, or one card number, a line: what the floors insert.
  std::string ReceiversFile() const { return dir_ + "/receivers.txt"; }
  std::string CardsFile() const { return dir_ + "/cards.txt"; }

  // Rewrites the settings file for `delivery`.
  void WriteConfig(const Delivery& delivery) const;
  // Writes a request with the Notify attributes `notify`, the inner XML of
  // Communication `communication` and `payload` as the last child of the
  // root, and returns its path. `connString` replaces the SQLite driver's
  // connection to the account database (the login stays on it).
  std::string WriteRequest(const std::string& name, const std::string& notify,
                           const std::string& communication = "",
                           const std::string& payload = "",
                           const std::string& connString = "") const;
  // Takes the system database as it is now as the generated one, after a
  // row changed it.
  void KeepSystemDbAsGenerated() const;
  // The system database as generated, the outboxes empty: before every run.
  void Reset() const;
  // A fresh copy of the generated system database, for a floor.
  std::string FreshSystemDbCopy(const std::string& name) const;

  // The log strings' size when every message of a run is posted.
  size_t MessageCentreLogBytes() const;

 private:
  void Fill() const;

  Paths paths_;
  std::string dir_;
  Shape shape_;
};

// The name, e-mail address and mobile number of generated operator `i`.
std::string OperatorId(int i);
std::string OperatorName(int i);
std::string OperatorEmail(int i);

}  // namespace q7::bench
