#pragma once
// What the system needs of its process: the settings, the class registry,
// the clock, whether it is asked to stop and the delivery libraries the host
// checked. The host makes one Env and hands it to every object it creates;
// tests make their own with fakes in the registry and a fixed clock. An Env
// outlives every object created through it.
#include <memory>
#include <string_view>

#include "platform/class_registry.h"
#include "platform/clock.h"
#include "platform/object.h"
#include "platform/outside/delivery_libraries.h"
#include "platform/settings.h"
#include "platform/stop_request.h"

namespace q7 {

class Env {
 public:
  explicit Env(Settings settings = {}, const Clock& clock = Clock::System())
      : settings_(std::move(settings)), clock_(&clock) {}
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  const Settings& settings() const { return settings_; }
  Settings& settings() { return settings_; }
  ClassRegistry& classes() { return classes_; }
  const Clock& clock() const { return *clock_; }
  void set_clock(const Clock& clock) { clock_ = &clock; }
  // Asks the request that set_stop_request gave last, at every call: an
  // object may keep it beyond the next set_stop_request (a connection the
  // host holds after its stop signals are gone).
  const StopRequest& stop_request() const { return current_stop_; }
  void set_stop_request(const StopRequest& stop) { stop_ = &stop; }
  // The delivery libraries that the host loaded and checked before the run:
  // a run created through this Env calls these rather than loading them again.
  const DeliveryLibrarySet& delivery_libraries() const { return delivery_libraries_; }
  void set_delivery_libraries(DeliveryLibrarySet libraries) {
    delivery_libraries_ = std::move(libraries);
  }

  // A new object by class name (Error 429 when the name is unknown).
  std::shared_ptr<Object> CreateObject(std::string_view className) {
    return classes_.Create(className, *this);
  }
  // A new object by class name, as the interface I (Error 13 when it is not one).
  template <class I>
  std::shared_ptr<I> Create(std::string_view className) {
    return As<I>(CreateObject(className));
  }

 private:
  class CurrentStop final : public StopRequest {
   public:
    explicit CurrentStop(const Env& env) : env_(env) {}
    bool Requested() const override { return env_.stop_->Requested(); }

   private:
    const Env& env_;
  };

  Settings settings_;
  ClassRegistry classes_;
  const Clock* clock_;
  const StopRequest* stop_ = &StopRequest::Never();
  const CurrentStop current_stop_{*this};
  DeliveryLibrarySet delivery_libraries_;
};

}  // namespace q7
