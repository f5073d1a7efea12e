/*
 * Runs statements and transactions on one connected ODBC connection. The constructor asks the data
 * source for its DBMS name, and the dialect found from it decides how later statements are
 * rewritten, how errors are read and whether a watchdog enforces the timeout. Run takes its
 * statement from the cache, while in_transaction_ tracks whether the connection is in manual
 * commit, which the transaction methods and the destructor go by.
 */
#include "platform/database/odbc_session.h"

#include <sqlext.h>

#include "platform/text_codec.h"

namespace q7 {
namespace {

constexpr size_t kCachedStatements = 32;

std::string DbmsName(SQLHDBC connection, const OdbcErrorContext& context) {
  SQLWCHAR name[128] = {};
  SQLSMALLINT length = 0;
  CheckOdbc(SQLGetInfoW(connection, SQL_DBMS_NAME, name, sizeof name, &length), SQL_HANDLE_DBC,
            connection, context);
  // SQLGetInfoW counts in bytes: "SQLite" gives 12, hence 6 characters. A name cut short reports
  // its full length, so 300 bytes would give 150, held to the 127 that fit before the terminator.
  const size_t chars = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / 2, 127);
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name), chars));
}

}  // namespace

OdbcSession::OdbcSession(OdbcHandle environment, std::unique_ptr<OdbcConnectionHandle> connection,
                         OdbcSessionOptions options)
    : environment_(std::move(environment)),
      connection_(std::move(connection)),
      options_(std::move(options)),
      statements_(kCachedStatements) {
  // Context() already works here, because dialect_ starts as Transact-SQL.
  dialect_ = &DialectOfDbms(DbmsName(connection_->get(), Context()));
  if (dialect_->odbc.cancelAtTimeout) {
    watchdog_ = std::make_unique<OdbcStatementWatchdog>(options_.commandTimeoutS);
  }
}

OdbcSession::~OdbcSession() {
  statements_.Clear();
  // Rolled back before the members go, as SQLDisconnect refuses a connection with an open
  // transaction. The result is ignored: a destructor has nobody to tell.
  if (in_transaction_) SQLEndTran(SQL_HANDLE_DBC, connection_->get(), SQL_ROLLBACK);
}

ResultSet OdbcSession::Run(const std::string& sql, std::span<const Variant> params) {
  const OdbcErrorContext context = Context();
  OdbcStatement& statement =
      statements_.Get(connection_->get(), sql, options_.commandTimeoutS, context, dialect_->rewrite);
  return statement.Run(params, context, watchdog_.get());
}

void OdbcSession::SetAutocommit(bool on) {
  const auto value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  CheckOdbc(SQLSetConnectAttr(connection_->get(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(value)), 0),
            SQL_HANDLE_DBC, connection_->get(), Context());
}

void OdbcSession::BeginTransaction() {
  if (in_transaction_) {
    throw DatabaseError(DatabaseErrorClass::kGeneral,
                        "cannot start a transaction within a transaction");
  }
  SetAutocommit(false);
  // Set only once autocommit is off. No BEGIN is sent: the next statement opens the transaction.
  in_transaction_ = true;
}

void OdbcSession::Commit() {
  if (!in_transaction_) {
    throw DatabaseError(DatabaseErrorClass::kGeneral, "cannot commit - no transaction is active");
  }
  CheckOdbc(SQLEndTran(SQL_HANDLE_DBC, connection_->get(), SQL_COMMIT), SQL_HANDLE_DBC,
            connection_->get(), Context());
  in_transaction_ = false;
  SetAutocommit(true);
}

void OdbcSession::Rollback() {
  if (!in_transaction_) {
    throw DatabaseError(DatabaseErrorClass::kGeneral, "cannot rollback - no transaction is active");
  }
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_->get(), SQL_ROLLBACK);
  CheckOdbc(rc, SQL_HANDLE_DBC, connection_->get(), Context());
  in_transaction_ = false;
  // Must follow the rollback, since switching autocommit on commits whatever is still open.
  SetAutocommit(true);
}

void OdbcSession::UseCatalog(const std::string& catalog) {
  std::u16string wide = Utf8ToUtf16(catalog);
  CheckOdbc(SQLSetConnectAttrW(connection_->get(), SQL_ATTR_CURRENT_CATALOG,
                               reinterpret_cast<SQLWCHAR*>(wide.data()),
                               static_cast<SQLINTEGER>(wide.size() * sizeof(char16_t))),
            SQL_HANDLE_DBC, connection_->get(), Context());
}

}  // namespace q7
