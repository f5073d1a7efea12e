#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

#include "platform/error.h"

namespace q7 {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Owns one conversion descriptor for the length of one conversion.
class Converter {
 public:
  Converter(std::string_view to, std::string_view from) {
    // iconv reads suffixes such as "//TRANSLIT" or "//IGNORE" from the name,
    // which would replace the per-character rule of this file with guesses or
    // silent drops; such a name is no code page of ours.
    const bool plainNames = to.find('/') == std::string_view::npos &&
                            from.find('/') == std::string_view::npos && !to.empty() &&
                            !from.empty();
    if (plainNames) cd_ = iconv_open(std::string(to).c_str(), std::string(from).c_str());
    if (cd_ == Invalid()) {
      const std::string_view unknown = (to == "UTF-8") ? from : to;
      throw Error(errnum::kInvalidArgument, "Unknown code page: '" + std::string(unknown) + "'");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much of `in` as it can, appending to `out`. Returns 0 when
  // everything went through, otherwise the errno that stopped it (EILSEQ or
  // EINVAL) with `in` left at the offending input.
  int Convert(std::string_view& in, std::string& out) {
    char buffer[1024];
    while (true) {
      char* inPtr = const_cast<char*>(in.data());
      size_t inLeft = in.size();
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(cd_, in.empty() ? nullptr : &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = (result == static_cast<size_t>(-1)) ? errno : 0;
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      in.remove_prefix(in.size() - inLeft);
      if (error != E2BIG) return error;
    }
  }

  // Ends the output in the initial shift state, for stateful code pages.
  void Finish(std::string& out) {
    std::string_view none;
    Convert(none, out);
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_ = Invalid();
};

// The text with every byte that does not belong to a valid UTF-8 sequence
// replaced by `replacement`.
std::string ReplaceInvalidUtf8(std::string_view text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  // Valid runs are copied whole; most texts are one run.
  size_t runStart = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Char c = NextUtf8Char(text, pos);
    if (c.valid) {
      pos += c.length;
      continue;
    }
    out.append(text.substr(runStart, pos - runStart));
    out.append(replacement);
    pos += c.length;
    runStart = pos;
  }
  out.append(text.substr(runStart));
  return out;
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
    return;
  }
  const char32_t offset = code - 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

}  // namespace

Utf8Char NextUtf8Char(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};
  size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  if (pos + length > text.size()) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) return {};
    code = (code << 6) | (byte & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < minimum || code > 0x10FFFF || surrogate) return {};
  return {code, length, true};
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

namespace {

// EncodeText's work on an open converter, which it leaves in its initial state.
std::string EncodeWith(Converter& converter, std::string_view utf8) {
  const std::string valid = ReplaceInvalidUtf8(utf8, "?");
  std::string_view in = valid;
  std::string out;
  out.reserve(valid.size());
  while (converter.Convert(in, out) != 0 && !in.empty()) {
    // The input is valid UTF-8, so what stops iconv is a character that the
    // code page cannot hold: it becomes "?", written through the same
    // converter so that stateful code pages stay in step.
    std::string_view question = "?";
    converter.Convert(question, out);
    in.remove_prefix(NextUtf8Char(in, 0).length);
  }
  converter.Finish(out);
  return out;
}

bool IsUtf8Name(std::string_view codePage) {
  if (codePage.size() != 5) return false;
  const char* expected = "utf-8";
  for (size_t i = 0; i < 5; ++i) {
    const char c = codePage[i] >= 'A' && codePage[i] <= 'Z' ? static_cast<char>(codePage[i] - 'A' + 'a')
                                                            : codePage[i];
    if (c != expected[i]) return false;
  }
  return true;
}

}  // namespace

std::string EncodeText(std::string_view utf8, std::string_view codePage) {
  Converter converter(codePage, "UTF-8");
  return EncodeWith(converter, utf8);
}

class CodePageEncoder::Conversion {
 public:
  explicit Conversion(std::string_view codePage) : converter(codePage, "UTF-8") {}
  Converter converter;
};

CodePageEncoder::CodePageEncoder(std::string_view codePage) {
  // iconv turns valid UTF-8 into UTF-8 byte for byte: the check is the work.
  if (!IsUtf8Name(codePage)) conversion_ = std::make_unique<Conversion>(codePage);
}

CodePageEncoder::~CodePageEncoder() = default;

bool CodePageEncoder::KeepsUnchanged(std::string_view utf8) const {
  return !conversion_ && IsValidUtf8(utf8);
}

std::string CodePageEncoder::Encode(std::string_view utf8) {
  return conversion_ ? EncodeWith(conversion_->converter, utf8) : ReplaceInvalidUtf8(utf8, "?");
}

std::string DecodeText(std::string_view bytes, std::string_view codePage) {
  Converter converter("UTF-8", codePage);
  std::string_view in = bytes;
  std::string out;
  out.reserve(bytes.size());
  while (converter.Convert(in, out) != 0 && !in.empty()) {
    out.push_back('?');
    in.remove_prefix(1);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    // Runs of ASCII, most of a mail document, go over unit by unit.
    size_t ascii = pos;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    if (ascii > pos) {
      const size_t start = out.size();
      out.resize(start + (ascii - pos));
      for (size_t i = pos; i < ascii; ++i) out[start + (i - pos)] = static_cast<char16_t>(utf8[i]);
      pos = ascii;
      continue;
    }
    const Utf8Char c = NextUtf8Char(utf8, pos);
    AppendUtf16(out, c.valid ? c.code : kReplacementCharacter);
    pos += c.length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool pairFollows =
        high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
    if (pairFollows) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, (high || low) ? kReplacementCharacter : unit);
    }
  }
  return out;
}

std::string ValidUtf8(std::string_view text) { return ReplaceInvalidUtf8(text, "\xEF\xBF\xBD"); }

bool IsValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Char c = NextUtf8Char(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

}  // namespace q7
