/*
 * Builds one SELECT from the query, runs it and turns each row into a NoticeRecord. The query's
 * optional fields steer both the statement and its parameter list, so the two must agree. A number
 * that cannot be read costs a warning and a 0, while a failing statement ends the call with an
 * exception.
 */
#include "notify/ledger_history.h"

#include <memory>
#include <utility>

#include "notify/ledger_table.h"
#include "platform/conversions.h"
#include "platform/database/recordset.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Every value is a parameter: the operator id comes from the command line.
std::string HistorySql(const HistoryQuery& query) {
  std::string sql =
      "SELECT l.iPeriod, l.cUser_Id, u.cUser_Name, l.cChannel, l.sCardNum, l.cOutcome, "
      "l.iAttempts, l.dFirstAttempt, l.dLastAttempt, l.cLastReason";
  // Named only on request, since a statement that names columns the table lacks fails as a whole.
  if (query.receipts) sql += ", l.cReceipt, l.dReceipt, l.cReceiptReason";
  sql += " FROM ";
  // The LEFT JOIN keeps ledger rows whose user is gone; their cUser_Name comes back Null and is
  // shown as "".
  sql.append(kLedgerTable)
      .append(" l LEFT JOIN ZKSystem..Ua_User u ON u.cUser_Id = l.cUser_Id "
              "WHERE l.cAcc_Id = ? AND l.iYear = ?");
  if (query.period) sql += " AND l.iPeriod = ?";
  if (query.operatorId) sql += " AND l.cUser_Id = ?";
  return sql + " ORDER BY l.iPeriod, l.cUser_Id, l.cChannel, l.sCardNum";
}

// The order must follow the question marks in HistorySql: account, year, then period and operator
// when given. With period 12 and no operator, three values go with three marks.
std::vector<Variant> HistoryParameters(const HistoryQuery& query) {
  std::vector<Variant> params{Variant(query.account), Variant(query.year)};
  if (query.period) params.emplace_back(*query.period);
  if (query.operatorId) params.emplace_back(*query.operatorId);
  return params;
}


std::shared_ptr<Recordset> Execute(Connection& cn, const HistoryQuery& query) {
  const std::vector<Variant> params = HistoryParameters(query);
  try {
    return cn.Execute(HistorySql(query), -1, params);
  } catch (const Error& e) {
    throw LedgerStatementError(e);
  }
}

// A number column of the row, 0 when it holds no whole number of 32 bits:
// one bad row does not hide the others.
int32_t NumberOf(const Variant& value, bool& unreadable) {
  // A Null gives 0 without setting `unreadable`, so it draws no warning; only a value that fails
  // to convert does.
  if (value.IsNull()) return 0;
  try {
    return ToLong(value);
  } catch (const Error&) {
    unreadable = true;
    return 0;
  }
}

}  // namespace

std::vector<NoticeRecord> ReadNoticeHistory(Connection& cn, const HistoryQuery& query,
                                            std::ostream& warnings) {
  std::shared_ptr<Recordset> rows = Execute(cn, query);
  // Positions are looked up once for all rows. The numbers passed to `text` and `columns` below
  // are places in this list, so a column added in the middle shifts them.
  const size_t columns[] = {
      rows->ColumnIndex("iPeriod"),       rows->ColumnIndex("cUser_Id"),
      rows->ColumnIndex("cUser_Name"),    rows->ColumnIndex("cChannel"),
      rows->ColumnIndex("sCardNum"),      rows->ColumnIndex("cOutcome"),
      rows->ColumnIndex("iAttempts"),     rows->ColumnIndex("dFirstAttempt"),
      rows->ColumnIndex("dLastAttempt"),  rows->ColumnIndex("cLastReason")};
  std::vector<NoticeRecord> records;
  for (; !rows->Eof(); rows->MoveNext()) {
    auto text = [&](int column) { return TextOrEmpty(rows->FieldAt(columns[column])); };
    bool badPeriod = false, badAttempts = false;
    NoticeRecord record{NumberOf(rows->FieldAt(columns[0]), badPeriod), text(1), text(2), text(3),
                        text(4), text(5), NumberOf(rows->FieldAt(columns[6]), badAttempts),
                        text(7), text(8), text(9)};
    // These columns are in the result only when the query asked for them. `receipt` is then set
    // even when the stored value is Null, which keeps "none yet" apart from "not asked".
    if (query.receipts) {
      record.receipt = TextOrEmpty(rows->Field("cReceipt"));
      record.receiptTime = TextOrEmpty(rows->Field("dReceipt"));
      record.receiptReason = TextOrEmpty(rows->Field("cReceiptReason"));
    }
    if (badPeriod || badAttempts) {
      // For a bad period the key shows the stored text instead of the 0 put in the record, so that
      // the row can be found in the table.
      warnings << "q7faalert history: notice ledger row "
               << LedgerRowKey(query.account, query.year,
                               badPeriod ? text(0) : std::to_string(record.period),
                               record.operatorId, record.channel, record.card)
               << ": "
               << (badPeriod && badAttempts ? "iPeriod and iAttempts are"
                   : badPeriod             ? "iPeriod is"
                                           : "iAttempts is")
               << " no whole number from -2147483648 to 2147483647; shown as 0\n";
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace q7
