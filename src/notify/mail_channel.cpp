#include "notify/mail_channel.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "notify/channel.h"
#include "notify/contact_mask.h"
#include "notify/alert_title.h"
#include "notify/field_text.h"
#include "notify/html_text.h"
#include "notify/ledger_table.h"
#include "notify/receipt_tokens.h"
#include "platform/conversions.h"
#include "platform/mailbox.h"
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

constexpr ChannelLabels kMailLabels{"mail",          "sent",      "not_sent", kMailSentKey,
                                    kMailNotSentKey, kNoEmailKey, "send",     "mail"};

// One mail per operator listing every asset. The mail library's session is
// opened once per run (IniSend) and closed once (CloseSend): by End on the
// normal path or by Abandon when an error ends the run. A session that
// IniSend did not open is not closed.
class MailChannel final : public Channel {
 public:
  std::string_view Name() const override { return "mail"; }
  std::string_view Switch() const override { return "//Notify/@mail"; }
  std::string_view Library() const override { return "mail"; }
  std::string RunLogs::*Log() const override { return &RunLogs::MailString; }
  const ChannelLabels& Labels() const override { return kMailLabels; }
  bool KeepsLedger() const override { return true; }

  bool NeedsContact() const override { return true; }
  std::string_view ContactColumn() const override { return "cUserEmail"; }
  // With both channels on, an operator without an address is still given
  // to this channel; a mail not sent to such an operator is no failure.
  bool HasContact(const RunContext&, Recordset& rsOperator) const override {
    return !MissingText(rsOperator.Field("cUserEmail"));
  }
  std::string ShownContact(Recordset& rsOperator) const override {
    const Variant& address = rsOperator.Field("cUserEmail");
    return address.IsNull() ? "" : MaskAddress(ToText(address));
  }
  // The mail library takes one mailbox, bare or with a name; an empty
  // address is the missing contact, not a refused one.
  std::string_view RefusedContact(Recordset& rsOperator) const override {
    const Variant& address = rsOperator.Field("cUserEmail");
    if (address.IsNull()) return "";
    const std::string text = ToText(address);
    return text.empty() || IsOneMailbox(text) ? "" : "bad address";
  }

  NoticeShape Shape(const RunContext&) const override { return NoticeShape::kAllAssets; }
  // The locale and the address before the send, the name after it. The
  // document shows a Null asset field as a blank cell or 0.
  std::vector<ColumnRead> Reads(const RunContext&) const override {
    return {{"localeid", ReadOf::kOperator, ReadAt::kNotice},
            {"cUserEmail", ReadOf::kOperator, ReadAt::kNotice},
            {"cUser_name", ReadOf::kOperator, ReadAt::kAfterDelivery}};
  }

  void Open(const RunContext& run) override {
    MailLibrary& library = run.libraries.Mail();
    library.IniSend();
    library_ = &library;
  }
  Delivery Deliver(const RunContext& run, const Notice& notice) override {
    const std::string& localeId = notice.texts.Operator("localeid");
    std::string document = MailDocument(run, localeId, notice.rsAlert);
    GiveReceiptToken(run.libraries.Mail(),
                     MessageReceiptToken(run, Name(), notice.operatorId, notice.cards, false), "mail");
    const int32_t result =
        Warn_NoFile(run, 3, notice.texts.Operator("cUserEmail"), "text/html", std::move(document),
                    MailSubject(run, OperatorTitle(run, localeId)), "");
    return {result == 1, result == kMailConnectionFailed, NotSentReason(result)};
  }
  void End(const RunContext&) override { Close(); }
  void Abandon(const RunContext&) override { Close(); }

 private:
  void Close() {
    if (MailLibrary* library = std::exchange(library_, nullptr)) library->CloseSend();
  }

  MailLibrary* library_ = nullptr;
};

}  // namespace

std::shared_ptr<Channel> MakeMailChannel() { return std::make_shared<MailChannel>(); }

}  // namespace q7
