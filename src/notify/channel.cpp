#include "notify/channel.h"

#include "platform/conversions.h"

namespace q7 {

PlannedNotice Channel::Preview(const RunContext&, Recordset&, Recordset& rsAlert) {
  PlannedNotice notice;
  notice.action = "send";
  if (rsAlert.Eof()) return notice;
  // Read as the mail shows a card: a Null one (which only the mail allows)
  // is empty, not an error.
  const size_t card = rsAlert.ColumnIndex("sCardNum");
  for (; !rsAlert.Eof(); rsAlert.MoveNext()) {
    const Variant& value = rsAlert.FieldAt(card);
    notice.cards.push_back(value.IsNull() ? std::string() : ToText(value));
  }
  return notice;
}

}  // namespace q7
