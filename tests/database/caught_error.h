#pragma once
// The q7::Error that `action` throws, so that a test can look at its number
// and description. A test fails when nothing is thrown.
#include <gtest/gtest.h>

#include "platform/error.h"

namespace q7::test {

template <class Action>
Error CaughtError(Action&& action) {
  try {
    action();
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "expected a q7::Error";
  return Error(0, "");
}

}  // namespace q7::test
