#include "delivery/sms/json_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/text_codec.h"

namespace q7::sms {
namespace {

// What a byte asks of the writer: nothing (most bytes, copied with the run
// they stand in), an escape, or, in a text still to be checked, the start of
// a character beyond ASCII.
enum class ByteKind : unsigned char { kPlain, kEscape, kBeyondAscii };

constexpr std::array<ByteKind, 256> MakeKinds() {
  std::array<ByteKind, 256> kinds{};
  for (size_t byte = 0; byte < 256; ++byte) {
    if (byte < 0x20 || byte == '"' || byte == '\\') {
      kinds[byte] = ByteKind::kEscape;
    } else if (byte >= 0x80) {
      kinds[byte] = ByteKind::kBeyondAscii;
    }
  }
  return kinds;
}

constexpr std::array<ByteKind, 256> kKinds = MakeKinds();

// The escape for `c`, or nullptr when it is written as \u00xx.
const char* ShortEscape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

void AppendEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (const char* escape = ShortEscape(c)) {
    out.append(escape);
    return;
  }
  const auto byte = static_cast<unsigned char>(c);
  const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
  out.append(unicode, 6);
}

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// Non-zero when a byte of `word` is zero (no false negatives).
constexpr uint64_t ZeroByteIn(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// Whether none of eight bytes can need a look: no control, '"' or '\\', and
// with `check` nothing beyond ASCII. False may also come for a word that
// holds none (a borrow), never the other way round.
bool PlainWord(uint64_t word, bool check) {
  uint64_t flagged = ((word - 0x20 * kOnes) & ~word & kHighBits) | ZeroByteIn(word ^ ('"' * kOnes)) |
                     ZeroByteIn(word ^ ('\\' * kOnes));
  if (check) flagged |= word & kHighBits;
  return flagged == 0;
}

bool PlainByte(char c, bool check) {
  const ByteKind kind = kKinds[static_cast<unsigned char>(c)];
  return check ? kind == ByteKind::kPlain : kind != ByteKind::kEscape;
}

#ifdef __SSE2__
// The first of 16 bytes at `at` that is not plain, or 16.
unsigned FirstToLookAt(const char* at, bool check) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // A signed compare: below 0x20 and, with `check`, beyond ASCII as well.
  __m128i flagged = check ? _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))
                          : _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
  flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
  flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(flagged));
  return mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
}
#endif

// The first byte from `from` on that is not plain: an escape always, a byte
// beyond ASCII only when `check`. Plain bytes are passed 16 or 8 at a time;
// only a word that holds a byte to look at is walked byte by byte.
size_t RunEnd(std::string_view text, size_t from, bool check) {
  const char* data = text.data();
  const size_t size = text.size();
#ifdef __SSE2__
  while (from + 16 <= size) {
    const unsigned plain = FirstToLookAt(data + from, check);
    from += plain;
    if (plain < 16) return from;
  }
#endif
  for (;;) {
    uint64_t word;
    while (from + sizeof word <= size) {
      std::memcpy(&word, data + from, sizeof word);
      if (!PlainWord(word, check)) break;
      from += sizeof word;
    }
    const size_t stop = std::min(from + sizeof word, size);
    while (from < stop && PlainByte(data[from], check)) ++from;
    if (from < stop || from == size) return from;
  }
}

// The JSON string of `text`, copied run by run between the bytes that need a
// look; with `check`, false (and `out` as it was) at the first byte that is
// not valid UTF-8.
bool AppendString(std::string& out, std::string_view text, bool check) {
  const size_t start = out.size();
  out.push_back('"');
  size_t plain_from = 0;
  for (size_t i = RunEnd(text, 0, check); i < text.size(); i = RunEnd(text, i, check)) {
    if (kKinds[static_cast<unsigned char>(text[i])] == ByteKind::kBeyondAscii) {
      const Utf8Char c = NextUtf8Char(text, i);
      if (!c.valid) {
        out.resize(start);
        return false;
      }
      i += c.length;
      continue;
    }
    out.append(text.data() + plain_from, i - plain_from);
    AppendEscape(out, text[i]);
    plain_from = ++i;
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
  out.push_back('"');
  return true;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) { AppendString(out, utf8, false); }

bool AppendCheckedJsonString(std::string& out, std::string_view text) {
  return AppendString(out, text, true);
}

}  // namespace q7::sms
