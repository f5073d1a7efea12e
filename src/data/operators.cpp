#include "data/operators.h"

#include <cmath>
#include <iostream>
#include <set>
#include <vector>

#include "data/filter_functions.h"
#include "data/recipient_filter.h"
#include "platform/conversions.h"
#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {
namespace {

constexpr const char* kOperatorColumns =
    "SELECT cUser_id, cUser_Name, cUserEmail, cUserHand, localeid FROM ZKSystem..ua_user ";
constexpr const char* kOperatorColumnNames[] = {"cUser_id", "cUser_Name", "cUserEmail", "cUserHand",
                                                "localeid"};

// What the all-mode statements read and call, where the engine can hold them
// to it: the user, authority and role tables, and the functions a written
// filter calls.
constexpr std::string_view kOperatorTables[] = {"Ua_User", "ua_holdauth", "UA_role"};

const StatementConfinement& OperatorConfinement() {
  static const StatementConfinement confinement{kOperatorTables, SqliteFilterFunctionNames()};
  return confinement;
}

std::string FilterCondition(const std::string& filter) {
  return filter.empty() ? std::string() : " And " + filter;
}

std::shared_ptr<Recordset> OpenClientSide(const std::string& sql, Connection& cn,
                                          const std::vector<Variant>& params,
                                          const StatementConfinement* confinement = nullptr) {
  auto rs = std::make_shared<Recordset>();
  rs->SetCursorLocation(kUseClient);
  rs->Open(sql, cn, -1, -1, kCmdText, params, confinement);
  return rs;
}

// The year is compared as a number: text that is no whole number is a type
// mismatch before any statement runs.
int32_t YearNumber(const Variant& year) {
  // For the text 2024.5 the truncated value 2024 differs, so it is refused here instead of
  // reaching the conversion to a whole number.
  const double value = ToDouble(year);
  if (std::trunc(value) != value) throw Error::TypeMismatch();
  return ToLong(Variant(value));
}

// The engine's text about a statement with everything from its first quote
// to its last (' or ") shown as '…': an engine quotes the values it could
// not use, a value may hold quotes of its own, and a value of a row must not
// reach a log that the request's sender may read.
std::string WithoutQuotedValues(const std::string& text) {
  const size_t first = text.find_first_of("'\"");
  if (first == std::string::npos) return text;
  const size_t last = text.find_last_of("'\"");
  const std::string after = last > first ? text.substr(last + 1) : std::string();
  return text.substr(0, first) + "'…'" + after;
}

// The filtered statement carries request text: whatever the engine says
// about it, about a value of a row included, goes to stderr (values left
// out), and the error that travels on to the result keeps only its number.
std::shared_ptr<Recordset> OpenFiltered(const std::string& sql, Connection& cn,
                                        const std::vector<Variant>& params) {
  try {
    return OpenClientSide(sql, cn, params, &OperatorConfinement());
  } catch (const Error& e) {
    std::cerr << "q7faalert: the recipient filter failed: error " << e.number() << ": "
              << TerminalText(WithoutQuotedValues(e.description())) << "\n";
    throw Error(e.number(), kRecipientFilterFailed);
  }
}

// The rows of `authority` whose user the filtered selection also returned. The
// filtered statement carries request text; what it returns only ever removes
// rows, and every value told comes from the statement that carries none.
std::shared_ptr<Recordset> KeepFiltered(Recordset& authority, Recordset& filtered) {
  // Ids are matched byte for byte, which works because both selections read the same column. If
  // the authority rows are u1, u2 and u3 and the filtered ones u2 and u9, the result is u2.
  std::set<std::string> kept;
  for (; !filtered.Eof(); filtered.MoveNext()) {
    const Variant& id = filtered.Field("cUser_id");
    if (id.kind() == VariantKind::String) kept.insert(id.AsString());
  }
  // Column names and row values both follow kOperatorColumnNames, so their positions agree. That
  // array has to name the columns selected by kOperatorColumns.
  ResultSet rows;
  rows.columns.assign(std::begin(kOperatorColumnNames), std::end(kOperatorColumnNames));
  for (; !authority.Eof(); authority.MoveNext()) {
    const Variant& id = authority.Field("cUser_id");
    if (id.kind() != VariantKind::String || !kept.contains(id.AsString())) continue;
    std::vector<Variant> row;
    for (const char* column : kOperatorColumnNames) row.push_back(authority.Field(column));
    rows.rows.push_back(std::move(row));
  }
  auto rs = std::make_shared<Recordset>(std::move(rows));
  rs->SetCursorLocation(kUseClient);
  return rs;
}

}  // namespace

// The first half of the UNION finds users who hold the authority themselves (iisuser = 1), the
// second the members of roles that hold it (iisuser = 0). The filter goes into both halves, where
// the alias `a` is the user row. A parameter marker inside it would shift the binding of the four
// values.
std::string AllModeOperatorSql(const std::string& filter) {
  const std::string narrowed = FilterCondition(filter);
  return std::string(kOperatorColumns) +
         "WHERE cUser_id IN ("
         "SELECT a.cUser_Id FROM zksystem..Ua_User a WHERE a.cUser_Id IN "
         "(SELECT DISTINCT cUser_Id FROM zksystem..ua_holdauth WHERE cacc_id = ? AND iYear = ? "
         "AND iisuser = 1 AND " + kAlertAuthorities + ")" + narrowed +
         " UNION "
         "SELECT a.cUser_Id FROM zksystem..Ua_User a WHERE a.cUser_Id IN "
         "(SELECT DISTINCT cUser_Id FROM zksystem..UA_role WHERE cGroup_Id IN "
         "(SELECT DISTINCT cUser_Id FROM zksystem..ua_holdauth WHERE cacc_id = ? AND iYear = ? "
         "AND iisuser = 0 AND " + kAlertAuthorities + "))" + narrowed + ")";
}

std::vector<std::string> SplitIds(const std::string& ids) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t comma; (comma = ids.find(',', start)) != std::string::npos; start = comma + 1) {
    pieces.push_back(ids.substr(start, comma - start));
  }
  // The text after the last comma is a piece even when it is empty: "u1,,u2" gives three pieces
  // and an empty text gives one, so list mode has at least one parameter.
  pieces.push_back(ids.substr(start));
  return pieces;
}

// A count of 3 gives "?, ?, ?". A count of 0 would give "IN ()", which SQL Server rejects.
std::string ListModeOperatorSql(size_t idCount) {
  std::string marks;
  for (size_t i = 0; i < idCount; ++i) marks += i == 0 ? "?" : ", ?";
  return std::string(kOperatorColumns) + "WHERE cUser_id IN (" + marks + ")";
}

std::shared_ptr<Recordset> AllModeOperators(Connection& cn, const std::string& filter,
                                            const std::string& account, int32_t year) {
  const std::vector<Variant> params{account, year, account, year};
  auto authority = OpenClientSide(AllModeOperatorSql(""), cn, params, &OperatorConfinement());
  if (filter.empty()) return authority;
  auto filtered = OpenFiltered(AllModeOperatorSql(filter), cn, params);
  return KeepFiltered(*authority, *filtered);
}

std::shared_ptr<Recordset> GetOperators(XmlDocument& dom, Connection& cn) {
  const bool allMode = NodeValue(dom.SelectSingleNode("//Notify/Object/@all")) == "checked";
  if (allMode) {
    const std::string filter = NodeValue(dom.SelectSingleNode("//Notify/Object/@filter"));
    auto root = dom.DocumentElement();
    const std::string account = ToText(NodeAttribute(root, "account"));
    const int32_t year = YearNumber(NodeAttribute(root, "year"));
    return AllModeOperators(cn, WriteRecipientFilter(filter, cn.Dialect()), account, year);
  }
  const std::vector<std::string> ids =
      SplitIds(NodeValue(dom.SelectSingleNode("//Notify/Object/@ids")));
  std::vector<Variant> params(ids.begin(), ids.end());
  return OpenClientSide(ListModeOperatorSql(ids.size()), cn, params);
}

}  // namespace q7
