/*
 * Exercises the loading of JSON text catalogs from a folder and the lookup of texts in them, both
 * by direct calls and by name through Invoke. Most tests write literal JSON into a CatalogFolder
 * of their own and load it into a reader, often through LoadedReader, which pairs construction
 * with the Init call that lookups depend on. Texts are then asked for with GetString, which
 * answers in the default locale, with the formatter's GetLocaleString, which takes a locale id, or
 * from ResourceCatalogs directly, where a missing text can be told from an empty one. The last
 * tests read the catalogs under Q7_SOURCE_DIR instead, so they depend on the real texts.
 */
#include "suite/resource_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"

namespace q7 {
namespace {

namespace fs = std::filesystem;

// A fresh folder of catalogs, removed with everything in it at the end.
class CatalogFolder {
 public:
  CatalogFolder() {
    std::string pattern = (fs::temp_directory_path() / "q7res-XXXXXX").string();
    // mkdtemp writes the unique name over the six X's in the buffer itself, so the pattern must be
    // a mutable string and path_ can be taken from it only after the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~CatalogFolder() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test run.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would share the folder, and whichever object died first would delete it under the
  // other.
  CatalogFolder(const CatalogFolder&) = delete;
  CatalogFolder& operator=(const CatalogFolder&) = delete;

  // Binary mode puts the bytes on disk unchanged, which matters for the malformed catalogs below.
  // The temporary stream is flushed and closed at the end of the statement, so a reader may load
  // the folder right after.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// The empty Init arguments leave the folder and default locale of the settings in force. An Error
// from Init passes through to the calling test.
std::unique_ptr<ResourceStoreReader> LoadedReader(const std::string& dir,
                                                  const std::string& defaultLocale = "en-US") {
  auto reader = std::make_unique<ResourceStoreReader>(Settings::Resources{dir, defaultLocale});
  reader->Init("", "");
  return reader;
}

// Mode 0 returns the text as it stands, placeholders included; a key without text gives "".
std::string DefaultText(ResourceStoreReader& reader, const std::string& key) {
  std::vector<Variant> noArgs;
  return reader.GetString(key, 0, noArgs);
}

// ---- lookup order ----

class ResourceLookupTest : public ::testing::Test {
 protected:
  // The same key has a different text in each catalog, and the "only." keys exist in a single one,
  // so the text that comes back tells which catalog answered.
  ResourceLookupTest() {
    folder_.Write("en-US.json",
                  R"({"greeting": "Hello", "only.en": "English only", "title": "Title"})");
    folder_.Write("zh.json", R"({"greeting": "你好（zh）", "only.zh": "仅中文"})");
    folder_.Write("zh-CN.json", R"({"greeting": "你好", "title": ""})");
    // Neither of these is a catalog, whatever it holds.
    folder_.Write("notes.txt", "not json at all");
    // The name ends in .json, so a loader going by the extension alone would try to parse a
    // directory.
    fs::create_directory(fs::path(folder_.path()) / "old.json");
  }
  CatalogFolder folder_;
};

// The first three rows spell one locale three ways: separator, letter case and outer spaces make
// no difference. For "only.en" the search goes zh-CN, zh, en-US. It stops at the first catalog
// that holds the key, even with an empty text, so "title" gives "" and not "Title".
// GetLocaleString answers "" for an unknown key as well, so the last two rows look alike to a
// caller.
TEST_F(ResourceLookupTest, LocaleFallsBackToLanguageThenDefaultLocale) {
  struct Case {
    const char* localeId;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"zh-CN", "greeting", "你好"},
      {"zh_CN", "greeting", "你好"},
      {" zh-cn ", "greeting", "你好"},
      {"zh-TW", "greeting", "你好（zh）"},   // no zh-TW catalog: its language
      {"zh-CN", "only.zh", "仅中文"},        // key missing in zh-CN: its language
      {"zh-CN", "only.en", "English only"},  // missing in both: the default locale
      {"fr-FR", "greeting", "Hello"},        // no catalog at all for the locale
      {"", "greeting", "Hello"},
      {"zh-CN", "title", ""},  // an empty text is still the locale's text
      {"zh-CN", "no.such.key", ""},
  };
  auto reader = LoadedReader(folder_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.localeId) + " / " + c.key);
    EXPECT_EQ(reader->GetFormatter()->GetLocaleString(c.key, c.localeId), c.expected);
  }
}

TEST_F(ResourceLookupTest, GetStringAnswersInTheDefaultLocaleOfTheSettings) {
  auto english = LoadedReader(folder_.path());
  EXPECT_EQ(DefaultText(*english, "greeting"), "Hello");
  EXPECT_EQ(DefaultText(*english, "only.zh"), "");

  // The default locale falls back to its own language too: "only.zh" is missing in zh-CN and comes
  // from zh.
  auto chinese = LoadedReader(folder_.path(), "zh_CN");
  EXPECT_EQ(DefaultText(*chinese, "greeting"), "你好");
  EXPECT_EQ(DefaultText(*chinese, "only.zh"), "仅中文");
  EXPECT_EQ(DefaultText(*chinese, "only.en"), "") << "en-US is no fallback of another default";
}

TEST_F(ResourceLookupTest, InitArgumentsOverrideTheSettings) {
  CatalogFolder other;
  other.Write("de.json", R"({"greeting": "Hallo"})");
  ResourceStoreReader reader(Settings::Resources{folder_.path(), "en-US"});
  // Both arguments have to win for "Hallo" to appear: the folder of the settings holds "Hello",
  // and de-AT has no catalog here, so the text is reached through its language, de.
  reader.Init(other.path(), "de-AT");
  EXPECT_EQ(DefaultText(reader, "greeting"), "Hallo");
}

// GetFormatter must return a usable object even before Init, since callers dereference it without
// a check; its lookups simply find nothing.
TEST_F(ResourceLookupTest, NothingIsFoundBeforeInit) {
  ResourceStoreReader reader(Settings::Resources{folder_.path(), "en-US"});
  EXPECT_EQ(DefaultText(reader, "greeting"), "");
  EXPECT_EQ(reader.GetFormatter()->GetLocaleString("greeting", "en-US"), "");
}

TEST_F(ResourceLookupTest, FormatterKeepsTheCatalogsItWasGiven) {
  // Declared outside the block so that it outlives the reader, the second Init and the second
  // folder.
  std::shared_ptr<ResourceFormatter> before;
  {
    auto reader = LoadedReader(folder_.path());
    before = reader->GetFormatter();
    CatalogFolder other;
    other.Write("en-US.json", R"({"greeting": "Hi"})");
    // Init on a reader already in use replaces its catalogs for formatters fetched from now on,
    // while `before` must go on answering from the first set.
    reader->Init(other.path(), "");
    EXPECT_EQ(reader->GetFormatter()->GetLocaleString("greeting", "en-US"), "Hi");
  }
  EXPECT_EQ(before->GetLocaleString("greeting", "zh-CN"), "你好");
}

// ---- catalogs that do not load ----

// The program's own texts that a site's catalogs lack come from the built-in
// catalogs, in the order of every lookup and then in en-US; the suite's keys
// never do, and a site's own text, empty or not, stands.
TEST(ResourceProgramTextsTest, TextsTheCatalogsLackComeFromTheBuiltInCatalogs) {
  constexpr const char* kOwn = "Q7.CW.FA.FAAlert.SmsMoreCards";
  constexpr const char* kSuite = "Q7.GL.ZWSQL.OTHER.00019";
  // `files` pairs a file name with its JSON text. In `expected`, nullptr and "" are different
  // results: no text found, against an empty text found.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* defaultLocale;
    const char* localeId;
    const char* key;
    const char* expected;  // nullptr: no text
  } cases[] = {
      {"no catalog has it", {{"en-US.json", "{}"}}, "en-US", "en-US", kOwn, " and {rest} more"},
      {"in the operator's language", {{"en-US.json", "{}"}}, "en-US", "zh_CN", kOwn, "，另有{rest}项"},
      {"a language the program has no catalog of", {{"en-US.json", "{}"}}, "zh-CN", "fr-FR", kOwn, "，另有{rest}项"},
      {"neither language built in", {{"de-DE.json", "{}"}}, "de-DE", "fr-FR", kOwn, " and {rest} more"},
      {"the site's text", {{"en-US.json", R"({"Q7.CW.FA.FAAlert.SmsMoreCards": " +{rest}"})"}}, "en-US", "zh-CN",
       kOwn, " +{rest}"},
      {"the site's empty text", {{"zh-CN.json", R"({"Q7.CW.FA.FAAlert.SmsMoreCards": ""})"}}, "en-US", "zh-CN",
       kOwn, ""},
      {"a key of the suite's", {{"en-US.json", "{}"}}, "en-US", "en-US", kSuite, nullptr},
  };
  // The site's catalogs are searched through the whole lookup order before any built-in one: in
  // "the site's text" a zh-CN operator gets " +{rest}" from the site's en-US file, although the
  // program has a Chinese text of its own. With fr-FR and the default zh-CN, neither site nor
  // program has French, so the built-in Chinese text answers; with the default de-DE the search
  // ends at the built-in en-US.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogFolder folder;
    for (const auto& [name, text] : c.files) folder.Write(name, text);
    const ResourceCatalogs catalogs = ResourceCatalogs::Load(folder.path(), c.defaultLocale);
    const std::string* text = catalogs.Find(c.key, c.localeId);
    // Presence is compared first, and ASSERT leaves the test on a mismatch, so the dereference
    // below happens only when both sides have a text.
    ASSERT_EQ(text != nullptr, c.expected != nullptr);
    if (text) {
      EXPECT_EQ(*text, c.expected);
    }
  }
  // The built-in texts come with Load; a default-constructed object has none to fall back on.
  EXPECT_EQ(ResourceCatalogs().Find(kOwn, "en-US"), nullptr) << "no catalogs, no built-in ones";
}

// The locale a key has no text in, whatever locale id an operator has: ""
// when it has one in every catalog and in the default locale.
TEST(ResourceProgramTextsTest, LocaleWithoutTextNamesACatalogThatHasNone) {
  CatalogFolder folder;
  folder.Write("en-US.json", R"({"title": "Title", "blank": "x"})");
  folder.Write("zh-CN.json", R"({"blank": "", "Q7.CW.FA.FAAlert.SmsPerOperator": ""})");
  folder.Write("fr.json", R"({})");
  const ResourceCatalogs catalogs = ResourceCatalogs::Load(folder.path(), "en-US");
  // zh-CN and fr both lack "title", but their lookups end at the text in en-US, so no locale is
  // left without one.
  EXPECT_EQ(catalogs.LocaleWithoutText("title"), "");
  // The empty text in zh-CN stops the fallback and counts as no text, although en-US has "x". The
  // id comes back in lower case, not as the file name spells it.
  EXPECT_EQ(catalogs.LocaleWithoutText("blank"), "zh-cn");
  EXPECT_EQ(catalogs.LocaleWithoutText("missing"), "en-us");
  // An empty text of the site hides the built-in one. The next key is in none of the files, and
  // the built-in catalogs supply it.
  EXPECT_EQ(catalogs.LocaleWithoutText("Q7.CW.FA.FAAlert.SmsPerOperator"), "zh-cn");
  EXPECT_EQ(catalogs.LocaleWithoutText("Q7.CW.FA.FAAlert.SmsCardSeparator"), "");
}

TEST(ResourceInitTest, InvalidCatalogFailsInitNamingTheFileAndTheFault) {
  // `fault` is a fragment that the error description must contain, so the wording around it may
  // change freely.
  struct Case {
    const char* file;
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {"zh-CN.json", R"({"a": "b",})", "not valid JSON"},
      {"zh-CN.json", "", "not valid JSON"},
      {"zh-CN.json", "{\"a\": \"\xff\"}", "not valid JSON"},
      {"zh-CN.json", R"(["a", "b"])", "not a JSON object"},
      {"zh-CN.json", R"("text")", "not a JSON object"},
      {"zh-CN.json", R"({"a": {"b": "c"}})", "\"a\" is not a string but a JSON object"},
      {"zh-CN.json", R"({"a": "b", "n": 3})", "\"n\" is not a string but a JSON number"},
      {"zh-CN.json", R"({"a": null})", "\"a\" is not a string but a JSON null"},
      {"zh-CN.json", R"({"a": ["b"]})", "\"a\" is not a string but a JSON array"},
      {"zh_CN.json", R"({"a": "b"})", "a second catalog for the locale of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text);
    CatalogFolder folder;
    // The default locale's catalog is sound in each case, which shows that a single bad file fails
    // the whole load instead of being skipped.
    folder.Write("en-US.json", R"({"a": "fine"})");
    // zh_CN and zh-CN name the same locale, so this row needs both files in the folder; the
    // description must still name zh_CN.json.
    if (std::string(c.file) == "zh_CN.json") folder.Write("zh-CN.json", R"({"a": "b"})");
    folder.Write(c.file, c.text);
    ResourceStoreReader reader(Settings::Resources{folder.path(), "en-US"});
    try {
      reader.Init("", "");
      // Without this line an Init that returned normally would let the case pass with nothing
      // checked.
      ADD_FAILURE() << "Init accepted the catalog";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), errnum::kInvalidCatalog);
      EXPECT_NE(e.description().find(c.file), std::string::npos) << e.description();
      EXPECT_NE(e.description().find(c.fault), std::string::npos) << e.description();
    }
  }
}

TEST(ResourceInitTest, MissingFolderFailsInitNamingIt) {
  CatalogFolder parent;
  const std::string missing = parent.path() + "/no-such-folder";
  ResourceStoreReader reader(Settings::Resources{missing, "en-US"});
  try {
    reader.Init("", "");
    ADD_FAILURE() << "Init accepted a missing folder";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kPathNotFound);
    EXPECT_NE(e.description().find(missing), std::string::npos) << e.description();
  }
}

TEST(ResourceInitTest, FailedInitKeepsTheCatalogsLoadedBefore) {
  CatalogFolder good;
  good.Write("en-US.json", R"({"greeting": "Hello"})");
  CatalogFolder bad;
  bad.Write("en-US.json", "{");
  auto reader = LoadedReader(good.path());
  // The new catalogs must load completely before they replace the old ones; clearing first would
  // leave the reader empty after this failure.
  EXPECT_THROW(reader->Init(bad.path(), ""), Error);
  EXPECT_EQ(DefaultText(*reader, "greeting"), "Hello");
}

// ---- lookup modes ----

TEST(ResourceModeTest, ModesShapeTheDefaultLocaleText) {
  CatalogFolder folder;
  folder.Write("en-US.json", R"({
    "t.param": "Asset {0} in period {1}{2}.",
    "t.braces": "{x} {0} {00} {",
    "t.enum": "0=Off|1=On|broken|2=Paused",
    "greeting": "Hello"
  })");
  struct Case {
    const char* key;
    int32_t mode;
    std::vector<Variant> args;
    const char* expected;
  };
  const Case cases[] = {
      {"t.param", 0, {Variant("A01")}, "Asset {0} in period {1}{2}."},
      {"t.param", 1, {Variant("A01"), Variant(int32_t{12})}, "Asset A01 in period 12."},
      {"t.param", 1, {Variant::Null(), Variant()}, "Asset  in period ."},
      {"t.param", 1, {Variant("greeting")}, "Asset greeting in period ."},
      {"t.param", 2, {Variant("greeting"), Variant("x")}, "Asset Hello in period x."},
      {"t.braces", 1, {Variant("v")}, "{x} v v {"},
      {"no.such.key", 1, {Variant("v")}, ""},
      {"t.enum", 3, {Variant("1")}, "On"},
      {"t.enum", 3, {Variant(int16_t{2})}, "Paused"},
      {"t.enum", 3, {Variant("9")}, ""},
      {"t.enum", 3, {}, ""},
      {"t.enum", 4, {Variant("Paused")}, "2"},
      {"t.enum", 4, {Variant("on")}, ""},
  };
  auto reader = LoadedReader(folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
    // GetString takes its arguments by non-const reference, so each case passes a copy and then
    // compares it with the original.
    std::vector<Variant> args = c.args;
    EXPECT_EQ(reader->GetString(c.key, c.mode, args), c.expected);
    EXPECT_EQ(args, c.args) << "arguments are only read";
  }
}

TEST(ResourceModeTest, UnknownModeIsAnInvalidArgument) {
  // No Init is needed: a bad mode must raise its error even when there is no text to shape. 5 and
  // -1 lie just outside the modes 0 to 4.
  ResourceStoreReader reader(Settings::Resources{});
  for (int32_t mode : {5, -1}) {
    std::vector<Variant> noArgs;
    try {
      reader.GetString("greeting", mode, noArgs);
      ADD_FAILURE() << "mode " << mode << " accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), errnum::kInvalidArgument);
    }
  }
}

// ---- calls by name ----

TEST(ResourceByNameTest, ReaderAndFormatterAnswerByName) {
  CatalogFolder folder;
  folder.Write("en-US.json", R"({"t.param": "{0} of {1}"})");
  folder.Write("zh-CN.json", R"({"t.param": "{1}的{0}"})");
  ResourceStoreReader reader(Settings::Resources{folder.path(), "en-US"});

  std::vector<Variant> init{Variant(""), Variant("")};
  // Method names match in any letter case, here and in "GETSTRING" below. Called by name, Init
  // answers true.
  EXPECT_EQ(reader.Invoke("init", init), Variant(true));

  std::vector<Variant> plain{Variant("t.param"), Variant(int32_t{0})};
  EXPECT_EQ(reader.Invoke("GetString", plain), Variant("{0} of {1}"));
  // Arguments after the key and the mode become the values for the placeholders, so "a" fills {0}
  // and "b" fills {1}. The mode may be a 16-bit or a 32-bit integer.
  std::vector<Variant> withValues{Variant("t.param"), Variant(int16_t{1}), Variant("a"),
                                  Variant("b")};
  EXPECT_EQ(reader.Invoke("GETSTRING", withValues), Variant("a of b"));

  std::vector<Variant> none;
  const Variant formatter = reader.Invoke("GetFormatter", none);
  std::vector<Variant> lookup{Variant("t.param"), Variant("zh-CN")};
  // The formatter returns the locale's text with its placeholders unfilled.
  EXPECT_EQ(As<Object>(formatter)->Invoke("GetLocaleString", lookup), Variant("{1}的{0}"));
}

TEST(ResourceByNameTest, WrongCallsRaiseTheirErrors) {
  // The reader has no catalogs, so the errors come from checking the call itself and not from a
  // lookup.
  ResourceStoreReader reader(Settings::Resources{});
  struct Case {
    const char* method;
    std::vector<Variant> args;
    int32_t number;
  };
  const Case cases[] = {
      {"Show", {}, errnum::kNoSuchMethod},
      {"GetString", {Variant("k")}, errnum::kWrongArgumentCount},
      {"Init", {Variant("")}, errnum::kWrongArgumentCount},
      {"GetString", {Variant::Null(), Variant(int32_t{0})}, errnum::kInvalidUseOfNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::vector<Variant> args = c.args;
    try {
      reader.Invoke(c.method, args);
      ADD_FAILURE() << "call accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number);
    }
  }
}

// ---- the shipped catalogs ----

// Every key that the system looks up or writes into its log items.
const std::vector<std::string>& KeysTheSystemUses() {
  static const std::vector<std::string> keys = {
      "Q7.CW.APAR.APARAlert.XML_Param_Err",
      "Q7.CW.APAR.APARAlert.No_Alert_Info",
      "Q7.CW.APAR.APARAlert.Alert_Success",
      "Q7.CW.FA.GDZCSQL_Res.1",
      "Q7.CW.FA.GDZCSQL_Res.15457",
      "Q7.CW.FA.GDZCSQL_Res.7616",
      "Q7.CW.FA.GDZCSQL_Res.15176",
      "Q7.CW.FA.GDZCSQL_Res.15515",
      "Q7.CW.FA.GDZCSQL_Res.15516",
      "Q7.CW.FA.GDZCSQL_Res.50304",
      "Q7.CW.FA.Prjzksvr.clszksvr.00069",
      "Q7.CW.FA.Prjzksvr.clszksvr.00083",
      "Q7.CW.FA.GDZCSQL.clsvouchers.00593",
      "Q7.CW.FA.GDZCSQL.clsdataset.00184",
      "Q7.CW.FA.GDZCSQL.clsdataset.00193",
      "Q7.BPM.DSS.Q7GDP.IndexCenter002",
      "Q7.GL.ZWSQL.OTHER.00019",
      "Q7.nb.nbalert.clssendmsg.00002",
      "Q7.nb.nbalert.clssendmsg.00003",
      "Q7.nb.nbalert.clssendmsg.00005",
      "Q7.nb.nbalert.clssendmsg.00006",
      "Q7.nb.nbalert.clssendmsg.00007",
      "Q7.nb.nbalert.clssendmsg.00008",
      "Q7.nb.nbalert.clssendmsg.00009",
      "Q7.nb.nbalert.clssendmsg.00010",
      "Q7.CW.FA.FAAlert.SmsPerOperator",
      "Q7.CW.FA.FAAlert.SmsCardSeparator",
      "Q7.CW.FA.FAAlert.SmsMoreCards",
  };
  return keys;
}

// Reads the file straight from the source tree, without the reader under test. A missing or
// malformed file makes parse throw, which fails the calling test.
nlohmann::json ShippedCatalog(const std::string& localeId) {
  std::ifstream in(std::string(Q7_SOURCE_DIR) + "/resources/" + localeId + ".json");
  return nlohmann::json::parse(in);
}

std::set<std::string> KeysOf(const nlohmann::json& catalog) {
  std::set<std::string> keys;
  for (const auto& item : catalog.items()) keys.insert(item.key());
  return keys;
}

// Only the key sets are compared; the texts and their order in the files play no part.
TEST(ResourceShippedCatalogsTest, BothLocalesHoldTheSameKeys) {
  EXPECT_EQ(KeysOf(ShippedCatalog("en-US")), KeysOf(ShippedCatalog("zh-CN")));
}

TEST(ResourceShippedCatalogsTest, EveryKeyTheSystemUsesHasTextInBothLocales) {
  for (const char* localeId : {"en-US", "zh-CN"}) {
    const nlohmann::json catalog = ShippedCatalog(localeId);
    for (const std::string& key : KeysTheSystemUses()) {
      SCOPED_TRACE(std::string(localeId) + " " + key);
      // These two checks must come first: operator[] on a const json is undefined for an absent
      // key, and get<std::string> throws on a value that is not a string. As ASSERTs they end the
      // test at the first bad key, whereas an empty text is reported and the loop goes on.
      ASSERT_TRUE(catalog.contains(key));
      ASSERT_TRUE(catalog[key].is_string());
      EXPECT_FALSE(catalog[key].get<std::string>().empty());
    }
  }
}

TEST(ResourceShippedCatalogsTest, ReaderWithoutAFolderLoadsTheShippedCatalogs) {
  // An empty folder setting selects the shipped catalogs. The expected texts are read from the
  // files themselves, so rewording a catalog does not break this test.
  auto reader = LoadedReader("");
  const std::string key = "Q7.CW.APAR.APARAlert.Alert_Success";
  EXPECT_EQ(DefaultText(*reader, key), ShippedCatalog("en-US")[key].get<std::string>());
  EXPECT_EQ(reader->GetFormatter()->GetLocaleString(key, "zh-CN"),
            ShippedCatalog("zh-CN")[key].get<std::string>());
}

}  // namespace
}  // namespace q7
