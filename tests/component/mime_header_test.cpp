// The demo shows mail subjects as a reader would.
#include "host/mime_header.h"

#include <gtest/gtest.h>

namespace q7::test {
namespace {

// Checks DecodeMimeHeader on raw header values: the leading blank goes, the blank between two
// encoded words vanishes, blanks beside plain text stay, and an unfinished encoded word is kept as
// written.
TEST(MimeHeaderTest, EncodedWordsAreDecodedAndJoined) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" Plain subject", "Plain subject"},
      {" =?UTF-8?B?5Zu65a6a6LWE5Lqn?=", "固定资产"},
      {" =?UTF-8?B?5Zu65a6a?= =?UTF-8?B?6LWE5Lqn?=", "固定资产"},
      {" =?utf-8?q?a_b=3Dc?=", "a b=c"},
      {" before =?UTF-8?B?eA==?= after", "before x after"},
      {" =?UTF-8?B?broken", "=?UTF-8?B?broken"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeMimeHeader(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace q7::test
