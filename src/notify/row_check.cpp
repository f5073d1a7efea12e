#include "notify/row_check.h"

#include <optional>
#include <string_view>

#include "notify/field_text.h"
#include "platform/conversions.h"
#include "platform/database/ascii_case.h"
#include "platform/error.h"

namespace q7 {
namespace {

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

std::vector<AssetNulls> FindAssetNulls(Recordset& rsAlert) {
  std::vector<AssetNulls> found;
  rsAlert.MoveFirst();
  if (rsAlert.Eof()) return found;
  const size_t cardColumn = rsAlert.ColumnIndex("sCardNum");
  const size_t numberColumn = rsAlert.ColumnIndex("sAssetNum");
  const size_t nameColumn = rsAlert.ColumnIndex("sAssetName");
  size_t row = 0;
  for (; !rsAlert.Eof(); rsAlert.MoveNext(), ++row) {
    const Variant& card = rsAlert.FieldAt(cardColumn);
    AssetNulls nulls{row, card.IsNull(), rsAlert.FieldAt(numberColumn).IsNull(),
                     rsAlert.FieldAt(nameColumn).IsNull(), card};
    if (nulls.card || nulls.number || nulls.name) found.push_back(std::move(nulls));
  }
  rsAlert.MoveFirst();
  return found;
}

class RowCheck {
 public:
  RowCheck(const GetDatasMembers& members, const ChannelFlags& flags, Recordset& rsOperator,
           Recordset& rsAlert)
      : flags_(flags),
        server_(members.m_sSmsServer),
        rsOperator_(rsOperator),
        rsAlert_(rsAlert),
        asset_nulls_(FindAssetNulls(rsAlert)) {}

  void Run(std::vector<std::string>& badRows) {
    std::optional<size_t> firstOperator;
    std::optional<Fault> firstFault;
    size_t row = 0;
    for (rsOperator_.MoveFirst(); !rsOperator_.Eof(); rsOperator_.MoveNext(), ++row) {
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
  bool Null(const char* column) const { return rsOperator_.Field(column).IsNull(); }

  // The turn's decisions, as the dispatch loop takes them.
  bool SmsNote() const { return flags_.sms && LacksSmsContact(rsOperator_.Field("cUserHand"), server_); }
  bool MailNote() const { return flags_.mail && MissingText(rsOperator_.Field("cUserEmail")); }
  bool Served() const { return TurnIsServed(flags_, SmsNote(), MailNote()); }

  // The first asset row in [from, to) where the message centre, or the SMS
  // channel, would meet a Null.
  std::optional<Fault> CentreAsset(size_t from, size_t to) const {
    for (const AssetNulls& a : asset_nulls_) {
      if (a.row >= from && a.row < to && a.card) return Fault{"sCardNum", a.row};
    }
    return std::nullopt;
  }
  std::optional<Fault> SmsAsset(size_t from, size_t to) const {
    for (const AssetNulls& a : asset_nulls_) {
      if (a.row < from || a.row >= to) continue;
      if (a.card) return Fault{"sCardnum", a.row};
      if (a.number) return Fault{"sAssetnum", a.row};
      if (a.name) return Fault{"sAssetname", a.row};
    }
    return std::nullopt;
  }

  // The Null that the current operator's turn would meet first, in the order
  // of the channels' reads: the message centre reads the first card, the
  // user id, the name after the first post, then the other cards; the SMS
  // channel the locale, each asset's three texts and, after the first SMS,
  // the name; the mail channel the locale, the address and the name.
  std::optional<Fault> FirstFault() const {
    constexpr size_t kAll = static_cast<size_t>(-1);
    std::optional<Fault> asset;
    if (flags_.infoCentre) {
      if ((asset = CentreAsset(0, 1))) return asset;
      if (Null("cUser_id")) return Fault{"cUser_id", {}};
      if (Null("cUser_Name")) return Fault{"cUser_Name", {}};
      if ((asset = CentreAsset(1, kAll))) return asset;
    }
    if ((SmsNote() || MailNote()) && Null("cUser_Name")) return Fault{"cUser_Name", {}};
    if (!Served()) return std::nullopt;
    if (flags_.sms) {
      if (Null("localeid")) return Fault{"localeid", {}};
      if ((asset = SmsAsset(0, 1))) return asset;
      if (Null("cUser_name")) return Fault{"cUser_name", {}};
      if ((asset = SmsAsset(1, kAll))) return asset;
    }
    if (flags_.mail) {
      if (Null("localeid")) return Fault{"localeid", {}};
      if (Null("cUserEmail")) return Fault{"cUserEmail", {}};
      if (Null("cUser_name")) return Fault{"cUser_name", {}};
    }
    return std::nullopt;
  }

  // Every operator column that the turn reads as text and that is Null.
  void ListOperator(size_t row, std::vector<std::string>& badRows) {
    std::vector<const char*> read;
    if (flags_.infoCentre) read.insert(read.end(), {"cUser_id", "cUser_Name"});
    if (SmsNote() || MailNote()) read.push_back("cUser_Name");
    if (Served()) {
      any_served_sms_ = any_served_sms_ || flags_.sms;
      if (flags_.sms || flags_.mail) read.insert(read.end(), {"localeid", "cUser_Name"});
      if (flags_.mail) read.push_back("cUserEmail");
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
      add((flags_.infoCentre || any_served_sms_) && a.card, "sCardNum");
      add(any_served_sms_ && a.number, "sAssetNum");
      add(any_served_sms_ && a.name, "sAssetName");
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
  Recordset& rsOperator_;
  Recordset& rsAlert_;
  const std::vector<AssetNulls> asset_nulls_;
  bool any_served_sms_ = false;
};

}  // namespace

void CheckRowsBeforeSending(const GetDatasMembers& members, const ChannelFlags& flags,
                            Recordset& rsOperator, Recordset& rsAlert,
                            std::vector<std::string>& badRows) {
  RowCheck(members, flags, rsOperator, rsAlert).Run(badRows);
}

}  // namespace q7
