#include "capi/hosted_object.h"

#include <new>
#include <utility>

#include "capi/notice_plan_json.h"
#include "component/dry_run.h"
#include "component/request_check.h"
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

int32_t HostedObject::Check(const std::string& request) {
  if (!OnCreatorThread()) return errnum::kWrongThread;
  if (!StartCall()) return error_number_;
  return Trapped([&] {
    const RequestCheck check =
        CheckRequest(*env_, request, "text", *LoadRunCatalogs(env_->settings()));
    if (!check.setUpFailure.empty()) {
      throw Error(errnum::kInvalidArgument, "set-up: " + check.setUpFailure);
    }
    for (const std::string& finding : check.findings) result_ += TerminalText(finding) + "\n";
  });
}

int32_t HostedObject::DryRun(const std::string& request) {
  if (!OnCreatorThread()) return errnum::kWrongThread;
  if (!StartCall()) return error_number_;
  return Trapped([&] {
    const q7::DryRun dryRun = DryRunRequest(*env_, request);
    result_ = DryRunJson(dryRun.run->last_plan(), dryRun.result);
  });
}

const std::string* HostedObject::argument(size_t index) const {
  return index < arguments_.size() ? &arguments_[index] : nullptr;
}

}  // namespace q7
