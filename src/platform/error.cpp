/*
 * Pairs each of the usual conversion and object errors with its fixed number and text. The
 * factories only build and return the Error, so nothing is raised until the caller throws the
 * result.
 */
#include "platform/error.h"

#include <utility>

namespace q7 {

Error::Error(int32_t number, std::string description)
    : number_(number), description_(std::move(description)) {}

Error Error::Overflow() { return Error(errnum::kOverflow, "Overflow"); }
Error Error::TypeMismatch() { return Error(errnum::kTypeMismatch, "Type mismatch"); }
Error Error::ObjectNotSet() {
  return Error(errnum::kObjectNotSet, "Object variable or With block variable not set");
}
Error Error::UserInterrupt() { return Error(errnum::kUserInterrupt, "User interrupt occurred"); }
Error Error::InvalidUseOfNull() { return Error(errnum::kInvalidUseOfNull, "Invalid use of Null"); }

}  // namespace q7
