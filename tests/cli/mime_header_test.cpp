// The demo shows mail subjects as a reader would.
#include "cli/mime_header.h"

#include <gtest/gtest.h>

namespace q7::test {
namespace {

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

// What the demo's previews read back from the library's quoted-printable
// parts: soft breaks vanish, escapes are bytes, line breaks stay.
TEST(MimeHeaderTest, QuotedPrintableBodiesAreDecoded) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"long=\r\nline", "longline"},
      {"a=3Db =E5=9B=BA=e5=9b=ba", "a=b 固固"},
      {"one\r\ntwo=\r\n", "one\r\ntwo"},
      {"=2E.\r\n=0D=0A", "..\r\n\r\n"},
      {"cut =4", "cut =4"},
      {"odd =XY", "odd =XY"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedPrintableDecode(c.in), c.out) << c.in;
  EXPECT_EQ(DecodeBody("YWI=", "base64"), "ab");
  EXPECT_EQ(DecodeBody("a=3Db", "7bit"), "a=3Db");
}

}  // namespace
}  // namespace q7::test
