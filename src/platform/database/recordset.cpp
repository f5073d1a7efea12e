#include "platform/database/recordset.h"

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"
#include "platform/database/connection.h"

namespace q7 {

Recordset::Recordset(ResultSet rows) : open_(true), result_(std::move(rows)) {}

void Recordset::Open(const std::string& source, Connection& cn, int32_t /*cursorType*/,
                     int32_t /*lockType*/, int32_t /*options*/, std::span<const Variant> params,
                     const StatementConfinement* confinement) {
  if (open_) throw ObjectOpenError();
  // Every cursor type is served by fetching all rows now: a static cursor then
  // rewinds without running the statement again.
  DriverSession& session = cn.Session();
  result_ = confinement ? session.RunConfined(source, params, *confinement) : session.Run(source, params);
  position_ = 0;
  open_ = true;
}

int32_t Recordset::State() const { return open_ ? 1 : 0; }

void Recordset::Close() {
  RequireOpen();
  result_ = ResultSet{};
  position_ = 0;
  open_ = false;
}

bool Recordset::Bof() const {
  RequireOpen();
  // Moving only forward, the position is never before the first row unless
  // there is no row at all.
  return result_.rows.empty();
}

bool Recordset::Eof() const {
  RequireOpen();
  return position_ >= result_.rows.size();
}

void Recordset::MoveFirst() {
  RequireOpen();
  position_ = 0;
}

void Recordset::MoveNext() {
  RequireOpen();
  if (position_ >= result_.rows.size()) throw NoCurrentRowError();
  ++position_;
}

const Variant& Recordset::Field(std::string_view name) const { return FieldAt(ColumnIndex(name)); }

size_t Recordset::ColumnIndex(std::string_view name) const {
  RequireOpen();
  const auto& columns = result_.columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (EqualsIgnoringAsciiCase(columns[i], name)) return i;
  }
  throw ItemNotFoundError(name);
}

const std::string& Recordset::ColumnName(size_t index) const {
  RequireOpen();
  return result_.columns.at(index);
}

const Variant& Recordset::FieldAt(size_t index) const {
  RequireOpen();
  if (position_ >= result_.rows.size()) throw NoCurrentRowError();
  return result_.rows[position_].at(index);
}

size_t Recordset::RecordCount() const {
  RequireOpen();
  return result_.rows.size();
}

void Recordset::RequireOpen() const {
  if (!open_) throw ObjectClosedError();
}

}  // namespace q7
