#include "delivery/sms/code_page.h"

#include <cerrno>

#include "platform/text_codec.h"

namespace q7::sms {
namespace {

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

iconv_t OpenToUtf8(const std::string& charset) {
  if (charset.empty() || charset.find('/') != std::string::npos) return kClosed;
  return iconv_open("UTF-8", charset.c_str());
}

// Converts as much of `in` as it can, appending to `out`; 0 when all of it
// went through, else the errno that stopped it, with `in` at that byte.
int Convert(iconv_t descriptor, std::string_view& in, std::string& out) {
  char buffer[1024];
  for (;;) {
    char* in_at = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char* out_at = buffer;
    size_t out_left = sizeof buffer;
    size_t done = iconv(descriptor, in.empty() ? nullptr : &in_at, &in_left, &out_at, &out_left);
    int error = done == static_cast<size_t>(-1) ? errno : 0;
    out.append(buffer, static_cast<size_t>(out_at - buffer));
    in.remove_prefix(in.size() - in_left);
    if (error != E2BIG) return error;
  }
}

}  // namespace

bool IsUtf8Name(const std::string& charset) {
  return charset.size() == 5 && (charset[0] | 0x20) == 'u' && (charset[1] | 0x20) == 't' &&
         (charset[2] | 0x20) == 'f' && charset[3] == '-' && charset[4] == '8';
}

bool CanConvertToUtf8(const std::string& charset) {
  iconv_t descriptor = OpenToUtf8(charset);
  if (descriptor == kClosed) return false;
  iconv_close(descriptor);
  return true;
}

Utf8Decoder::~Utf8Decoder() { Close(); }

void Utf8Decoder::Close() {
  if (descriptor_ != kClosed) iconv_close(descriptor_);
  descriptor_ = kClosed;
  charset_.clear();
}

bool Utf8Decoder::AppendUtf8(std::string_view text, const std::string& charset, std::string& out) {
  // iconv gives valid UTF-8 back byte for byte; only a text with invalid
  // bytes needs it, to replace them as it does.
  if (IsUtf8Name(charset) && IsValidUtf8(text)) {
    out.append(text);
    return true;
  }
  if (descriptor_ == kClosed || charset != charset_) {
    Close();
    descriptor_ = OpenToUtf8(charset);
    if (descriptor_ == kClosed) return false;
    charset_ = charset;
  }
  // Back to the initial state: a text cut short before leaves none behind.
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  while (Convert(descriptor_, text, out) != 0 && !text.empty()) {
    out.push_back('?');
    text.remove_prefix(1);
  }
  return true;
}

}  // namespace q7::sms
