#include "notify/mail_channel.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "notify/channel.h"
#include "notify/contact_mask.h"
#include "notify/delivery_bounds.h"
#include "notify/alert_title.h"
#include "notify/field_text.h"
#include "notify/html_text.h"
#include "notify/log_item.h"
#include "notify/ledger_plan.h"
#include "notify/receipt_tokens.h"
#include "notify/notice_ledger.h"
#include "platform/conversions.h"
#include "platform/number_format.h"
#include "platform/text_codec.h"
#include "text/multi_lang.h"

namespace q7 {
namespace {

struct Column {
  int width;
  const char* labelKey;  // a full key, or empty for a module text
  int32_t moduleText;
};

// Left to right: card number, asset number, asset name, department, life,
// value, accumulated depreciation, book value.
constexpr Column kColumns[8] = {
    {33, "", 7616},
    {53, "Q7.CW.FA.Prjzksvr.clszksvr.00069", 0},
    {53, "Q7.CW.FA.GDZCSQL.clsvouchers.00593", 0},
    {63, "", 15176},
    {40, "Q7.CW.FA.GDZCSQL.clsdataset.00193", 0},
    {40, "Q7.CW.FA.GDZCSQL.clsdataset.00184", 0},
    {40, "Q7.CW.FA.Prjzksvr.clszksvr.00083", 0},
    {40, "", 50304},
};

std::string ColumnLabel(const Column& column, const std::string& localeId) {
  const std::string key = column.moduleText ? ModuleTextKey(column.moduleText) : column.labelKey;
  return GetLangString(key, localeId);
}

void AppendCell(std::string& doc, int width, const std::string& content) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, width).ptr;
  doc.append("<td width='").append(digits, end).append("'>");
  doc.append(content).append("</td>");
}

std::string TextCell(const Variant& value) {
  return value.IsNull() ? "&nbsp;&nbsp;" : EscapeHtml(ToText(value));
}

std::string NumberCell(const Variant& value, int decimals, const NumberSymbols& symbols) {
  return FormatNumber(value.IsNull() ? Variant(int16_t{0}) : value, decimals, symbols);
}

std::string TodayText(const Clock& clock) {
  const LocalDate today = ToLocalDate(clock.Now());
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", today.year, today.month, today.day);
  return text;
}

// The fields of an asset row, left to right as the columns; the first four
// are texts, the others numbers with the decimals given.
constexpr const char* kAssetFields[8] = {"sCardNum", "sAssetNum", "sAssetName", "sDeptName",
                                         "lLife",    "dblValue",  "dblDeprTotal", "dblBV"};
constexpr int kTextFields = 4;
constexpr int kDecimals[8] = {0, 0, 0, 0, 0, 2, 2, 2};

// Where the fields stand, found once per document: every row reads the same.
using AssetFieldIndexes = std::array<size_t, 8>;

AssetFieldIndexes FindAssetFields(const Recordset& rsAlert) {
  AssetFieldIndexes at{};
  for (size_t i = 0; i < at.size(); ++i) at[i] = rsAlert.ColumnIndex(kAssetFields[i]);
  return at;
}

void AppendAssetRow(std::string& doc, Recordset& rsAlert, const AssetFieldIndexes& at,
                    const NumberSymbols& symbols) {
  doc += "<tr>";
  for (size_t i = 0; i < at.size(); ++i) {
    const Variant& value = rsAlert.FieldAt(at[i]);
    AppendCell(doc, kColumns[i].width,
               static_cast<int>(i) < kTextFields ? TextCell(value) : NumberCell(value, kDecimals[i], symbols));
  }
  doc += "</tr>";
}

}  // namespace

std::string MailDocument(const RunContext& run, const std::string& localeId,
                         Recordset& rsAlert) {
  std::string doc = "<html><head><style>body{FONT-SIZE: 9pt;}table{FONT-SIZE: 9pt;}</style>";
  doc += "\r\n";
  doc += "</head><body>";
  doc += "<p style='margin-top: -10' align='center'><font size='5'>";
  doc += EscapeHtml(OperatorTitle(run, localeId));
  doc += "</font></p>";
  doc += "<p style='margin-top: 0; margin-bottom: 10'>";
  doc += GetLangString(ModuleTextKey(15515), localeId);
  doc += TodayText(run.env.clock());
  doc += "</p>";
  doc += "<table border='1' cellspacing='0' width='1528' bordercolordark='#FFFFFF' "
         "bordercolorlight='#800000'>";
  doc += "<tr  align='center'>";
  for (const Column& column : kColumns) AppendCell(doc, column.width, ColumnLabel(column, localeId));
  doc += "</tr>";
  const NumberSymbols symbols = RegionalSymbols(run.settings().regional.locale);
  if (!rsAlert.Eof()) {
    const AssetFieldIndexes at = FindAssetFields(rsAlert);
    while (!rsAlert.Eof()) {
      AppendAssetRow(doc, rsAlert, at, symbols);
      rsAlert.MoveNext();
    }
  }
  doc += "</table></body></html>";
  return doc;
}

// Warn_NoFile's results: a transport failure (a server that could not be
// reached or did not answer in time, a full Maildir), and a mail not sent for
// another reason.
constexpr int32_t kMailConnectionFailed = -1;
constexpr int32_t kMailNotSent = 0;
constexpr const char* kNoEmailKey = "Q7.nb.nbalert.clssendmsg.00003";
constexpr const char* kMailSentKey = "Q7.nb.nbalert.clssendmsg.00009";
constexpr const char* kMailNotSentKey = "Q7.nb.nbalert.clssendmsg.00010";

int32_t Warn_NoFile(const RunContext& run, int32_t sendType, std::string sAddress,
                    std::string sContend_type, std::string sContendValue, std::string sTopic,
                    std::string sError) {
  // The texts go over in UTF-8, as they are: a large mail is held once.
  return run.libraries.Mail().Warn_NoFileUtf8(sendType, sAddress, sContend_type, sContendValue,
                                                  sTopic, sError);
}

namespace {

// Why a mail was not sent, for the notice ledger (the mail library's
// results, docs/delivery.md).
std::string_view NotSentReason(int32_t result) {
  switch (result) {
    case kMailConnectionFailed: return kReasonConnectionFailed;
    case kMailNotSent: return "no address";
    case 2: return kReasonRefused;
    case 3: return "login refused";
    default: return kReasonNotSent;
  }
}

// The card numbers of the assets from the current row of `rsAlert` to its
// end, as the ledger keys them (a Null card as ""), leaving `rsAlert` on its
// first row.
std::vector<std::string> LedgerCards(Recordset& rsAlert) {
  std::vector<std::string> cards;
  if (!rsAlert.Eof()) {
    const size_t card = rsAlert.ColumnIndex("sCardNum");
    for (; !rsAlert.Eof(); rsAlert.MoveNext()) {
      const Variant& value = rsAlert.FieldAt(card);
      cards.push_back(TextOrEmpty(value));
    }
  }
  rsAlert.MoveFirst();
  return cards;
}

// With the ledger: whether the mail is to go, i.e. one of its cards is still
// due for the operator. One that does not go counts as already sent when
// each of its cards was mailed.
bool MailDue(const RunContext& run, const std::string& operatorId,
             const std::vector<std::string>& cards) {
  const NoticeState state = run.ledger->StateOf("mail", operatorId, cards);
  if (state == NoticeState::kAlreadySent) ++run.tally.mailAlreadySent;
  if (state == NoticeState::kGivenUp) ++run.tally.mailGivenUp;
  return state == NoticeState::kDue;
}

}  // namespace

void SendMailTermData(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                      std::string& MailString) {
  std::string operatorId;
  std::vector<std::string> cards;
  if (run.ledger) {
    operatorId = OperatorText(rsOperator, "cUser_id");
    cards = LedgerCards(rsAlert);
    if (!MailDue(run, operatorId, cards)) return;
  }
  const std::string localeId = OperatorText(rsOperator, "localeid");
  std::string document = MailDocument(run, localeId, rsAlert);
  std::string address = OperatorText(rsOperator, "cUserEmail");
  // With both channels on, an operator without an address is still given to
  // this channel; a mail not sent to such an operator is no failure.
  const bool hasContact = !address.empty();
  DeliveryBounds* bounds = run.bounds;
  int32_t result = kMailNotSent;
  const bool started = !bounds || bounds->MayStart(DeliveryChannel::kMail);
  if (started) {
    GiveReceiptToken(run.libraries.Mail(), MessageReceiptToken(run, "mail", operatorId, cards, false), "mail");
    result = Warn_NoFile(run, 3, std::move(address), "text/html", std::move(document),
                         MailSubject(run, OperatorTitle(run, localeId)), "");
    if (bounds) bounds->Record(DeliveryChannel::kMail, result == kMailConnectionFailed);
  }
  // Every card the mail lists takes its outcome.
  for (const std::string& card : cards) {
    if (started) {
      run.ledger->Note("mail", operatorId, card, result == 1, NotSentReason(result));
    } else {
      run.ledger->NoteHeldBack("mail", operatorId, card);
    }
  }
  AppendLogItem(MailString, OperatorText(rsOperator, "cUser_name"),
                result == 1 ? kMailSentKey : kMailNotSentKey);
  ++(result == 1 ? run.tally.mailSent : run.tally.mailNotSent);
  if (result != 1 && hasContact) ++run.tally.undelivered;
}

namespace {

// The mail library's session is opened once per run (IniSend) and closed
// once (CloseSend): by End on the normal path or by Abandon when an error
// ends the run. A session that IniSend did not open is not closed.
class MailChannel final : public Channel {
 public:
  std::string_view Name() const override { return "mail"; }
  std::string_view Switch() const override { return "//Notify/@mail"; }
  DeliveryLibrary Library() const override { return DeliveryLibrary::kMail; }
  std::string RunLogs::*Log() const override { return &RunLogs::MailString; }
  bool NeedsContact() const override { return true; }
  bool KeepsLedger() const override { return true; }

  void Open(const RunContext& run) override {
    MailLibrary& library = run.libraries.Mail();
    library.IniSend();
    library_ = &library;
  }
  std::string MissingContact(const RunContext&, Recordset& rsOperator) override {
    if (!MissingText(rsOperator.Field("cUserEmail"))) return "";
    return FormatLogItem(OperatorText(rsOperator, "cUser_Name"), kNoEmailKey);
  }
  void CountMissingContact(RunTally& tally) override { ++tally.noAddress; }
  PlannedNotice Preview(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert) override {
    PlannedNotice notice = Channel::Preview(run, rsOperator, rsAlert);
    const Variant& address = rsOperator.Field("cUserEmail");
    if (!address.IsNull()) notice.contact = MaskAddress(ToText(address));
    if (run.ledger) {
      PlanWithLedger(*run.ledger, "mail", OperatorText(rsOperator, "cUser_id"),
                     false, notice);
    }
    return notice;
  }
  void Tell(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
            std::string& log) override {
    SendMailTermData(run, rsOperator, rsAlert, log);
  }
  void End(const RunContext&) override { Close(); }
  void Abandon(const RunContext&) override { Close(); }

  ChannelFigures Figures(const RunTally& tally) const override {
    return ContactChannelFigures(
        "mail",
        {tally.mailSent, tally.mailNotSent, tally.noAddress, tally.mailAlreadySent, tally.mailGivenUp},
        {kMailSentKey, kMailNotSentKey, kNoEmailKey}, tally.keepsLedger);
  }

 private:
  void Close() {
    if (MailLibrary* library = std::exchange(library_, nullptr)) library->CloseSend();
  }

  MailLibrary* library_ = nullptr;
};

}  // namespace

std::shared_ptr<Channel> MakeMailChannel() { return std::make_shared<MailChannel>(); }

}  // namespace q7
