/*
 * Checks that a receipt token gives back exactly the key it was made from, and that altered text
 * or a different secret yields no key. Making and reading are run against each other without
 * stored sample tokens; beyond that the tests fix the alphabet and the length of the HMAC tail.
 * The last test covers the base32 text coding by itself.
 */
#include "notify/receipt_token.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/error.h"
#include "notify/base32_text.h"

namespace q7 {
namespace {

const std::string kSecret(32, 'k');

ReceiptKey SmsKey() { return {"001", 2026, 12, "u1", "sms", "C0001", 1}; }

TEST(ReceiptToken, CarriesItsKeyBack) {
  // Awkward values on purpose: a bar inside a field, negative numbers, the largest int, non-ASCII
  // text with a trailing space, a control character and empty fields.
  const ReceiptKey keys[] = {
      SmsKey(),
      {"001", 2026, 12, "u1", "mail", "", 3},  // a mail: every card of the operator
      {"A|B", -1, -32768, "张三 ", "sms", "C-1\x01", 2147483647},
      {"", 0, 0, "", "sms", "", 0},
  };
  for (const ReceiptKey& key : keys) {
    const std::string token = MakeReceiptToken(key, kSecret);
    EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '2' && c <= '7');
    })) << token;
    EXPECT_EQ(ReadReceiptToken(token, kSecret), key) << token;
  }
}

TEST(ReceiptToken, SurvivesAServerThatFoldsCase) {
  std::string token = MakeReceiptToken(SmsKey(), kSecret);
  std::transform(token.begin(), token.end(), token.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  EXPECT_EQ(ReadReceiptToken(token, kSecret), SmsKey());
}

TEST(ReceiptToken, NoAlteredOrForeignTokenVerifies) {
  const std::string token = MakeReceiptToken(SmsKey(), kSecret);
  // Every single character changed: in the key's part and in the HMAC's.
  for (std::size_t at = 0; at < token.size(); ++at) {
    std::string altered = token;
    // The replacement always differs from the original and stays within the alphabet, so a refusal
    // cannot come from an illegal character.
    altered[at] = altered[at] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(ReadReceiptToken(altered, kSecret)) << at;
  }
  // Another key's HMAC put after this key, and the other way round.
  ReceiptKey other = SmsKey();
  other.card = "C0002";
  const std::string otherToken = MakeReceiptToken(other, kSecret);
  // At five bits a character, 24 characters carry 15 bytes of HMAC.
  const std::size_t macChars = 24;
  EXPECT_FALSE(ReadReceiptToken(token.substr(0, token.size() - macChars) +
                                    otherToken.substr(otherToken.size() - macChars),
                                kSecret));
  const std::string texts[] = {"", "a", token + "a", token.substr(1), std::string(600, 'a'),
                               token.substr(0, token.size() - 1) + "=", "@@@@"};
  for (const std::string& text : texts) EXPECT_FALSE(ReadReceiptToken(text, kSecret)) << text;
  // Differs from the real secret only in case: folding applies to the token, not to the secret.
  EXPECT_FALSE(ReadReceiptToken(token, std::string(32, 'K')));
  EXPECT_FALSE(ReadReceiptToken(token, ""));
}

TEST(ReceiptToken, RefusesAShortSecretAndAKeyWithNul) {
  // One character below the 32 that the other tests use.
  EXPECT_THROW(MakeReceiptToken(SmsKey(), std::string(31, 'k')), Error);
  ReceiptKey key = SmsKey();
  // The literal is split so that the 1 is not read as part of the octal escape, and the length of
  // 3 keeps the NUL in the string.
  key.operatorId = std::string("u\0" "1", 3);
  EXPECT_THROW(MakeReceiptToken(key, kSecret), Error);
}

TEST(Base32Text, EveryLengthRoundTripsAndOnlyCanonicalTextsRead) {
  std::string bytes;
  // Lengths 0 to 11 cover every remainder of base32's five-byte group, and bytes from 0xF0 up have
  // the high bit set, which would expose sign extension.
  for (int length = 0; length < 12; ++length) {
    EXPECT_EQ(FromBase32Text(Base32Text(bytes)), bytes);
    bytes += static_cast<char>(0xF0 + length);
  }
  // 0x66 is 01100110: 01100 is 12, "m", and 110 padded to 11000 is 24, "y". A "z" would be 11001.
  EXPECT_EQ(Base32Text("f"), "my");
  EXPECT_FALSE(FromBase32Text("mz"));  // padding bits that are not zero
  EXPECT_FALSE(FromBase32Text("m"));   // a lone character is no byte
}

}  // namespace
}  // namespace q7
