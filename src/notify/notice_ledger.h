#pragma once
// The notice ledger of [delivery] once_per_period: what the channels that
// keep it (SMS and mail) told each operator about each expiring card of one
// account, year and period, kept in the system database (ledger_table.h) so
// that a later run of the same period tells only what is still due. Notices
// are keyed by the channel's name, as cChannel holds it.
//
// Each row also keeps a digest of the contact (number, address) the notice
// was last tried at (contact_digest.h): a notice given up after
// max_attempts, or not sent for want of a contact, is due again once the
// operator's contact is another, and a new contact has max_attempts of its
// own. A table made before that column (cContactDigest) still works: then
// such a change is not noticed, and a notice without a contact is tried at
// each run, using no attempt.
//
// A run loads the period's rows once, asks IsDue before each delivery, notes
// each outcome and commits one operator's notes in one short transaction
// after that operator's SMS and mail, before the next operator's first send:
// no transaction is open while a library talks to a server, and a killed run
// repeats at most the notices of the operator in hand. A committed
// operator's notices leave memory (the table holds them now): a run of many
// operators holds one operator's at a time, and an operator met again (listed
// twice) is read back from the table, row for row what the commit wrote.
#include <array>
#include <chrono>
#include <map>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/database/connection.h"
#include "notify/ledger_table.h"
#include "platform/database/recordset.h"

namespace q7 {

// What the ledger says of a notice about one or more cards.
enum class NoticeState {
  kDue,          // to be told
  kAlreadySent,  // every card was sent
  kGivenUp,      // nothing due, but not every card was sent: max_attempts used up
  kNoContact,    // nothing due: what was not sent found no contact, which is the same still
};

// The contact a notice is asked about or tried at, as its digest
// (ContactDigestOf); nothing where the caller does not say, which compares
// as unchanged.
using ContactSeen = std::optional<uint64_t>;

// The account, year and period whose notices a ledger holds.
struct LedgerPeriod {
  std::string account;
  int32_t year = 0;
  int16_t period = 0;
};

class NoticeLedger {
 public:
  // Over the run's connection `cn` (the account connection, which reaches the
  // system database as ZKSystem); `maxAttempts` is [delivery] max_attempts;
  // `channels` the names of the run's channels that keep the ledger. Reads
  // nothing yet.
  NoticeLedger(Connection& cn, const Clock& clock, LedgerPeriod period, int maxAttempts,
               std::vector<std::string> channels);

  // Reads the period's rows, in pages of the table's key order, so that no
  // recordset holds the whole period. A system database without the
  // table is an error that says so (LedgerStatementError, before anything
  // was sent); other errors are the database's. A row whose iAttempts is no
  // whole number of 32 bits is taken as given up (neither told again nor
  // counted as sent), with one line naming its key on `warnings`. Rows of a
  // channel the run does not know (one a later version or another host
  // wrote) are left as they are, unread, with one line on `warnings` that
  // counts them.
  // The stream is kept for the rows of an operator read back after its
  // commit.
  void Load(std::ostream& warnings = std::cerr);
  // With [delivery] receipts, before Load: a notice that a delivery report
  // or a bounce says failed or bounced is due again (up to maxAttempts), and
  // a new attempt clears what the receipt columns said of the last one. A
  // ledger without those columns is then an error of Load that names them.
  void KeepReceipts();
  // The attempt that a message about `cards` is: one more than the most any
  // of them was tried; what its receipt token carries.
  int32_t NextAttempt(std::string_view channel, const std::string& operatorId,
                      std::span<const std::string> cards) const;
  // With receipts: the period's sent notices per channel and receipt state,
  // "pending" for one without a final report (none yet, or buffered).
  std::map<std::string, std::map<std::string, long>> ReceiptCounts() const;
  // Proves that the run can write the ledger: a write transaction on the
  // table, begun and rolled back, changing nothing. A system database that
  // cannot be written (read-only, no right to write) is an error that says
  // so, raised before anything is sent rather than at the first commit,
  // after an operator's notices went out.
  void ProveWritable();

  // Whether a notice is still to be told at `contact`: never tried, or not
  // sent and neither given up (maxAttempts runs at one contact) nor found
  // without a contact, unless the contact differs from the one last tried.
  // A notice noted as sent in this run is not due.
  bool IsDue(std::string_view channel, const std::string& operatorId, const std::string& card,
             ContactSeen contact = std::nullopt) const;
  // Whether the notice was sent, in an earlier run or in this one.
  bool WasSent(std::string_view channel, const std::string& operatorId, const std::string& card) const;
  // For one message about `cards` (an SMS per card, or one mail or SMS
  // about them all): due when any card is due or there are none.
  NoticeState StateOf(std::string_view channel, const std::string& operatorId,
                      std::span<const std::string> cards, ContactSeen contact = std::nullopt) const;

  // Records an attempt's outcome at `contact`, to be written by
  // CommitOperator. A transport failure (kReasonConnectionFailed: a server,
  // gateway or outbox that could not be reached or written) counts no
  // attempt, as a delivery held back, and so does a notice not sent for want
  // of a contact (kReasonNoContact). No notice counts more than maxAttempts
  // attempts at one contact; at another contact than the last, they count
  // from 0 again. A notice recorded as sent without a delivery keeps its
  // reason (kReasonMarkedSent). Noting one notice twice before a commit counts one attempt at
  // most, sent when either was. A
  // notice once sent stays sent: a failed later attempt (a mail that lists
  // it again) does not unsay it and is not written.
  void Note(std::string_view channel, const std::string& operatorId, const std::string& card,
            bool sent, std::string_view reason, ContactSeen contact = std::nullopt);
  // Records that a delivery of the notice did not start (a stop request,
  // [delivery] max_run_s or max_consecutive_failures): written as not sent
  // with the reason "held back" and no attempt counted, so that bounds met
  // run after run never use up max_attempts. An outcome noted for it in the
  // same commit wins.
  void NoteHeldBack(std::string_view channel, const std::string& operatorId, const std::string& card);

  // Writes the notes since the last commit in one transaction: a new row
  // (one attempt or, held back, none; first and last attempt now) or, for a
  // row that exists, its attempts as Note counts them, the last attempt,
  // outcome, reason and contact. Without notes it
  // does nothing. When it throws, the transaction is rolled back and the
  // notes are dropped. Once committed, the notices of the operators noted
  // leave memory; a later question about one of them reads its rows again.
  void CommitOperator();

 private:
  // One notice: what the table holds (or this run committed) and what was
  // noted since the last commit.
  struct Notice {
    bool stored = false;  // a row exists
    bool sent = false;
    bool noContact = false;  // not sent: no contact
    std::optional<uint64_t> contact;  // the digest of the contact last tried
    int32_t attempts = 0;
    bool noted = false;
    std::optional<uint64_t> notedContact;
    bool notedSent = false;
    bool notedAttempt = false;  // false: held back
    std::string reason;
  };
  // A notice as its row holds it, for one not noted in this run.
  struct StoredNotice {
    std::string card;
    int32_t attempts = 0;
    bool sent = false;
    bool noContact = false;
    bool hasContact = false;  // `contact` holds the digest
    uint64_t contact = 0;
  };
  // What a question needs to know of a notice.
  struct Known {
    bool sent = false;
    int32_t attempts = 0;
    bool notedSent = false;  // noted as sent since the last commit
    bool noContact = false;
    std::optional<uint64_t> contact;
  };
  enum class CardState { kDue, kSent, kGivenUp, kNoContact };
  CardState StateOfCard(std::string_view channel, const std::string& operatorId,
                        const std::string& card, ContactSeen contact) const;
  // The attempts a committed note leaves the notice with.
  int32_t AttemptsAfter(const Notice& notice) const;
  // The contact a committed note leaves the notice with: the one noted, else
  // the one before.
  static std::optional<uint64_t> ContactAfter(const Notice& notice) {
    return notice.notedContact ? notice.notedContact : notice.contact;
  }
  // The load's first page; a table without cContactDigest is read without
  // it, with one line on the warnings.
  std::shared_ptr<Recordset> LoadFirstPage(const std::vector<Variant>& params);
  // The columns of the load and the read back, as TakeRow reads them.
  using RowColumns = std::array<size_t, 7>;
  RowColumns ColumnsOf(const Recordset& rows) const;
  // One operator's notices on one channel: the rows read, in one vector
  // sorted by card (a period of millions of rows costs little more than
  // their card numbers), and the notices noted in this run, by card. A
  // channel tells one operator at a time, so the lookups stay near.
  struct OperatorNotices {
    std::string channel;
    std::string operatorId;
    std::vector<StoredNotice> stored;
    std::unordered_map<std::string, Notice> cards;
    // A row whose iAttempts could not be read, taken as given up: what the
    // table holds after a commit would not say so, so these stay in memory.
    bool unreadableRow = false;
  };
  struct Noted {
    const OperatorNotices* of;
    const std::string* card;
    Notice* notice;
  };

  // The operator's notices, made when there are none yet.
  OperatorNotices& Notices(std::string_view channel, const std::string& operatorId);
  // What is known of the notice: nothing when it was never tried.
  std::optional<Known> Find(std::string_view channel, const std::string& operatorId,
                            const std::string& card) const;
  // The row read about `card`, or nullptr.
  static const StoredNotice* StoredRow(const OperatorNotices& notices, const std::string& card);
  // Sorts the rows read for the operators' lookups.
  static void SortStored(OperatorNotices& notices);
  // The operator's notice about `card`, to be noted: made from its row when
  // it has one.
  std::pair<const std::string*, Notice*> ToNote(OperatorNotices& notices, const std::string& card);
  const OperatorNotices* FindOperator(std::string_view channel, const std::string& operatorId) const;
  // Takes one row of the load's columns into operators_; `filling` is the
  // operator the last row went to. A row of a channel the run does not know
  // is counted in unknown_rows_ instead.
  void TakeRow(Recordset& rows, const RowColumns& columns, OperatorNotices*& filling) const;
  bool Knows(std::string_view channel) const;
  void WarnOfUnknownRows() const;
  void ProveReceiptColumns();
  // Reads back the rows of an operator whose notices left memory.
  const OperatorNotices* ReadBack(std::string_view channel, const std::string& operatorId) const;
  // Lets the committed operators' notices leave memory.
  void Release(std::span<const Noted> notes);
  void Insert(std::span<const Noted> notes, const std::string& now);
  void Update(const Noted& note, const std::string& now);

  Connection& cn_;
  const Clock& clock_;
  const LedgerPeriod period_;
  const int max_attempts_;
  bool receipts_ = false;
  // An operator's notices on one channel are found by these two names.
  struct Key {
    std::string channel, operatorId;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const std::hash<std::string> hash;
      return hash(key.channel) * 31 + hash(key.operatorId);
    }
  };
  static Key KeyOf(std::string_view channel, const std::string& operatorId) {
    return Key{std::string(channel), operatorId};
  }

  // By channel and operator id. Node-based, so the Noted pointers stay
  // valid as it grows. Mutable: a question may read an operator back.
  mutable std::unordered_map<Key, OperatorNotices, KeyHash> operators_;
  // The keys of the operators whose notices left memory after their commit.
  mutable std::unordered_set<Key, KeyHash> released_;
  const std::vector<std::string> channels_;
  // Rows of channels the run does not know, by channel, from the load.
  mutable std::vector<std::pair<std::string, size_t>> unknown_rows_;
  mutable const OperatorNotices* last_ = nullptr;  // the one found last
  std::ostream* warnings_ = &std::cerr;
  // The table has cContactDigest (one made before it has not).
  bool digests_ = true;
  std::vector<Noted> noted_;
};

}  // namespace q7
