/*
 * Holds at most one driver session and passes statements and transactions to it. The session
 * pointer is the whole open state: Open fills it, Close empties it, and statements reach it
 * through Session(), which throws while it is null. The connection text survives Close, so the
 * object can be opened again.
 */
#include "platform/database/connection.h"

#include "platform/database/ado_errors.h"
#include "platform/database/connection_string.h"
#include "platform/database/recordset.h"

namespace q7 {

Connection::Connection(const Settings& settings, const StopRequest& stop)
    : settings_(settings), stop_(stop) {}

Connection::~Connection() = default;

void Connection::SetConnectionString(std::string text) {
  if (session_) throw ObjectOpenError();
  connection_string_ = std::move(text);
}

void Connection::Open(const std::string& user, const std::string& password, int32_t /*options*/) {
  if (session_) throw ObjectOpenError();
  // Parsed afresh on each Open, so a user or password passed here never enters the stored text.
  ConnectionProperties properties = ParseConnectionString(connection_string_);
  // As ADO does, the arguments of Open stand above the same keys of the text.
  if (!user.empty()) properties["user id"] = user;
  if (!password.empty()) properties["password"] = password;
  auto provider = properties.find("provider");
  if (provider == properties.end()) throw ProviderNotFoundError();
  // Assigned last: a throw from the driver leaves the connection closed. The driver itself is a
  // temporary, destroyed after this statement, so a session must not refer back to it.
  session_ = DriverForProvider(provider->second)->Open(properties, settings_, stop_);
}

std::shared_ptr<Recordset> Connection::Execute(const std::string& sql, int32_t /*options*/,
                                               std::span<const Variant> params) {
  // Run has fetched every row before the Recordset is made.
  return std::make_shared<Recordset>(Session().Run(sql, params));
}

void Connection::ExecuteNoRecords(const std::string& sql, std::span<const Variant> params) {
  Session().RunWithoutRows(sql, params);
}

void Connection::Close() {
  if (!session_) throw ObjectClosedError();
  session_.reset();
}

void Connection::BeginTrans() { Session().BeginTransaction(); }
void Connection::CommitTrans() { Session().Commit(); }
void Connection::RollbackTrans() { Session().Rollback(); }

DriverSession& Connection::Session() {
  if (!session_) throw ObjectClosedError();
  return *session_;
}

}  // namespace q7
