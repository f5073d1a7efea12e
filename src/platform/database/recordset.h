#pragma once
// A recordset, as the system uses ADO's: every row is fetched when it opens, so
// a static or client-side cursor can go back to the first row any number of
// times without running the statement again.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/database/driver.h"
#include "platform/object.h"

namespace q7 {

class Connection;

inline constexpr int32_t kCursorStatic = 3;
inline constexpr int32_t kLockReadOnly = 1;
inline constexpr int32_t kUseClient = 3;
inline constexpr int32_t kCmdText = 1;

class Recordset : public Object {
 public:
  Recordset() = default;
  // An open recordset over rows already fetched.
  explicit Recordset(ResultSet rows);

  void SetCursorLocation(int32_t location) { cursor_location_ = location; }
  int32_t CursorLocation() const { return cursor_location_; }

  // Runs `source` on `cn` and positions on the first row; with `confinement`,
  // the statement is held to it (DriverSession::RunConfined). Throws 3705
  // when this recordset is open, 3704 when `cn` is closed, and the driver's
  // error.
  void Open(const std::string& source, Connection& cn, int32_t cursorType = -1,
            int32_t lockType = -1, int32_t options = -1, std::span<const Variant> params = {},
            const StatementConfinement* confinement = nullptr);
  int32_t State() const;
  // Throws 3704 when closed; a closed recordset may be opened again.
  void Close();

  // Throw 3704 when closed.
  bool Bof() const;
  bool Eof() const;  // (EOF itself is a C macro)
  void MoveFirst();  // on a recordset without rows: stays at BOF and EOF
  // Throws 3021 when already at EOF.
  void MoveNext();

  // The current row's value of the column `name`, matched without regard to
  // case. Throws 3265 for an unknown name, 3021 when there is no current row.
  const Variant& Field(std::string_view name) const;
  // Where the column `name` stands, matched as Field matches it, for a caller
  // that reads it on many rows. Throws 3265 for an unknown name, 3704 when
  // closed.
  size_t ColumnIndex(std::string_view name) const;
  // The current row's value of the column at `index` (from ColumnIndex).
  // Throws 3021 when there is no current row, 3704 when closed.
  const Variant& FieldAt(size_t index) const;
  // The name of the column at `index` as the statement gives it. Throws 3704
  // when closed.
  const std::string& ColumnName(size_t index) const;
  size_t RecordCount() const;

 private:
  void RequireOpen() const;

  bool open_ = false;
  int32_t cursor_location_ = 2;  // server side, as ADO starts
  ResultSet result_;
  size_t position_ = 0;
};

}  // namespace q7
