/*
 * Looks in an account's data for whatever would make a run stop, fail or pass somebody over, and
 * appends a sentence on each to the caller's findings. The checks share no state and can be called
 * separately; the two on module settings read them through the run's own statements, so they see
 * the values the run would see. Bad setting values become findings, but a database error outside
 * the few try blocks goes on to the caller.
 */
#include "data/data_check.h"

#include <map>
#include <set>

#include "data/operators.h"
#include "data/period_check.h"
#include "data/term_data_sql.h"
#include "platform/conversions.h"
#include "platform/error.h"

namespace q7 {
namespace {

constexpr const char* kStopsQuietly = ": the run stops and tells nobody";

std::string FailsWith(const Error& e) {
  return ": the run fails with error " + std::to_string(e.number());
}

// A setting's value as the check shows it: quoted, since it may be blank.
std::string Shown(const Variant& value) { return "\"" + ToText(value) + "\""; }

// Reads the one row of a module setting through the run's own statement;
// nothing when the row is missing.
std::optional<Variant> ModuleSetting(Connection& cn, const char* sql) {
  std::shared_ptr<Recordset> rs = cn.Execute(sql);
  // A recordset just opened stands before its first row only when it has none. A row whose value
  // is Null is a different case and comes back as a Null variant.
  if (rs->Bof()) return std::nullopt;
  Variant value = rs->Field("cValue");
  rs->Close();
  return value;
}

// The columns of fa_Cards that the asset statement names for `period`, read
// from no row: the statement fails where this fails.
std::string PeriodColumnsProbe(int16_t period) {
  // Period 1 names dblDeprT1, lDeprMonths0 and lDeprMonths1; period 12 names dblDeprT12,
  // lDeprMonths11 and lDeprMonths12. The condition 1 = 0 keeps rows out while the column names
  // must still resolve.
  const std::string p = std::to_string(period);
  return "SELECT dblDeprT" + p + ", lDeprMonths" + std::to_string(period - 1) + ", lDeprMonths" +
         p + " FROM fa_Cards WHERE 1 = 0";
}

// The run's period, or nothing with a finding where it stops or fails.
std::optional<int16_t> PeriodOf(const Variant& value, Findings& findings) {
  const std::string where = "accinformation: iLastPeriod ";
  int16_t period = 0;
  try {
    period = ToInteger(value);
  } catch (const Error& e) {
    // Overflow means a number too large for a 16-bit period; any other conversion error is worded
    // as not a number.
    const bool overflow = e.number() == errnum::kOverflow;
    findings.push_back(where + Shown(value) + (overflow ? " is out of range" : " is not a number") +
                       FailsWith(e));
    return std::nullopt;
  }
  if (period == 0) {
    // Tells a plain zero from a value that only converts to zero: "0.4" is quoted and reported as
    // period 0.
    const std::string text = ToText(value);
    findings.push_back(where + (text == "0" ? "is 0 or Null" : Shown(value) + " is period 0") +
                       kStopsQuietly);
    return std::nullopt;
  }
  // A remark only, since the run would go on: 7.2 adds this finding and still returns 7.
  if (ToDouble(value) != period) {
    findings.push_back(where + Shown(value) + " is not a whole number: the run takes period " +
                       std::to_string(period));
  }
  return period;
}

}  // namespace

std::optional<int16_t> CheckLastPeriod(Connection& cn, Findings& findings) {
  const std::optional<Variant> value = ModuleSetting(cn, kLastPeriodSql);
  if (!value) {
    findings.push_back(std::string("accinformation: no iLastPeriod row of csysid 'fa'") + kStopsQuietly);
    return std::nullopt;
  }
  const std::optional<int16_t> period = PeriodOf(*value, findings);
  if (!period) return std::nullopt;
  const std::string where = "accinformation: iLastPeriod " + std::to_string(*period);
  // Zero was dealt with in PeriodOf, so this catches negatives. It must come before the probe,
  // where -1 would give dblDeprT-1, which SQL reads as a subtraction.
  if (*period < 1) {
    findings.push_back(where + " is out of range: periods start at 1, and the run's asset "
                               "statement fails");
    return std::nullopt;
  }
  // No highest period is written down here: the columns that fa_Cards really has decide it.
  try {
    cn.Execute(PeriodColumnsProbe(*period));
  } catch (const Error& e) {
    findings.push_back(where + " is out of range: fa_Cards lacks a column of the period (" +
                       e.description() + ")" + FailsWith(e));
    return std::nullopt;
  }
  return period;
}

void CheckWritableDate(Connection& cn, Findings& findings) {
  const std::optional<Variant> value = ModuleSetting(cn, kWritableDateSql);
  if (!value) {
    findings.push_back(std::string("accinformation: no dWritableDate row of csysid 'fa'") +
                       kStopsQuietly);
    return;
  }
  try {
    // Both cases in the message arrive as serial 0.0, so one comparison covers them; text that is
    // no date throws instead and is reported below.
    if (ToDate(*value).serial == 0.0) {
      findings.push_back(std::string("accinformation: dWritableDate is Null or the zero date") +
                         kStopsQuietly);
    }
  } catch (const Error& e) {
    findings.push_back("accinformation: dWritableDate " + Shown(*value) + " is not a date" +
                       FailsWith(e));
  }
}

void CheckAccountItem(LoginComponent& login, const std::string& account, const std::string& year,
                      Findings& findings) {
  std::string value;
  // A missing item and an empty one are both findings, and found is kept to word them differently.
  const bool found = login.GetAccountInfo(kAccountItemFirstDay, value);
  if (found && !value.empty()) return;
  findings.push_back("UA_AccountInfo: item " + std::to_string(kAccountItemFirstDay) +
                     " of account " + account + ", year " + year +
                     (found ? " is empty" : " is missing") +
                     ": the asset statement counts the period of every date from it (the first "
                     "day of period 1)");
}

void CheckHoldersWithoutUser(Connection& cn, const std::string& account, int32_t year,
                             Findings& findings) {
  // Bound by position, account first and year second, and used by both statements, so their
  // placeholders must keep that order.
  const std::vector<Variant> params{account, year};
  const std::string holders =
      std::string("SELECT DISTINCT h.cUser_Id AS cUser_Id FROM zksystem..ua_holdauth h "
                  "WHERE h.cacc_id = ? AND h.iYear = ? AND h.iisuser = 1 AND ") +
      kAlertAuthorities +
      " AND NOT EXISTS (SELECT 1 FROM zksystem..Ua_User u WHERE u.cUser_Id = h.cUser_Id)"
      " ORDER BY cUser_Id";
  const std::string where = " of account " + account + ", year " + std::to_string(year);
  for (auto rs = cn.Execute(holders, -1, params); !rs->Eof(); rs->MoveNext()) {
    findings.push_back("ua_holdauth: user " + ToText(rs->Field("cUser_Id")) +
                       " holds the alert authority" + where +
                       " but has no Ua_User row: the run does not tell them");
  }
  // Here iisuser = 0 marks the holder as a role, so ua_holdauth's cUser_Id is matched with
  // cGroup_Id. DISTINCT works on the pair: a user without a row who is in two such roles gives two
  // findings.
  const std::string members =
      std::string("SELECT DISTINCT r.cGroup_Id AS cGroup_Id, r.cUser_Id AS cUser_Id "
                  "FROM zksystem..UA_role r WHERE r.cGroup_Id IN (SELECT cUser_Id FROM "
                  "zksystem..ua_holdauth WHERE cacc_id = ? AND iYear = ? AND iisuser = 0 AND ") +
      kAlertAuthorities +
      ") AND NOT EXISTS (SELECT 1 FROM zksystem..Ua_User u WHERE u.cUser_Id = r.cUser_Id)"
      " ORDER BY cGroup_Id, cUser_Id";
  for (auto rs = cn.Execute(members, -1, params); !rs->Eof(); rs->MoveNext()) {
    findings.push_back("UA_role: user " + ToText(rs->Field("cUser_Id")) + ", member of role " +
                       ToText(rs->Field("cGroup_Id")) + " which holds the alert authority" + where +
                       ", has no Ua_User row: the run does not tell them");
  }
}

void CheckListedIdsWithoutUser(Connection& cn, const std::vector<std::string>& ids,
                               Findings& findings) {
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    // An id listed twice is looked up and reported once.
    if (!seen.insert(id).second) continue;
    const std::vector<Variant> params{id};
    auto rs = cn.Execute("SELECT COUNT(*) AS n FROM ZKSystem..ua_user WHERE cUser_id = ?", -1, params);
    // COUNT(*) yields one row even when nothing matches, so the field can be read without testing
    // for the end.
    if (ToLong(rs->Field("n")) == 0) {
      findings.push_back("request: the listed id \"" + id +
                         "\" has no Ua_User row: the run tells nobody under it");
    }
  }
}

void CheckCardsListedTwice(Recordset& rsAlert, Connection& cn, Findings& findings) {
  rsAlert.MoveFirst();
  if (rsAlert.Eof()) return;
  std::map<std::string, int> listed;
  std::vector<std::string> repeated;  // in the statement's order
  const size_t card = rsAlert.ColumnIndex("sCardNum");
  for (; !rsAlert.Eof(); rsAlert.MoveNext()) {
    const Variant& number = rsAlert.FieldAt(card);
    // Adding at the count of exactly 2 enters a card once, however often it recurs: A, B, A, A
    // gives repeated = {A} with listed[A] = 3. Rows with a Null card number are left out.
    if (!number.IsNull() && ++listed[ToText(number)] == 2) repeated.push_back(ToText(number));
  }
  // Rewound so that the caller finds the recordset at its first row again.
  rsAlert.MoveFirst();
  for (const std::string& number : repeated) {
    const std::string times = std::to_string(listed[number]) + " times";
    const std::vector<Variant> params{number};
    auto rs = cn.Execute("SELECT COUNT(*) AS n FROM fa_DeprTransactions WHERE sCardNum = ?", -1,
                         params);
    const int32_t rows = ToLong(rs->Field("n"));
    // Several depreciation rows for one card explain the repetition, so they are named as its
    // source; with one row or none the finding points to fa_Cards instead.
    if (rows > 1) {
      findings.push_back("fa_DeprTransactions: card " + number + " has " + std::to_string(rows) +
                         " rows, so the run lists the expiring asset " + times);
    } else {
      findings.push_back("fa_Cards: the run lists the expiring asset " + number + " " + times);
    }
  }
}

}  // namespace q7
