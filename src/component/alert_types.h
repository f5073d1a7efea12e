#pragma once
// The enumerations that the component publishes (enmMlngOp is the resource
// reader's, declared with its interface).
#include <cstdint>

#include "platform/outside/resource_reader.h"

namespace q7 {

enum AlertType : int32_t { eTermData = 0 };

inline constexpr const char* kClsRetTermDatasClassName = "Q7FAAlert.clsRetTermDatas";
inline constexpr const char* kClsGetDatasClassName = "Q7FAAlert.clsGetDatas";

}  // namespace q7
