#include "delivery/mail/quoted_printable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace q7 {
namespace {

// 76 characters, one of them kept for the "=" of a soft break.
constexpr std::size_t kLongestLine = 75;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsPlainLiteral(char byte) {
  unsigned char u = static_cast<unsigned char>(byte);
  return u >= 33 && u <= 126 && byte != '=';
}

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
constexpr uint64_t kHighBits = 0x8080808080808080;

// The high bit of each byte of `word` that is zero, and only of those.
constexpr uint64_t ZeroBytes(uint64_t word) { return ~(((word & kLowBits) + kLowBits) | word | kLowBits); }

// Whether eight bytes go as they are by the rule of RunEnd: each a plain
// literal, or a blank followed by one within the word (so no two blanks in a
// row and none last).
bool LiteralWord(uint64_t word) {
  const uint64_t below33 = ~((word & kLowBits) + (0x80 - 33) * kOnes) & ~word & kHighBits;
  const uint64_t other = (word & kHighBits) | ZeroBytes(word ^ (0x7F * kOnes)) | ZeroBytes(word ^ ('=' * kOnes));
  const uint64_t blanks = ZeroBytes(word ^ (' ' * kOnes)) | ZeroBytes(word ^ ('\t' * kOnes));
  return ((below33 & ~blanks) | other) == 0 && (blanks & (blanks >> 8)) == 0 && (blanks >> 56) == 0;
}

#ifdef __SSE2__
// How many of the 16 bytes at `at` go as they are by the rule of RunEnd, or
// fewer: a blank last of the 16 stops it too, its next byte being unseen.
unsigned LiteralPrefix(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // Signed compares: bytes beyond ASCII are negative and fall outside.
  const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(32)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(127)));
  const __m128i literal = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')), printable);
  const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
  const unsigned literals = static_cast<unsigned>(_mm_movemask_epi8(literal));
  const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
  const unsigned stops = (~(literals | blanks) & 0xFFFF) | (blanks & ~(literals >> 1));
  return stops == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(stops));
}
#endif

// The end of the run from `at` on of bytes that go as they are: plain
// literals, and a blank between two of them (it ends no line). Sixteen or
// eight bytes at a time where they allow it.
std::size_t RunEnd(std::string_view bytes, std::size_t at) {
  const std::size_t size = bytes.size();
  for (;;) {
#ifdef __SSE2__
    while (at + 16 <= size) {
      const unsigned literal = LiteralPrefix(bytes.data() + at);
      at += literal;
      if (literal < 16) break;
    }
#endif
    uint64_t word;
    while (at + sizeof word <= size) {
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if (!LiteralWord(word)) break;
      at += sizeof word;
    }
    const std::size_t stop = std::min(at + sizeof word, size);
    while (at < stop && (IsPlainLiteral(bytes[at]) ||
                         (IsBlank(bytes[at]) && at + 1 < size && IsPlainLiteral(bytes[at + 1])))) {
      ++at;
    }
    if (at < stop || at == size) return at;
  }
}

}  // namespace

void QuotedPrintableBody::Append(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (pending_cr_ || pending_blank_ != 0 || !IsPlainLiteral(bytes[at])) {
      Take(bytes[at++]);
      continue;
    }
    // A run of bytes that go as they are is copied a line's room at a time;
    // only a "." at the start of a line takes the byte-wise way. A blank
    // between two such bytes goes as it is too: it ends no line.
    const std::size_t end = RunEnd(bytes, at);
    while (at < end) {
      if (line_length_ == kLongestLine) {
        Emit("=\r\n", 3);
        line_length_ = 0;
      }
      if (line_length_ == 0 && bytes[at] == '.') {
        Take(bytes[at++]);
        continue;
      }
      const std::size_t take = std::min(end - at, kLongestLine - line_length_);
      Emit(bytes.data() + at, take);
      line_length_ += take;
      at += take;
    }
  }
}

void QuotedPrintableBody::Take(char byte) {
  if (pending_cr_) {
    pending_cr_ = false;
    if (byte == '\n') {
      HardBreak();
      return;
    }
    FlushBlank(false);
    Encoded('\r');
  }
  if (byte == '\r') {
    pending_cr_ = true;
    return;
  }
  FlushBlank(false);
  if (IsBlank(byte)) {
    pending_blank_ = byte;
    return;
  }
  unsigned char u = static_cast<unsigned char>(byte);
  if (u >= 33 && u <= 126 && byte != '=') {
    Literal(byte);
  } else {
    Encoded(byte);
  }
}

void QuotedPrintableBody::HardBreak() {
  FlushBlank(true);
  Emit("\r\n", 2);
  line_length_ = 0;
}

void QuotedPrintableBody::FlushBlank(bool encoded) {
  if (pending_blank_ == 0) return;
  char blank = pending_blank_;
  pending_blank_ = 0;
  if (encoded) {
    Encoded(blank);
  } else {
    Literal(blank);
  }
}

void QuotedPrintableBody::Literal(char byte) { Token(&byte, 1); }

void QuotedPrintableBody::Encoded(char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  unsigned char u = static_cast<unsigned char>(byte);
  const char text[3] = {'=', kHex[u >> 4], kHex[u & 0x0F]};
  Token(text, 3);
}

void QuotedPrintableBody::Token(const char* text, std::size_t length) {
  if (line_length_ + length > kLongestLine) {
    Emit("=\r\n", 3);
    line_length_ = 0;
  }
  // A line that starts with "." would end the SMTP data at a server that
  // does not undo dot stuffing.
  if (line_length_ == 0 && length == 1 && text[0] == '.') {
    text = "=2E";
    length = 3;
  }
  Emit(text, length);
  line_length_ += length;
}

void QuotedPrintableBody::Emit(const char* text, std::size_t length) {
  if (out_ != nullptr) out_->append(text, length);
  size_ += length;
}

void QuotedPrintableBody::Finish() {
  if (pending_cr_) {
    pending_cr_ = false;
    FlushBlank(false);
    Encoded('\r');
  }
  FlushBlank(true);
  if (line_length_ > 0) {
    Emit("=\r\n", 3);
    line_length_ = 0;
  }
}

}  // namespace q7
