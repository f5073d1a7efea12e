#pragma once
// Numbers of the errors raised inside the mail library. They never leave it:
// the C entries turn them into results.
#include <cstdint>

namespace q7::mailerr {
inline constexpr int32_t kInvalidSetting = 5;    // settings that allow no session
inline constexpr int32_t kDeviceIo = 57;         // a write, sync or rename failed
inline constexpr int32_t kPathNotFound = 76;     // an outbox folder that cannot be made
inline constexpr int32_t kTransferSetUp = 51;    // libcurl refused the session's options
}  // namespace q7::mailerr
