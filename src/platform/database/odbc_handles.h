#pragma once
// Owners of ODBC handles: an environment (ODBC 3 behaviour), a connection on
// it, and statements on a connection. Each frees its handle when it goes; a
// connected connection disconnects first. Declare the owners so that
// statements go before their connection and the connection before its
// environment.
#include <sql.h>

#include <string_view>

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

// A connection handle that is connected: disconnects before it is freed.
class OdbcConnectionHandle {
 public:
  explicit OdbcConnectionHandle(OdbcHandle handle) : handle_(std::move(handle)) {}
  ~OdbcConnectionHandle();
  OdbcConnectionHandle(const OdbcConnectionHandle&) = delete;
  OdbcConnectionHandle& operator=(const OdbcConnectionHandle&) = delete;

  // Connects with the connection text `text` (UTF-8), without prompting.
  // Throws the driver's error with `context`.
  void Connect(std::string_view text, const OdbcErrorContext& context);
  SQLHDBC get() const { return handle_.get(); }

 private:
  OdbcHandle handle_;
  bool connected_ = false;
};

// A new statement handle on `connection`.
OdbcHandle NewStatementHandle(SQLHDBC connection, const OdbcErrorContext& context);

}  // namespace q7
