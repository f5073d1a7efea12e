/*
 * Turns recordset fields into text and throws at a Null, with an error that names the column and
 * the operator. Reading an asset by column name looks the index up and goes on to the by-index
 * form, which reads through AssetValue, so the Null check for assets stands in one place.
 */
#include "notify/field_text.h"

#include "platform/conversions.h"
#include "platform/error.h"

namespace q7 {
namespace {

// A Null id gets words of its own: this runs while another Null is being reported, and converting
// the id would fail in its turn.
std::string OperatorName(Recordset& rsOperator) {
  const Variant& id = rsOperator.Field("cUser_id");
  return id.IsNull() ? "an operator without cUser_id" : "operator " + ToText(id);
}

[[noreturn]] void NullIn(const std::string& where) {
  throw Error(errnum::kInvalidUseOfNull, Error::InvalidUseOfNull().description() + ": " + where);
}

}  // namespace

bool MissingText(const Variant& value) { return value.IsNull() || ToText(value).empty(); }

// Only spaces count as blank in `server`: "" and "  " lack a server, a tab does not.
bool LacksSmsContact(const Variant& hand, const std::string& server) {
  return MissingText(hand) || server.find_first_not_of(' ') == std::string::npos;
}

std::string OperatorText(Recordset& rsOperator, std::string_view column) {
  const Variant& value = rsOperator.Field(column);
  if (value.IsNull()) NullIn(std::string(column) + " of " + OperatorName(rsOperator));
  return ToText(value);
}

std::string AssetText(Recordset& rsAlert, std::string_view column, Recordset& rsOperator) {
  return AssetText(rsAlert, FindAssetColumn(rsAlert, column), rsOperator);
}

AssetColumn FindAssetColumn(const Recordset& rsAlert, std::string_view name) {
  return {name, rsAlert.ColumnIndex(name)};
}

const Variant& AssetValue(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator) {
  const Variant& value = rsAlert.FieldAt(column.index);
  if (value.IsNull()) {
    NullIn(std::string(column.name) + " of an expiring asset, for " + OperatorName(rsOperator));
  }
  return value;
}

std::string AssetText(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator) {
  return ToText(AssetValue(rsAlert, column, rsOperator));
}

}  // namespace q7
