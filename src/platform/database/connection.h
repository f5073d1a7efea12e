#pragma once
// A database connection, as the system uses ADO's: a connection text, Open,
// State (bit 0 = open), Execute and Close. A Connection is an Object so that
// it can travel in a Variant (the message centre receives it).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/database/driver.h"
#include "platform/object.h"
#include "platform/settings.h"

namespace q7 {

class Recordset;

inline constexpr int32_t kStateClosed = 0;
inline constexpr int32_t kStateOpen = 1;

class Connection : public Object {
 public:
  // `stop` may end an open that waits for a server (Open); both outlive the
  // connection.
  explicit Connection(const Settings& settings, const StopRequest& stop = StopRequest::Never());
  ~Connection() override;

  // Throws 3705 when the connection is open.
  void SetConnectionString(std::string text);
  const std::string& ConnectionString() const { return connection_string_; }

  // Opens on the connection text. Throws 3705 when already open, 3001 for an
  // ambiguous text, 3706 for an unknown provider, the driver's error when
  // the database does not open, and 18 (user interrupt) when the stop request
  // comes while the driver waits for its server; the connection then stays
  // closed. user/password are accepted as ADO takes them.
  void Open(const std::string& user = "", const std::string& password = "",
            int32_t options = -1);
  int32_t State() const { return session_ ? kStateOpen : kStateClosed; }

  // Runs a statement and returns an open recordset on its rows (BOF and EOF
  // both true when there are none). A statement that returns no rows (DELETE,
  // INSERT, ...) gives such an open, empty recordset too, never a closed one.
  // Throws 3704 when the connection is closed, with ADO's fixed text whatever
  // made it so: the result document goes to the suite's host, and why an open
  // failed (server names, paths) is told by the open's own error.
  std::shared_ptr<Recordset> Execute(const std::string& sql, int32_t options = -1,
                                     std::span<const Variant> params = {});
  // As Execute with ADO's adExecuteNoRecords: runs the statement and makes no
  // recordset. Throws 3704 when the connection is closed.
  void ExecuteNoRecords(const std::string& sql, std::span<const Variant> params = {});
  // Throws 3704 when already closed.
  void Close();

  // Transactions around many statements; throw 3704 when closed.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // The dialect of the open session's engine; throws 3704 when closed.
  SqlDialect Dialect() { return Session().Dialect(); }
  // What the open session's statements pass through; throws 3704 when closed.
  StatementRoute Route() { return Session().Route(); }

  // The open session (throws 3704 when closed). For Recordset.
  DriverSession& Session();

 private:
  const Settings& settings_;
  const StopRequest& stop_;
  std::string connection_string_;
  std::unique_ptr<DriverSession> session_;
};

}  // namespace q7
