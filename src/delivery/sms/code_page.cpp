#include "delivery/sms/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace q7::sms {
namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
const size_t kIconvFailed = static_cast<size_t>(-1);

class Conversion {
 public:
  explicit Conversion(const std::string& charset)
      : descriptor_(iconv_open("UTF-8", charset.c_str())) {}
  ~Conversion() {
    if (is_open()) iconv_close(descriptor_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool is_open() const { return descriptor_ != kNoConversion; }

  // Converts as much as fits or until a byte cannot be converted; appends the
  // output to `out`. Returns 0 when all of the input was taken, else errno.
  int Step(char*& in, size_t& in_left, std::string& out) {
    char chunk[512];
    char* chunk_end = chunk;
    size_t chunk_left = sizeof chunk;
    size_t done = iconv(descriptor_, in ? &in : nullptr, &in_left, &chunk_end, &chunk_left);
    int failure = done == kIconvFailed ? errno : 0;
    out.append(chunk, static_cast<size_t>(chunk_end - chunk));
    return failure;
  }

 private:
  iconv_t descriptor_;
};

}  // namespace

bool CanConvertToUtf8(const std::string& charset) { return Conversion(charset).is_open(); }

std::optional<std::string> ToUtf8(std::string_view text, const std::string& charset) {
  Conversion conversion(charset);
  if (!conversion.is_open()) return std::nullopt;
  std::string input(text);
  char* in = input.data();
  size_t in_left = input.size();
  std::string out;
  while (in_left > 0) {
    int failure = conversion.Step(in, in_left, out);
    if (failure == EILSEQ || failure == EINVAL) {
      // An invalid or truncated sequence: mark it and resume at the next byte.
      out += '?';
      ++in;
      --in_left;
    } else if (failure != 0 && failure != E2BIG) {
      break;
    }
  }
  // Ends a shift state that a stateful code page may have left open.
  char* no_input = nullptr;
  size_t none = 0;
  while (conversion.Step(no_input, none, out) == E2BIG) {
  }
  return out;
}

}  // namespace q7::sms
