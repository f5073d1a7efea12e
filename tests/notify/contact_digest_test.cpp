// The ledger's contact digest is stored: a changed digest of the same
// contact would make every notice given up look due again.
#include <gtest/gtest.h>

#include "notify/contact_digest.h"

namespace q7 {
namespace {

TEST(ContactDigest, IsTheFirst64BitsOfSha256AsStored) {
  struct Case {
    const char* contact;
    const char* text;
  } cases[] = {
      {"", "e3b0c44298fc1c14"},
      {"abc", "ba7816bf8f01cfea"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContactDigestText(ContactDigestOf(c.contact)), c.text) << c.contact;
    EXPECT_EQ(ParseContactDigest(c.text), ContactDigestOf(c.contact)) << c.contact;
  }
  for (const char* unreadable : {"", "e3b0c44298fc1c1", "e3b0c44298fc1c14a", "e3b0c44298fc1c1g",
                                 "+3b0c44298fc1c14", "0x3b0c44298fc1c1"}) {
    EXPECT_EQ(ParseContactDigest(unreadable), std::nullopt) << unreadable;
  }
}

}  // namespace
}  // namespace q7
