// The lookups over the thread's resource reader, with a reader whose answers
// each case chooses.
#include "text/multi_lang.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/error.h"

namespace q7::test {
namespace {

// Answers from a table; a key mapped to nothing fails with an error.
class TableReader : public ResourceReader {
 public:
  // A key can be in three states here: absent answers "", mapped to a text answers that text, and
  // mapped to nullopt throws. That lets a case tell a missing text from a failing lookup.
  std::map<std::string, std::optional<std::string>> texts;
  bool Init(const std::string&, const std::string&) override { return true; }
  std::string GetString(const std::string& key, int32_t, std::vector<Variant>&) override {
    auto it = texts.find(key);
    if (it == texts.end()) return "";
    if (!it->second) throw Error(-2147467259, "lookup failed: " + key);
    return *it->second;
  }
  std::shared_ptr<ResourceFormatter> GetFormatter() override { return nullptr; }
};

class MultiLangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reader_ = std::make_shared<TableReader>();
    // The lookups take their reader from the thread's state, so it is installed before a test and
    // dropped in TearDown; otherwise the next test on this thread would still find it.
    ThreadMultiLang().reader = reader_;
  }
  void TearDown() override { ThreadMultiLang().reader.reset(); }
  std::shared_ptr<TableReader> reader_;
};

const std::string kTitle = "Q7.CW.FA.GDZCSQL_Res.15457";
const std::string kFallback = "Q7.CW.FA.GDZCSQL_Res.1";
const std::optional<std::string> kFails = std::nullopt;

TEST_F(MultiLangTest, LoadStringFallsBackToModuleTextOneWithTheNumber) {
  struct Case {
    const char* what;
    std::map<std::string, std::optional<std::string>> texts;
    int32_t id;
    std::string expected;
  } cases[] = {
      {"text exists", {{kTitle, "Title"}, {kFallback, "Missing"}}, 15457, "Title"},
      {"text empty", {{kTitle, ""}, {kFallback, "Missing"}}, 15457, "Missing[15457]"},
      {"text absent", {{kFallback, "Missing"}}, 15457, "Missing[15457]"},
      {"lookup fails", {{kTitle, kFails}, {kFallback, "Missing"}}, 15457, "Missing[15457]"},
      {"fallback empty too", {}, 15457, "[15457]"},
      {"both fail", {{kTitle, kFails}, {kFallback, kFails}}, 15457, ""},
      {"negative number", {{kFallback, "Missing"}}, -3, "Missing[-3]"},
  };
  // With 15457 stored as "" and text 1 as "Missing", the result is "Missing[15457]". An empty
  // fallback still leaves "[15457]", but a fallback that throws loses the number too and gives "".
  for (const Case& c : cases) {
    reader_->texts = c.texts;
    EXPECT_EQ(LoadString(c.id), c.expected) << c.what;
  }
  // A negative number keeps its sign in the key, so -3 can have a text of its own.
  reader_->texts = {{"Q7.CW.FA.GDZCSQL_Res.-3", "minus three"}};
  EXPECT_EQ(LoadString(-3), "minus three");
}

TEST_F(MultiLangTest, GetResStringRaisesTheReadersError) {
  reader_->texts = {{"k", kFails}};
  try {
    GetResString("k");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), -2147467259);
  }
}

TEST_F(MultiLangTest, LookupsWithoutAReaderFailButLoadStringDoesNot) {
  // With no reader at all GetResString must throw, while LoadString must turn the same failure
  // into "", as when both lookups fail.
  ThreadMultiLang().reader.reset();
  EXPECT_THROW(GetResString("k"), Error);
  EXPECT_EQ(LoadString(15457), "");
}

}  // namespace
}  // namespace q7::test
