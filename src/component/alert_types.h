#pragma once
// The enumerations that the component publishes.
#include <cstdint>

namespace q7 {

enum AlertType : int32_t { eTermData = 0 };

enum enmMlngOp : int32_t {
  mlng_simple = 0,
  mlng_param_default = 1,
  mlng_param_extend = 2,
  mlng_enum = 3,
  mlng_enum_reverse = 4,
};

inline constexpr const char* kClsRetTermDatasClassName = "Q7FAAlert.clsRetTermDatas";
inline constexpr const char* kClsGetDatasClassName = "Q7FAAlert.clsGetDatas";

}  // namespace q7
