/* A delivery library that answers every entry with success and writes one
   line per call ("ENTRY" or "ConfigureDelivery KEY") to the file that
   $Q7_DELIVERY_CALL_LOG names: the tests count how often a run configures and
   ends the libraries it loads. Built twice, as the SMS and as the mail
   library, so that each keeps a log of its own (Q7_LOG_SUFFIX). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

static void Note(const char* entry, const char* key) {
  const char* base = getenv("Q7_DELIVERY_CALL_LOG");
  if (!base) return;
  char path[4096];
  if (snprintf(path, sizeof path, "%s.%s", base, Q7_LOG_SUFFIX) >= (int)sizeof path) return;
  FILE* log = fopen(path, "a");
  if (!log) return;
  if (key) {
    fprintf(log, "%s %s\n", entry, key);
  } else {
    fprintf(log, "%s\n", entry);
  }
  fclose(log);
}

EXPORT int32_t ConfigureDelivery(const char* name, const char* value) {
  (void)value;
  Note("ConfigureDelivery", name ? name : "(null)");
  return 1;
}

EXPORT int32_t CloseDelivery(void) {
  Note("CloseDelivery", NULL);
  return 1;
}

EXPORT int32_t SMSCall(char* server, char* unused, const char* message) {
  (void)server;
  (void)unused;
  (void)message;
  Note("SMSCall", NULL);
  return 1;
}

EXPORT int32_t IniSend(void) {
  Note("IniSend", NULL);
  return 1;
}

EXPORT int32_t CloseSend(void) {
  Note("CloseSend", NULL);
  return 1;
}

EXPORT int32_t Warn_NoFile(int32_t sendType, const uint16_t* address, const uint16_t* contentType,
                           const uint16_t* content, const uint16_t* topic, const uint16_t* error) {
  (void)sendType;
  (void)address;
  (void)contentType;
  (void)content;
  (void)topic;
  (void)error;
  Note("Warn_NoFile", NULL);
  return 1;
}
