#pragma once
// The channels' reads of a field as text. A Null there is the
// invalid-use-of-Null error (94), as for any value taken as text, and its
// description names the column and the operator, so that whoever mends the
// data knows where to look: "Invalid use of Null: localeid of operator u05".
#include <string>
#include <string_view>

#include "platform/database/recordset.h"

namespace q7 {

// True for Null and for a value whose text is "": contact data that is not
// there.
bool MissingText(const Variant& value);

// True when an operator cannot be sent an SMS: no mobile number (`hand`), or
// a server text of blanks only. The dispatch loop notes such an operator; the
// pre-run check and the SMS channel's count read it the same way.
bool LacksSmsContact(const Variant& hand, const std::string& server);

// `column` of the operator's current row.
std::string OperatorText(Recordset& rsOperator, std::string_view column);
// `column` of the current asset of `rsAlert`, while telling the operator of
// `rsOperator`.
std::string AssetText(Recordset& rsAlert, std::string_view column, Recordset& rsOperator);

// A column of the asset recordset found once, for reading it on every asset.
struct AssetColumn {
  std::string_view name;
  size_t index;
};
AssetColumn FindAssetColumn(const Recordset& rsAlert, std::string_view name);
std::string AssetText(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator);
// The value that AssetText reads, checked the same way, for a caller that
// appends its text where it goes (AppendText) instead of copying it first.
const Variant& AssetValue(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator);

}  // namespace q7
