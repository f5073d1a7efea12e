#pragma once
// Everything the SMS library keeps between calls of its C entries. The entries
// carry no context of their own, so the library holds one instance for the
// life of the loaded library; this is the only state it keeps, and every entry
// takes its lock first, so callers on several threads are served one by one.
#include <mutex>
#include <string>

#include "delivery/sms/kannel_client.h"
#include "delivery/sms/run_notes.h"
#include "delivery/sms/server_text.h"
#include "delivery/sms/sms_outbox.h"
#include "delivery/sms/sms_settings.h"

namespace q7::sms {

struct LibraryState {
  std::mutex lock;
  SmsSettings settings;
  ServerTextReader servers;
  // A run's resources: made at its first message, ended by EndRun.
  KannelClient kannel;
  SmsOutbox outbox;
  RunNotes notes;
  // The next message's receipt token (SetReceiptToken); the message takes
  // it, whatever becomes of it.
  std::string receipt_token;

  // Makes the outbox lines written so far durable; a failure is told in the
  // notes. False when a file could not be synced.
  bool SyncOutbox();

  // Syncs and closes the outbox files, closes the gateway connection and
  // forgets the notes told; the settings stay. The next message starts a new
  // run.
  void EndRun();
};

// The library's one state, made on first use and ended when the library is
// unloaded.
LibraryState& TheLibraryState();

}  // namespace q7::sms
