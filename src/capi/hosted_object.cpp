#include "capi/hosted_object.h"

#include <new>
#include <optional>
#include <sstream>
#include <utility>

#include "capi/notice_plan_json.h"
#include "component/dry_run.h"
#include "component/request_check.h"
#include "component/request_history.h"
#include "hosting/history_json.h"
#include "hosting/host_env.h"
#include "hosting/run_catalogs.h"
#include "platform/conversions.h"
#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {
namespace {

// What the caller reads of a value: text, with Empty and objects as "".
std::string TextOf(const Variant& value) {
  if (value.IsEmpty() || value.kind() == VariantKind::Object) return {};
  return ToText(value);
}

// A capability that could not set up answers as an error: it has read
// nothing.
void RefuseSetUpFailure(const std::string& setUpFailure) {
  if (!setUpFailure.empty()) throw Error(errnum::kInvalidArgument, "set-up: " + setUpFailure);
}

}  // namespace

HostedObject::HostedObject(const std::string& className, const std::string& configFile) {
  creation_error_ = Trapped([&] {
    env_ = MakeHostEnv(LoadHostSettings(configFile));
    object_ = env_->CreateObject(className);
  });
}

// Runs `body`, turning whatever it throws into the error of this object: no
// exception crosses the C interface.
template <class Body>
int32_t HostedObject::Trapped(Body body) {
  error_number_ = 0;
  error_description_.clear();
  try {
    body();
  } catch (const Error& e) {
    error_number_ = e.number();
    error_description_ = e.description();
  } catch (const std::bad_alloc&) {
    error_number_ = errnum::kOutOfMemory;
    error_description_ = "Out of memory";
  } catch (const std::exception& e) {
    error_number_ = errnum::kUnexpectedFailure;
    error_description_ = e.what();
  }
  return error_number_;
}

bool HostedObject::StartCall() {
  pending_.clear();
  arguments_.clear();
  result_.clear();
  // The creation's error stays the object's answer.
  if (creation_error_ != 0) {
    error_number_ = creation_error_;
    return false;
  }
  return true;
}

int32_t HostedObject::Call(const std::string& method) {
  // Refused before anything of the object is touched: it belongs to the
  // creator's thread, which may be using it right now.
  if (!OnCreatorThread()) return errnum::kWrongThread;
  std::vector<Variant> args = std::move(pending_);
  if (!StartCall()) return error_number_;

  const int32_t number = Trapped([&] { result_ = TextOf(object_->Invoke(method, args)); });
  // What a failing method wrote into its arguments before it failed is kept
  // as well, as a log string would be.
  for (const Variant& arg : args) arguments_.push_back(TextOf(arg));
  return number;
}

// A capability's call: refused, cleared and trapped as a method's is.
template <class Body>
int32_t HostedObject::Capability(Body body) {
  if (!OnCreatorThread()) return errnum::kWrongThread;
  if (!StartCall()) return error_number_;
  return Trapped(body);
}

int32_t HostedObject::Check(const std::string& request) {
  return Capability([&] {
    const RequestCheck check =
        CheckRequest(*env_, request, "text", *LoadRunCatalogs(env_->settings()));
    RefuseSetUpFailure(check.setUpFailure);
    std::string lines;
    for (const std::string& finding : check.findings) lines += TerminalText(finding) + "\n";
    result_ = std::move(lines);
  });
}

int32_t HostedObject::DryRun(const std::string& request) {
  return Capability([&] {
    const q7::DryRun dryRun = DryRunRequest(*env_, request);
    result_ = DryRunJson(dryRun.run->last_plan(), dryRun.result);
  });
}

int32_t HostedObject::History(const std::string& request, int32_t period,
                              const std::string& operatorId) {
  return Capability([&] {
    // The module's iLastPeriod is a 16-bit number.
    if (period < 0 || period > 32767) {
      throw Error(errnum::kInvalidArgument,
                  "the period must be 0 (every period) or a whole number from 1 to 32767");
    }
    const RequestHistory history = ReadRequestHistory(
        *env_, request, "text", period == 0 ? std::nullopt : std::optional<int32_t>(period),
        operatorId.empty() ? std::nullopt : std::optional<std::string>(operatorId));
    RefuseSetUpFailure(history.setUpFailure);
    std::ostringstream lines;
    WriteHistoryJsonLines(lines, history.records);
    result_ = lines.str();
  });
}

const std::string* HostedObject::argument(size_t index) const {
  return index < arguments_.size() ? &arguments_[index] : nullptr;
}

}  // namespace q7
