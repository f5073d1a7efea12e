#include "notify/row_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "notify/field_text.h"
#include "notify/notice_pipeline.h"
#include "platform/conversions.h"
#include "platform/error.h"

namespace q7 {
namespace {

// "a is Null", "a, b are Null".
std::string NullColumns(const std::vector<std::string>& columns) {
  std::string text;
  for (const std::string& column : columns) text += (text.empty() ? "" : ", ") + column;
  return text + (columns.size() == 1 ? " is" : " are") + " Null";
}

// Reads as the run reads, but a Null is noted (the first one's error kept)
// and read as "" so that the turn goes on to every read it makes.
class CheckingReader final : public ColumnReader {
 public:
  std::string OperatorText(Recordset& rsOperator, std::string_view column) override {
    const Variant& value = rsOperator.Field(column);
    if (!value.IsNull()) return ToText(value);
    const std::string& name = rsOperator.ColumnName(rsOperator.ColumnIndex(column));
    if (std::find(operator_nulls_.begin(), operator_nulls_.end(), name) == operator_nulls_.end()) {
      operator_nulls_.push_back(name);
    }
    KeepFirstError([&] { q7::OperatorText(rsOperator, column); });
    return "";
  }

  const Variant& AssetValue(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator,
                            size_t row) override {
    const Variant& value = rsAlert.FieldAt(column.index);
    if (!value.IsNull()) return value;
    AssetNulls& nulls = asset_nulls_[row];
    if (nulls.columns.empty()) {
      const Variant& card = rsAlert.Field("sCardNum");
      nulls.which = card.IsNull() ? "in row " + std::to_string(row + 1) : ToText(card);
    }
    nulls.columns.emplace(column.index, rsAlert.ColumnName(column.index));
    KeepFirstError([&] { q7::AssetValue(rsAlert, column, rsOperator); });
    return value;
  }

  // The Null columns of the operator whose turn was checked last, then
  // none.
  std::vector<std::string> TakeOperatorNulls() { return std::exchange(operator_nulls_, {}); }

  // One line per asset row with a Null that a turn reads.
  void ListAssets(std::vector<std::string>& badRows) const {
    for (const auto& [row, nulls] : asset_nulls_) {
      std::vector<std::string> columns;
      for (const auto& [index, name] : nulls.columns) columns.push_back(name);
      badRows.push_back("expiring asset " + nulls.which + ": " + NullColumns(columns));
    }
  }

  const std::optional<Error>& first_error() const { return first_error_; }

 private:
  struct AssetNulls {
    std::string which;                         // the card, or the row
    std::map<size_t, std::string> columns;     // in the statement's order
  };

  template <class Read>
  void KeepFirstError(Read read) {
    if (first_error_) return;
    try {
      read();
    } catch (const Error& e) {
      first_error_ = e;
    }
  }

  std::vector<std::string> operator_nulls_;
  std::map<size_t, AssetNulls> asset_nulls_;
  std::optional<Error> first_error_;
};

std::string Who(Recordset& rsOperator, size_t row) {
  const Variant& id = rsOperator.Field("cUser_id");
  return id.IsNull() ? "the operator in row " + std::to_string(row + 1) + " (no cUser_id)"
                     : "operator " + ToText(id);
}

}  // namespace

void CheckRowsBeforeSending(const RunContext& run, const std::vector<Channel*>& on,
                            Recordset& rsOperator, Recordset& rsAlert,
                            std::vector<std::string>& badRows) {
  CheckingReader reader;
  RunTally unused;
  Pipeline pipeline{run, PipelineMode::kCheck, reader, unused, run.ledger};
  RunLogs noLogs;
  size_t row = 0;
  for (rsOperator.MoveFirst(); !rsOperator.Eof(); rsOperator.MoveNext(), ++row) {
    TakeTurn(pipeline, on, rsOperator, rsAlert, noLogs);
    const std::vector<std::string> nulls = reader.TakeOperatorNulls();
    if (!nulls.empty()) badRows.push_back(Who(rsOperator, row) + ": " + NullColumns(nulls));
  }
  reader.ListAssets(badRows);
  rsOperator.MoveFirst();
  rsAlert.MoveFirst();
  if (reader.first_error()) throw *reader.first_error();
}

}  // namespace q7
