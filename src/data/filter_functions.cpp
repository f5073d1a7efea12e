#include "data/filter_functions.h"

#include <array>

#include "platform/database/ascii_case.h"

namespace q7 {
namespace {

constexpr std::string_view kLower[] = {"lower"};
constexpr std::string_view kUpper[] = {"upper"};
constexpr std::string_view kLength[] = {"length", "len"};
constexpr std::string_view kSubstr[] = {"substr", "substring"};
constexpr std::string_view kTrim[] = {"trim"};
constexpr std::string_view kLtrim[] = {"ltrim"};
constexpr std::string_view kRtrim[] = {"rtrim"};
constexpr std::string_view kCoalesce[] = {"coalesce"};
constexpr std::string_view kIsNull[] = {"isnull", "ifnull"};
constexpr std::string_view kAbs[] = {"abs"};

// Coalesce takes any number of arguments; a filter needs few.
constexpr size_t kMostCoalesced = 16;

constexpr std::array<FilterFunction, 10> kFunctions{{
    {kLower, 1, 1, "lower", "LOWER"},
    {kUpper, 1, 1, "upper", "UPPER"},
    {kLength, 1, 1, "length", "LEN"},
    {kSubstr, 2, 3, "substr", "SUBSTRING"},
    {kTrim, 1, 1, "trim", "TRIM"},
    {kLtrim, 1, 1, "ltrim", "LTRIM"},
    {kRtrim, 1, 1, "rtrim", "RTRIM"},
    {kCoalesce, 2, kMostCoalesced, "coalesce", "COALESCE"},
    {kIsNull, 2, 2, "ifnull", "ISNULL"},
    {kAbs, 1, 1, "abs", "ABS"},
}};

constexpr std::array<std::string_view, 11> kSqliteNames{
    "lower", "upper", "length", "substr", "trim", "ltrim", "rtrim", "coalesce", "ifnull", "abs", "like"};

}  // namespace

const FilterFunction* FindFilterFunction(std::string_view name) {
  for (const FilterFunction& function : kFunctions) {
    for (std::string_view known : function.names) {
      if (EqualsIgnoringAsciiCase(name, known)) return &function;
    }
  }
  return nullptr;
}

std::span<const std::string_view> SqliteFilterFunctionNames() { return kSqliteNames; }

}  // namespace q7
