/*
 * Checks how connection text is split into lower-case keywords and their values. One table pairs
 * accepted texts with the exact properties expected; the other tests feed in text that is refused
 * and look at the error through CaughtError. No database is opened.
 */
#include "platform/database/connection_string.h"

#include <gtest/gtest.h>

#include "caught_error.h"

namespace q7 {
namespace {

using test::CaughtError;

TEST(ConnectionStringTest, ReadsPairsAsAdoDoes) {
  struct Case {
    const char* text;
    ConnectionProperties expected;
  };
  // A doubled quote inside a quoted value stands for one, so 'it''s' reads as it's, and a quoted
  // semicolon does not end the value. The first equals sign splits the pair: Extended
  // Properties=a=b gives a=b.
  const Case cases[] = {
      {"Provider=SQLite;Data Source=/srv/q7;Initial CATALOG=ZKDATA_001_2009",
       {{"provider", "SQLite"}, {"data source", "/srv/q7"}, {"initial catalog", "ZKDATA_001_2009"}}},
      {" PROVIDER = SQLite ; ;; data SOURCE= /a b/ ;",
       {{"provider", "SQLite"}, {"data source", "/a b/"}}},
      {"Data Source=\"a;b\";Initial Catalog='it''s'",
       {{"data source", "a;b"}, {"initial catalog", "it's"}}},
      {"X=\"say \"\"hi\"\"\" ; Y = ' padded '", {{"x", "say \"hi\""}, {"y", " padded "}}},
      {"Password=;Extended Properties=a=b", {{"password", ""}, {"extended properties", "a=b"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseConnectionString(c.text), c.expected);
  }
}

TEST(ConnectionStringTest, AmbiguousOrMalformedTextIs3001) {
  for (const char* text : {"Provider=SQLite;provider=SQLite", "Data Source=a;DATA SOURCE = b",
                           "Data Source='x", "Data Source='x' y", "=value", "JustAKeyword;A=b"}) {
    EXPECT_EQ(CaughtError([&] { ParseConnectionString(text); }).number(), 3001) << text;
  }
}

TEST(ConnectionStringTest, ErrorNamesTheKeywordButNeverAValue) {
  const Error error = CaughtError([] { ParseConnectionString("Password=secret1;password=secret2"); });
  EXPECT_NE(error.description().find("password"), std::string::npos);
  // Both values begin with "secret", so one search covers the first and the repeated one.
  EXPECT_EQ(error.description().find("secret"), std::string::npos);
}

}  // namespace
}  // namespace q7
