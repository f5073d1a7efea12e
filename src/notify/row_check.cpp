#include "notify/row_check.h"

#include <optional>
#include <string_view>

#include "notify/field_text.h"
#include "platform/conversions.h"
#include "platform/database/ascii_case.h"
#include "platform/error.h"

namespace q7 {
namespace {

constexpr size_t kAll = static_cast<size_t>(-1);

// Where a channel would meet a Null: an operator column, or an asset column
// of one expiring asset (its row, from 0).
struct Fault {
  const char* column;
  std::optional<size_t> assetRow;
};

// The Nulls of one asset row among the columns the channels read, as the
// message centre (sCardNum) and the SMS channel (sCardnum, sAssetnum,
// sAssetname, in this order) spell them; `cardValue` names the asset in the
// list of bad rows.
struct AssetNulls {
  size_t row;
  bool card, number, name;
  Variant cardValue;
};

// What of an operator's SMS and mail the ledger leaves to tell: the asset
// rows whose SMS is due, and whether the mail is. Without the ledger,
// everything.
struct DueNotices {
  std::vector<bool> smsRows;
  bool mail = true;

  bool AnySms() const {
    for (bool due : smsRows) {
      if (due) return true;
    }
    return false;
  }
  // The first row from `from` whose SMS is due, or kAll.
  size_t NextSms(size_t from) const {
    for (size_t row = from; row < smsRows.size(); ++row) {
      if (smsRows[row]) return row;
    }
    return kAll;
  }
};

class RowCheck {
 public:
  RowCheck(const GetDatasMembers& members, const ChannelFlags& flags, const NoticeLedger* ledger,
           Recordset& rsOperator, Recordset& rsAlert)
      : flags_(flags),
        server_(members.m_sSmsServer),
        ledger_(ledger),
        sms_per_operator_(members.env.settings().sms.per_operator),
        rsOperator_(rsOperator),
        rsAlert_(rsAlert) {
    ReadAssets();
    sms_reads_row_.assign(cards_.size(), false);
  }

  void Run(std::vector<std::string>& badRows) {
    std::optional<size_t> firstOperator;
    std::optional<Fault> firstFault;
    size_t row = 0;
    for (rsOperator_.MoveFirst(); !rsOperator_.Eof(); rsOperator_.MoveNext(), ++row) {
      due_ = Due();
      const std::optional<Fault> fault = FirstFault();
      if (fault && !firstFault) {
        firstOperator = row;
        firstFault = fault;
      }
      ListOperator(row, badRows);
    }
    ListAssets(badRows);
    rsOperator_.MoveFirst();
    if (firstFault) Raise(*firstOperator, *firstFault);
  }

 private:
  // The Nulls among the assets' columns, and the card numbers as the ledger
  // keys them (a Null one as "").
  void ReadAssets() {
    rsAlert_.MoveFirst();
    if (rsAlert_.Eof()) return;
    const size_t cardColumn = rsAlert_.ColumnIndex("sCardNum");
    const size_t numberColumn = rsAlert_.ColumnIndex("sAssetNum");
    const size_t nameColumn = rsAlert_.ColumnIndex("sAssetName");
    size_t row = 0;
    for (; !rsAlert_.Eof(); rsAlert_.MoveNext(), ++row) {
      const Variant& card = rsAlert_.FieldAt(cardColumn);
      cards_.push_back(TextOrEmpty(card));
      AssetNulls nulls{row, card.IsNull(), rsAlert_.FieldAt(numberColumn).IsNull(),
                       rsAlert_.FieldAt(nameColumn).IsNull(), card};
      if (nulls.card || nulls.number || nulls.name) asset_nulls_.push_back(std::move(nulls));
    }
    rsAlert_.MoveFirst();
  }

  bool Null(const char* column) const { return rsOperator_.Field(column).IsNull(); }

  // The turn's decisions, as the dispatch loop takes them.
  bool SmsNote() const { return flags_.sms && LacksSmsContact(rsOperator_.Field("cUserHand"), server_); }
  bool MailNote() const { return flags_.mail && MissingText(rsOperator_.Field("cUserEmail")); }
  bool Served() const { return TurnIsServed(flags_, SmsNote(), MailNote()); }

  // What the ledger leaves to tell the current operator, as the channels ask
  // it. An operator without an id fails at the channels' first read, so
  // everything counts as due for them.
  DueNotices Due() const {
    DueNotices due{std::vector<bool>(cards_.size(), true), true};
    if (!ledger_ || Null("cUser_id")) return due;
    const std::string id = ToText(rsOperator_.Field("cUser_id"));
    if (sms_per_operator_) {
      due.smsRows.assign(cards_.size(), ledger_->StateOf("sms", id, cards_) == NoticeState::kDue);
    } else {
      for (size_t row = 0; row < cards_.size(); ++row) {
        due.smsRows[row] = ledger_->IsDue("sms", id, cards_[row]);
      }
    }
    due.mail = ledger_->StateOf("mail", id, cards_) == NoticeState::kDue;
    return due;
  }

  // The first asset row in [from, to) where the message centre would meet a
  // Null.
  std::optional<Fault> CentreAsset(size_t from, size_t to) const {
    for (const AssetNulls& a : asset_nulls_) {
      if (a.row >= from && a.row < to && a.card) return Fault{"sCardNum", a.row};
    }
    return std::nullopt;
  }
  // The first asset row in [from, to) where the SMS channel would meet a
  // Null: it reads every card, and the other two texts of the assets whose
  // SMS is due.
  std::optional<Fault> SmsAsset(size_t from, size_t to) const {
    for (const AssetNulls& a : asset_nulls_) {
      if (a.row < from || a.row >= to) continue;
      if (a.card) return Fault{"sCardnum", a.row};
      if (!due_.smsRows[a.row]) continue;
      if (a.number) return Fault{"sAssetnum", a.row};
      if (a.name) return Fault{"sAssetname", a.row};
    }
    return std::nullopt;
  }

  // The SMS channel's reads: without the ledger the locale, each asset's
  // three texts and, after the first SMS, the name; with it the id first, and
  // the locale at the first SMS that goes.
  std::optional<Fault> SmsFault() const {
    std::optional<Fault> asset;
    if (!ledger_) {
      if (Null("localeid")) return Fault{"localeid", {}};
      if ((asset = SmsAsset(0, 1))) return asset;
      if (Null("cUser_name")) return Fault{"cUser_name", {}};
      return SmsAsset(1, kAll);
    }
    if (cards_.empty()) return std::nullopt;
    if (Null("cUser_id")) return Fault{"cUser_id", {}};
    const size_t first = due_.NextSms(0);
    if (first == kAll) return SmsAsset(0, kAll);
    if ((asset = SmsAsset(0, first + 1))) return asset;
    if (Null("localeid")) return Fault{"localeid", {}};
    if (Null("cUser_name")) return Fault{"cUser_name", {}};
    return SmsAsset(first + 1, kAll);
  }

  // The mail channel's reads: the locale, the address and the name; with the
  // ledger the id first, and the rest only when the mail is due.
  std::optional<Fault> MailFault() const {
    if (ledger_) {
      if (Null("cUser_id")) return Fault{"cUser_id", {}};
      if (!due_.mail) return std::nullopt;
    }
    if (Null("localeid")) return Fault{"localeid", {}};
    if (Null("cUserEmail")) return Fault{"cUserEmail", {}};
    if (Null("cUser_name")) return Fault{"cUser_name", {}};
    return std::nullopt;
  }

  // The Null that the current operator's turn would meet first, in the order
  // of the channels' reads: the message centre reads the first card, the
  // user id, the name after the first post, then the other cards; then the
  // SMS channel and the mail channel.
  std::optional<Fault> FirstFault() const {
    std::optional<Fault> found;
    if (flags_.infoCentre) {
      if ((found = CentreAsset(0, 1))) return found;
      if (Null("cUser_id")) return Fault{"cUser_id", {}};
      if (Null("cUser_Name")) return Fault{"cUser_Name", {}};
      if ((found = CentreAsset(1, kAll))) return found;
    }
    if ((SmsNote() || MailNote()) && Null("cUser_Name")) return Fault{"cUser_Name", {}};
    if (!Served()) return std::nullopt;
    if (flags_.sms && (found = SmsFault())) return found;
    if (flags_.mail && (found = MailFault())) return found;
    return std::nullopt;
  }

  // Every operator column that the turn reads as text and that is Null.
  void ListOperator(size_t row, std::vector<std::string>& badRows) {
    std::vector<const char*> read;
    if (flags_.infoCentre) read.insert(read.end(), {"cUser_id", "cUser_Name"});
    if (SmsNote() || MailNote()) read.push_back("cUser_Name");
    if (Served()) {
      if (ledger_ && (flags_.sms || flags_.mail)) read.push_back("cUser_id");
      if (flags_.sms) {
        any_served_sms_ = true;
        for (size_t r = 0; r < cards_.size(); ++r) sms_reads_row_[r] = sms_reads_row_[r] || due_.smsRows[r];
        if (!ledger_ || due_.AnySms()) read.insert(read.end(), {"localeid", "cUser_Name"});
      }
      if (flags_.mail && due_.mail) read.insert(read.end(), {"localeid", "cUser_Name", "cUserEmail"});
    }
    std::string columns;
    for (size_t i = 0; i < read.size(); ++i) {
      bool seen = false;
      for (size_t j = 0; j < i; ++j) seen = seen || EqualsIgnoringAsciiCase(read[i], read[j]);
      if (!seen && Null(read[i])) columns += (columns.empty() ? "" : ", ") + std::string(read[i]);
    }
    if (columns.empty()) return;
    const Variant& id = rsOperator_.Field("cUser_id");
    const std::string who = id.IsNull() ? "the operator in row " + std::to_string(row + 1) +
                                              " (no cUser_id)"
                                        : "operator " + ToText(id);
    badRows.push_back(who + ": " + columns + (columns.find(',') == std::string::npos ? " is" : " are") +
                      " Null");
  }

  // Every asset column that some operator's turn reads as text and that is Null.
  void ListAssets(std::vector<std::string>& badRows) {
    for (const AssetNulls& a : asset_nulls_) {
      std::string columns;
      auto add = [&columns](bool isNull, const char* column) {
        if (isNull) columns += (columns.empty() ? "" : ", ") + std::string(column);
      };
      const bool smsTexts = sms_reads_row_[a.row];
      add((flags_.infoCentre || any_served_sms_) && a.card, "sCardNum");
      add(smsTexts && a.number, "sAssetNum");
      add(smsTexts && a.name, "sAssetName");
      if (columns.empty()) continue;
      const std::string which = a.card ? "in row " + std::to_string(a.row + 1) : ToText(a.cardValue);
      badRows.push_back("expiring asset " + which + ": " + columns +
                        (columns.find(',') == std::string::npos ? " is" : " are") + " Null");
    }
  }

  void MoveAssetTo(size_t row) {
    rsAlert_.MoveFirst();
    for (size_t i = 0; i < row; ++i) rsAlert_.MoveNext();
  }

  // Throws the error the channel's own read raises there.
  [[noreturn]] void Raise(size_t operatorRow, const Fault& fault) {
    for (size_t i = 0; i < operatorRow; ++i) rsOperator_.MoveNext();
    if (fault.assetRow) {
      MoveAssetTo(*fault.assetRow);
      AssetText(rsAlert_, fault.column, rsOperator_);
    } else {
      OperatorText(rsOperator_, fault.column);
    }
    // Only reached if the rows changed under the check.
    throw Error::InvalidUseOfNull();
  }

  const ChannelFlags& flags_;
  const std::string& server_;
  const NoticeLedger* ledger_;
  const bool sms_per_operator_;
  Recordset& rsOperator_;
  Recordset& rsAlert_;
  std::vector<std::string> cards_;
  std::vector<AssetNulls> asset_nulls_;
  DueNotices due_;
  // Which asset rows a served operator's SMS reads beyond the card.
  std::vector<bool> sms_reads_row_;
  bool any_served_sms_ = false;
};

}  // namespace

void CheckRowsBeforeSending(const GetDatasMembers& members, const ChannelFlags& flags,
                            const NoticeLedger* ledger, Recordset& rsOperator, Recordset& rsAlert,
                            std::vector<std::string>& badRows) {
  RowCheck(members, flags, ledger, rsOperator, rsAlert).Run(badRows);
}

}  // namespace q7
