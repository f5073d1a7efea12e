#include "delivery/mail/plain_text_rendering.h"

#include <cstddef>
#include <vector>

#include "platform/text_codec.h"

namespace q7 {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kNoBreakSpace = 0xA0;
constexpr std::size_t kLongestReference = 12;  // "&#x10FFFF;" and a little
constexpr std::size_t kLongestName = 10;

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// The code point of a numeric reference's digits, or U+FFFD for one that
// names no character.
char32_t NumericReference(std::string_view digits) {
  bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
  if (hex) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  char32_t code = 0;
  for (char c : digits) {
    int value = IsAsciiDigit(c) ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (value < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
    if (code > 0x10FFFF) return kReplacementCharacter;
  }
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code == 0 || surrogate ? kReplacementCharacter : code;
}

// The character of the reference `name` (what stands between "&" and ";"),
// 0 when it is none the renderer knows.
char32_t Reference(std::string_view name) {
  if (!name.empty() && name[0] == '#') return NumericReference(name.substr(1));
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name == "nbsp") return kNoBreakSpace;
  return 0;
}

class Renderer {
 public:
  // The text of the alert's documents is shorter than their HTML; reserving
  // that spares the copies of a growing text.
  explicit Renderer(std::string_view html) : html_(html) { out_.reserve(html.size()); }

  std::string Run() {
    while (at_ < html_.size()) {
      char c = html_[at_];
      if (c == '<' && ReadMarkup()) continue;
      if (c == '&' && ReadReference()) continue;
      if (skipping_ > 0) {
        ++at_;
      } else if (IsAscii(c) && !IsSpace(c)) {
        AppendAsciiRun();
      } else if (IsAscii(c)) {
        ++at_;
        AppendCharacter(static_cast<char32_t>(c));
      } else {
        AppendOtherCharacter();
      }
    }
    FinishTable();
    return std::move(out_);
  }

 private:
  static bool EndsAsciiRun(char c) { return !IsAscii(c) || c == '<' || c == '&' || IsSpace(c); }

  // Printable ASCII up to the next markup, reference, blank or other
  // character, copied in one piece.
  void AppendAsciiRun() {
    std::size_t end = at_ + 1;
    while (end < html_.size() && !EndsAsciiRun(html_[end])) ++end;
    Current().append(html_.data() + at_, end - at_);
    at_ = end;
  }

  // A character beyond ASCII as it stands; a byte that starts none becomes
  // U+FFFD.
  void AppendOtherCharacter() {
    const Utf8Char c = NextUtf8Char(html_, at_);
    if (c.valid) {
      Current().append(html_.data() + at_, c.length);
    } else {
      Current().append(kReplacementUtf8);
    }
    at_ += c.length;
  }

  std::string& Current() { return in_cell_ ? cell_ : line_; }

  void AppendCharacter(char32_t code) {
    if (skipping_ > 0) return;
    std::string& text = Current();
    if (code < 0x80 && IsSpace(static_cast<char>(code))) {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else if (code == kNoBreakSpace) {
      text += ' ';
    } else {
      AppendUtf8(text, code);
    }
  }

  // A character reference at at_; false (and nothing read) when it is not one.
  bool ReadReference() {
    std::size_t end = html_.find(';', at_ + 1);
    if (end == std::string_view::npos || end - at_ > kLongestReference) return false;
    char32_t code = Reference(html_.substr(at_ + 1, end - at_ - 1));
    if (code == 0) return false;
    at_ = end + 1;
    AppendCharacter(code);
    return true;
  }

  // A tag, comment or declaration at at_; false when the "<" is plain text.
  bool ReadMarkup() {
    std::string_view rest = html_.substr(at_);
    if (rest.substr(0, 4) == "<!--") {
      std::size_t end = html_.find("-->", at_ + 4);
      at_ = end == std::string_view::npos ? html_.size() : end + 3;
      return true;
    }
    bool closing = rest.size() > 1 && rest[1] == '/';
    std::size_t name_start = at_ + (closing ? 2 : 1);
    bool declaration = !closing && rest.size() > 1 && (rest[1] == '!' || rest[1] == '?');
    if (!declaration && (name_start >= html_.size() || !IsAsciiLetter(html_[name_start]))) return false;
    // Longer names are no element the rendering knows; they are cut, unread.
    char name[kLongestName];
    std::size_t length = 0;
    std::size_t i = name_start;
    for (; i < html_.size() && (IsAsciiLetter(html_[i]) || IsAsciiDigit(html_[i])); ++i) {
      if (length < kLongestName) name[length] = Lower(html_[i]);
      ++length;
    }
    at_ = EndOfTag(i);
    if (!declaration && length <= kLongestName) Tag(std::string_view(name, length), closing);
    return true;
  }

  // The position after the ">" that ends a tag whose name ends at `from`; a
  // ">" inside a quoted attribute value does not end it.
  std::size_t EndOfTag(std::size_t from) const {
    char quote = 0;
    for (std::size_t i = from; i < html_.size(); ++i) {
      char c = html_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i + 1;
      }
    }
    return html_.size();
  }

  // Style and script hold raw text up to their end tag, "<" included.
  void SkipRawText(std::string_view name) {
    for (std::size_t i = html_.find("</", at_); i != std::string_view::npos; i = html_.find("</", i + 2)) {
      std::size_t k = 0;
      while (k < name.size() && i + 2 + k < html_.size() && Lower(html_[i + 2 + k]) == name[k]) ++k;
      if (k == name.size()) {
        at_ = EndOfTag(i + 2 + k);
        return;
      }
    }
    at_ = html_.size();
  }

  void Tag(std::string_view name, bool closing) {
    if (name == "style" || name == "script") {
      if (!closing) SkipRawText(name);
    } else if (name == "head" || name == "title") {
      skipping_ += closing ? (skipping_ > 0 ? -1 : 0) : 1;
    } else if (name == "body") {
      skipping_ = 0;
    } else if (skipping_ > 0) {
      // inside head: nothing shows
    } else if (name == "table") {
      TableTag(closing);
    } else if (name == "tr") {
      CloseRow();
      EndLine();
      in_row_ = !closing;
    } else if (name == "td" || name == "th") {
      CloseCell();
      in_cell_ = !closing;
      if (in_cell_) in_row_ = true;
    } else if (name == "br" && in_cell_) {
      AppendCharacter(' ');
    } else if (IsOneOf(name, {"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6"})) {
      EndLine();
    }
  }

  void TableTag(bool closing) {
    FinishTable();
    if (!closing && !out_.empty()) out_ += "\r\n";
  }

  // Ends the rows read so far; a label row with no rows after it shows as it
  // stands. Rows outside any table are read as one.
  void FinishTable() {
    CloseRow();
    EndLine();
    if (labels_taken_ && data_rows_ == 0) EmitJoined(labels_, {});
    labels_.clear();
    labels_taken_ = false;
    data_rows_ = 0;
  }

  void CloseCell() {
    if (!in_cell_) return;
    row_.emplace_back(Trimmed(cell_));
    cell_.clear();
    in_cell_ = false;
  }

  void CloseRow() {
    CloseCell();
    if (!in_row_ && row_.empty()) return;
    if (!labels_taken_) {
      labels_.swap(row_);
      labels_taken_ = true;
    } else {
      EmitJoined(row_, labels_);
      ++data_rows_;
    }
    row_.clear();
    in_row_ = false;
  }

  // One line of `values`, each after its label when it has one.
  void EmitJoined(const std::vector<std::string>& values, const std::vector<std::string>& labels) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) line += " | ";
      if (i < labels.size() && !labels[i].empty()) {
        line += labels[i];
        line += values[i].empty() ? ":" : ": ";
      }
      line += values[i];
    }
    Emit(line);
  }

  void EndLine() {
    Emit(line_);
    line_.clear();
  }

  void Emit(std::string_view line) {
    std::string_view text = Trimmed(line);
    if (text.empty()) return;
    out_ += text;
    out_ += "\r\n";
  }

  std::string_view html_;
  std::size_t at_ = 0;
  int skipping_ = 0;  // depth of head and title elements
  std::string out_;
  std::string line_;
  std::string cell_;
  bool in_cell_ = false;
  bool in_row_ = false;
  std::vector<std::string> row_;
  std::vector<std::string> labels_;
  bool labels_taken_ = false;
  std::size_t data_rows_ = 0;
};

}  // namespace

std::string PlainTextOfHtml(std::string_view html) { return Renderer(html).Run(); }

}  // namespace q7
