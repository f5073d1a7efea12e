/*
 * Finds an operator's text by column name and turns a channel's raw counts into its summary
 * figures.
 */
#include "notify/channel.h"

namespace q7 {

const std::string& NoticeTexts::Operator(std::string_view column) const {
  // Static, so the reference returned for an unread column outlives the call.
  static const std::string kNone;
  for (const auto& [name, text] : operatorTexts) {
    if (name == column) return text;
  }
  return kNone;
}

ChannelFigures FiguresOf(const Channel& channel, const RunTally& tally) {
  const ChannelLabels& labels = channel.Labels();
  const ChannelTally counts = tally.Of(channel.Name());
  ChannelFigures figures;
  figures.name = labels.summaryKey;
  figures.doneName = labels.doneName;
  figures.done = counts.done;
  figures.notDoneName = labels.notDoneName;
  // With 2 not done and 1 without contact this is 3, while the items below keep 2 and 1 apart.
  figures.notDone = counts.notDone + counts.noContact;
  if (tally.keepsLedger && channel.KeepsLedger()) {
    figures.alreadySent = counts.alreadySent;
    figures.givenUp = counts.givenUp;
  }
  figures.items = {{labels.doneKey, counts.done}, {labels.notDoneKey, counts.notDone}};
  if (!labels.noContactKey.empty()) figures.items.emplace_back(labels.noContactKey, counts.noContact);
  return figures;
}

}  // namespace q7
