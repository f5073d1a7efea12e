#pragma once
// The longest wait for a mail or SMS server that a delivery library accepts.
// The host's settings table and both libraries check against this one bound,
// so that a value the host lets through is never refused by a library.

namespace q7 {

constexpr long kLongestDeliveryTimeoutS = 3600;

}  // namespace q7
