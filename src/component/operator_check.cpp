#include "component/operator_check.h"

#include <cctype>
#include <string_view>

#include "notify/field_text.h"
#include "notify/row_check.h"
#include "notify/turn_plan.h"
#include "platform/conversions.h"
#include "platform/database/ascii_case.h"
#include "platform/error.h"
#include "platform/mailbox.h"

namespace q7 {
namespace {

std::string Operator(const Recordset& rsOperator, size_t row) {
  const Variant& id = rsOperator.Field("cUser_id");
  return id.IsNull() ? "the operator in row " + std::to_string(row + 1) + " (no cUser_id)"
                     : "operator " + ToText(id);
}

const char* Missing(const Variant& value) { return value.IsNull() ? " is Null" : " is empty"; }

// Whether `channel` takes the operator's `column` as text.
bool ReadsAsText(const Channel& channel, const RunContext& run, std::string_view column) {
  for (const ColumnRead& read : channel.Reads(run)) {
    if (read.of == ReadOf::kOperator && EqualsIgnoringAsciiCase(read.column, column)) return true;
  }
  return false;
}

// The findings of one operator's turn, as the dispatch loop takes it.
class TurnCheck {
 public:
  TurnCheck(const RunContext& run, const std::vector<Channel*>& on,
            const LocaleCatalogs& catalogs, Findings& findings)
      : run_(run), on_(on), catalogs_(catalogs), findings_(findings) {}

  void Check(Recordset& rs, size_t row) {
    const TurnPlan plan = PlanTurn(on_, run_, rs);
    const std::string who = Operator(rs, row);
    bool contactChannels = false;
    for (const TurnStep& step : plan.steps) {
      const Channel& channel = *step.channel;
      if (!channel.NeedsContact()) continue;
      contactChannels = true;
      const std::string_view column = channel.ContactColumn();
      if (column.empty()) continue;
      const Variant& contact = rs.Field(column);
      if (!MissingText(contact)) {
        CheckMailbox(who, column, contact);
        continue;
      }
      // A Null contact that the channel goes on to read fails the run; the
      // row check has said so.
      if (plan.served && contact.IsNull() && ReadsAsText(channel, run_, column)) continue;
      Add(who + ": " + std::string(column) + Missing(contact) + ": no " +
          std::string(channel.Labels().noun) + " to this operator");
    }
    const Variant& name = rs.Field("cUser_Name");
    if (!on_.empty() && !name.IsNull() && ToText(name).empty()) {
      Add(who + ": cUser_Name is empty: the log items of this operator name nobody");
    }
    const Variant& locale = rs.Field("localeid");
    if (plan.served && contactChannels && !locale.IsNull()) CheckLocale(who, ToText(locale));
  }

 private:
  // The mail library takes one mailbox, a display name allowed; anything
  // else is not sent, run after run.
  void CheckMailbox(const std::string& who, std::string_view column, const Variant& contact) {
    if (column != "cUserEmail" || IsOneMailbox(ToText(contact))) return;
    Add(who + ": cUserEmail \"" + ToText(contact) + "\" is not one mailbox: bad address, no mail to this operator");
  }

  void CheckLocale(const std::string& who, const std::string& locale) {
    if (locale.empty()) {
      Add(who + ": localeid is empty: the SMS and mail come in the default language");
    } else if (!catalogs_.HasOwnCatalog(locale)) {
      Add(who + ": localeid \"" + locale +
          "\" has no catalog of its own or of its language: the SMS and mail come in the "
          "default language");
    }
  }

  void Add(std::string finding) { findings_.push_back(std::move(finding)); }

  const RunContext& run_;
  const std::vector<Channel*>& on_;
  const LocaleCatalogs& catalogs_;
  Findings& findings_;
};

bool SameColumn(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Whether `finding` is of operator `id` and names `column` first.
bool NamesOperatorColumn(std::string_view finding, std::string_view id, std::string_view column) {
  const std::string head = "operator " + std::string(id) + ": ";
  if (!finding.starts_with(head)) return false;
  const std::string_view rest = finding.substr(head.size());
  const std::size_t end = rest.find_first_of(" :,");
  return end != std::string_view::npos && SameColumn(rest.substr(0, end), column);
}

}  // namespace

bool IsAcceptedFinding(const std::string& finding, const std::vector<std::string>& accept) {
  if (finding.find(": the run fails") != std::string::npos) return false;
  for (const std::string& entry : accept) {
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string::npos) continue;
    if (NamesOperatorColumn(finding, std::string_view(entry).substr(0, colon),
                            std::string_view(entry).substr(colon + 1))) {
      return true;
    }
  }
  return false;
}

void CheckOperators(const RunContext& run, const std::vector<Channel*>& on, Recordset& rsOperator,
                    Recordset& rsAlert, const LocaleCatalogs& catalogs, Findings& findings) {
  std::vector<std::string> badRows;
  try {
    CheckRowsBeforeSending(run, on, rsOperator, rsAlert, badRows);
  } catch (const Error& e) {
    if (e.number() != errnum::kInvalidUseOfNull) throw;
  }
  for (const std::string& row : badRows) {
    findings.push_back(row + ": the run fails with error 94 before it sends anything");
  }
  TurnCheck turn(run, on, catalogs, findings);
  size_t row = 0;
  for (rsOperator.MoveFirst(); !rsOperator.Eof(); rsOperator.MoveNext(), ++row) turn.Check(rsOperator, row);
  rsOperator.MoveFirst();
}

}  // namespace q7
