/*
 * Checks the conversions between UTF-8 and a named code page, and between UTF-8 and UTF-16. The
 * encoding and decoding suites share one case type and read it in opposite directions. Text that
 * cannot be converted never fails: code pages put "?" in its place, UTF-16 conversions U+FFFD. An
 * unknown code page, by contrast, raises an Error that quotes the name.
 */
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace q7 {
namespace {

// Replacement loses information, so a row such as "x?y" for an emoji holds in one direction only.
// That is why encoding and decoding each have a table of their own.
struct CodePageCase {
  const char* label;
  const char* codePage;
  std::string utf8;
  std::string bytes;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.label; }

class EncodeTextTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(EncodeTextTest, ReplacesWhatTheCodePageCannotHoldCharacterByCharacter) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(EncodeText(c.utf8, c.codePage), c.bytes);
}

// One encoder for many texts gives each the bytes of its own EncodeText, the
// second time as the first (a stateful code page starts afresh each time).
TEST_P(EncodeTextTest, OneEncoderServesTextAfterText) {
  const CodePageCase& c = GetParam();
  CodePageEncoder encoder(c.codePage);
  EXPECT_EQ(encoder.Encode(c.utf8), c.bytes);
  EXPECT_EQ(encoder.Encode(c.utf8), c.bytes);
  // KeepsUnchanged is narrower than "the bytes come out equal": plain ASCII through ISO-8859-1 is
  // expected to be false although its bytes do not change. It is true only for UTF-8 with input
  // that needs no replacement.
  EXPECT_EQ(encoder.KeepsUnchanged(c.utf8), std::string(c.codePage) == "UTF-8" && c.utf8 == c.bytes);
}

// A valid character that the code page lacks costs one "?", but malformed UTF-8 costs one per
// byte: the cut-off E4 B8 gives two, the encoded surrogate ED A0 80 three. In ISO-2022-JP, ESC $ B
// switches to a two-byte set and ESC ( B back to ASCII; without the closing switch, text appended
// later would be read as Japanese.
INSTANTIATE_TEST_SUITE_P(
    Values, EncodeTextTest,
    testing::Values(
        CodePageCase{"ascii_through_latin1", "ISO-8859-1", "server 1", "server 1"},
        CodePageCase{"latin1_letter", "ISO-8859-1", "caf\xC3\xA9", "caf\xE9"},
        CodePageCase{"chinese_in_latin1", "ISO-8859-1",
                     "a\xE4\xB8\xAD"
                     "b",
                     "a?b"},
        CodePageCase{"chinese_in_gbk", "GBK", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
        CodePageCase{"chinese_in_cp936", "CP936", "\xE4\xB8\xAD", "\xD6\xD0"},
        // One "?" for the four-byte character, not one per byte.
        CodePageCase{"emoji_in_gbk", "GBK", "x\xF0\x9F\x98\x80y", "x?y"},
        CodePageCase{"invalid_byte", "ISO-8859-1",
                     "a\xFF"
                     "b",
                     "a?b"},
        CodePageCase{"truncated_sequence", "GBK", "a\xE4\xB8", "a??"},
        CodePageCase{"overlong_form", "UTF-8", "\xC0\x80", "??"},
        CodePageCase{"encoded_surrogate", "UTF-8", "\xED\xA0\x80", "???"},
        CodePageCase{"beyond_unicode", "UTF-8", "\xF4\x90\x80\x80", "????"},
        CodePageCase{"utf8_passes", "UTF-8", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        // A stateful code page ends back in its initial state.
        CodePageCase{"stateful_ends_reset", "ISO-2022-JP", "\xE6\x97\xA5", "\x1B$BF|\x1B(B"},
        CodePageCase{"empty", "GBK", "", ""}),
    [](const auto& test) { return std::string(test.param.label); });

class DecodeTextTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(DecodeTextTest, ReplacesBytesThatAreNotValidInTheCodePage) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(DecodeText(c.bytes, c.codePage), c.utf8);
}

// A bad byte must not swallow its neighbour: the "b" after FF survives. A GBK lead byte with
// nothing after it gives a single "?".
INSTANTIATE_TEST_SUITE_P(
    Values, DecodeTextTest,
    testing::Values(CodePageCase{"gbk", "GBK", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
                    CodePageCase{"latin1", "ISO-8859-1", "caf\xC3\xA9", "caf\xE9"},
                    CodePageCase{"invalid_gbk_byte", "GBK", "a?b",
                                 "a\xFF"
                                 "b"},
                    CodePageCase{"truncated_gbk", "GBK", "a?", "a\xD6"},
                    CodePageCase{"invalid_utf8", "UTF-8", "?x", "\xFFx"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(CodePageTest, UnknownCodePageIsAnErrorNamingIt) {
  // The //TRANSLIT and //IGNORE suffixes are iconv options that change how unconvertible
  // characters are treated. Accepting them would bypass the "?" rule, so such names count as
  // unknown.
  for (const char* name : {"NO-SUCH-PAGE", "UTF-8//TRANSLIT", "ISO-8859-1//IGNORE", ""}) {
    SCOPED_TRACE(name);
    for (const bool encoding : {true, false}) {
      try {
        // The converted text is dropped on purpose; only the exception matters, and both
        // directions must raise it.
        encoding ? EncodeText("a", name) : DecodeText("a", name);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.number(), 5);
        // The search includes the quotes, so that even the empty name has something to be found
        // by.
        EXPECT_NE(e.description().find(std::string("'") + name + "'"), std::string::npos)
            << e.description();
      }
    }
  }
}

TEST(CodePageTest, LongTextCrossesTheConversionBuffer) {
  std::string utf8;
  std::string gbk;
  // Each round adds 7 bytes of input and 3 of output, 21,000 and 9,000 in total. As 7 is odd, the
  // ends of a buffer with a power-of-two size fall at varying places within the characters, also
  // inside the emoji that needs replacing.
  for (int i = 0; i < 3000; ++i) {
    utf8 += "\xE4\xB8\xAD\xF0\x9F\x98\x80";
    gbk += "\xD6\xD0?";
  }
  EXPECT_EQ(EncodeText(utf8, "GBK"), gbk);
}

struct Utf16Case {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.label; }

class Utf16Test : public testing::TestWithParam<Utf16Case> {};

// Each row is used both ways, so it must be valid in both encodings; malformed input has its own
// test.
TEST_P(Utf16Test, RoundTrips) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Utf16Test,
    testing::Values(Utf16Case{"ascii", "Lee", u"Lee"}, Utf16Case{"two_byte", "\xC3\xA9", u"\u00E9"},
                    Utf16Case{"three_byte", "\xE4\xB8\xAD", u"\u4E2D"},
                    Utf16Case{"surrogate_pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    Utf16Case{"empty", "", u""}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(Utf16Test, InvalidInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  // As with code pages, a truncated sequence gives one replacement per byte, not one for the
  // whole.
  EXPECT_EQ(Utf8ToUtf16("\xE4\xB8"), u"\uFFFD\uFFFD");
  const std::string replacement = "\xEF\xBF\xBD";
  // The three ways for a surrogate to stand alone: a high one at the end, a low one with none
  // before it, and a high one followed by an ordinary letter. In the last case the "a" must be
  // kept and not consumed as the missing half.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), replacement);
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDC00}, u'a'}), replacement + "a");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xD800}, u'a'}), replacement + "a");
}

}  // namespace
}  // namespace q7
