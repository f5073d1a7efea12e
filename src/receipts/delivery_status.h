#pragma once
// A delivery status notification (RFC 3464) as a mail server returns it to
// the envelope sender, read with GMime: what it says of the recipient and
// the texts that may carry the failed mail's receipt token.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct DeliveryStatus {
  // The first recipient's fields: "failed", "delayed", "delivered", ...
  // (lower case), "5.1.1", "smtp; 550 5.1.1 ...".
  std::string action;
  std::string status;
  std::string diagnostic;
  // The local parts' "+" extensions of the addresses it was delivered to
  // (To, Delivered-To, X-Original-To), then the returned mail's Message-ID
  // up to its first ".": where a receipt token may stand.
  std::vector<std::string> tokenCandidates;
};

// The report of `message` (a whole mail file), nullopt when it is no
// multipart/report of report-type delivery-status with a
// message/delivery-status part holding a recipient's Action.
std::optional<DeliveryStatus> ReadDeliveryStatus(std::string_view message);

// Starts GMime for the process; the first call does, later ones do nothing.
// ReadDeliveryStatus calls it.
void StartMimeLibrary();

}  // namespace q7
