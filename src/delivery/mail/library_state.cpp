#include "delivery/mail/library_state.h"

#include <curl/curl.h>

namespace q7 {

LibraryState& TheLibraryState() {
  // libcurl (and the TLS library under it) is set up before the state, so it
  // is torn down after it: a session left open at exit can still say QUIT.
  static const CURLcode curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT);
  static LibraryState state;
  (void)curl_ready;
  return state;
}

}  // namespace q7
