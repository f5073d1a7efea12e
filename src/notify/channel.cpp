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
    notice.cards.push_back(TextOrEmpty(value));
  }
  return notice;
}

ChannelFigures ContactChannelFigures(std::string_view name, const ContactChannelCounts& counts,
                                     const ContactChannelKeys& keys, bool keepsLedger) {
  ChannelFigures figures;
  figures.name = name;
  figures.doneName = "sent";
  figures.done = counts.sent;
  figures.notDoneName = "not_sent";
  figures.notDone = counts.notSent + counts.noContact;
  if (keepsLedger) {
    figures.alreadySent = counts.alreadySent;
    figures.givenUp = counts.givenUp;
  }
  figures.items = {{keys.sent, counts.sent}, {keys.notSent, counts.notSent},
                   {keys.noContact, counts.noContact}};
  return figures;
}

}  // namespace q7
