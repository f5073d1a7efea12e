#pragma once
// Which of the three built-in channels a run has switched on, as the row
// check before the run reads them, and the rule of an operator's turn.
namespace q7 {

struct ChannelFlags {
  bool mail = false;
  bool sms = false;
  bool infoCentre = false;
};

// Whether an operator's turn goes on to the SMS and mail channels, given
// which of them noted a missing contact: not when both did, nor when the one
// that did is the only one of the two switched on.
inline bool TurnIsServed(const ChannelFlags& flags, bool smsNoted, bool mailNoted) {
  return (!mailNoted || !smsNoted) && (!mailNoted || flags.sms) && (!smsNoted || flags.mail);
}

}  // namespace q7
