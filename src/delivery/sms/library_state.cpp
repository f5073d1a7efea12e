/*
 * Ends a run without taking `lock` itself, so the caller must hold it.
 */
#include "delivery/sms/library_state.h"

namespace q7::sms {

void LibraryState::EndRun() {
  kannel.Close();
  outbox.Close();
  notes.Forget();
}

LibraryState& TheLibraryState() {
  static LibraryState state;
  return state;
}

}  // namespace q7::sms
