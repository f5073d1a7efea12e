/*
 * Turns the diagnostic records that ODBC keeps on a handle into one error of the database layer.
 * CheckOdbc lets successful calls pass and throws what OdbcError builds from the others: the
 * records are read wide or narrow as the dialect says, classified in their order, joined into one
 * text, completed with the source's name, and the password is masked at the end. ODBC drops a
 * handle's records at the next call on it that is not a diagnostic one, so the error must be built
 * before the handle is used again.
 */
#include "platform/database/odbc_diagnostics.h"

#include <sqlext.h>

#include <vector>

#include "platform/database/sqlite_errors.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

struct DiagRecord {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

// ODBC numbers the records from 1 and answers SQL_NO_DATA past the last one, which ends the loop;
// at most 16 are read. Without records the result is empty and OdbcError takes its fallback.
std::vector<DiagRecord> WideRecords(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<DiagRecord> records;
  for (SQLSMALLINT i = 1; i <= 16; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLWCHAR> message(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
    // A message that did not fit still reports its full length, without the terminator: 1500
    // characters against a buffer of 1024 lead to a resize to 1501 and a second call for the same
    // record. Reading a record does not remove it, so it can be asked for again. Lengths count
    // characters here, not bytes.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.resize(static_cast<size_t>(length) + 1);
      rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                          static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    const size_t shown = std::min(static_cast<size_t>(length), message.size() - 1);
    records.push_back(
        {Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5)), native,
         Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(message.data()), shown))});
  }
  return records;
}

// For a driver without wide calls (the SQLite ODBC driver, which writes
// SQLite's UTF-8): read wide, each of its bytes would come back as a character
// of its own.
std::vector<DiagRecord> NarrowRecords(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<DiagRecord> records;
  for (SQLSMALLINT i = 1; i <= 16; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLCHAR> message(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, message.data(),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.resize(static_cast<size_t>(length) + 1);
      rc = SQLGetDiagRec(handleType, handle, i, state, &native, message.data(),
                         static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    const size_t shown = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
    records.push_back({std::string(reinterpret_cast<const char*>(state), 5), native,
                       std::string(reinterpret_cast<const char*>(message.data()), shown)});
  }
  return records;
}

std::vector<DiagRecord> Records(SQLSMALLINT handleType, SQLHANDLE handle, const OdbcForm& odbc) {
  return odbc.wideText ? WideRecords(handleType, handle) : NarrowRecords(handleType, handle);
}

// SQLite's own text inside the SQLite driver's "[SQLite]text (code)".
std::string_view SqliteText(std::string_view message) {
  // For instance "[SQLite]no such table: t (1)" gives "no such table: t". The search for " ("
  // starts at the end, so parentheses earlier in the message stay.
  if (message.starts_with("[SQLite]")) message.remove_prefix(8);
  const size_t open = message.rfind(" (");
  if (open != std::string_view::npos && message.ends_with(')')) message = message.substr(0, open);
  return message;
}

// The native code decides only under the unspecific state HY000 and when it is positive; a state
// such as HYT00 goes to ClassOfSqlState even when the driver reports SQLite's codes.
DatabaseErrorClass ClassOf(const DiagRecord& record, const OdbcForm& odbc) {
  if (odbc.sqliteResultCodes && record.state == "HY000" && record.native > 0) {
    return SqliteErrorClass(static_cast<int>(record.native), SqliteText(record.message));
  }
  return ClassOfSqlState(record.state);
}

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Hides every occurrence of `secret` that stands as a word of its own (so a
// short password does not mangle the words that happen to hold it).
void HideSecret(std::string& text, std::string_view secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    const size_t end = at + secret.size();
    // With the secret "sa" in "login sa failed", at is 6 and end is 8, blanks stand on both sides
    // and the word is masked; in "sales" the "l" at end keeps it. A secret that begins or ends
    // with punctuation needs no boundary on that side.
    const bool standsAlone = (at == 0 || !IsWordByte(text[at - 1]) || !IsWordByte(secret.front())) &&
                             (end == text.size() || !IsWordByte(text[end]) || !IsWordByte(secret.back()));
    if (standsAlone) {
      text.replace(at, secret.size(), "****");
      // Going on behind the mask lets the loop end even for a secret that itself consists of
      // asterisks.
      at += 4;
    } else {
      at = end;
    }
  }
}

}  // namespace

DatabaseErrorClass ClassOfSqlState(std::string_view s) {
  auto starts = [&](std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; };
  if (starts("42") || starts("37")) return DatabaseErrorClass::kCommandText;
  if (s == "22018" || s == "22005" || s == "07006") return DatabaseErrorClass::kConversion;
  if (s == "22003") return DatabaseErrorClass::kOverflow;
  if (starts("23")) return DatabaseErrorClass::kIntegrity;
  if (s == "HYT00" || s == "HYT01") return DatabaseErrorClass::kBusy;
  if (starts("28")) return DatabaseErrorClass::kLoginFailed;
  return DatabaseErrorClass::kGeneral;
}

Error OdbcError(SQLSMALLINT handleType, SQLHANDLE handle, const OdbcErrorContext& context,
                std::string_view fallback) {
  const std::vector<DiagRecord> records = Records(handleType, handle, context.dialect->odbc);
  DatabaseErrorClass errorClass = DatabaseErrorClass::kGeneral;
  std::string text;
  for (const DiagRecord& record : records) {
    // The first record that says more than "general" decides: SQL Server
    // puts "statement could not be prepared" after the reason.
    if (errorClass == DatabaseErrorClass::kGeneral) errorClass = ClassOf(record, context.dialect->odbc);
    if (!text.empty()) text += "; ";
    text += record.message;
  }
  // This also happens when records exist but their messages are all empty; the class found from
  // them still stands.
  if (text.empty()) text = fallback;
  if (!context.shownAs.empty()) text += " (" + std::string(context.shownAs) + ")";
  // Runs after the joining and after the source's name is added, so that both are searched too.
  HideSecret(text, context.password);
  return DatabaseError(errorClass, std::move(text));
}

void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
               const OdbcErrorContext& context) {
  if (!SQL_SUCCEEDED(rc)) throw OdbcError(handleType, handle, context);
}

}  // namespace q7
