#pragma once
// The statements of the notice ledger (notice_ledger.h), shared by the code
// that reads the period's stored rows (notice_ledger_rows.cpp) and the code
// that writes the run's notes (notice_ledger.cpp).
#include <cstddef>
#include <string>
#include <string_view>

namespace q7::ledger_sql {

// The period's rows, a page at a time in the table's key order: a recordset
// holds every row it fetched, so one statement over a period of millions of
// rows would hold them all at once beside the notices made of them.
inline constexpr int kRowsPerPage = 10000;
inline constexpr const char* kRowColumns = "cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, cLastReason";
inline constexpr const char* kDigestColumn = ", cContactDigest";
inline constexpr const char* kLoadWhere =
    " FROM ZKSystem..FA_NoticeLedger WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ?";
// With receipts: a notice that a report or bounce says failed is read as
// not sent, so that it is due again (up to max_attempts).
inline constexpr std::string_view kOutcomeName = "cOutcome";
inline constexpr std::string_view kOutcomeAfterReceipt =
    "CASE WHEN cReceipt IN ('failed', 'bounced') THEN 'not_sent' ELSE cOutcome END AS cOutcome";
// The receipt columns, which a ledger made before receipts lacks.
inline constexpr const char* kReceiptProbeSql =
    "SELECT cReceipt, dReceipt, cReceiptReason FROM ZKSystem..FA_NoticeLedger WHERE 1 = 0";
// A new attempt's outcome stands for itself: what a report said of the
// last one goes.
inline constexpr const char* kReceiptReset = ", cReceipt = '', dReceipt = '', cReceiptReason = ''";
// After the first page: the rows whose key follows the last one read. The
// leading cUser_Id >= ? lets the engine seek in the key instead of reading
// the period from its start for every page.
inline constexpr const char* kAfterLastRow =
    " AND cUser_Id >= ? AND (cUser_Id > ? OR cChannel > ? OR (cChannel = ? AND sCardNum > ?))";
inline constexpr const char* kLoadOrder = " ORDER BY cUser_Id, cChannel, sCardNum";
// One operator's rows on one channel: a prefix of the table's key.
inline constexpr const char* kReadBackWhere = " AND cUser_Id = ? AND cChannel = ?";
// Writes no row, but takes the table's write lock as any write would.
inline constexpr const char* kProbeSql =
    "UPDATE ZKSystem..FA_NoticeLedger SET iAttempts = iAttempts WHERE 1 = 0";
inline constexpr const char* kInsertHead =
    "INSERT INTO ZKSystem..FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, "
    "sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason";
inline constexpr const char* kInsertRow = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
inline constexpr size_t kInsertParams = 12;
// New notices go in statements of up to this many rows: one statement per
// card would cost more than the rows themselves. 1,000 parameters stay
// below the limits of SQLite (32,766) and SQL Server (2,100).
inline constexpr size_t kRowsPerInsert = 100;
inline constexpr const char* kUpdateHead =
    "UPDATE ZKSystem..FA_NoticeLedger SET cOutcome = ?, iAttempts = ?, dLastAttempt = ?, "
    "cLastReason = ?";
inline constexpr const char* kUpdateWhere =
    " WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? AND cUser_Id = ? AND cChannel = ? AND "
    "sCardNum = ?";

// `sql` with the outcome column read as receipts have it.
inline std::string WithReceipts(std::string sql, bool receipts) {
  if (!receipts) return sql;
  const std::size_t at = sql.find(kOutcomeName);
  return sql.replace(at, kOutcomeName.size(), kOutcomeAfterReceipt);
}

}  // namespace q7::ledger_sql
