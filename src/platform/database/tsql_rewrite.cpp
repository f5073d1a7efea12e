#include "platform/database/tsql_rewrite.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/database/ascii_case.h"
#include "platform/error.h"

namespace q7 {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '@' || u >= 0x80;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Text in which nothing is rewritten: string literals, quoted identifiers and
// comments. Returns where the piece starting at `pos` ends, or `pos` itself
// when no such piece starts there. An unclosed piece runs to the end.
size_t EndOfOpaque(std::string_view sql, size_t pos) {
  auto closedBy = [&](char close) {
    for (size_t i = pos + 1; i < sql.size(); ++i) {
      if (sql[i] != close) continue;
      if (i + 1 < sql.size() && sql[i + 1] == close) {
        ++i;  // a doubled closing character stands for itself
        continue;
      }
      return i + 1;
    }
    return sql.size();
  };
  switch (sql[pos]) {
    case '\'': return closedBy('\'');
    case '"': return closedBy('"');
    case '[': return closedBy(']');
    default: break;
  }
  if (sql.substr(pos, 2) == "--") return std::min(sql.find('\n', pos), sql.size());
  if (sql.substr(pos, 2) == "/*") {
    const size_t close = sql.find("*/", pos + 2);
    return close == kNone ? sql.size() : close + 2;
  }
  return pos;
}

size_t EndOfWord(std::string_view sql, size_t pos) {
  while (pos < sql.size() && IsWordChar(sql[pos])) ++pos;
  return pos;
}

size_t SkipSpace(std::string_view sql, size_t pos) {
  while (pos < sql.size() && IsSpace(sql[pos])) ++pos;
  return pos;
}

bool IsAt(std::string_view sql, size_t pos, char c) { return pos < sql.size() && sql[pos] == c; }

bool StartsName(std::string_view sql, size_t pos) {
  return pos < sql.size() && ((IsWordChar(sql[pos]) && !IsDigit(sql[pos])) || sql[pos] == '[' ||
                              sql[pos] == '"');
}

// One bracket pair of the statement, outside opaque text: where it opens and
// closes (kNone when it never closes) and how many commas stand at its own
// level.
struct Bracket {
  size_t open;
  size_t close = kNone;
  int commas = 0;
};

// Every bracket of `sql`, in the order in which they open, found in one pass
// so that a call's closing bracket is known without scanning for it again.
std::vector<Bracket> MatchBrackets(std::string_view sql) {
  std::vector<Bracket> brackets;
  std::vector<size_t> open;
  size_t pos = 0;
  while (pos < sql.size()) {
    const char c = sql[pos];
    if (c == '\'' || c == '"' || c == '[' || c == '-' || c == '/') {
      const size_t opaque = EndOfOpaque(sql, pos);
      if (opaque != pos) {
        pos = opaque;
        continue;
      }
    }
    if (c == '(') {
      open.push_back(brackets.size());
      brackets.push_back({pos});
    } else if (c == ')' && !open.empty()) {
      brackets[open.back()].close = pos;
      open.pop_back();
    } else if (c == ',' && !open.empty()) {
      ++brackets[open.back()].commas;
    }
    ++pos;
  }
  return brackets;
}

std::optional<int> ReadNumber(std::string_view sql, size_t& pos) {
  const size_t end = EndOfWord(sql, pos);
  int value = 0;
  auto [stop, ec] = std::from_chars(sql.data() + pos, sql.data() + end, value);
  if (ec != std::errc() || stop != sql.data() + end) return std::nullopt;
  pos = end;
  return value;
}

struct DecimalType {
  int precision = 18;  // SQL Server's defaults for a bare decimal
  int scale = 0;
};

// "decimal", "decimal(p)" or "decimal(p,s)" (or numeric) at `pos`; on success
// `pos` stands after it.
std::optional<DecimalType> ReadDecimalType(std::string_view sql, size_t& pos) {
  size_t p = SkipSpace(sql, pos);
  const size_t wordEnd = EndOfWord(sql, p);
  const std::string_view word = sql.substr(p, wordEnd - p);
  if (!EqualsIgnoringAsciiCase(word, "decimal") && !EqualsIgnoringAsciiCase(word, "numeric")) {
    return std::nullopt;
  }
  DecimalType type;
  p = SkipSpace(sql, wordEnd);
  if (IsAt(sql, p, '(')) {
    p = SkipSpace(sql, p + 1);
    auto precision = ReadNumber(sql, p);
    if (!precision) return std::nullopt;
    type.precision = *precision;
    p = SkipSpace(sql, p);
    if (IsAt(sql, p, ',')) {
      p = SkipSpace(sql, p + 1);
      auto scale = ReadNumber(sql, p);
      if (!scale) return std::nullopt;
      type.scale = *scale;
      p = SkipSpace(sql, p);
    }
    if (!IsAt(sql, p, ')')) return std::nullopt;
    ++p;
  }
  pos = p;
  return type;
}

class Rewriter {
 public:
  explicit Rewriter(std::string_view sql) : sql_(sql) { out_.reserve(sql.size()); }

  std::string Run() {
    while (pos_ < sql_.size()) {
      if (!converts_.empty() && pos_ == converts_.back().close) {
        EndDecimalConvert();
        continue;
      }
      const size_t opaque = EndOfOpaque(sql_, pos_);
      if (opaque != pos_) {
        const bool quotedName = sql_[pos_] == '[' || sql_[pos_] == '"';
        Copy(opaque);
        if (quotedName) JoinThreePartName();
      } else if (IsWordChar(sql_[pos_])) {
        Word();
      } else {
        Copy(pos_ + 1);
      }
    }
    return std::move(out_);
  }

 private:
  void Copy(size_t end) {
    out_.append(sql_.substr(pos_, end - pos_));
    pos_ = end;
  }

  void Word() {
    const size_t end = EndOfWord(sql_, pos_);
    const std::string_view word = sql_.substr(pos_, end - pos_);
    const bool qualified = !out_.empty() && out_.back() == '.';
    if (IsDigit(word.front()) || qualified) {
      Copy(end);
      if (!IsDigit(word.front())) JoinThreePartName();
      return;
    }
    if (EqualsIgnoringAsciiCase(word, "isnull") && IsCall(end)) {
      out_ += "ifnull";
      pos_ = end;
    } else if (EqualsIgnoringAsciiCase(word, "dbo") && IsAt(sql_, end, '.') &&
               StartsName(sql_, end + 1) && IsCall(EndOfWord(sql_, end + 1))) {
      pos_ = end + 1;
    } else if (EqualsIgnoringAsciiCase(word, "convert") && DecimalConvert(end)) {
      return;
    } else {
      Copy(end);
      JoinThreePartName();
    }
  }

  bool IsCall(size_t afterName) const { return IsAt(sql_, SkipSpace(sql_, afterName), '('); }

  // `db..table` names a table of the attached database `db`.
  void JoinThreePartName() {
    if (sql_.substr(pos_, 2) == ".." && StartsName(sql_, pos_ + 2)) {
      out_ += '.';
      pos_ += 2;
    }
  }

  // The bracket that opens at `pos`; every "(" outside opaque text has one.
  // The brackets are matched at the first Convert: most statements have none.
  const Bracket& BracketAt(size_t pos) {
    if (!brackets_matched_) {
      brackets_ = MatchBrackets(sql_);
      brackets_matched_ = true;
    }
    return *std::lower_bound(brackets_.begin(), brackets_.end(), pos,
                             [](const Bracket& b, size_t at) { return b.open < at; });
  }

  // Convert(decimal(p,s),x) after the word "Convert" that ends at `afterWord`:
  // writes the head of q7_decimal(x,p,s) and goes on with x, which the run
  // rewrites in place; EndDecimalConvert writes the tail at Convert's closing
  // bracket. A Convert that is unclosed or has a further argument stays.
  bool DecimalConvert(size_t afterWord) {
    size_t p = SkipSpace(sql_, afterWord);
    if (!IsAt(sql_, p, '(')) return false;
    const size_t open = p++;
    auto type = ReadDecimalType(sql_, p);
    if (!type) return false;
    p = SkipSpace(sql_, p);
    if (!IsAt(sql_, p, ',')) return false;
    const Bracket& call = BracketAt(open);
    if (call.close == kNone || call.commas != 1) return false;
    if (converts_.size() == kDeepestConvert) {
      throw Error(errnum::kInvalidArgument,
                  "The statement nests Convert(decimal...) more than " +
                      std::to_string(kDeepestConvert) + " deep");
    }
    out_ += kDecimalFunctionName;
    out_ += '(';
    converts_.push_back({call.close, *type});
    pos_ = p + 1;
    return true;
  }

  void EndDecimalConvert() {
    const DecimalType type = converts_.back().type;
    out_ += ',' + std::to_string(type.precision) + ',' + std::to_string(type.scale) + ')';
    converts_.pop_back();
    ++pos_;
  }

  struct OpenConvert {
    size_t close;
    DecimalType type;
  };

  std::string_view sql_;
  std::vector<Bracket> brackets_;
  bool brackets_matched_ = false;
  size_t pos_ = 0;
  std::string out_;
  std::vector<OpenConvert> converts_;  // the Converts around pos_, innermost last
};

}  // namespace

std::string RewriteTsql(std::string_view sql) { return Rewriter(sql).Run(); }

}  // namespace q7
