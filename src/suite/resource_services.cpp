/*
 * Wraps ResourceStoreReader in small objects called by name and registers their creators. The
 * factory hands its copy of the settings to each service it makes. The resource service and the
 * formatter service each own a ReaderOnDemand, so a lookup first loads the catalogs if that object
 * has not done so, then asks the reader. The local service needs no catalogs, as it answers from
 * the settings alone.
 */
#include "suite/resource_services.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/conversions.h"
#include "platform/env.h"
#include "platform/method_table.h"
#include "platform/object.h"
#include "suite/resource_reader.h"

namespace q7 {
namespace {

// An object whose methods by name are the entries of its table. The entries
// capture `this`, so such an object is never copied.
class TabledObject : public virtual Object {
 public:
  TabledObject() = default;
  TabledObject(const TabledObject&) = delete;
  TabledObject& operator=(const TabledObject&) = delete;

  std::vector<std::string_view> Methods() const override { return methods_.Names(); }
  Variant Invoke(std::string_view name, std::span<Variant> args) override {
    return methods_.Invoke(name, args);
  }

 protected:
  MethodTable methods_;
};

std::string TextOf(const Variant& v) { return v.IsEmpty() ? std::string() : ToText(v); }

// A reader that loads the catalogs at its first use, so that creating a
// service never depends on the catalogs being readable.
class ReaderOnDemand {
 public:
  explicit ReaderOnDemand(Settings::Resources settings) : reader_(std::move(settings)) {}

  ResourceStoreReader& Get() {
    if (!loaded_) {
      // Empty arguments make Init take the folder and locale from the settings. The flag is set
      // only after Init returns, so a failed load raises its error and the next Get tries again.
      reader_.Init("", "");
      loaded_ = true;
    }
    return reader_;
  }

 private:
  ResourceStoreReader reader_;
  bool loaded_ = false;
};

class LocalResourceService final : public TabledObject {
 public:
  // The id is kept in the spelling of the settings, not in the normalised form used for catalogs;
  // an empty setting gives the same fallback locale as the catalogs use.
  explicit LocalResourceService(std::string defaultLocale)
      : locale_id_(defaultLocale.empty() ? "en-US" : std::move(defaultLocale)) {
    methods_.Add("GetLocaleId", 0, [this](std::span<Variant>) { return Variant(locale_id_); });
  }

 private:
  std::string locale_id_;
};

class ResourceService final : public TabledObject {
 public:
  explicit ResourceService(Settings::Resources settings) : reader_(std::move(settings)) {
    methods_.Add("GetString", 1, [this](std::span<Variant> a) {
      // GetString takes its arguments by non-const reference, so even mode 0, the plain text,
      // needs a named vector.
      std::vector<Variant> noParams;
      return Variant(reader_.Get().GetString(TextOf(a[0]), 0, noParams));
    });
  }

 private:
  ReaderOnDemand reader_;
};

// Both bases lead to Object. TabledObject inherits it virtually so that the service holds a single
// Object, converts to a shared_ptr of Object without ambiguity, and takes Methods and Invoke from
// TabledObject.
class ResourceFormatterService final : public ResourceFormatter, public TabledObject {
 public:
  explicit ResourceFormatterService(Settings::Resources settings) : reader_(std::move(settings)) {
    methods_.Add("GetLocaleString", 2, [this](std::span<Variant> a) {
      return Variant(GetLocaleString(TextOf(a[0]), TextOf(a[1])));
    });
  }

  std::string GetLocaleString(const std::string& key, const std::string& localeId) override {
    // The temporary formatter shares the reader's catalogs, so after the first load a lookup reads
    // no file. The text is returned by value and outlives it.
    return reader_.Get().GetFormatter()->GetLocaleString(key, localeId);
  }

 private:
  ReaderOnDemand reader_;
};

class ResourceServiceFactory final : public TabledObject {
 public:
  explicit ResourceServiceFactory(Settings::Resources settings) : settings_(std::move(settings)) {
    methods_
        .Add("GetLocalService", 0,
             [this](std::span<Variant>) {
               return Variant(std::shared_ptr<Object>(
                   std::make_shared<LocalResourceService>(settings_.default_locale)));
             })
        .Add("GetResourceService", 0, [this](std::span<Variant>) {
          // Every call makes a new service with its own reader, so two services load the catalogs
          // separately, each at its first lookup.
          return Variant(std::shared_ptr<Object>(std::make_shared<ResourceService>(settings_)));
        });
  }

 private:
  Settings::Resources settings_;
};

class MsgBoxHost final : public Object {};

}  // namespace

void RegisterResourceClasses(ClassRegistry& registry) {
  // Settings are read from the Env passed at creation, not at registration, so the creator holds
  // no state of its own.
  registry.Register(kResourceServiceFactoryClassName, [](Env& env) -> std::shared_ptr<Object> {
    return std::make_shared<ResourceServiceFactory>(env.settings().resources);
  });
  registry.Register(kResourceFormatterClassName, [](Env& env) -> std::shared_ptr<Object> {
    return std::make_shared<ResourceFormatterService>(env.settings().resources);
  });
  registry.Register(kMsgBoxHostClassName,
                    [](Env&) -> std::shared_ptr<Object> { return std::make_shared<MsgBoxHost>(); });
  // This one is the bare reader, with no load on demand: until its user calls Init, lookups find
  // nothing.
  registry.Register(kResourceReaderClassId, [](Env& env) -> std::shared_ptr<Object> {
    return std::make_shared<ResourceStoreReader>(env.settings().resources);
  });
}

}  // namespace q7
