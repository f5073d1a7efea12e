#pragma once
// Owners of ODBC handles: an environment (ODBC 3 behaviour), a connection on
// it, and statements on a connection. Each frees its handle when it goes; a
// connected connection disconnects first. Declare the owners so that
// statements go before their connection and the connection before its
// environment.
#include <sql.h>

#include <string>

#include "platform/database/odbc_diagnostics.h"

namespace q7 {

class OdbcHandle {
 public:
  OdbcHandle() = default;
  OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
  ~OdbcHandle();
  OdbcHandle(OdbcHandle&& other) noexcept;
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }

 private:
  void Free();

  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// A new environment. Throws Error (general) when the driver manager cannot
// allocate one.
OdbcHandle NewEnvironment();

// A new connection handle on `environment`, not yet connected.
OdbcHandle NewConnectionHandle(const OdbcHandle& environment);

// SQLDriverConnect on `connection` with the connection text `text` (UTF-16),
// without prompting; `text` and what the driver completed it to are wiped
// before it returns, as either may hold the password. The driver's answer is
// returned as it stands.
SQLRETURN DriverConnect(SQLHDBC connection, std::u16string& text);

// A connection handle that is connected: disconnects before it is freed.
class OdbcConnectionHandle {
 public:
  // Takes `connected`, a handle that DriverConnect connected.
  explicit OdbcConnectionHandle(OdbcHandle connected) : handle_(std::move(connected)) {}
  ~OdbcConnectionHandle();
  OdbcConnectionHandle(const OdbcConnectionHandle&) = delete;
  OdbcConnectionHandle& operator=(const OdbcConnectionHandle&) = delete;

  SQLHDBC get() const { return handle_.get(); }

 private:
  OdbcHandle handle_;
};

// A new statement handle on `connection`.
OdbcHandle NewStatementHandle(SQLHDBC connection, const OdbcErrorContext& context);

}  // namespace q7
