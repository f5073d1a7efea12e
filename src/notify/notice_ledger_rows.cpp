// The notice ledger's reading of stored rows: the period's load, a page at a
// time, and the read back of one operator's rows after a commit.
#include <algorithm>
#include <memory>
#include <optional>

#include "notify/contact_digest.h"
#include "notify/notice_ledger.h"
#include "notify/notice_ledger_sql.h"
#include "platform/conversions.h"
#include "platform/database/database_errors.h"
#include "platform/database/recordset.h"
#include "platform/error.h"

namespace q7 {

using namespace ledger_sql;

namespace {

// The stored attempts, or nothing when they are no whole number of 32 bits.
std::optional<int32_t> AttemptsOf(const Variant& count) {
  // A NULL count reads as 0 attempts, so such a row is not taken as given up. Nothing is returned
  // only for a value that ToLong refuses, which TakeRow handles apart.
  if (count.IsNull()) return 0;
  try {
    return ToLong(count);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

namespace {

// The columns of the load and the read back, as TakeRow reads them.
enum LoadColumn {
  // These values index RowColumns, not the recordset: ColumnsOf maps each to the position the
  // recordset reports. A new entry needs RowColumns, now 7 wide, to grow with it.
  kUserColumn, kChannelColumn, kCardColumn, kOutcomeColumn, kAttemptsColumn, kReasonColumn,
  kDigestColumnAt
};
// Stands for a column the table lacks; it must be tested before it reaches FieldAt.
constexpr size_t kNoColumn = static_cast<size_t>(-1);

// NULL or a value of another kind matches nothing, so a row with a NULL outcome counts as not
// sent.
bool HoldsText(const Variant& value, std::string_view text) {
  return value.kind() == VariantKind::String && value.AsString() == text;
}

}  // namespace

// Appends without sorting or looking for duplicates, so a caller must run SortStored once all rows
// are in and must not take the same row twice.
void NoticeLedger::TakeRow(Recordset& rows, const RowColumns& columns,
                           OperatorNotices*& filling) const {
  const Variant& userField = rows.FieldAt(columns[kUserColumn]);
  const std::string channel = TextOrEmpty(rows.FieldAt(columns[kChannelColumn]));
  if (!Knows(channel)) {
    // Not read as another channel's: a notice of one channel says nothing
    // of the others.
    auto counted = std::find_if(unknown_rows_.begin(), unknown_rows_.end(),
                                [&](const auto& entry) { return entry.first == channel; });
    if (counted == unknown_rows_.end()) counted = unknown_rows_.insert(unknown_rows_.end(), {channel, 0});
    ++counted->second;
    // The next row of a known channel then finds its operator through the map.
    filling = nullptr;
    return;
  }
  // The rows come by operator: most go where the last one went.
  const bool same = filling && filling->channel == channel && !userField.IsNull() &&
                    userField.kind() == VariantKind::String &&
                    userField.AsString() == filling->operatorId;
  if (!same) {
    const std::string userId = TextOrEmpty(userField);
    // An operator already in the map is kept and added to. Map nodes do not move, so `filling`
    // stays valid while later rows add other operators.
    auto [at, made] = operators_.try_emplace(KeyOf(channel, userId));
    if (made) {
      at->second.channel = channel;
      at->second.operatorId = userId;
    }
    filling = &at->second;
  }
  OperatorNotices& notices = *filling;
  // The row is in the vector before its fields are read, so each early return below still leaves a
  // notice, with defaults for whatever was not reached.
  StoredNotice& row = notices.stored.emplace_back();
  row.card = TextOrEmpty(rows.FieldAt(columns[kCardColumn]));
  const std::optional<int32_t> count = AttemptsOf(rows.FieldAt(columns[kAttemptsColumn]));
  if (!count) {
    // One bad row must not stop the alert of every operator: its notice is
    // neither told again nor counted as sent.
    *warnings_ << "q7faalert: notice ledger row "
               << LedgerRowKey(period_.account, period_.year, std::to_string(period_.period),
                               notices.operatorId, channel, row.card)
               << ": iAttempts is no whole number from -2147483648 to 2147483647; taken as given up\n";
    row.sent = false;
    row.attempts = max_attempts_;
    notices.unreadableRow = true;
    return;
  }
  // With receipts the statement itself turns a failed or bounced notice into 'not_sent', so it
  // arrives here as not sent and keeps its attempts.
  row.sent = HoldsText(rows.FieldAt(columns[kOutcomeColumn]), kOutcomeSent);
  row.attempts = *count;
  row.noContact = !row.sent && HoldsText(rows.FieldAt(columns[kReasonColumn]), kReasonNoContact);
  if (columns[kDigestColumnAt] == kNoColumn) return;
  const Variant& digest = rows.FieldAt(columns[kDigestColumnAt]);
  // A NULL digest, like text that does not parse below, leaves hasContact false: the contact last
  // tried is unknown.
  if (digest.kind() != VariantKind::String) return;
  if (const std::optional<uint64_t> read = ParseContactDigest(digest.AsString())) {
    row.hasContact = true;
    row.contact = *read;
  }
}

// Looks the names up once per statement rather than per row. The receipts expression is aliased
// back to cOutcome, so that name is found either way.
NoticeLedger::RowColumns NoticeLedger::ColumnsOf(const Recordset& rows) const {
  RowColumns columns;
  columns[kUserColumn] = rows.ColumnIndex("cUser_Id");
  columns[kChannelColumn] = rows.ColumnIndex("cChannel");
  columns[kCardColumn] = rows.ColumnIndex("sCardNum");
  columns[kOutcomeColumn] = rows.ColumnIndex("cOutcome");
  columns[kAttemptsColumn] = rows.ColumnIndex("iAttempts");
  columns[kReasonColumn] = rows.ColumnIndex("cLastReason");
  columns[kDigestColumnAt] = digests_ ? rows.ColumnIndex("cContactDigest") : kNoColumn;
  return columns;
}

namespace {

std::string SelectColumns(bool digests) {
  return std::string(kRowColumns).append(digests ? kDigestColumn : "").append(kLoadWhere);
}

// The row limit sits in a different place per dialect: "SELECT TOP 10000 ... ORDER BY ..." for
// Transact-SQL, "SELECT ... ORDER BY ... LIMIT 10000" otherwise. WithReceipts replaces the first
// cOutcome in the text, which is the one in the column list.
std::string LoadSql(SqlDialect dialect, bool afterLastRow, bool digests, bool receipts) {
  const std::string count = std::to_string(kRowsPerPage);
  std::string sql = dialect == SqlDialect::kTransactSql ? "SELECT TOP " + count + " " : "SELECT ";
  sql.append(SelectColumns(digests)).append(afterLastRow ? kAfterLastRow : "").append(kLoadOrder);
  sql = WithReceipts(sql, receipts);
  if (dialect != SqlDialect::kTransactSql) sql.append(" LIMIT ").append(count);
  return sql;
}

}  // namespace

std::shared_ptr<Recordset> NoticeLedger::LoadFirstPage(const std::vector<Variant>& params) {
  try {
    return cn_.Execute(LoadSql(cn_.Dialect(), false, true, receipts_), -1, params);
  } catch (const Error& e) {
    // Only a command text error can mean a missing column and is worth a second try; others are
    // passed on at once.
    if (e.number() != errnum::kDbCommandText) throw LedgerStatementError(e);
  }
  // A table made before cContactDigest, or none at all.
  std::shared_ptr<Recordset> rows;
  try {
    rows = cn_.Execute(LoadSql(cn_.Dialect(), false, false, receipts_), -1, params);
  } catch (const Error& e) {
    throw LedgerStatementError(e);
  }
  // Set only after the shorter statement worked. Load's later pages, ColumnsOf and ReadBack all
  // follow this flag.
  digests_ = false;
  *warnings_ << "q7faalert: notice ledger: FA_NoticeLedger has no column cContactDigest (a table "
                "made before it), so a number or address changed after a notice was given up is "
                "not noticed; docs/ledger.md says how to add it\n";
  return rows;
}

void NoticeLedger::Load(std::ostream& warnings) {
  warnings_ = &warnings;
  std::vector<Variant> params = {Variant(period_.account), Variant(period_.year),
                                 Variant(period_.period)};
  if (receipts_) ProveReceiptColumns();
  std::shared_ptr<Recordset> rows = LoadFirstPage(params);
  // Built after the first page, because LoadFirstPage may have cleared digests_; both statements
  // must select the same columns for `columns` to fit every page.
  const std::string nextSql = LoadSql(cn_.Dialect(), true, digests_, receipts_);
  const RowColumns columns = ColumnsOf(*rows);
  // Kept across pages, since one operator's rows may run over a page's end.
  OperatorNotices* filling = nullptr;
  for (;;) {
    size_t read = 0;
    for (; !rows->Eof(); rows->MoveNext(), ++read) TakeRow(*rows, columns, filling);
    // A short page is the last. With 25,000 rows the pages hold 10,000, 10,000 and 5,000; with
    // exactly 10,000 a second, empty page ends the loop.
    if (read < static_cast<size_t>(kRowsPerPage)) break;
    // The key of the page's last row, as the database holds it.
    rows->MoveFirst();
    // The reading loop ran past the end, so the last row is reached again from the first: 10,000
    // rows take 9,999 moves.
    for (size_t row = 1; row < read; ++row) rows->MoveNext();
    // Copied, not referenced, because the recordset is closed before they are used.
    const Variant user = rows->FieldAt(columns[kUserColumn]),
                  channel = rows->FieldAt(columns[kChannelColumn]),
                  card = rows->FieldAt(columns[kCardColumn]);
    rows->Close();
    // Keeps account, year and period, drops the previous page's key, then adds five values in the
    // order of the placeholders in kAfterLastRow: user twice, channel twice, card once.
    params.resize(3);
    params.insert(params.end(), {user, user, channel, channel, card});
    rows = cn_.Execute(nextSql, -1, params);
  }
  rows->Close();
  // Sorted only now, when no further page can add to an operator.
  for (auto& [key, notices] : operators_) SortStored(notices);
  WarnOfUnknownRows();
}

void NoticeLedger::WarnOfUnknownRows() const {
  if (unknown_rows_.empty()) return;
  std::string line =
      "q7faalert: notice ledger: rows of a channel this run does not know, left as they are:";
  for (size_t i = 0; i < unknown_rows_.size(); ++i) {
    line += i ? ", \"" : " \"";
    AppendShownText(line, unknown_rows_[i].first);
    line += "\" (" + std::to_string(unknown_rows_[i].second) + ")";
  }
  *warnings_ << line << "\n";
}

// Expects the operator to be absent from operators_, as TakeRow would otherwise append its rows a
// second time. Returns nullptr when the table has no row for it.
const NoticeLedger::OperatorNotices* NoticeLedger::ReadBack(std::string_view channel,
                                                            const std::string& operatorId) const {
  const Key key = KeyOf(channel, operatorId);
  released_.erase(key);
  const Variant params[] = {Variant(period_.account), Variant(period_.year),
                            Variant(period_.period), Variant(operatorId),
                            Variant(std::string(channel))};
  std::shared_ptr<Recordset> rows = cn_.Execute(
      WithReceipts("SELECT " + SelectColumns(digests_) + kReadBackWhere, receipts_), -1, params);
  const RowColumns columns = ColumnsOf(*rows);
  OperatorNotices* filling = nullptr;
  for (; !rows->Eof(); rows->MoveNext()) {
    // A database whose text comparison ignores case or trailing blanks
    // matches more than this operator: the load keys by the exact text.
    if (TextOrEmpty(rows->FieldAt(columns[kUserColumn])) != operatorId ||
        TextOrEmpty(rows->FieldAt(columns[kChannelColumn])) != channel) {
      continue;
    }
    TakeRow(*rows, columns, filling);
  }
  rows->Close();
  const auto found = operators_.find(key);
  // TakeRow makes the entry with the first matching row, so none here means nothing is stored for
  // this operator and channel.
  if (found == operators_.end()) return nullptr;
  SortStored(found->second);
  return last_ = &found->second;
}

}  // namespace q7
