#pragma once
// Quoted-printable (RFC 2045) for message bodies that are mostly ASCII text.
#include <cstddef>
#include <string>
#include <string_view>

namespace q7 {

// A MIME body in quoted-printable, written straight into `out` as the bytes
// arrive, or only counted when `out` is null. CRLF in the data becomes a line
// break; every other byte outside printable ASCII, "=", a lone CR or LF, a
// blank before a line break and a "." that starts a line are written as =XX;
// lines hold at most 76 characters, longer ones are split by soft breaks
// ("=" at the line's end). A body whose data does not end in CRLF ends with a
// soft break, so that a reader decodes exactly the bytes handed over: no
// line end is added. Bytes handed over in any number of pieces give the same
// text as all of them at once.
class QuotedPrintableBody {
 public:
  explicit QuotedPrintableBody(std::string* out) : out_(out) {}
  QuotedPrintableBody(const QuotedPrintableBody&) = delete;
  QuotedPrintableBody& operator=(const QuotedPrintableBody&) = delete;

  void Append(std::string_view bytes);
  // Writes what is still held back. Nothing may be appended afterwards.
  void Finish();
  // The characters written (or counted) so far.
  std::size_t size() const { return size_; }

 private:
  void Take(char byte);
  void HardBreak();
  void FlushBlank(bool encoded);
  void Literal(char byte);
  void Encoded(char byte);
  void Token(const char* text, std::size_t length);
  void Emit(const char* text, std::size_t length);

  std::string* out_;
  std::size_t size_ = 0;
  std::size_t line_length_ = 0;
  bool pending_cr_ = false;
  char pending_blank_ = 0;  // a blank held back until it is known not to end a line
};

}  // namespace q7
