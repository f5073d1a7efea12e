/*
 * A host of its own: loads libq7faalert.so through q7faalert.h, creates
 * Q7FAAlert.clsRetTermDatas by name and runs the alert of REQUEST twice on
 * that one instance, checks and dry-runs it and reads its history, then
 * checks the errors a host meets.
 *
 *   q7capi_alert CONFIG REQUEST
 *
 * Exit code 0 when every check held; each failed check is named on stderr.
 */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "q7faalert.h"

/* Failed checks over all the scenarios, which main turns into the exit code. Only check() writes
   it, and the two thread functions don't call check(), so it needs no lock. */
static int failures = 0;

/* A failed check is counted and the scenario goes on, so one run can name several failures. detail
   may be NULL, which prints as an empty text. */
static void check(int ok, const char* what, const char* detail) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s (%s)\n", what, detail ? detail : "");
    ++failures;
  }
}

/* Returns the whole file as a heap string that the caller frees, or NULL when it can't be opened.
   Binary mode keeps the size from ftell equal to the bytes there are to read. */
static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return NULL;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  rewind(file);
  char* text = malloc((size_t)size + 1);
  size_t got = fread(text, 1, (size_t)size, file);
  /* Ends the text after the bytes really read, so a short read leaves no uninitialised bytes
     inside the string. The one byte added to the allocation is for this terminator. */
  text[got] = '\0';
  fclose(file);
  return text;
}

static void alert_twice_on_one_instance(const char* config, const char* request) {
  q7faalert_object* alert = q7faalert_create("Q7FAAlert.clsRetTermDatas", config);
  check(alert != NULL && q7faalert_error_number(alert) == 0, "create clsRetTermDatas",
        q7faalert_error_description(alert));
  for (int run = 1; run <= 2; ++run) {
    /* Added anew on each turn, because a call uses up the arguments collected for it. The argument
       of the call just made can still be read back, which the last check of the loop relies on. */
    q7faalert_add_text(alert, request);
    int32_t number = q7faalert_call(alert, "Alert");
    check(number == 0, "Alert returns", q7faalert_error_description(alert));
    const char* result = q7faalert_result(alert);
    printf("run %d: %s\n", run, result);
    check(strstr(result, "success=\"1\"") != NULL, "the alert was sent", result);
    check(strstr(result, "account=\"001\" year=\"2026\"") != NULL, "account and year", result);
    check(strcmp(q7faalert_argument(alert, 0), request) == 0, "the request argument read back",
          NULL);
  }
  q7faalert_release(alert);
}

/* clsGetDatas takes a text and a number: the request and the alert type. */
static void get_datas_with_a_number_argument(const char* config, const char* request) {
  /* The same class as clsGetDatas, spelled in other case in both parts of the name: the lookup
     must ignore case. */
  q7faalert_object* datas = q7faalert_create("q7faalert.CLSGETDATAS", config);
  check(q7faalert_error_number(datas) == 0, "create clsGetDatas by a name in other case",
        q7faalert_error_description(datas));
  q7faalert_add_text(datas, request);
  q7faalert_add_integer(datas, 0); /* eTermData */
  check(q7faalert_call(datas, "Alert") == 0, "clsGetDatas.Alert",
        q7faalert_error_description(datas));
  check(strstr(q7faalert_result(datas), "success=\"1\"") != NULL, "clsGetDatas result",
        q7faalert_result(datas));

  /* The object is used again after Alert. Only this double is added, so NullToZero must see it as
     its first argument and not the request or the number of the call before. */
  q7faalert_add_double(datas, 2.5);
  check(q7faalert_call(datas, "NullToZero") == 0 && strcmp(q7faalert_result(datas), "2.5") == 0,
        "a double passes through NullToZero", q7faalert_result(datas));
  q7faalert_release(datas);
}

/* Creation that fails still gives an object: it carries the error number and text and has to be
   released like a working one. Only the last two calls use a NULL object. */
static void errors_a_host_meets(const char* config) {
  q7faalert_object* unknown = q7faalert_create("Q7FAAlert.clsNothing", config);
  check(unknown != NULL && q7faalert_error_number(unknown) == 429, "unknown class is 429",
        q7faalert_error_description(unknown));
  check(strstr(q7faalert_error_description(unknown), "Q7FAAlert.clsNothing") != NULL,
        "the error names the class", q7faalert_error_description(unknown));
  /* The creation error stays with the object, so the call answers 429 and not an error about the
     method. */
  check(q7faalert_call(unknown, "Alert") == 429, "a call on it answers 429 again", NULL);
  q7faalert_release(unknown);

  q7faalert_object* alert = q7faalert_create("Q7FAAlert.clsRetTermDatas", config);
  /* The two calls share one object, so the second must replace the error of the first. The method
     name is judged before the arguments: none were added here either, yet the answer is 438 and
     not 450. */
  check(q7faalert_call(alert, "NoSuchMethod") == 438, "unknown method is 438",
        q7faalert_error_description(alert));
  check(q7faalert_call(alert, "Alert") == 450, "no argument is 450",
        q7faalert_error_description(alert));
  /* After a failure the result is an empty string rather than NULL, so a host can pass it to
     string functions as it stands. */
  check(strcmp(q7faalert_result(alert), "") == 0, "no result after a failed call", NULL);
  check(q7faalert_argument(alert, 0) == NULL, "no argument to read back", NULL);
  q7faalert_release(alert);

  /* The class name is valid here, so the error can only come from the settings path, and it shows
     at creation, before any call. */
  q7faalert_object* badSettings = q7faalert_create("Q7FAAlert.clsRetTermDatas", "/nonexistent.toml");
  check(q7faalert_error_number(badSettings) != 0, "an unreadable settings file is an error",
        q7faalert_error_description(badSettings));
  q7faalert_release(badSettings);

  check(q7faalert_call(NULL, "Alert") == 91, "no object is 91", NULL);
  q7faalert_release(NULL);
}

/* The check, the dry run and the history answer in q7faalert_result; their errors are the
   object's, as a call's are. */
static void check_and_dry_run(const char* config, const char* request) {
  q7faalert_object* alert = q7faalert_create("Q7FAAlert.clsRetTermDatas", config);
  q7faalert_add_text(alert, "left over"); /* emptied, as by a call */
  /* The request is a parameter of its own here and in the dry run and the history; it doesn't go
     through the argument list. */
  check(q7faalert_check(alert, request) == 0, "q7faalert_check", q7faalert_error_description(alert));
  const char* findings = q7faalert_result(alert);
  check(strstr(findings, "operator bob: cUserHand is Null: no SMS to this operator\n") != NULL,
        "a finding a line", findings);
  check(findings[strlen(findings) - 1] == '\n', "every finding ends its line", findings);

  check(q7faalert_dry_run(alert, request) == 0, "q7faalert_dry_run",
        q7faalert_error_description(alert));
  const char* plan = q7faalert_result(alert);
  check(strncmp(plan, "{\"notices\":[{\"operator\":\"alice\"", 30) == 0, "the plan's first notice", plan);
  check(strstr(plan, "\"channel\":\"sms\",\"language\":\"en-US\",\"contact\":\"\",") != NULL &&
            strstr(plan, "\"action\":\"no contact\"") != NULL,
        "bob gets no SMS", plan);
  /* The result is XML held in a JSON string, so its quotes are escaped twice: \\\" in this source
     is \" in the plan. */
  check(strstr(plan, "\"result\":\"<alert description=\\\"The alert has been sent.\\\" success=\\\"1\\\"") != NULL,
        "the result it would answer", plan);

  /* The runs above recorded notices where the settings keep the ledger. */
  check(q7faalert_history(alert, request, 0, NULL) == 0, "q7faalert_history",
        q7faalert_error_description(alert));
  const char* notices = q7faalert_result(alert);
  check(notices[0] == '\0' || strncmp(notices, "{\"period\":", 10) == 0, "notices as JSON lines",
        notices);
  /* A name that matches nobody is no error: the call returns 0 and the result is empty. */
  check(q7faalert_history(alert, request, 0, "no such operator") == 0 &&
            strcmp(q7faalert_result(alert), "") == 0,
        "an operator without notices shows none", q7faalert_result(alert));
  /* 32768 is one more than 32767, the largest signed 16-bit value, so it is the first period to be
     refused. */
  check(q7faalert_history(alert, request, 32768, "bob") == 5, "a period beyond 16 bits is error 5",
        q7faalert_error_description(alert));

  check(q7faalert_check(alert, "<alert") == 5, "a request that is not XML is error 5", NULL);
  check(strstr(q7faalert_error_description(alert), "not a well-formed XML document") != NULL,
        "and says so", q7faalert_error_description(alert));
  check(strcmp(q7faalert_result(alert), "") == 0, "no findings after a failed check", NULL);
  q7faalert_release(alert);

  q7faalert_object* unknown = q7faalert_create("Q7FAAlert.clsNothing", config);
  check(q7faalert_check(unknown, request) == 429 && q7faalert_dry_run(unknown, request) == 429 &&
            q7faalert_history(unknown, request, 0, NULL) == 429,
        "an object whose creation failed answers with its error", NULL);
  q7faalert_release(unknown);
  check(q7faalert_check(NULL, request) == 91 && q7faalert_dry_run(NULL, request) == 91 &&
            q7faalert_history(NULL, request, 0, NULL) == 91,
        "no object is 91", NULL);
}

/* Runs as a thread's start routine. The text added here would become a second argument if it were
   accepted, which the creator's later call would show. The number is static so that its address
   stays valid after the thread has ended. */
static void* call_from_another_thread(void* object) {
  q7faalert_add_text(object, "<alert/>");
  static int32_t number;
  number = q7faalert_call(object, "Alert");
  return &number;
}

static void* check_from_another_thread(void* object) {
  static int32_t number;
  number = q7faalert_check(object, "<alert/>");
  return &number;
}

/* The object belongs to its creator's thread: another thread is refused and
   changes nothing, neither the arguments nor the last result. */
static void a_call_from_another_thread_is_refused(const char* config, const char* request) {
  q7faalert_object* alert = q7faalert_create("Q7FAAlert.clsRetTermDatas", config);
  /* Added before either thread starts and never again, so the creator's call at the end works only
     if the refused calls left it in place. */
  q7faalert_add_text(alert, request);
  pthread_t thread;
  void* answer = NULL;
  pthread_create(&thread, NULL, call_from_another_thread, alert);
  /* The join comes before the answer is read: it delivers the pointer and makes sure the thread
     has finished writing the number. */
  pthread_join(thread, &answer);
  /* The value is 0x8001010E read as a signed 32-bit integer. */
  check(*(int32_t*)answer == -2147417842, "another thread is RPC_E_WRONG_THREAD", NULL);
  pthread_create(&thread, NULL, check_from_another_thread, alert);
  pthread_join(thread, &answer);
  check(*(int32_t*)answer == -2147417842, "so is its check", NULL);
  check(q7faalert_call(alert, "Alert") == 0, "the creator's call still works",
        q7faalert_error_description(alert));
  check(strstr(q7faalert_result(alert), "success=\"1\"") != NULL,
        "with the creator's argument only", q7faalert_result(alert));
  q7faalert_release(alert);
}

/* Exit code 2 means that no check ran, for wrong arguments or an unreadable request; 1 means that
   at least one check failed. */
int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: q7capi_alert CONFIG REQUEST\n");
    return 2;
  }
  char* request = read_file(argv[2]);
  if (!request) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  /* The runs that send come before check_and_dry_run, whose history query may then find their
     notices. All scenarios share the one request buffer, so it is freed after the last. */
  alert_twice_on_one_instance(argv[1], request);
  get_datas_with_a_number_argument(argv[1], request);
  check_and_dry_run(argv[1], request);
  errors_a_host_meets(argv[1]);
  a_call_from_another_thread_is_refused(argv[1], request);
  free(request);
  return failures == 0 ? 0 : 1;
}
