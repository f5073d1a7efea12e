/*
 * Checks the stored form of a password, "pbkdf2-sha256$iterations$salt$digest" with salt and
 * digest in base64, from both sides. HashPassword must make it with a new salt and the current
 * iteration count, and VerifyPassword must accept any count written in the text and answer false,
 * not throw, when the text is malformed.
 */
#include "suite/password_hash.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace q7 {
namespace {

TEST(PasswordHash, IsSaltedAndVerifiesOnlyItsPassword) {
  // The dollar signs must not disturb the check, although "$" also parts the fields of the stored
  // text.
  const std::string passwords[] = {"DEVOZO", "", "密码$with$dollars"};
  for (const auto& password : passwords) {
    SCOPED_TRACE(password);
    const std::string first = HashPassword(password);
    const std::string second = HashPassword(password);
    EXPECT_NE(first, second);
    EXPECT_TRUE(VerifyPassword(password, first));
    EXPECT_TRUE(VerifyPassword(password, second));
    EXPECT_FALSE(VerifyPassword(password + "x", first));
    // An empty password would be found in any text.
    if (!password.empty()) {
      EXPECT_EQ(first.find(password), std::string::npos);
    }
  }
}

TEST(PasswordHash, NewHashesUseSixHundredThousandIterations) {
  const std::string hash = HashPassword("x");
  const std::string prefix = "pbkdf2-sha256$";
  ASSERT_EQ(hash.rfind(prefix, 0), 0u) << hash;
  uint32_t iterations = 0;
  // from_chars stops at the first character that is no digit, here the "$" after the count.
  std::from_chars(hash.data() + prefix.size(), hash.data() + hash.size(), iterations);
  EXPECT_EQ(iterations, 600000u);
}

// PBKDF2-HMAC-SHA256 of "password" with the salt "salt" (RFC 7914's and the
// common published vectors), so a wrong digest or parameter order shows.
TEST(PasswordHash, VerifiesPublishedVectors) {
  const char* vectors[] = {
      "pbkdf2-sha256$1$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=",
      "pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o=",
  };
  for (const char* stored : vectors) {
    SCOPED_TRACE(stored);
    EXPECT_TRUE(VerifyPassword("password", stored));
    EXPECT_FALSE(VerifyPassword("Password", stored));
  }
}

// A hash written by init before new hashes had 600,000 iterations keeps its
// own count and still checks.
TEST(PasswordHash, VerifiesAHashOfTheEarlierIterationCount) {
  const char stored[] =
      "pbkdf2-sha256$210000$AAECAwQFBgcICQoLDA0ODw==$9GDVbzLqtBLCRrL9FUaYaRfXE5wclB+WwbN99RJW+ao=";
  EXPECT_TRUE(VerifyPassword("DEVOZO", stored));
  // The last letter O is a zero here.
  EXPECT_FALSE(VerifyPassword("DEVOZ0", stored));
}

TEST(PasswordHash, MalformedStoredTextIsAMismatch) {
  const std::string hash = "Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=";
  // The digest fits "password" with one iteration, so a lenient parser would accept several of
  // these, such as "1x" or the extra "$" at the end. The count 99999999999 does not fit in 32
  // bits. Forty characters are whole base64 groups but decode to 30 bytes, two short of a SHA-256
  // digest.
  const std::string malformed[] = {
      "",
      "password",
      "pbkdf2-sha1$1$c2FsdA==$" + hash,
      "pbkdf2-sha256$0$c2FsdA==$" + hash,
      "pbkdf2-sha256$-1$c2FsdA==$" + hash,
      "pbkdf2-sha256$1x$c2FsdA==$" + hash,
      "pbkdf2-sha256$99999999999$c2FsdA==$" + hash,
      "pbkdf2-sha256$1$$" + hash,
      "pbkdf2-sha256$1$c2FsdA$" + hash,       // padding missing
      "pbkdf2-sha256$1$c2FsdA=!$" + hash,     // not base64
      "pbkdf2-sha256$1$c2FsdA==$" + hash.substr(0, 40),
      "pbkdf2-sha256$1$c2FsdA==$" + hash + "$",
  };
  for (const auto& stored : malformed) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(VerifyPassword("password", stored));
  }
}

}  // namespace
}  // namespace q7
