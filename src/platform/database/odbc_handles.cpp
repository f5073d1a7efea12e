/*
 * Creates ODBC handles and wraps each in an owner that frees it once. An environment comes first,
 * then a connection handle allocated on it, which DriverConnect tries to connect, then statement
 * handles on that connection. A failed allocation is reported from the parent handle, as no child
 * exists to hold the diagnostics.
 */
#include "platform/database/odbc_handles.h"

#include <sqlext.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace q7 {

OdbcHandle::~OdbcHandle() { Free(); }

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  // Without this test a self-move would free the handle and leave the owner empty.
  if (this != &other) {
    Free();
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void OdbcHandle::Free() {
  if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
  handle_ = SQL_NULL_HANDLE;
}

OdbcHandle NewEnvironment() {
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    // No handle exists yet to read a diagnostic record from, so the message is fixed.
    throw DatabaseError(DatabaseErrorClass::kGeneral,
                        "the ODBC driver manager cannot allocate an environment");
  }
  // Owned before the next call, so that a throw from CheckOdbc still frees the environment. The
  // version must be set before a connection is allocated on it.
  OdbcHandle handle(SQL_HANDLE_ENV, env);
  CheckOdbc(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            SQL_HANDLE_ENV, env, {});
  return handle;
}

OdbcHandle NewConnectionHandle(const OdbcHandle& environment) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &dbc), SQL_HANDLE_ENV,
            environment.get(), {});
  return OdbcHandle(SQL_HANDLE_DBC, dbc);
}

OdbcConnectionHandle::~OdbcConnectionHandle() { SQLDisconnect(handle_.get()); }

SQLRETURN DriverConnect(SQLHDBC connection, std::u16string& text) {
  SQLWCHAR out[1024];
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnectW(connection, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                         static_cast<SQLSMALLINT>(text.size()), out,
                                         static_cast<SQLSMALLINT>(sizeof out / sizeof out[0]),
                                         &outLength, SQL_DRIVER_NOPROMPT);
  // Wiped whatever rc says, since a failed login leaves the password in `text` too.
  std::fill(std::begin(out), std::end(out), SQLWCHAR{0});
  std::fill(text.begin(), text.end(), u'\0');
  return rc;
}

OdbcHandle NewStatementHandle(SQLHDBC connection, const OdbcErrorContext& context) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), SQL_HANDLE_DBC, connection,
            context);
  return OdbcHandle(SQL_HANDLE_STMT, statement);
}

}  // namespace q7
