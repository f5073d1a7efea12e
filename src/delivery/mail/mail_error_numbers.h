#pragma once
// Numbers of the errors raised inside the mail library, by what they mean
// there. They never leave it: the C entries turn them into results.
#include <cstdint>

#include "platform/error.h"

namespace q7::mailerr {
inline constexpr int32_t kInvalidSetting = errnum::kInvalidArgument;  // settings that allow no session
inline constexpr int32_t kDeviceIo = errnum::kDeviceIo;               // a write, sync or rename failed
inline constexpr int32_t kDiskFull = errnum::kDiskFull;               // ... for want of room on the disk
inline constexpr int32_t kPathNotFound = errnum::kPathNotFound;       // an outbox folder that cannot be made
inline constexpr int32_t kTransferSetUp = errnum::kInternalError;     // libcurl refused the session's options
}  // namespace q7::mailerr
