// Tests that must fail: ctest runs each expecting it to fail (WILL_FAIL). A
// suite whose set-up or tear-down fails makes gtest print "[  SKIPPED ]" for
// its tests as well, and such a run must still count as failed, never as
// skipped: a broken fixture would otherwise go unseen.
#include <gtest/gtest.h>

namespace q7::test {
namespace {

class SetUpTestSuiteFails : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FAIL() << "the suite's server did not start"; }
};

TEST_F(SetUpTestSuiteFails, IsAFailedTestNotASkippedOne) {}

class TearDownTestSuiteFailsAfterASkip : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { ADD_FAILURE() << "the suite's server did not stop"; }
};

TEST_F(TearDownTestSuiteFailsAfterASkip, IsAFailedTestNotASkippedOne) { GTEST_SKIP() << "skipped itself"; }

}  // namespace
}  // namespace q7::test
