/*
 * q7faalert.h: the alert component in a host's own process.
 *
 * A host creates an object by its class name ("Q7FAAlert.clsRetTermDatas",
 * "Q7FAAlert.clsGetDatas"), calls its methods by name with text and number
 * arguments, reads the result as text and, when a call failed, the error's
 * number and description, and releases the object. On the same object it
 * may also check a request, dry-run it or read its notice history, as the
 * program's commands do (q7faalert_check, q7faalert_dry_run,
 * q7faalert_history).
 *
 *   q7faalert_object* alert = q7faalert_create("Q7FAAlert.clsRetTermDatas", NULL);
 *   q7faalert_add_text(alert, request_xml);
 *   if (q7faalert_call(alert, "Alert") == 0) puts(q7faalert_result(alert));
 *   else fprintf(stderr, "%d %s\n", q7faalert_error_number(alert),
 *                q7faalert_error_description(alert));
 *   q7faalert_release(alert);
 *
 * Texts are UTF-8. A returned text stays valid until the next call on the
 * same object (or its release). An object is used on the thread that created
 * it, one call at a time, as the component's classes expect: a call from
 * another thread answers -2147417842 (RPC_E_WRONG_THREAD) and changes nothing,
 * and arguments added there are ignored. Separate objects may live on
 * separate threads.
 *
 * Link with `pkg-config --cflags --libs q7faalert`.
 */
#ifndef Q7FAALERT_H
#define Q7FAALERT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct q7faalert_object q7faalert_object;

/*
 * A new object of the class `class_name` (matched without regard to case),
 * with the settings of `config_file` (NULL or "": the file named by
 * $Q7FAALERT_CONFIG, else the built-in defaults). Returns NULL only when no
 * memory is left; when the class is unknown or the settings cannot be read,
 * the object holds that error (q7faalert_error_number is not 0) and every
 * call on it answers with the same error.
 */
q7faalert_object* q7faalert_create(const char* class_name, const char* config_file);

/* Releases the object and everything it holds. NULL is allowed. */
void q7faalert_release(q7faalert_object* object);

/* Appends one argument to the next call's list: a text, a 32-bit integer or
   a double. The list is emptied by q7faalert_call. */
void q7faalert_add_text(q7faalert_object* object, const char* text);
void q7faalert_add_integer(q7faalert_object* object, int32_t number);
void q7faalert_add_double(q7faalert_object* object, double number);

/*
 * Calls the public method `method` with the arguments added since the last
 * call. Returns 0 when it returned, else the error number (also kept for
 * q7faalert_error_number). Arguments go by reference: what the method wrote
 * into them can be read with q7faalert_argument until the next call.
 */
int32_t q7faalert_call(q7faalert_object* object, const char* method);

/*
 * The component's capabilities beside its methods, on the settings and the
 * thread of `object` (any object of the library; one whose creation failed
 * answers with that error). Each takes the text of a request document,
 * empties the argument list as q7faalert_call does, and returns 0 when it
 * ran, else the error number (also kept for q7faalert_error_number); its
 * answer is read with q7faalert_result until the next call.
 *
 * q7faalert_check: what of the request's data would cost its run, as
 * `q7faalert check` finds it, reading only: one finding a line, each ending
 * in "
", controls and bytes that are no UTF-8 shown as "?"; "" when there
 * is nothing to mend. A set-up that stops short (a database that does not
 * open, a refused login) is error 5, its description "set-up: " and why.
 *
 * q7faalert_dry_run: what the run of the request would do, as
 * `q7faalert alert --dry-run` shows it, with nothing purged, posted, sent or
 * written: one JSON object,
 *   {"notices":[{"operator":"u1","name":"Lee","channel":"sms",
 *     "language":"en-US","contact":"138****1234","cards":["C1","C2"],
 *     "action":"send"}, ...],"result":"<alert .../>"}
 * with one notice per operator and channel in the run's order ("action" is
 * as in the ACTION column of --dry-run) and the result document
 * the run would answer, which carries any error of the run as Alert's does.
 *
 * q7faalert_history: what the notice ledger of the request's account and
 * year holds, as `q7faalert history --json` prints it: one JSON object a
 * line, by period, operator, channel and card,
 *   {"period":12,"operator":"u1","name":"Lee","channel":"sms","card":"C1",
 *    "outcome":"sent","attempts":1,"first_attempt":"2026-12-03T07:00:01Z",
 *    "last_attempt":"2026-12-03T07:00:01Z","reason":""}
 * (with "receipt", "receipt_time" and "receipt_reason" after them when the
 * settings turn [delivery] receipts on; "" when it holds none), of `period` only unless it is 0 and of the
 * operator `operator_id` only unless it is NULL or "". A period beyond 0 to
 * 32767 and a set-up that stops short are error 5; a system database
 * without the ledger is an error that names the table.
 */
int32_t q7faalert_check(q7faalert_object* object, const char* request_xml);
int32_t q7faalert_dry_run(q7faalert_object* object, const char* request_xml);
int32_t q7faalert_history(q7faalert_object* object, const char* request_xml, int32_t period,
                          const char* operator_id);

/* The last call's result as text ("" for none, or for an object). */
const char* q7faalert_result(q7faalert_object* object);

/* Argument `index` (from 0) of the last call as text after the call, or
   NULL when there is no such argument. */
const char* q7faalert_argument(q7faalert_object* object, int32_t index);

/* The error of the last call (or of the creation): 0 and "" when none. */
int32_t q7faalert_error_number(q7faalert_object* object);
const char* q7faalert_error_description(q7faalert_object* object);

#ifdef __cplusplus
}
#endif

#endif /* Q7FAALERT_H */
