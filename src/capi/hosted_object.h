#pragma once
// One object created through the C interface, with what its caller reads
// back: the last result and arguments as text, the last error. It owns the
// Env its object was created through (settings and class registry), so that
// the Env outlives the object as every object requires.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/object.h"
#include "platform/variant.h"

namespace q7 {

class HostedObject {
 public:
  // Never throws for a bad class name or settings file: the object then
  // holds that error and answers every call with it.
  HostedObject(const std::string& className, const std::string& configFile);

  // Built in place: a Variant moved into the list trips GCC 12's
  // maybe-uninitialized analysis of std::variant.
  // Ignored on another thread than the creator's.
  template <class T>
  void AddArgument(T value) {
    if (OnCreatorThread()) pending_.emplace_back(std::move(value));
  }
  // 0, or the error's number. A call from another thread than the
  // creator's answers kWrongThread and changes nothing.
  int32_t Call(const std::string& method);

  // The capabilities of component/ on this object's settings and thread,
  // each with the request text `request`; 0 or the error's number, as Call.
  // The result is what the program prints for them: the check's findings,
  // one line each (request_check.h); the dry run as DryRunJson
  // (notice_plan_json.h); the history's notices as `history --json` prints
  // them (hosting/history_json.h), of `period` (0: every one) and
  // `operatorId` ("": every one). A check or history whose set-up stops
  // short is error 5.
  int32_t Check(const std::string& request);
  int32_t DryRun(const std::string& request);
  int32_t History(const std::string& request, int32_t period, const std::string& operatorId);

  const std::string& result() const { return result_; }
  // The text of argument `index` after the last call, or nullptr.
  const std::string* argument(size_t index) const;
  int32_t error_number() const { return error_number_; }
  const std::string& error_description() const { return error_description_; }

 private:
  bool OnCreatorThread() const { return std::this_thread::get_id() == creator_; }
  template <class Body>
  int32_t Trapped(Body body);
  // Clears what the last call left; false when this call must not run
  // (another thread, or the creation's error, now in error_number()).
  bool StartCall();
  template <class Body>
  int32_t Capability(Body body);

  std::unique_ptr<Env> env_;
  std::shared_ptr<Object> object_;
  std::vector<Variant> pending_;
  std::vector<std::string> arguments_;
  std::string result_;
  int32_t error_number_ = 0;
  std::string error_description_;
  int32_t creation_error_ = 0;
  std::thread::id creator_ = std::this_thread::get_id();
};

}  // namespace q7
