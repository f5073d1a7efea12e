#pragma once
// The three channel switches of a run, read from the request's Notify element.

namespace q7 {

struct ChannelFlags {
  bool mail = false;
  bool sms = false;
  bool infoCentre = false;
};

}  // namespace q7
