#pragma once
// Everything the SMS library keeps between calls of its C entries. The entries
// carry no context of their own, so the library holds one instance for the
// life of the loaded library; this is the only state it keeps, and every entry
// takes its lock first, so callers on several threads are served one by one.
#include <mutex>

#include "delivery/sms/kannel_client.h"
#include "delivery/sms/sms_settings.h"

namespace q7::sms {

struct LibraryState {
  std::mutex lock;
  SmsSettings settings;
  KannelClient kannel;
};

// The library's one state, made on first use and ended when the library is
// unloaded (which closes the gateway connection).
LibraryState& TheLibraryState();

}  // namespace q7::sms
