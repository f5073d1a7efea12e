#pragma once
// The C entries of the SMS library (libq7smsclient.so), found by name after
// dlopen. They never throw; every outcome is a result.
#include <cstdint>

#define Q7_SMS_EXPORT __attribute__((visibility("default")))

extern "C" {

// Sends one message. `server` picks the transport: "http://..." or
// "https://..." is a Kannel sendsms URL, "file:DIR" an outbox folder (the
// message is appended to DIR/sms.jsonl); blanks around it do not count.
// `message` is "number,text" in the configured charset, split at its first
// comma. `unused` is ignored.
// The library may rewrite `server` in place for the next call but never
// beyond strlen(server); this one never rewrites it and leaves it as it came.
// Returns 1 sent (accepted by the gateway, or written to the outbox);
// 0 nothing to send (no message, no comma, or an empty number); 2 the gateway
// refused (an answer other than 2xx, or one that is no accept); -1 transport
// failure (unreachable, timed out, outbox not writable); 3 the server text
// names no transport. A call with nothing to send checks the server text first.
Q7_SMS_EXPORT int32_t SMSCall(char* server, char* unused, const char* message);

// Takes one setting from the loader, before the first SMSCall (a later call
// applies from the next message on). Keys: "username" and "password" of the
// gateway's sendsms user, "timeout_s" (whole seconds, 1 to 3600, default 10),
// "charset" (the code page of the texts, default "UTF-8"). Returns 1 when the
// setting was taken, 0 for an unknown key or a value that cannot serve, which
// leaves the setting as it was.
Q7_SMS_EXPORT int32_t ConfigureDelivery(const char* name, const char* value);
}
