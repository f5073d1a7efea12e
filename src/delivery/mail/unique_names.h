#pragma once
// Names that no other message of this or any other host carries.
#include <cstdint>
#include <string>

namespace q7 {

// This host's name as far as it can stand in a domain: letters, digits, dots
// and hyphens; "localhost" when nothing usable is left.
std::string LocalHostName();

// A Message-ID value: "<" random "." seconds "@" domain ">". The domain is the
// sender's (never this host's bare name, which spam filters hold against it).
// With a receipt token, the token and a dot come first: "<TOKEN.x.y@domain>".
std::string NewMessageId(const std::string& domain, std::string_view receiptToken = {});

// A MIME boundary "=_q7faalert_" and random hex. "=_" cannot occur in base64
// lines, so no base64 part can hold the boundary.
std::string NewMimeBoundary();

// A Maildir file name "seconds.pid_counter_random.host". `counter` tells
// apart the deliveries of one process in one second; the random part covers a
// process id used again.
std::string NewMaildirName(uint64_t counter);

}  // namespace q7
