#include "notify/notice_ledger.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "notify/contact_digest.h"
#include "platform/conversions.h"
#include "platform/database/database_errors.h"
#include "platform/database/recordset.h"
#include "platform/database/transaction.h"
#include "platform/error.h"

namespace q7 {
namespace {

// The period's rows, a page at a time in the table's key order: a recordset
// holds every row it fetched, so one statement over a period of millions of
// rows would hold them all at once beside the notices made of them.
constexpr int kRowsPerPage = 10000;
constexpr const char* kRowColumns = "cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, cLastReason";
constexpr const char* kDigestColumn = ", cContactDigest";
constexpr const char* kLoadWhere =
    " FROM ZKSystem..FA_NoticeLedger WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ?";
// With receipts: a notice that a report or bounce says failed is read as
// not sent, so that it is due again (up to max_attempts).
constexpr std::string_view kOutcomeName = "cOutcome";
constexpr std::string_view kOutcomeAfterReceipt =
    "CASE WHEN cReceipt IN ('failed', 'bounced') THEN 'not_sent' ELSE cOutcome END AS cOutcome";
// The receipt columns, which a ledger made before receipts lacks.
constexpr const char* kReceiptProbeSql =
    "SELECT cReceipt, dReceipt, cReceiptReason FROM ZKSystem..FA_NoticeLedger WHERE 1 = 0";
// A new attempt's outcome stands for itself: what a report said of the
// last one goes.
constexpr const char* kReceiptReset = ", cReceipt = '', dReceipt = '', cReceiptReason = ''";
// After the first page: the rows whose key follows the last one read. The
// leading cUser_Id >= ? lets the engine seek in the key instead of reading
// the period from its start for every page.
constexpr const char* kAfterLastRow =
    " AND cUser_Id >= ? AND (cUser_Id > ? OR cChannel > ? OR (cChannel = ? AND sCardNum > ?))";
constexpr const char* kLoadOrder = " ORDER BY cUser_Id, cChannel, sCardNum";
// One operator's rows on one channel: a prefix of the table's key.
constexpr const char* kReadBackWhere = " AND cUser_Id = ? AND cChannel = ?";
// Writes no row, but takes the table's write lock as any write would.
constexpr const char* kProbeSql =
    "UPDATE ZKSystem..FA_NoticeLedger SET iAttempts = iAttempts WHERE 1 = 0";
constexpr const char* kInsertHead =
    "INSERT INTO ZKSystem..FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, "
    "sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason";
constexpr const char* kInsertRow = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
constexpr size_t kInsertParams = 12;
// New notices go in statements of up to this many rows: one statement per
// card would cost more than the rows themselves. 1,000 parameters stay
// below the limits of SQLite (32,766) and SQL Server (2,100).
constexpr size_t kRowsPerInsert = 100;
constexpr const char* kUpdateHead =
    "UPDATE ZKSystem..FA_NoticeLedger SET cOutcome = ?, iAttempts = ?, dLastAttempt = ?, "
    "cLastReason = ?";
constexpr const char* kUpdateWhere =
    " WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? AND cUser_Id = ? AND cChannel = ? AND "
    "sCardNum = ?";

// `sql` with the outcome column read as receipts have it.
std::string WithReceipts(std::string sql, bool receipts) {
  if (!receipts) return sql;
  const std::size_t at = sql.find(kOutcomeName);
  return sql.replace(at, kOutcomeName.size(), kOutcomeAfterReceipt);
}

constexpr std::string_view kHeldBack = kReasonHeldBack;
constexpr std::string_view kSent = kOutcomeSent;
constexpr std::string_view kNotSent = kOutcomeNotSent;

std::string InsertSql(size_t rows, bool digests) {
  std::string sql = kInsertHead;
  sql.append(digests ? kDigestColumn : "").append(") VALUES ");
  for (size_t i = 0; i < rows; ++i) {
    sql.append(i ? ", " : "").append(kInsertRow).append(digests ? ", ?)" : ")");
  }
  return sql;
}

// The digest as cContactDigest holds it; Null for none.
Variant DigestValue(const std::optional<uint64_t>& digest) {
  return digest ? Variant(ContactDigestText(*digest)) : Variant::Null();
}

}  // namespace

NoticeLedger::NoticeLedger(Connection& cn, const Clock& clock, LedgerPeriod period,
                           int maxAttempts, std::vector<std::string> channels)
    : cn_(cn),
      clock_(clock),
      period_(std::move(period)),
      max_attempts_(maxAttempts),
      channels_(std::move(channels)) {}

bool NoticeLedger::Knows(std::string_view channel) const {
  for (const std::string& known : channels_) {
    if (known == channel) return true;
  }
  return false;
}

const NoticeLedger::OperatorNotices* NoticeLedger::FindOperator(
    std::string_view channel, const std::string& operatorId) const {
  if (last_ && last_->channel == channel && last_->operatorId == operatorId) return last_;
  const Key key = KeyOf(channel, operatorId);
  const auto found = operators_.find(key);
  if (found != operators_.end()) return last_ = &found->second;
  if (!released_.contains(key)) return nullptr;
  return ReadBack(channel, operatorId);
}

NoticeLedger::OperatorNotices& NoticeLedger::Notices(std::string_view channel,
                                                     const std::string& operatorId) {
  if (const OperatorNotices* found = FindOperator(channel, operatorId)) {
    // operators_ is this object's own, not const.
    return const_cast<OperatorNotices&>(*found);
  }
  OperatorNotices& made = operators_[KeyOf(channel, operatorId)];
  made.channel = channel;
  made.operatorId = operatorId;
  last_ = &made;
  return made;
}

std::optional<NoticeLedger::Known> NoticeLedger::Find(std::string_view channel,
                                                      const std::string& operatorId,
                                                      const std::string& card) const {
  const OperatorNotices* notices = FindOperator(channel, operatorId);
  if (!notices) return std::nullopt;
  if (const auto noted = notices->cards.find(card); noted != notices->cards.end()) {
    const Notice& notice = noted->second;
    return Known{notice.sent, notice.attempts, notice.noted && notice.notedSent, notice.noContact,
                 notice.contact};
  }
  const StoredNotice* row = StoredRow(*notices, card);
  if (!row) return std::nullopt;
  return Known{row->sent, row->attempts, false, row->noContact,
               row->hasContact ? std::optional<uint64_t>(row->contact) : std::nullopt};
}

const NoticeLedger::StoredNotice* NoticeLedger::StoredRow(const OperatorNotices& notices,
                                                          const std::string& card) {
  const auto at = std::lower_bound(
      notices.stored.begin(), notices.stored.end(), card,
      [](const StoredNotice& row, const std::string& wanted) { return row.card < wanted; });
  return at != notices.stored.end() && at->card == card ? &*at : nullptr;
}

void NoticeLedger::SortStored(OperatorNotices& notices) {
  // The pages come in the database's order of the key, which need not be
  // the bytes' (a collation).
  std::sort(notices.stored.begin(), notices.stored.end(),
            [](const StoredNotice& a, const StoredNotice& b) { return a.card < b.card; });
  notices.stored.shrink_to_fit();
}

std::pair<const std::string*, NoticeLedger::Notice*> NoticeLedger::ToNote(
    OperatorNotices& notices, const std::string& card) {
  auto [at, made] = notices.cards.try_emplace(card);
  if (made) {
    if (const StoredNotice* row = StoredRow(notices, card)) {
      at->second.stored = true;
      at->second.sent = row->sent;
      at->second.attempts = row->attempts;
      at->second.noContact = row->noContact;
      if (row->hasContact) at->second.contact = row->contact;
    }
  }
  return {&at->first, &at->second};
}

namespace {

// The stored attempts, or nothing when they are no whole number of 32 bits.
std::optional<int32_t> AttemptsOf(const Variant& count) {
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
  kUserColumn, kChannelColumn, kCardColumn, kOutcomeColumn, kAttemptsColumn, kReasonColumn,
  kDigestColumnAt
};
constexpr size_t kNoColumn = static_cast<size_t>(-1);

bool HoldsText(const Variant& value, std::string_view text) {
  return value.kind() == VariantKind::String && value.AsString() == text;
}

}  // namespace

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
    filling = nullptr;
    return;
  }
  // The rows come by operator: most go where the last one went.
  const bool same = filling && filling->channel == channel && !userField.IsNull() &&
                    userField.kind() == VariantKind::String &&
                    userField.AsString() == filling->operatorId;
  if (!same) {
    const std::string userId = TextOrEmpty(userField);
    auto [at, made] = operators_.try_emplace(KeyOf(channel, userId));
    if (made) {
      at->second.channel = channel;
      at->second.operatorId = userId;
    }
    filling = &at->second;
  }
  OperatorNotices& notices = *filling;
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
  row.sent = HoldsText(rows.FieldAt(columns[kOutcomeColumn]), kSent);
  row.attempts = *count;
  row.noContact = !row.sent && HoldsText(rows.FieldAt(columns[kReasonColumn]), kReasonNoContact);
  if (columns[kDigestColumnAt] == kNoColumn) return;
  const Variant& digest = rows.FieldAt(columns[kDigestColumnAt]);
  if (digest.kind() != VariantKind::String) return;
  if (const std::optional<uint64_t> read = ParseContactDigest(digest.AsString())) {
    row.hasContact = true;
    row.contact = *read;
  }
}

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
    if (e.number() != errnum::kDbCommandText) throw LedgerStatementError(e);
  }
  // A table made before cContactDigest, or none at all.
  std::shared_ptr<Recordset> rows;
  try {
    rows = cn_.Execute(LoadSql(cn_.Dialect(), false, false, receipts_), -1, params);
  } catch (const Error& e) {
    throw LedgerStatementError(e);
  }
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
  const std::string nextSql = LoadSql(cn_.Dialect(), true, digests_, receipts_);
  const RowColumns columns = ColumnsOf(*rows);
  OperatorNotices* filling = nullptr;
  for (;;) {
    size_t read = 0;
    for (; !rows->Eof(); rows->MoveNext(), ++read) TakeRow(*rows, columns, filling);
    if (read < static_cast<size_t>(kRowsPerPage)) break;
    // The key of the page's last row, as the database holds it.
    rows->MoveFirst();
    for (size_t row = 1; row < read; ++row) rows->MoveNext();
    const Variant user = rows->FieldAt(columns[kUserColumn]),
                  channel = rows->FieldAt(columns[kChannelColumn]),
                  card = rows->FieldAt(columns[kCardColumn]);
    rows->Close();
    params.resize(3);
    params.insert(params.end(), {user, user, channel, channel, card});
    rows = cn_.Execute(nextSql, -1, params);
  }
  rows->Close();
  for (auto& [key, notices] : operators_) SortStored(notices);
  WarnOfUnknownRows();
}

void NoticeLedger::KeepReceipts() { receipts_ = true; }

void NoticeLedger::ProveReceiptColumns() {
  try {
    cn_.Execute(kReceiptProbeSql)->Close();
  } catch (const Error& e) {
    try {
      cn_.Execute("SELECT iAttempts FROM ZKSystem..FA_NoticeLedger WHERE 1 = 0")->Close();
    } catch (const Error& noTable) {
      throw LedgerStatementError(noTable);
    }
    throw Error(e.number(),
                "The notice ledger (FA_NoticeLedger) has no receipt columns (cReceipt, dReceipt, "
                "cReceiptReason), which [delivery] receipts needs: add them as docs/ledger.md shows (" +
                    e.description() + ")");
  }
}

int32_t NoticeLedger::NextAttempt(std::string_view channel, const std::string& operatorId,
                                  std::span<const std::string> cards) const {
  int32_t last = 0;
  for (const std::string& card : cards) {
    const std::optional<Known> notice = Find(channel, operatorId, card);
    if (notice && notice->attempts > last) last = notice->attempts;
  }
  return last + 1;
}

std::map<std::string, std::map<std::string, long>> NoticeLedger::ReceiptCounts() const {
  std::map<std::string, std::map<std::string, long>> counts;
  if (!receipts_) return counts;
  const Variant params[] = {Variant(period_.account), Variant(period_.year), Variant(period_.period)};
  std::shared_ptr<Recordset> rows = cn_.Execute(
      "SELECT cChannel, CASE WHEN cReceipt IN ('delivered', 'failed', 'bounced') THEN cReceipt "
      "ELSE 'pending' END AS cState, count(*) AS nRows FROM ZKSystem..FA_NoticeLedger "
      "WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? AND cOutcome = 'sent' GROUP BY cChannel, "
      "CASE WHEN cReceipt IN ('delivered', 'failed', 'bounced') THEN cReceipt ELSE 'pending' END",
      -1, params);
  for (; !rows->Eof(); rows->MoveNext()) {
    counts[TextOrEmpty(rows->Field("cChannel"))][TextOrEmpty(rows->Field("cState"))] =
        ToLong(rows->Field("nRows"));
  }
  rows->Close();
  return counts;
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
  if (found == operators_.end()) return nullptr;
  SortStored(found->second);
  return last_ = &found->second;
}

void NoticeLedger::Release(std::span<const Noted> notes) {
  last_ = nullptr;
  // The keys first: notes share an operator, whose entry goes with the first.
  std::vector<Key> keys;
  const OperatorNotices* previous = nullptr;
  for (const Noted& note : notes) {
    if (note.of == previous || note.of->unreadableRow) continue;
    previous = note.of;
    keys.push_back(KeyOf(note.of->channel, note.of->operatorId));
  }
  for (Key& key : keys) {
    if (operators_.erase(key)) released_.insert(std::move(key));
  }
}

void NoticeLedger::ProveWritable() {
  try {
    Transaction probe(cn_);
    cn_.ExecuteNoRecords(kProbeSql, {});
  } catch (const Error& e) {
    throw Error(e.number(),
                "The notice ledger (table FA_NoticeLedger) cannot be written, which [delivery] "
                "once_per_period needs before anything is sent (" + e.description() + ")");
  }
}

NoticeLedger::CardState NoticeLedger::StateOfCard(std::string_view channel,
                                                  const std::string& operatorId,
                                                  const std::string& card,
                                                  ContactSeen contact) const {
  const std::optional<Known> notice = Find(channel, operatorId, card);
  if (!notice) return CardState::kDue;
  if (notice->notedSent || notice->sent) return CardState::kSent;
  const bool otherContact = contact && notice->contact && *notice->contact != *contact;
  if (otherContact) return CardState::kDue;
  // Without the digest of the contact it found missing, a notice cannot
  // wait for another: it is tried again, as it uses no attempt.
  if (notice->noContact) return notice->contact ? CardState::kNoContact : CardState::kDue;
  return notice->attempts < max_attempts_ ? CardState::kDue : CardState::kGivenUp;
}

bool NoticeLedger::IsDue(std::string_view channel, const std::string& operatorId,
                         const std::string& card, ContactSeen contact) const {
  return StateOfCard(channel, operatorId, card, contact) == CardState::kDue;
}

bool NoticeLedger::WasSent(std::string_view channel, const std::string& operatorId,
                           const std::string& card) const {
  const std::optional<Known> notice = Find(channel, operatorId, card);
  return notice && (notice->sent || notice->notedSent);
}

NoticeState NoticeLedger::StateOf(std::string_view channel, const std::string& operatorId,
                                 std::span<const std::string> cards, ContactSeen contact) const {
  bool sent = true, noContact = true;
  for (const std::string& card : cards) {
    switch (StateOfCard(channel, operatorId, card, contact)) {
      case CardState::kDue: return NoticeState::kDue;
      case CardState::kSent: break;
      case CardState::kGivenUp: sent = noContact = false; break;
      case CardState::kNoContact: sent = false; break;
    }
  }
  if (cards.empty()) return NoticeState::kDue;
  if (sent) return NoticeState::kAlreadySent;
  return noContact ? NoticeState::kNoContact : NoticeState::kGivenUp;
}

void NoticeLedger::Note(std::string_view channel, const std::string& operatorId,
                        const std::string& card, bool sent, std::string_view reason,
                        ContactSeen contact) {
  OperatorNotices& notices = Notices(channel, operatorId);
  const auto [noteCard, at] = ToNote(notices, card);
  Notice& notice = *at;
  if (!sent && notice.sent) return;
  const bool notedBefore = notice.noted;
  if (notedBefore) {
    if (notice.notedSent) return;
  } else {
    notice.noted = true;
    noted_.push_back({&notices, noteCard, &notice});
  }
  // A transport failure says nothing of the notice: it uses no attempt, so
  // that a server down run after run never uses up max_attempts. Nor does
  // a missing contact, which waits for one instead.
  const bool attempt = sent || (reason != kReasonConnectionFailed && reason != kReasonNoContact);
  notice.notedAttempt = (notedBefore && notice.notedAttempt) || attempt;
  notice.notedSent = sent;
  notice.reason.assign(sent && reason != kReasonMarkedSent ? std::string_view() : reason);
  if (contact) notice.notedContact = contact;
}

int32_t NoticeLedger::AttemptsAfter(const Notice& notice) const {
  // At another contact than the one last tried, the notice has
  // max_attempts of its own.
  const bool otherContact = !notice.sent && notice.contact && notice.notedContact &&
                            *notice.contact != *notice.notedContact;
  const int32_t before = otherContact ? 0 : notice.attempts;
  return notice.notedAttempt && before < max_attempts_ ? before + 1 : before;
}

void NoticeLedger::NoteHeldBack(std::string_view channel, const std::string& operatorId,
                                const std::string& card) {
  OperatorNotices& notices = Notices(channel, operatorId);
  const auto [noteCard, at] = ToNote(notices, card);
  Notice& notice = *at;
  if (notice.sent || notice.noted) return;
  notice.noted = true;
  noted_.push_back({&notices, noteCard, &notice});
  notice.notedSent = false;
  notice.notedAttempt = false;
  notice.notedContact.reset();
  notice.reason.assign(kHeldBack);
}

void NoticeLedger::Insert(std::span<const Noted> notes, const std::string& now) {
  std::vector<Variant> params;
  params.reserve(notes.size() * kInsertParams);
  for (const Noted& note : notes) {
    params.emplace_back(period_.account);
    params.emplace_back(period_.year);
    params.emplace_back(period_.period);
    params.emplace_back(note.of->operatorId);
    params.emplace_back(note.of->channel);
    params.emplace_back(*note.card);
    params.emplace_back(std::string(note.notice->notedSent ? kSent : kNotSent));
    params.emplace_back(AttemptsAfter(*note.notice));
    params.emplace_back(now);
    params.emplace_back(now);
    params.emplace_back(note.notice->reason);
    if (digests_) params.push_back(DigestValue(ContactAfter(*note.notice)));
  }
  cn_.ExecuteNoRecords(InsertSql(notes.size(), digests_), params);
}

void NoticeLedger::Update(const Noted& note, const std::string& now) {
  std::vector<Variant> params = {Variant(std::string(note.notice->notedSent ? kSent : kNotSent)),
                                 Variant(AttemptsAfter(*note.notice)), Variant(now),
                                 Variant(note.notice->reason)};
  if (digests_) params.push_back(DigestValue(ContactAfter(*note.notice)));
  for (Variant key : {Variant(period_.account), Variant(period_.year), Variant(period_.period),
                      Variant(note.of->operatorId), Variant(note.of->channel), Variant(*note.card)}) {
    params.push_back(std::move(key));
  }
  std::string sql = kUpdateHead;
  sql.append(digests_ ? ", cContactDigest = ?" : "").append(receipts_ ? kReceiptReset : "");
  cn_.ExecuteNoRecords(sql.append(kUpdateWhere), params);
}

void NoticeLedger::CommitOperator() {
  if (noted_.empty()) return;
  std::vector<Noted> notes = std::move(noted_);
  noted_.clear();
  // The notes are dropped whatever becomes of the commit.
  struct Unnote {
    std::vector<Noted>& notes;
    ~Unnote() {
      for (const Noted& note : notes) note.notice->noted = false;
    }
  } unnote{notes};
  std::vector<Noted> fresh;
  const std::string now = LedgerTimeText(clock_.Now());
  Transaction transaction(cn_);
  for (const Noted& note : notes) {
    if (note.notice->stored) {
      Update(note, now);
    } else {
      fresh.push_back(note);
    }
  }
  for (size_t at = 0; at < fresh.size(); at += kRowsPerInsert) {
    Insert(std::span<const Noted>(fresh).subspan(at, std::min(kRowsPerInsert, fresh.size() - at)), now);
  }
  transaction.Commit();
  for (const Noted& note : notes) {
    Notice& notice = *note.notice;
    notice.stored = true;
    notice.attempts = AttemptsAfter(notice);
    notice.contact = ContactAfter(notice);
    notice.noContact = !notice.notedSent && notice.reason == kReasonNoContact;
    notice.sent = notice.sent || notice.notedSent;
    notice.notedContact.reset();
    notice.noted = false;
  }
  Release(notes);
  notes.clear();  // nothing left for Unnote to touch
}

}  // namespace q7
