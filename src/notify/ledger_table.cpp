/*
 * Writes ledger row keys and times as text, and rewords the database error of a ledger statement.
 * LedgerRowKey passes each stored text through AppendShownText; the year is a number and needs no
 * such care.
 */
#include "notify/ledger_table.h"

#include <ctime>

#include "platform/database/database_errors.h"
#include "platform/install_layout.h"

namespace q7 {

void AppendShownText(std::string& line, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In UTF-8 a C1 control is two bytes, C2 and then 80 to 9F. C2 85 becomes a single '?', its
    // second byte being skipped, while C2 A9 is copied unchanged.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) ++i;
    line += (c < 0x20 || c == 0x7F || c1) ? '?' : text[i];
  }
}

std::string LedgerRowKey(std::string_view account, int32_t year, std::string_view period,
                         std::string_view operatorId, std::string_view channel,
                         std::string_view card) {
  std::string key;
  AppendShownText(key, account);
  key.append(1, ' ').append(std::to_string(year)).append(1, ' ');
  AppendShownText(key, period);
  for (std::string_view part : {operatorId, channel, card}) {
    key += ' ';
    AppendShownText(key, part);
  }
  return key;
}

std::string LedgerTimeText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // The text takes 20 characters and the closing zero for a four-digit year, so 32 bytes leave
  // room.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Error LedgerStatementError(const Error& e) {
  // The number is kept in the reworded error, so callers that test it see no difference.
  if (e.number() != errnum::kDbCommandText) return e;
  return Error(e.number(),
               "The system database has no notice ledger (table FA_NoticeLedger), which "
               "[delivery] once_per_period and history read: add it with " + ShippedSchemaFile("system.sql") +
                   " (" + ShippedSchemaFile("sqlserver/system.sql") + " on SQL Server; " + e.description() + ")");
}

}  // namespace q7
