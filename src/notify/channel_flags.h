#pragma once
// The three channel switches of a run, read from the request's Notify
// element. The table is the one place that names each switch's attribute and
// the delivery library the channel needs; the dispatch loop and the host's
// pre-run check both read the switches through it.
#include <array>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace q7 {

struct ChannelFlags {
  bool mail = false;
  bool sms = false;
  bool infoCentre = false;
};

enum class DeliveryLibrary { kNone, kSms, kMail };

struct ChannelSwitch {
  std::string_view path;  // the switch in the request; on only for "checked"
  bool ChannelFlags::*flag;
  DeliveryLibrary library;  // what the channel loads before it can send
};

inline constexpr std::array<ChannelSwitch, 3> kChannelSwitches = {{
    {"//Notify/@infocenter", &ChannelFlags::infoCentre, DeliveryLibrary::kNone},
    {"//Notify/@sms", &ChannelFlags::sms, DeliveryLibrary::kSms},
    {"//Notify/@mail", &ChannelFlags::mail, DeliveryLibrary::kMail},
}};

// Whether an operator's turn goes on to the SMS and mail channels, given
// which of them noted a missing contact: not when both did, nor when the one
// that did is the only one of the two switched on.
inline bool TurnIsServed(const ChannelFlags& flags, bool smsNoted, bool mailNoted) {
  return (!mailNoted || !smsNoted) && (!mailNoted || flags.sms) && (!smsNoted || flags.mail);
}

// The switches of `request`, each on only for the exact value "checked".
ChannelFlags ReadChannelFlags(const XmlDocument& request);

}  // namespace q7
