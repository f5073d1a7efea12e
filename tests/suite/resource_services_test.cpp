/*
 * Checks that the resource classes can be created by name from an Env and answer with the texts of
 * the shipped catalogs. The fixture builds the Env from its settings and registers the classes
 * before a test body runs. Tests then reach the objects through Call, which dispatches on the
 * method's name, or through the typed pointers of Create. A second fixture points the settings at
 * a folder that does not exist, to show at which step its absence is reported.
 */
#include "suite/resource_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/outside/resource_reader.h"
#include "suite/resource_reader.h"

namespace q7 {
namespace {

constexpr const char* kSuccessKey = "Q7.CW.APAR.APARAlert.Alert_Success";

// Parses the catalog file directly, so expected texts follow the shipped wording and do not pass
// through the code under test. The key is one flat member name, dots included. A missing file or
// key throws instead of yielding an empty text.
std::string ShippedText(const std::string& localeId, const std::string& key) {
  std::ifstream in(std::string(Q7_SOURCE_DIR) + "/resources/" + localeId + ".json");
  return nlohmann::json::parse(in).at(key).get<std::string>();
}

// An Env over the shipped catalogs with the resource classes registered.
class ResourceServicesTest : public ::testing::Test {
 protected:
  // The default argument serves tests with ordinary settings; a derived fixture passes its own,
  // which must be complete here because env_ takes them at construction.
  explicit ResourceServicesTest(Settings settings = {}) : env_(std::move(settings)) {
    RegisterResourceClasses(env_.classes());
  }

  // `args` is a copy, so Invoke gets a named, modifiable vector while the const case tables stay
  // as they are.
  Variant Call(const Variant& object, std::string_view method, std::vector<Variant> args = {}) {
    return As<Object>(object)->Invoke(method, args);
  }

  Env env_;
};

TEST_F(ResourceServicesTest, EveryClassIsCreatedByItsNameInAnyCase) {
  for (std::string_view name : {kResourceServiceFactoryClassName, kResourceFormatterClassName,
                                kMsgBoxHostClassName, kResourceReaderClassId}) {
    SCOPED_TRACE(name);
    std::string upper(name);
    // std::toupper is undefined for negative values, hence the detour through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(env_.CreateObject(name), nullptr);
    // Both objects live until the end of the expression, so a reused address cannot make two
    // creations look like one.
    EXPECT_NE(env_.CreateObject(upper), env_.CreateObject(name)) << "each creation is new";
  }
}

TEST_F(ResourceServicesTest, FactoryHandsOutNewServicesByName) {
  const Variant factory(env_.CreateObject("Glossar.ResourceServiceFactory"));

  const Variant local = Call(factory, "GetLocalService");
  EXPECT_EQ(Call(local, "GetLocaleId"), Variant("en-US"));
  EXPECT_NE(Call(factory, "GetLocalService").AsObject(), local.AsObject());

  const Variant resources = Call(factory, "GetResourceService");
  EXPECT_EQ(Call(resources, "GetString", {Variant(kSuccessKey)}),
            Variant(ShippedText("en-US", kSuccessKey)));
  EXPECT_NE(Call(factory, "GetResourceService").AsObject(), resources.AsObject());
}

TEST_F(ResourceServicesTest, FormatterClassAnswersInTheGivenLocale) {
  auto formatter = env_.Create<ResourceFormatter>("Glossar.CService_ResourceFormatter");
  EXPECT_EQ(formatter->GetLocaleString(kSuccessKey, "zh-CN"), ShippedText("zh-CN", kSuccessKey));
  EXPECT_EQ(Call(Variant(std::shared_ptr<Object>(formatter)), "GetLocaleString",
                 {Variant(kSuccessKey), Variant("en-US")}),
            Variant(ShippedText("en-US", kSuccessKey)));
}

TEST_F(ResourceServicesTest, ReaderClassIsAResourceReaderOverTheSettings) {
  auto reader = env_.Create<ResourceReader>(kResourceReaderClassId);
  EXPECT_TRUE(reader->Init("", ""));
  std::vector<Variant> noArgs;
  EXPECT_EQ(reader->GetString(kSuccessKey, 0, noArgs), ShippedText("en-US", kSuccessKey));
}

TEST_F(ResourceServicesTest, MsgBoxHostOffersNothingToShow) {
  auto host = env_.CreateObject("Q7MsgBoxHost.Q7MsgBox");
  EXPECT_TRUE(host->Methods().empty());
  std::vector<Variant> args{Variant("text")};
  try {
    // Reaching the line after this one is the failure; an exception of another type than Error
    // escapes and fails the test too.
    host->Invoke("MsgBox", args);
    ADD_FAILURE() << "the host showed something";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kNoSuchMethod);
  }
}

Settings WithCatalogsFolder(const std::string& dir, const std::string& defaultLocale) {
  Settings settings;
  settings.resources.dir = dir;
  settings.resources.default_locale = defaultLocale;
  return settings;
}

class ResourceServicesWithoutCatalogsTest : public ResourceServicesTest {
 protected:
  ResourceServicesWithoutCatalogsTest()
      : ResourceServicesTest(WithCatalogsFolder("/nonexistent/q7-catalogs", "zh-CN")) {}
};

TEST_F(ResourceServicesWithoutCatalogsTest, CreationSucceedsAndTheFirstLookupFails) {
  const Variant factory(env_.CreateObject("Glossar.ResourceServiceFactory"));
  // zh-CN can come only from this fixture's settings, as the other tests see en-US. Reading the
  // locale needs no catalog; the lookups below do.
  EXPECT_EQ(Call(Call(factory, "GetLocalService"), "GetLocaleId"), Variant("zh-CN"));
  const Variant resources = Call(factory, "GetResourceService");
  const Variant formatter(env_.CreateObject("Glossar.CService_ResourceFormatter"));

  struct Case {
    const char* what;
    const Variant* object;
    const char* method;
    std::vector<Variant> args;
  };
  const Case cases[] = {
      {"resource service", &resources, "GetString", {Variant(kSuccessKey)}},
      {"formatter", &formatter, "GetLocaleString", {Variant(kSuccessKey), Variant("en-US")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Call(*c.object, c.method, c.args);
      ADD_FAILURE() << "a lookup without catalogs succeeded";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), errnum::kPathNotFound);
    }
  }
}

}  // namespace
}  // namespace q7
