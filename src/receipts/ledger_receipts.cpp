/*
 * Writes a receipt's state on the ledger rows of its key, or says why it does not. Record reads
 * the rows, compares their last attempt and states with the receipt, and updates them inside one
 * transaction. The text of the key condition and its parameters are built by two functions that
 * must stay in step. ProveColumns runs a query through the same error translation, so missing
 * columns show before a receipt arrives.
 */
#include "receipts/ledger_receipts.h"

#include <algorithm>
#include <vector>

#include "notify/ledger_table.h"
#include "platform/conversions.h"
#include "platform/database/database_errors.h"
#include "platform/database/recordset.h"
#include "platform/database/transaction.h"
#include "platform/error.h"

namespace q7 {
namespace {

constexpr const char* kKeyCondition =
    " WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? AND cUser_Id = ? AND cChannel = ?";
constexpr const char* kCardCondition = " AND sCardNum = ?";

// The values for Condition's placeholders, in the same order: five, or six when the key has a
// card. A change to one function needs the same change in the other.
std::vector<Variant> KeyParameters(const ReceiptKey& key) {
  std::vector<Variant> params = {Variant(key.account), Variant(key.year), Variant(key.period),
                                 Variant(key.operatorId), Variant(key.channel)};
  if (!key.card.empty()) params.emplace_back(key.card);
  return params;
}

// A key without a card puts no condition on sCardNum, so it matches the rows of every card under
// that account, period, operator and channel.
std::string Condition(const ReceiptKey& key) {
  return std::string(kKeyCondition) + (key.card.empty() ? "" : kCardCondition);
}

bool IsFinal(std::string_view state) {
  return state == "delivered" || state == "failed" || state == "bounced";
}

// When any is true but states is empty, the last attempt left no row with outcome "sent".
struct RowsOfKey {
  bool any = false;
  int32_t lastAttempt = 0;
  // Of the rows sent by the last attempt: their receipt states.
  std::vector<std::string> states;
};

// Rewords a command text error under its old number. Other errors pass on unchanged, so a caller
// can still tell a busy database by its number.
std::shared_ptr<Recordset> ExecuteNamingColumns(Connection& cn, const std::string& sql,
                                                const std::vector<Variant>& params) {
  try {
    return cn.Execute(sql, -1, params);
  } catch (const Error& e) {
    if (e.number() != errnum::kDbCommandText) throw;
    throw Error(e.number(),
                "The notice ledger (FA_NoticeLedger) has no receipt columns (cReceipt, dReceipt, "
                "cReceiptReason), which [delivery] receipts needs: add them as docs/ledger.md "
                "shows (" + e.description() + ")");
  }
}

RowsOfKey ReadRows(Connection& cn, const ReceiptKey& key) {
  const std::string sql = "SELECT cOutcome, iAttempts, cReceipt FROM ZKSystem..FA_NoticeLedger" +
                          Condition(key);
  std::shared_ptr<Recordset> rows = ExecuteNamingColumns(cn, sql, KeyParameters(key));
  RowsOfKey found;
  struct Row {
    bool sent;
    int32_t attempts;
    std::string state;
  };
  std::vector<Row> all;
  for (; !rows->Eof(); rows->MoveNext()) {
    all.push_back({TextOrEmpty(rows->Field("cOutcome")) == "sent", ToLong(rows->Field("iAttempts")),
                   TextOrEmpty(rows->Field("cReceipt"))});
  }
  rows->Close();
  if (all.empty()) return found;
  found.any = true;
  // The last attempt counts unsent rows too. With a sent row of attempt 1 and an unsent one of
  // attempt 2, lastAttempt is 2 and states stays empty, so a report on either attempt is stale.
  for (const Row& row : all) found.lastAttempt = std::max(found.lastAttempt, row.attempts);
  for (const Row& row : all) {
    if (row.sent && row.attempts == found.lastAttempt) found.states.push_back(row.state);
  }
  return found;
}

}  // namespace

void LedgerReceipts::ProveColumns() {
  // WHERE 1 = 0 returns no row, yet the database must still resolve the three column names.
  ExecuteNamingColumns(cn_, "SELECT cReceipt, dReceipt, cReceiptReason FROM ZKSystem..FA_NoticeLedger "
                            "WHERE 1 = 0", {})->Close();
}

RecordOutcome LedgerReceipts::Record(const ReceiptKey& key, const Receipt& receipt) {
  Transaction transaction(cn_);
  const RowsOfKey rows = ReadRows(cn_, key);
  // An attempt above the last one on the rows is not written yet, which a later try may find
  // changed. An attempt below it is stale for good.
  if (!rows.any || rows.lastAttempt < key.attempt) return RecordOutcome::kNotYet;
  const std::string_view state = ReceiptStateName(receipt.state);
  // One row that is final or already in this state makes the whole receipt stale. "buffered" may
  // become "delivered", but "delivered" does not go back to "buffered".
  const bool stale = rows.lastAttempt != key.attempt || rows.states.empty() ||
                     std::any_of(rows.states.begin(), rows.states.end(), [&](const std::string& s) {
                       return IsFinal(s) || s == state;
                     });
  if (stale) return RecordOutcome::kStale;
  // Parameters follow the placeholders: three for SET, five or six for the key, then the attempt,
  // so 9 or 10 in all.
  std::vector<Variant> params = {Variant(std::string(state)), Variant(LedgerTimeText(receipt.at)),
                                 Variant(receipt.reason)};
  const std::vector<Variant> keyParams = KeyParameters(key);
  params.insert(params.end(), keyParams.begin(), keyParams.end());
  params.emplace_back(key.attempt);
  cn_.ExecuteNoRecords("UPDATE ZKSystem..FA_NoticeLedger SET cReceipt = ?, dReceipt = ?, "
                       "cReceiptReason = ?" + Condition(key) + " AND iAttempts = ? AND cOutcome = 'sent'",
                       params);
  transaction.Commit();
  return RecordOutcome::kRecorded;
}

}  // namespace q7
