// What may reach a terminal from data: each class a terminal could act on is
// one '?', everything else stays byte for byte.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

TEST(TerminalText, ShowsEachHiddenClassAsOneQuestionMark) {
  struct Case {
    const char* what;
    // Both are std::string so that a NUL can sit inside; that row passes its length, 9, because a
    // bare literal would end at the NUL. Some literals are split after a hex escape because
    // "\x7fb" would be read as one longer escape.
    std::string raw, shown;
  } cases[] = {
      {"plain text", "Lee 13800001234 lee@example.org", "Lee 13800001234 lee@example.org"},
      {"wide and accented letters", "\xe7\x8e\x8b\xe4\xbc\x9f \xc3\xa9 \xf0\x9f\x98\x80",
       "\xe7\x8e\x8b\xe4\xbc\x9f \xc3\xa9 \xf0\x9f\x98\x80"},
      {"a title and a colour", "ghost\x1b]2;TITLE\x07\x1b[41m", "ghost?]2;TITLE??[41m"},
      {"tab, line feed, carriage return, NUL", std::string("a\tb\nc\rd\0e", 9), "a?b?c?d?e"},
      {"DEL", "a\x7f" "b", "a?b"},
      {"C1: CSI, NEL, the last", "a\xc2\x9b" "b\xc2\x85" "c\xc2\x9f", "a?b?c?"},
      {"just past C1", "\xc2\xa0", "\xc2\xa0"},
      {"bidirectional embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
       "?????"},
      {"bidirectional isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "????"},
      {"marks beside the controls stay", "\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa"},
      {"a byte that opens nothing", "a\xff" "b\x80" "c", "a?b?c"},
      {"an overlong slash", "\xc0\xaf", "??"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "???"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"a sequence cut short", "ab\xe7\x8e", "ab??"},
      {"a sequence broken by ASCII", "\xe7" "a", "?a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalText(c.raw), c.shown) << c.what;
  }
}

// Width is counted in columns, not in bytes or characters: the two wide characters take six bytes
// and four columns, é takes two bytes and one column.
TEST(TerminalText, WidthCountsWideCharactersTwice) {
  EXPECT_EQ(TerminalWidth(""), 0u);
  EXPECT_EQ(TerminalWidth("Lee"), 3u);
  EXPECT_EQ(TerminalWidth("\xe7\x8e\x8b\xe4\xbc\x9f"), 4u);  // 王伟
  EXPECT_EQ(TerminalWidth("\xc3\xa9?"), 2u);
}

}  // namespace
}  // namespace q7
