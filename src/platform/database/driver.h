#pragma once
// The seam between the database layer and a database engine. A driver opens a
// session from the parsed connection properties; a session runs one statement
// at a time and hands back every row at once.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/dialect.h"
#include "platform/settings.h"
#include "platform/stop_request.h"
#include "platform/variant.h"

namespace q7 {

// Keywords of a connection text, lower-cased, with their values.
using ConnectionProperties = std::map<std::string, std::string>;

// What a statement's text passes through before the engine reads it: an ODBC
// driver rewrites the {...} escape sequences in it.
enum class StatementRoute { kDirect, kOdbc };

// What one statement may touch, where an engine can hold it to that while
// it prepares the statement: the tables it may read (by name, any letter
// case) and the functions it may call. Anything else fails the statement.
struct StatementConfinement {
  std::span<const std::string_view> tables;
  std::span<const std::string_view> functions;
};

struct ResultSet {
  std::vector<std::string> columns;        // names as the statement gives them
  std::vector<std::vector<Variant>> rows;  // each row has columns.size() values
};

class DriverSession {
 public:
  virtual ~DriverSession() = default;
  // Runs `sql` with `params` bound to its "?" placeholders in order (String as
  // Unicode text, Long/Integer as integers, Null as NULL). A statement that
  // returns no rows gives an empty ResultSet. Throws Error with the engine's
  // number and message.
  virtual ResultSet Run(const std::string& sql, std::span<const Variant> params) = 0;
  // As Run, for a statement whose rows, if any, nobody reads (an INSERT run
  // a million times): a session may skip building them.
  virtual void RunWithoutRows(const std::string& sql, std::span<const Variant> params) {
    Run(sql, params);
  }
  // As Run, held to `confinement` where the engine can watch what a statement
  // reads and calls (SQLite's authorizer); elsewhere the same as Run. Other
  // statements of the session are not held to it.
  virtual ResultSet RunConfined(const std::string& sql, std::span<const Variant> params,
                                const StatementConfinement& confinement) {
    (void)confinement;
    return Run(sql, params);
  }
  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // The dialect of the engine (dialect.h) and the route of the statements,
  // both fixed when the session opens.
  virtual SqlDialect Dialect() const = 0;
  virtual StatementRoute Route() const = 0;
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Opens a session. Throws Error when the properties do not name a database
  // that exists or when it cannot be opened, and Error 18 (user interrupt)
  // when `stop` is requested while a driver waits for a server.
  virtual std::unique_ptr<DriverSession> Open(const ConnectionProperties& properties,
                                              const Settings& settings,
                                              const StopRequest& stop) = 0;
};

// The driver of the provider named by the Provider keyword (kProviders).
// Throws Error 3706 for a provider that the table does not have.
std::unique_ptr<Driver> DriverForProvider(const std::string& provider);

}  // namespace q7
