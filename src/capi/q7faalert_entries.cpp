// The C entries of libq7faalert.so: thin wrappers over HostedObject. Nothing
// but these entries is exported from the library.
#include <cstdint>
#include <new>

#include "capi/hosted_object.h"
#include "capi/q7faalert.h"
#include "platform/error.h"

// Holds the HostedObject by value, so one new and one delete cover both the handle and everything
// in it.
struct q7faalert_object {
  q7::HostedObject hosted;
};

#define Q7FAALERT_EXPORT __attribute__((visibility("default")))

namespace {

// Building a std::string from a null pointer is undefined, so a null text from a C caller is read
// as empty instead.
const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

Q7FAALERT_EXPORT q7faalert_object* q7faalert_create(const char* class_name,
                                                    const char* config_file) {
  // An exception must not cross into a C caller, so a failure comes back as null, which every
  // entry below accepts as its object.
  try {
    return new q7faalert_object{q7::HostedObject(OrEmpty(class_name), OrEmpty(config_file))};
  } catch (...) {
    return nullptr;  // only memory can run out here; HostedObject traps the rest
  }
}

Q7FAALERT_EXPORT void q7faalert_release(q7faalert_object* object) {
  // Deleting null does nothing, so the handle of a failed q7faalert_create may be released too.
  delete object;
}

Q7FAALERT_EXPORT void q7faalert_add_text(q7faalert_object* object, const char* text) {
  // A null text still adds an argument, an empty one, rather than being dropped from the list.
  if (object) object->hosted.AddArgument(std::string(OrEmpty(text)));
}

Q7FAALERT_EXPORT void q7faalert_add_integer(q7faalert_object* object, int32_t number) {
  if (object) object->hosted.AddArgument(number);
}

Q7FAALERT_EXPORT void q7faalert_add_double(q7faalert_object* object, double number) {
  if (object) object->hosted.AddArgument(number);
}

Q7FAALERT_EXPORT int32_t q7faalert_call(q7faalert_object* object, const char* method) {
  // Without an object there is nowhere to keep the error, so the number is only returned.
  if (!object) return q7::errnum::kObjectNotSet;
  return object->hosted.Call(OrEmpty(method));
}

Q7FAALERT_EXPORT int32_t q7faalert_check(q7faalert_object* object, const char* request_xml) {
  if (!object) return q7::errnum::kObjectNotSet;
  return object->hosted.Check(OrEmpty(request_xml));
}

Q7FAALERT_EXPORT int32_t q7faalert_dry_run(q7faalert_object* object, const char* request_xml) {
  if (!object) return q7::errnum::kObjectNotSet;
  return object->hosted.DryRun(OrEmpty(request_xml));
}

Q7FAALERT_EXPORT int32_t q7faalert_history(q7faalert_object* object, const char* request_xml,
                                           int32_t period, const char* operator_id) {
  if (!object) return q7::errnum::kObjectNotSet;
  return object->hosted.History(OrEmpty(request_xml), period, OrEmpty(operator_id));
}

Q7FAALERT_EXPORT const char* q7faalert_result(q7faalert_object* object) {
  // The text stays the library's, whether the result's own buffer or a literal; the caller must
  // not free it.
  return object ? object->hosted.result().c_str() : "";
}

Q7FAALERT_EXPORT const char* q7faalert_argument(q7faalert_object* object, int32_t index) {
  // The sign is tested before the cast, which would turn -1 into the largest size_t. Null means no
  // such argument, as distinct from an empty one.
  if (!object || index < 0) return nullptr;
  const std::string* text = object->hosted.argument(static_cast<size_t>(index));
  return text ? text->c_str() : nullptr;
}

Q7FAALERT_EXPORT int32_t q7faalert_error_number(q7faalert_object* object) {
  return object ? object->hosted.error_number() : q7::errnum::kObjectNotSet;
}

Q7FAALERT_EXPORT const char* q7faalert_error_description(q7faalert_object* object) {
  // A literal, matching the kObjectNotSet that q7faalert_error_number gives for a null object.
  return object ? object->hosted.error_description().c_str()
                : "Object variable or With block variable not set";
}

}  // extern "C"
