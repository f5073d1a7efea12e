/*
 * Binds each settings key to one member of Settings and renders the values as text. Two function
 * templates, instantiated once per field, carry a value between its member and the SettingValue
 * variant, and each row stores pointers to its own pair. The rows are built on first use and then
 * shared, unchanged, by every caller for the life of the process. A row only records its range,
 * choices and rule, and write applies none of them, so a value has to be checked before it is
 * written. TomlText and LibraryText take any value that a row's read returns and differ in quoting
 * and in how they join lists.
 */
#include "platform/settings_table.h"

#include <type_traits>
#include <utility>

#include "platform/delivery_timeout.h"
#include "platform/setting_values.h"

namespace q7 {
namespace {

// The two member pointers are template arguments, so each instantiation is a plain function with
// nothing captured, and its address fits the `read` pointer of SettingKey.
template <auto Section, auto Field>
SettingValue ReadField(const Settings& settings) {
  // The first pointer picks the section inside Settings, the second the field inside that section:
  // &S::mail with &S::Mail::url reaches settings.mail.url.
  const auto& field = (settings.*Section).*Field;
  using Type = std::remove_cvref_t<decltype(field)>;
  // Integers travel as int64_t; a bool, a text and a list as they are.
  if constexpr (std::is_integral_v<Type> && !std::is_same_v<Type, bool>) {
    // The cast brings int and size_t fields to the one integer alternative; a size_t such as
    // xml.max_text_bytes would not convert to the variant without it. bool counts as integral too,
    // so the condition leaves it out, or true would be rendered as 1.
    return static_cast<int64_t>(field);
  } else {
    return field;
  }
}

// The counterpart of ReadField. The variant must hold the alternative that ReadField gives for the
// same field; with another one std::get throws std::bad_variant_access and the field keeps its old
// value.
template <auto Section, auto Field>
void WriteField(Settings& settings, SettingValue value) {
  auto& field = (settings.*Section).*Field;
  using Type = std::remove_cvref_t<decltype(field)>;
  if constexpr (std::is_integral_v<Type> && !std::is_same_v<Type, bool>) {
    // This narrows without a check and relies on the row's range having been tested: 604'800 fits
    // an int, 3'000'000'000 does not, and -1 would become a huge size_t.
    field = static_cast<Type>(std::get<int64_t>(value));
  } else {
    // `value` is this function's own copy, so a text or list is moved into the field rather than
    // copied again.
    field = std::get<Type>(std::move(value));
  }
}

// One row of the table, written as a chain: Text<...>(...).Rule(...).To(...).
struct Row : SettingKey {
  // Every kInteger row needs this call: least and most both start at 0 and both ends count, so a
  // row without it would admit nothing but 0.
  Row& Range(int64_t low, int64_t high) {
    least = low;
    most = high;
    return *this;
  }
  Row& Longest(std::size_t bytes) {
    longest = bytes;
    return *this;
  }
  Row& Choices(std::vector<std::string_view> values) {
    choices = std::move(values);
    return *this;
  }
  Row& Rule(ValueRule check) {
    rule = check;
    return *this;
  }
  // For keys whose empty text has a meaning of its own, such as resources.dir, where it selects
  // the shipped catalogs. Plain Rule leaves emptyPasses false, so the rule of sms.sender, which is
  // also empty by default, has to accept "" itself.
  Row& RuleWhenSet(ValueRule check) {
    emptyPasses = true;
    return Rule(check);
  }
  // Off unless called: outbox_dirs and accept turn it on, while gateways and servers leave it off.
  Row& EntriesShown() {
    entriesShown = true;
    return *this;
  }
  // Handed to `to`'s library under `as` (the key's own name when empty).
  Row& To(std::string_view to, std::string_view as = {}) {
    library = to;
    // Reads `name`, which Key has already filled in before any chained call runs. timeout_s with
    // To("mail") is handed over as "timeout_s"; ansi_code_page with To("sms", "charset") as
    // "charset".
    libraryName = as.empty() ? name : as;
    return *this;
  }
  // Has an effect only on a row that also calls To; the order of the two does not matter, as they
  // set different members. Without it an empty value is handed over too, as for sms.username.
  Row& OnlyWhenSet() {
    handedWhenEmpty = false;
    return *this;
  }
};

// Starts a row with what every key must have. The compiler does not compare the name or the
// SettingType with the member pointers, so a new row must keep them in agreement by hand. The
// texts are kept as views, not copies, so they must outlive the table, as string literals do.
template <auto Section, auto Field>
Row Key(std::string_view section, std::string_view name, SettingType type,
        std::string_view description) {
  // The braces matter: SettingType has no initial value in SettingKey, and the other members start
  // from their defaults there, such as no rule and no library.
  Row row{};
  row.section = section;
  row.name = name;
  row.type = type;
  row.description = description;
  row.read = &ReadField<Section, Field>;
  row.write = &WriteField<Section, Field>;
  return row;
}

using S = Settings;
using T = SettingType;

std::vector<SettingKey> MakeTable() {
  // The rows stand in the order in which SettingKeys() gives them out. Each chain works on the
  // temporary that Key returned, which is then copied into the list.
  const std::vector<Row> rows = {
      Key<&S::login, &S::Login::user>("login", "user", T::kText,
          "the suite login user the alert logs in with; init creates it")
          .Rule(ExpectNotEmpty),
      Key<&S::login, &S::Login::password>("login", "password", T::kText,
          "its password; the system database keeps only a salted hash"),
      Key<&S::resources, &S::Resources::dir>("resources", "dir", T::kText,
          "the folder of the text catalogs; empty: the shipped ones (installing.md)")
          .RuleWhenSet(ExpectFolder),
      Key<&S::resources, &S::Resources::default_locale>("resources", "default_locale", T::kText,
          "the locale of texts that belong to no operator, and the fall-back")
          .Rule(ExpectLocaleId),
      Key<&S::mail, &S::Mail::library>("mail", "library", T::kText,
          "the mail library to load; empty: libq7postlink.so beside the program, else ../lib/q7faalert/"),
      Key<&S::mail, &S::Mail::transport>("mail", "transport", T::kText,
          "\"maildir\" writes each mail into a Maildir, \"smtp\" sends it to url")
          .Choices({"maildir", "smtp"})
          .To("mail"),
      Key<&S::mail, &S::Mail::maildir>("mail", "maildir", T::kText,
          "the Maildir, relative to the working directory unless absolute")
          .Rule(ExpectNotEmpty)
          .To("mail"),
      Key<&S::mail, &S::Mail::url>("mail", "url", T::kText,
          "the SMTP server, smtp://host:587 (STARTTLS when offered) or smtps://host:465")
          .To("mail"),
      Key<&S::mail, &S::Mail::from>("mail", "from", T::kText,
          "the sender: one mailbox, e.g. \"Fixed assets <fixed-assets@acme.example>\"; use a real domain")
          .Rule(ExpectMailbox)
          .To("mail"),
      Key<&S::mail, &S::Mail::message_id_domain>("mail", "message_id_domain", T::kText,
          "the domain of each Message-ID; empty: the domain of from")
          .RuleWhenSet(ExpectMailDomain)
          .To("mail")
          .OnlyWhenSet(),  // a library of a site's own that knows no such key serves as before
      Key<&S::mail, &S::Mail::username>("mail", "username", T::kText,
          "the SMTP AUTH login, when the server wants one")
          .To("mail"),
      Key<&S::mail, &S::Mail::password>("mail", "password", T::kText,
          "the SMTP AUTH password")
          .To("mail"),
      Key<&S::mail, &S::Mail::timeout_s>("mail", "timeout_s", T::kInteger,
          "seconds to wait for the SMTP server")
          .Range(1, kLongestDeliveryTimeoutS)
          .To("mail"),
      Key<&S::mail, &S::Mail::bounce_address>("mail", "bounce_address", T::kText,
          "with [delivery] receipts: bounces@domain; each mail's envelope sender is bounces+TOKEN@domain")
          .RuleWhenSet(ExpectBounceAddress)
          .To("mail")
          .OnlyWhenSet(),
      Key<&S::sms, &S::Sms::library>("sms", "library", T::kText,
          "the SMS library to load; empty: libq7smsclient.so beside the program, else ../lib/q7faalert/"),
      Key<&S::sms, &S::Sms::username>("sms", "username", T::kText,
          "a sendsms user of the Kannel smsbox")
          .To("sms"),
      Key<&S::sms, &S::Sms::password>("sms", "password", T::kText,
          "its password")
          .To("sms"),
      Key<&S::sms, &S::Sms::sender>("sms", "sender", T::kText,
          "sent as the SMS sender (\"from\"); empty: the gateway's global-sender")
          .Rule(ExpectOneLine)
          .To("sms"),
      Key<&S::sms, &S::Sms::timeout_s>("sms", "timeout_s", T::kInteger,
          "seconds to wait for the gateway")
          .Range(1, kLongestDeliveryTimeoutS)
          .To("sms"),
      Key<&S::sms, &S::Sms::gateways>("sms", "gateways", T::kTextList,
          "the only Kannel sendsms URLs a request may name, e.g. [\"http://127.0.0.1:13013/cgi-bin/sendsms\"]")
          .Rule(ExpectHttpUrl)
          .To("sms"),
      Key<&S::sms, &S::Sms::outbox_dirs>("sms", "outbox_dirs", T::kTextList,
          "the only folders (and what lies below them) a request's file:DIR may name as SMS outbox")
          .Rule(ExpectOutboxFolder)
          .EntriesShown()
          .To("sms"),
      Key<&S::sms, &S::Sms::receipt_url>("sms", "receipt_url", T::kText,
          "with [delivery] receipts: the URL Kannel calls with delivery reports, e.g. \"http://127.0.0.1:8091/sms\"")
          .RuleWhenSet(ExpectReceiptUrl)
          .To("sms")
          .OnlyWhenSet(),
      Key<&S::sms, &S::Sms::per_operator>("sms", "per_operator", T::kBoolean,
          "true: one SMS per operator (count, account, the card numbers that fit one part), not one per asset"),
      Key<&S::text, &S::Text::title_in_operator_language>("text", "title_in_operator_language",
          T::kBoolean, "true: each operator's subject, heading and title in that operator's language"),
      Key<&S::text, &S::Text::subject_suffix>("text", "subject_suffix", T::kText,
          "appended to the mail subject (at most 200 bytes); {account}, {year} and {period} replaced")
          .Longest(200)  // a subject line stays a line, not a mail of its own
          .Rule(ExpectSubjectSuffix),
      Key<&S::regional, &S::Regional::locale>("regional", "locale", T::kText,
          "a POSIX locale whose number symbols the mail uses, e.g. \"de_DE.UTF-8\"; empty: \",\" and \".\"")
          .Rule(ExpectPosixLocale),
      Key<&S::regional, &S::Regional::ansi_code_page>("regional", "ansi_code_page", T::kText,
          "the code page SMS texts cross in, e.g. \"GBK\"")
          .Rule(ExpectCodePage)
          .To("sms", "charset"),
      Key<&S::database, &S::Database::busy_timeout_ms>("database", "busy_timeout_ms", T::kInteger,
          "how long a statement waits for a lock, and a run for another of its account and year")
          .Range(0, 3'600'000),
      Key<&S::database, &S::Database::command_timeout_s>("database", "command_timeout_s", T::kInteger,
          "a statement that runs longer ends with the timeout error")
          .Range(1, 86'400),
      Key<&S::database, &S::Database::max_memory_mb>("database", "max_memory_mb", T::kInteger,
          "the heap SQLite may use in the whole process; one value may take up to half of it")
          .Range(1, 1'048'576),
      Key<&S::delivery, &S::Delivery::max_consecutive_failures>("delivery", "max_consecutive_failures",
          T::kInteger, "transport failures in a row at a channel's server (connection errors, time-outs, "
                       "HTTP 5xx, a full disk) after which its remaining messages are not sent")
          .Range(1, 1'000'000),
      Key<&S::delivery, &S::Delivery::max_run_s>("delivery", "max_run_s", T::kInteger,
          "past this many seconds of a run no new SMS or mail delivery starts; the rest are not sent")
          .Range(1, 604'800),
      Key<&S::delivery, &S::Delivery::once_per_period>("delivery", "once_per_period", T::kBoolean,
          "true: each SMS and mail notice once per period, failed ones again in later runs (docs/ledger.md)"),
      Key<&S::delivery, &S::Delivery::max_attempts>("delivery", "max_attempts", T::kInteger,
          "with once_per_period: the runs that try a notice that was not sent")
          .Range(1, 1000),
      Key<&S::delivery, &S::Delivery::receipts>("delivery", "receipts", T::kBoolean,
          "true: Kannel's delivery reports and mail bounces recorded on the ledger (docs/delivery.md)"),
      Key<&S::delivery, &S::Delivery::receipt_key>("delivery", "receipt_key", T::kText,
          "the secret (at least 32 bytes) of the tokens that tie a report or bounce to its notice")
          .RuleWhenSet(ExpectReceiptSecret),
      Key<&S::delivery, &S::Delivery::ledger_database>("delivery", "ledger_database", T::kText,
          "for receipts and bounces: the system database, e.g. \"Provider=SQLite;Data Source=/srv/q7;Initial Catalog=ZKSystem\""),
      Key<&S::odbc, &S::Odbc::sqlserver_driver>("odbc", "sqlserver_driver", T::kText,
          "the odbcinst.ini driver for Provider=SQLOLEDB, SQLNCLI11 and MSOLEDBSQL")
          .Rule(ExpectNotEmpty),
      Key<&S::odbc, &S::Odbc::password>("odbc", "password", T::kText,
          "the password of a connection text's User ID when the text has none"),
      Key<&S::odbc, &S::Odbc::servers>("odbc", "servers", T::kTextList,
          "the only SQL Servers a connection may reach; none when empty")
          .Rule(ExpectSqlServer),
      Key<&S::xml, &S::Xml::max_text_bytes>("xml", "max_text_bytes", T::kInteger,
          "a longer request, or an element with more than 1,024 attributes, is refused as not well-formed")
          .Range(1, int64_t{1} << 30),
      Key<&S::metrics, &S::Metrics::file>("metrics", "file", T::kText,
          "the metrics file every alert run writes, {account} and {year} replaced; empty: none (installing.md)")
          .RuleWhenSet(ExpectMetricsFile),
      Key<&S::check, &S::Check::accept>("check", "accept", T::kTextList,
          "findings of check kept as known, as \"OPERATOR:COLUMN\" (e.g. \"bob:cUserHand\"); "
          "listed, marked, and exit 0 when only they remain")
          .Rule(ExpectAcceptedFinding)
          .EntriesShown(),
  };
  // Copies only the SettingKey part of each Row. Nothing is lost as long as Row adds functions and
  // no data members of its own; a member added there would vanish here.
  return {rows.begin(), rows.end()};
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // A backslash goes before each quote and backslash, so the server name db2\inst comes out as
    // "db2\\inst", which TOML reads back as db2\inst.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
  // Built once, on the first call, and the language makes that safe when several threads call
  // first. The table is const and never grows, so pointers to its entries stay valid until the
  // process ends.
  static const std::vector<SettingKey> table = MakeTable();
  return table;
}

// Compares the whole name, case included: "mail.url" is found, "Mail.url" and "url" are not. The
// scan builds a string per key, which is cheap for a table this short. The pointer belongs to the
// table; callers do not free it.
const SettingKey* FindSettingKey(std::string_view fullName) {
  for (const SettingKey& key : SettingKeys()) {
    if (key.FullName() == fullName) return &key;
  }
  return nullptr;
}

std::string TomlText(const SettingValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return Quoted(*text);
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  std::string list;
  for (const std::string& entry : std::get<std::vector<std::string>>(value)) {
    // Quoted returns at least the two quotes, so `list` is empty only before the first entry, and
    // even an empty entry is followed by its comma. An empty list ends as [].
    list += (list.empty() ? "" : ", ") + Quoted(entry);
  }
  return "[" + list + "]";
}

// Unlike TomlText it adds no quotes or escapes, so db2\inst stays as it is.
std::string LibraryText(const SettingValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  std::string lines;
  for (const std::string& entry : std::get<std::vector<std::string>>(value)) {
    // The newline stands between entries and not after the last: "/a" and "/b" give "/a\n/b". An
    // empty list gives "", the same as an empty text.
    lines += (lines.empty() ? "" : "\n") + entry;
  }
  return lines;
}

}  // namespace q7
