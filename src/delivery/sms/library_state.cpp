#include "delivery/sms/library_state.h"

namespace q7::sms {

bool LibraryState::SyncOutbox() {
  const std::string failure = outbox.Sync();
  if (failure.empty()) return true;
  notes.Tell("SMS outbox lines written but not synced: " + failure);
  return false;
}

void LibraryState::EndRun() {
  // A run's "sent" stands once it has ended, also across a power loss.
  SyncOutbox();
  kannel.Close();
  outbox.Close();
  notes.Forget();
}

LibraryState& TheLibraryState() {
  static LibraryState state;
  return state;
}

}  // namespace q7::sms
