/*
 * Remembers, for one account, year and period, what became of the notice for each channel,
 * operator and card, so that a delivered one is not due again. Note and NoteHeldBack change memory
 * only and queue the notice in noted_; CommitOperator writes that queue in one transaction and
 * then has Release drop the operators' entries. FindOperator reads a dropped entry back when it is
 * asked for again. The due decisions go through Find and StateOfCard, where a queued note counts
 * before its commit. last_ and noted_ point into operators_, so entries must stay in place until
 * Release.
 */
#include "notify/notice_ledger.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "notify/contact_digest.h"
#include "notify/notice_ledger_sql.h"
#include "platform/conversions.h"
#include "platform/database/database_errors.h"
#include "platform/database/recordset.h"
#include "platform/database/transaction.h"
#include "platform/error.h"

namespace q7 {

using namespace ledger_sql;

namespace {

constexpr std::string_view kHeldBack = kReasonHeldBack;
constexpr std::string_view kSent = kOutcomeSent;
constexpr std::string_view kNotSent = kOutcomeNotSent;

// kInsertRow leaves its parenthesis open so that the digest placeholder can follow: two rows with
// digests end as "..., ?), (..., ?)". The placeholders must agree in number and order with the
// values Insert binds.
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
  // Calls for one operator tend to follow each other, so the entry found last is compared first,
  // which saves building a Key and searching the map.
  if (last_ && last_->channel == channel && last_->operatorId == operatorId) return last_;
  const Key key = KeyOf(channel, operatorId);
  const auto found = operators_.find(key);
  if (found != operators_.end()) return last_ = &found->second;
  // An operator neither held nor released is answered with null, without a query. Only one whose
  // entry Release erased is read from the database again.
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
  // An entry in `cards` overrides the stored row, as ToNote copied the row into it. notedSent
  // counts only while `noted` is set, because it keeps its old value after a commit. The attempts
  // returned are those before the pending note.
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
  // The binary search relies on the byte order that SortStored gives the rows; on rows left in the
  // database's order it could miss a card that is there.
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
  // Only a new entry takes over the stored row, so a second note for the card keeps what the first
  // one set. `stored` later makes CommitOperator update the row instead of inserting a duplicate.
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

void NoticeLedger::KeepReceipts() { receipts_ = true; }

void NoticeLedger::ProveReceiptColumns() {
  try {
    cn_.Execute(kReceiptProbeSql)->Close();
  } catch (const Error& e) {
    // A second query, on an older column and returning no rows, tells the two causes apart: if it
    // fails too, the table itself is the trouble, otherwise only the receipt columns are.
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
  // A notice of several cards takes the number after its most tried card: attempts of 0 and 2 and
  // an unknown card give 3. With no cards, or none known, it is 1.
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
  // A Null receipt or any other text falls to the ELSE branch and counts as pending. The CASE is
  // repeated in GROUP BY so that all such rows of a channel form one count.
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

void NoticeLedger::Release(std::span<const Noted> notes) {
  last_ = nullptr;
  // The keys first: notes share an operator, whose entry goes with the first.
  std::vector<Key> keys;
  const OperatorNotices* previous = nullptr;
  for (const Noted& note : notes) {
    // Only neighbouring repeats are skipped. Notes for operators A, B, A give A's key twice, which
    // is harmless: the second erase finds nothing and inserts nothing. An operator with an
    // unreadable row keeps its entry in memory.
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
    // The probe is never committed, so the transaction rolls back whatever the statement changed
    // when it goes out of scope.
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
  // The order of these tests matters. A sent notice stays sent even at a new contact, while a new
  // contact reopens one that was given up or had none. With max_attempts_ at 3, a notice tried
  // twice is due and one tried three times is given up.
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
  // One due card makes the whole notice due. Otherwise sent cards alone give kAlreadySent, sent
  // cards with contactless ones give kNoContact, and a single given-up card gives kGivenUp.
  bool sent = true, noContact = true;
  for (const std::string& card : cards) {
    switch (StateOfCard(channel, operatorId, card, contact)) {
      case CardState::kDue: return NoticeState::kDue;
      case CardState::kSent: break;
      case CardState::kGivenUp: sent = noContact = false; break;
      case CardState::kNoContact: sent = false; break;
    }
  }
  // Without this test an empty list would leave `sent` true and pass for already sent.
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
  // A later failure must not turn a delivered notice back into an unsent one; the same holds below
  // for a success noted but not yet committed.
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
  // Several notes before one commit use at most one attempt together. A notedAttempt left from an
  // earlier commit is ignored, as notedBefore is then false.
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
  // With max_attempts_ at 3, a tried notice goes from 2 to 3 and stays at 3 after that; at another
  // contact it restarts from 0 and becomes 1, or stays 0 if no attempt was used.
  const int32_t before = otherContact ? 0 : notice.attempts;
  return notice.notedAttempt && before < max_attempts_ ? before + 1 : before;
}

void NoticeLedger::NoteHeldBack(std::string_view channel, const std::string& operatorId,
                                const std::string& card) {
  OperatorNotices& notices = Notices(channel, operatorId);
  const auto [noteCard, at] = ToNote(notices, card);
  Notice& notice = *at;
  // Holding back never replaces an outcome already sent or noted, but a later Note may replace the
  // holding back.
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
    // The digest is the twelfth value of a row and comes last, where InsertSql puts its column and
    // placeholder.
    if (digests_) params.push_back(DigestValue(ContactAfter(*note.notice)));
  }
  cn_.ExecuteNoRecords(InsertSql(notes.size(), digests_), params);
}

void NoticeLedger::Update(const Noted& note, const std::string& now) {
  std::vector<Variant> params = {Variant(std::string(note.notice->notedSent ? kSent : kNotSent)),
                                 Variant(AttemptsAfter(*note.notice)), Variant(now),
                                 Variant(note.notice->reason)};
  // The digest is bound after the other new values and before the six key values, matching the
  // place of its "?" ahead of kUpdateWhere. The receipt reset binds no value.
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
    // After a failed commit the flag must be cleared, or the next Note would take the notice for
    // queued already and never add it to noted_.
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
    // AttemptsAfter reads `sent` and compares `contact` with notedContact, so it must run before
    // the lines below overwrite them. All of this waits for the commit, so that a rollback leaves
    // memory in step with the table.
    notice.attempts = AttemptsAfter(notice);
    notice.contact = ContactAfter(notice);
    notice.noContact = !notice.notedSent && notice.reason == kReasonNoContact;
    notice.sent = notice.sent || notice.notedSent;
    notice.notedContact.reset();
    notice.noted = false;
  }
  // This erases the entries that hold the notices, so it must follow the last use of the notes'
  // pointers.
  Release(notes);
  notes.clear();  // nothing left for Unnote to touch
}

}  // namespace q7
