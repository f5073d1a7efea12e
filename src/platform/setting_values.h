#pragma once
// The tests that a settings value must pass beyond its TOML type. Each returns
// "" when the value serves, otherwise what was expected, as the second half of
// a message "KEY: expected ...". No message repeats the value: it may be a
// secret.
#include <string>

namespace q7 {

// A text that is not empty.
std::string ExpectNotEmpty(const std::string& text);
// An existing folder (a path that the process can reach as a directory).
std::string ExpectFolder(const std::string& path);
// An absolute path (a relative one would move with the working folder) of an
// existing folder: the SMS library writes below a listed folder but never
// makes the listed folder itself, so a missing one is found here rather than
// as every SMS of a run not sent.
std::string ExpectOutboxFolder(const std::string& path);
// http://HOST... or https://HOST...: a Kannel sendsms URL.
std::string ExpectHttpUrl(const std::string& url);
// A SQL Server as "host", "host,port" or "host\instance"; the message names
// the entry (a server name is no secret, and a list needs it).
std::string ExpectSqlServer(const std::string& name);
// smtp://HOST... or smtps://HOST...
std::string ExpectSmtpUrl(const std::string& url);
// A locale id that names a catalog file: letters, digits, "-" and "_".
std::string ExpectLocaleId(const std::string& id);
// A POSIX locale installed on this system, or "".
std::string ExpectPosixLocale(const std::string& name);
// A code page that the system's converter knows.
std::string ExpectCodePage(const std::string& name);
// One RFC 5322 mailbox, display name allowed (ParseMailbox).
std::string ExpectMailbox(const std::string& text);
// A mail domain (IsMailDomain).
std::string ExpectMailDomain(const std::string& domain);
// A text without control characters whose only placeholders are {account},
// {year} and {period}.
std::string ExpectSubjectSuffix(const std::string& text);
// An http:// or https:// URL with a host and without query or fragment,
// which a report's query is appended to.
std::string ExpectReceiptUrl(const std::string& url);
// A plain mailbox local@domain whose local part has no "+", which the
// envelope sender's token follows.
std::string ExpectBounceAddress(const std::string& text);
// A secret of at least 32 bytes.
std::string ExpectReceiptSecret(const std::string& text);
// A file path without control characters, not ending in "/", whose only
// placeholders are {account} and {year}.
std::string ExpectMetricsFile(const std::string& path);
// An operator id and a column of the operator row (cUser_id, cUser_Name,
// cUserEmail, cUserHand, localeid, in any letter case) after the last ":",
// "bob:cUserHand", as `check` names a finding.
std::string ExpectAcceptedFinding(const std::string& entry);
// A text without control characters (a mail header, say).
std::string ExpectOneLine(const std::string& text);

}  // namespace q7
