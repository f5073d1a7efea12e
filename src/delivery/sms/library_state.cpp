#include "delivery/sms/library_state.h"

namespace q7::sms {

LibraryState& TheLibraryState() {
  static LibraryState state;
  return state;
}

}  // namespace q7::sms
