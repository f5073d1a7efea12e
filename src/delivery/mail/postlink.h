#pragma once
// The C entries of the mail library, as the component loads them by name after
// dlopen. Texts are zero-terminated UTF-16; a null pointer is an empty text.
// No entry throws, and none keeps a pointer it was given after it returns.
// The entries share one library state (settings and the open session) and
// take its lock for the whole call: any thread may call, one call at a time.
#include <cstdint>

#define Q7_MAIL_ENTRY extern "C" __attribute__((visibility("default")))

// Stores one setting for the next IniSend; a session already open keeps the
// settings it was opened with. Keys: "transport" ("maildir" | "smtp"),
// "maildir" (the outbox folder), "url" (smtp://host:port or smtps://host:port),
// "from" (the sender mailbox), "username" and "password" (SMTP AUTH; an empty
// username sends no AUTH), "timeout_s" (1..3600, default 10), "bounce_address"
// (SetReceiptToken; a plain mailbox without "+", or empty).
// 1 when the setting was taken; 0 for an unknown key or an unusable value,
// which leaves the previous value in place.
Q7_MAIL_ENTRY int32_t ConfigureDelivery(const char* name, const char* value);

// Opens a session with the current settings, replacing (and closing) one that
// is open. maildir: DIR, DIR/tmp, DIR/new and DIR/cur exist afterwards, and
// files left in DIR/tmp untouched for more than 36 hours are removed. smtp:
// the server's connection is made by the first send and kept until CloseSend.
// 1 when the session is open, 0 when the settings do not allow one (no
// session is open then).
Q7_MAIL_ENTRY int32_t IniSend(void);

// Sends one e-mail through the open session. Only sendType 3 (an e-mail now)
// sends; every other type gives 0. The error text is not used. An HTML content
// goes as multipart/alternative with a plain-text rendering before it. When a
// mail is not sent, standard error tells why ("mail not sent: " and the
// server's reply or the connection's failure), once per distinct reason and
// session, never with the password.
// The address is one mailbox (IsOneMailbox): a plain address, or a display
// name and the address in angle brackets ("Lee Ming <lee@acme.test>",
// "\"Lima, Ana\" <ana@beta.test>"); the mail goes to the address, and the To
// header shows the whole mailbox, a name beyond ASCII in RFC 2047 words.
// Results: 1 sent; 0 not attempted (no session, another send type, an address
// that is not one mailbox, a content type that is not a media type);
// 2 the server refused sender, recipient or message; 3 the server refused the
// login; -1 a transport failure: the server could not be reached or the
// connection failed, or the Maildir's disk is full (ENOSPC, EDQUOT);
// -2 the message could not be written or sent for another reason.
Q7_MAIL_ENTRY int32_t Warn_NoFile(int32_t sendType, const char16_t* address,
                                  const char16_t* contentType, const char16_t* content,
                                  const char16_t* subject, const char16_t* error);

// Warn_NoFile with the texts in UTF-8 (zero-terminated; a null pointer is an
// empty text), for a caller whose texts are UTF-8 already: no conversion on
// either side, and the content is read in place. A byte that belongs to no
// valid UTF-8 character reads as U+FFFD. Same results as Warn_NoFile.
Q7_MAIL_ENTRY int32_t Warn_NoFileUtf8(int32_t sendType, const char* address, const char* contentType,
                                      const char* content, const char* subject, const char* error);

// Gives the next Warn_NoFile or Warn_NoFileUtf8 a receipt token: its
// Message-ID begins with it and, with the setting "bounce_address"
// local@domain, its envelope sender is local+TOKEN@domain, so that a bounce
// names the mail. The next send takes it, whatever its outcome; a null or
// empty token means none. 1 when taken, 0 for a text that is no token
// (lower-case base32, at most 512 characters), which leaves none.
Q7_MAIL_ENTRY int32_t SetReceiptToken(const char* token);
// Ends the session (SMTP: QUIT and disconnect). Without a session it does
// nothing. Always 1.
Q7_MAIL_ENTRY int32_t CloseSend(void);
