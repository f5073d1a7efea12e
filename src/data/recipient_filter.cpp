/*
 * Parses a filter by recursive descent and builds the SQL text in the same pass: each method takes
 * its tokens from at_ onward and returns the text of its construct, or throws through Refuse.
 * Condition, Conjunction and Negation settle what binds to what, Predicate and Value read the
 * parts below them, and parentheses and function calls lead back up. Names come out of fixed
 * tables and strings are quoted again. Tokens stay stored once read, which lets the parser look
 * ahead and step back to name an earlier one.
 */
#include "data/recipient_filter.h"

#include <array>
#include <deque>
#include <vector>

#include "data/filter_functions.h"
#include "data/filter_tokens.h"
#include "platform/database/ascii_case.h"

namespace q7 {
namespace {

constexpr std::array<std::string_view, 5> kUserColumns{"cUser_Id", "cUser_Name", "cUserEmail",
                                                       "cUserHand", "localeid"};

// The word after which another word would be a function, column or keyword
// of the filter, none of which any engine reads as a name of its own.
constexpr std::array<std::string_view, 9> kKeywords{"AND", "OR",  "NOT",     "LIKE", "ESCAPE",
                                                    "IN",  "IS",  "BETWEEN", "NULL"};

// SQL Server's SUBSTRING needs a length: this one reaches past any text.
constexpr std::string_view kRestOfText = "2147483647";

bool IsKeyword(std::string_view word) {
  for (std::string_view keyword : kKeywords) {
    if (EqualsIgnoringAsciiCase(word, keyword)) return true;
  }
  return false;
}

// The pointer leads into the constant table, so it stays valid and carries the table's spelling:
// CUSER_ID is written as cUser_Id.
const std::string_view* FindColumn(std::string_view name) {
  for (const std::string_view& column : kUserColumns) {
    if (EqualsIgnoringAsciiCase(name, column)) return &column;
  }
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool OnlyBlanks(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

std::string Shown(const FilterToken& token) {
  switch (token.kind) {
    case FilterTokenKind::kEnd: return "";
    case FilterTokenKind::kString: return ShownToken("'" + token.text + "'");
    case FilterTokenKind::kNationalString: return ShownToken("N'" + token.text + "'");
    default: return ShownToken(token.text);
  }
}

// Reads the tokens by the grammar and writes each construct as it is read.
class FilterWriter {
 public:
  FilterWriter(std::string_view filter, SqlDialect dialect) : reader_(filter), dialect_(dialect) {}

  std::string Write() {
    std::string out = Condition();
    // A condition can end before the tokens do: in cUser_Id = 'a') the last parenthesis is left
    // over and must be refused, not dropped.
    if (Current().kind != FilterTokenKind::kEnd) Refuse("AND, OR or the end was expected");
    return out;
  }

 private:
  // The token `ahead` of the current one, read when first needed. A deque
  // keeps the tokens already read where they are.
  const FilterToken& Ahead(size_t ahead) {
    while (tokens_.size() <= at_ + ahead) tokens_.push_back(reader_.Next());
    return tokens_[at_ + ahead];
  }
  const FilterToken& Current() { return Ahead(0); }

  // Names the current token, so at_ has to stand on the one at fault when this is called.
  [[noreturn]] void Refuse(std::string_view why) {
    const FilterToken& token = Current();
    RefuseFilter(token.kind == FilterTokenKind::kEnd ? "end of filter" : Shown(token), token.offset, why);
  }

  bool AtKeyword(std::string_view keyword) {
    return Current().kind == FilterTokenKind::kWord && EqualsIgnoringAsciiCase(Current().text, keyword);
  }
  bool AtMark(std::string_view mark) {
    return Current().kind == FilterTokenKind::kMark && Current().text == mark;
  }
  bool TakeKeyword(std::string_view keyword) {
    if (!AtKeyword(keyword)) return false;
    ++at_;
    return true;
  }
  bool TakeMark(std::string_view mark) {
    if (!AtMark(mark)) return false;
    ++at_;
    return true;
  }
  void ExpectKeyword(std::string_view keyword) {
    if (!TakeKeyword(keyword)) Refuse(std::string(keyword) + " was expected");
  }
  void ExpectMark(std::string_view mark) {
    if (!TakeMark(mark)) Refuse("\"" + std::string(mark) + "\" was expected");
  }

  // Bounds the recursion of one nested construct.
  class Nested {
   public:
    explicit Nested(FilterWriter& writer) : writer_(writer) {
      // Negation takes a level even for a plain predicate, and each parenthesis, NOT or call
      // around or inside it takes one more. With a limit of 32, a plain comparison may stand in 31
      // parentheses and the 32nd is refused. Terms side by side under AND or OR give their level
      // back.
      if (++writer_.depth_ > kDeepestFilter) {
        writer_.Refuse("the filter nests deeper than " + std::to_string(kDeepestFilter) + " levels");
      }
    }
    ~Nested() { --writer_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    FilterWriter& writer_;
  };

  // No parentheses are added around the parts, as SQL also binds AND tighter than OR and NOT
  // tighter than AND.
  std::string Condition() {
    std::string out = Conjunction();
    while (TakeKeyword("OR")) out += " OR " + Conjunction();
    return out;
  }

  std::string Conjunction() {
    std::string out = Negation();
    while (TakeKeyword("AND")) out += " AND " + Negation();
    return out;
  }

  std::string Negation() {
    Nested nested(*this);
    if (TakeKeyword("NOT")) return "NOT " + Negation();
    if (TakeMark("(")) {
      std::string inner = Condition();
      ExpectMark(")");
      return "(" + inner + ")";
    }
    return Predicate();
  }

  std::string Predicate() {
    std::string left = Value();
    static constexpr std::array<std::string_view, 7> kCompare{"=", "<>", "!=", "<", ">", "<=", ">="};
    for (std::string_view compare : kCompare) {
      if (TakeMark(compare)) return left + " " + std::string(compare == "!=" ? "<>" : compare) + " " + Value();
    }
    if (TakeKeyword("IS")) {
      const std::string is = TakeKeyword("NOT") ? " IS NOT " : " IS ";
      return left + is + Null();
    }
    const std::string negated = TakeKeyword("NOT") ? " NOT" : "";
    if (TakeKeyword("LIKE")) {
      // Read in a statement of its own: Value and Escape both move at_, and the operands of + have
      // no fixed order of evaluation.
      const std::string pattern = Value();
      return left + negated + " LIKE " + pattern + Escape();
    }
    if (TakeKeyword("IN")) return left + negated + " IN (" + LiteralList() + ")";
    if (TakeKeyword("BETWEEN")) {
      std::string low = Value();
      // This AND belongs to BETWEEN and is taken before Conjunction can see it: in localeid
      // BETWEEN 1 AND 5 AND cUser_Id = 'a' only the second one joins two predicates.
      ExpectKeyword("AND");
      return left + negated + " BETWEEN " + low + " AND " + Value();
    }
    Refuse(negated.empty() ? "a comparison, LIKE, IN, BETWEEN or IS was expected"
                           : "LIKE, IN or BETWEEN was expected");
  }

  std::string Null() {
    ExpectKeyword("NULL");
    return "NULL";
  }

  std::string Escape() {
    if (!TakeKeyword("ESCAPE")) return "";
    // Literal alone would also accept a number here.
    if (Current().kind != FilterTokenKind::kString && Current().kind != FilterTokenKind::kNationalString) {
      Refuse("a string literal was expected after ESCAPE");
    }
    return " ESCAPE " + Literal();
  }

  std::string LiteralList() {
    ExpectMark("(");
    std::string out = Literal();
    while (TakeMark(",")) out += ", " + Literal();
    ExpectMark(")");
    return out;
  }

  std::string Value() {
    const FilterToken& token = Current();
    if (token.kind != FilterTokenKind::kWord) return Literal();
    if (IsKeyword(token.text)) Refuse("a value was expected");
    // The tokens decide, not the spacing, so blanks between a function's name and its parenthesis
    // are allowed.
    if (Ahead(1).kind == FilterTokenKind::kMark && Ahead(1).text == "(") return Call();
    return Column();
  }

  std::string Column() {
    // A lone a without a dot is looked up as a column and refused; a.localeid and localeid both
    // come out as a.localeid.
    if (EqualsIgnoringAsciiCase(Current().text, "a") && Ahead(1).kind == FilterTokenKind::kMark &&
        Ahead(1).text == ".") {
      at_ += 2;
      if (Current().kind != FilterTokenKind::kWord) Refuse("a column of the user row was expected");
    }
    const std::string_view* column = FindColumn(Current().text);
    if (column == nullptr) Refuse("not a column of the user row");
    ++at_;
    return "a." + std::string(*column);
  }

  std::string Call() {
    const FilterFunction* function = FindFilterFunction(Current().text);
    if (function == nullptr) Refuse("not a function a filter may call");
    Nested nested(*this);
    const size_t named = at_;
    // Steps over the name and the parenthesis that Value has already seen behind it.
    at_ += 2;
    std::vector<std::string> args{Value()};
    while (TakeMark(",")) args.push_back(Value());
    ExpectMark(")");
    if (args.size() < function->min_args || args.size() > function->max_args) {
      // The arguments are already consumed by now, so going back to the name makes the error point
      // at the function and not at what follows its call.
      at_ = named;
      Refuse(ArgumentCount(*function));
    }
    return Written(*function, args);
  }

  static std::string ArgumentCount(const FilterFunction& function) {
    const std::string least = std::to_string(function.min_args);
    if (function.min_args == function.max_args) return "the function takes " + least + " argument(s)";
    return "the function takes " + least + " to " + std::to_string(function.max_args) + " arguments";
  }

  std::string Written(const FilterFunction& function, std::vector<std::string> args) const {
    if (dialect_ == SqlDialect::kTransactSql) {
      // TRIM came late to SQL Server; SUBSTRING always needs its length.
      if (function.tsql_name == "TRIM") return "LTRIM(RTRIM(" + args[0] + "))";
      // With two arguments, SUBSTRING(x, 2) is written as SUBSTRING(x, 2, 2147483647).
      if (function.tsql_name == "SUBSTRING" && args.size() == 2) args.emplace_back(kRestOfText);
    }
    std::string out(dialect_ == SqlDialect::kTransactSql ? function.tsql_name : function.sqlite_name);
    for (size_t i = 0; i < args.size(); ++i) out += (i == 0 ? "(" : ", ") + args[i];
    return out + ")";
  }

  std::string Literal() {
    // The reference stays on this token when at_ moves on, so its text can still be used after the
    // increment.
    const FilterToken& token = Current();
    switch (token.kind) {
      case FilterTokenKind::kString: ++at_; return Quoted(token.text, false);
      case FilterTokenKind::kNationalString: ++at_; return Quoted(token.text, true);
      case FilterTokenKind::kNumber: ++at_; return token.text;
      case FilterTokenKind::kMark:
        // The sign and the number are separate tokens: - 5 is written as -5, while a second minus
        // is refused, so two dashes never meet outside a string.
        if (token.text == "-" && Ahead(1).kind == FilterTokenKind::kNumber) {
          std::string negative = "-" + Ahead(1).text;
          at_ += 2;
          return negative;
        }
        break;
      default: break;
    }
    Refuse("a value was expected");
  }

  // SQLite's strings are all Unicode; on SQL Server N'...' stays national.
  std::string Quoted(const std::string& value, bool national) const {
    std::string out = national && dialect_ == SqlDialect::kTransactSql ? "N'" : "'";
    // Undoes the tokenizer's merging of quotes: the value O'Brien becomes 'O''Brien'. Undoubled, a
    // quote in the value would end the literal and the rest would be read as SQL.
    for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }

  FilterTokenReader reader_;
  std::deque<FilterToken> tokens_;
  SqlDialect dialect_;
  // An index into tokens_, not a byte offset.
  size_t at_ = 0;
  size_t depth_ = 0;
};

}  // namespace

std::string WriteRecipientFilter(std::string_view filter, SqlDialect dialect) {
  // The grammar needs at least one predicate, so an empty filter would be refused by the parser;
  // returned empty, it tells AllModeOperators to skip the filtered statement.
  if (OnlyBlanks(filter)) return std::string(filter);
  return FilterWriter(filter, dialect).Write();
}

}  // namespace q7
