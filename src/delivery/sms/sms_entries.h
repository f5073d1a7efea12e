#pragma once
// The C entries of the SMS library (libq7smsclient.so), found by name after
// dlopen. They never throw; every outcome is a result.
#include <cstdint>

#define Q7_SMS_EXPORT __attribute__((visibility("default")))

extern "C" {

// Sends one message. `server` picks the transport: "http://..." or
// "https://..." is a Kannel sendsms URL, "file:DIR" an outbox folder (the
// message is appended to DIR/sms.jsonl); blanks around it do not count. Only
// a gateway listed in the setting "gateways" (same scheme, host, port and
// path) and a folder at or below one listed in "outbox_dirs" are used.
// `message` is "number,text" in the configured charset, split at its first
// comma. `unused` is ignored.
// The library may rewrite `server` in place for the next call but never
// beyond strlen(server); this one never rewrites it and leaves it as it came.
// Returns 1 sent (accepted by the gateway, or written to the outbox);
// 0 nothing to send (no message, no comma, or an empty number); 2 the gateway
// refused (an answer other than 2xx or 5xx, or one that is no accept); -1
// transport failure (unreachable, timed out, an HTTP 5xx, outbox not
// writable, a full disk included); 3 the server text
// names no transport; 4 the server text names a gateway or folder that the
// settings do not list. A call with nothing to send checks the server text
// first. Why a message was not sent is told on stderr, once per distinct
// reason and run, never with the credentials.
Q7_SMS_EXPORT int32_t SMSCall(char* server, char* unused, const char* message);

// Takes one setting from the loader, before the first SMSCall (a later call
// applies from the next message on). Keys: "username" and "password" of the
// gateway's sendsms user, "sender" (the "from" the gateway is given; empty:
// the gateway's own), "timeout_s" (whole seconds, 1 to 3600, default 10),
// "charset" (the code page of the texts, default "UTF-8"), "gateways" (the
// sendsms URLs a request may name, one per line, without query or user name)
// and "outbox_dirs" (the outbox folders, one per line, without ".."); both
// lists are empty until set; "receipt_url" (the report receiver, see
// SetReceiptToken; empty by default). Returns 1 when the setting was taken, 0 for an
// unknown key or a value that cannot serve, which leaves the setting as it was.
Q7_SMS_EXPORT int32_t ConfigureDelivery(const char* name, const char* value);

// Gives the next SMSCall's message a receipt token: a message sent to a
// Kannel gateway then asks it for delivery reports (dlr-mask) to the setting
// "receipt_url" with the token (dlr-url); an outbox line ignores it. The next
// SMSCall takes it, whatever its outcome; a null or empty token means none.
// Returns 1 when taken, 0 for a text that is no token (lower-case base32, at
// most 512 characters), which leaves the next message without one.
Q7_SMS_EXPORT int32_t SetReceiptToken(const char* token);

// Makes every outbox line written so far durable (one fdatasync of each
// outbox file written since the last sync), for a caller that records the
// messages as sent elsewhere, such as a ledger committed after this call.
// Returns 1 when they are (or nothing was written), -1 when a file could not
// be synced (told on stderr). A caller that never calls it loses nothing:
// CloseDelivery syncs too.
Q7_SMS_EXPORT int32_t SyncDelivery();

// Ends a run: syncs and closes the outbox files, closes the gateway
// connection, and lets every reason be told again. The settings stay.
// Returns 1.
Q7_SMS_EXPORT int32_t CloseDelivery();
}
