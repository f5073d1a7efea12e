/*
 * Checks that different spellings of one SQL Server address reduce to the same normal text, that
 * malformed ones give nullopt, and that a server is found in a list only by its own entry. The
 * lookup test passes names that are already in normal form.
 */
#include "platform/sql_server_name.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

TEST(SqlServerNameTest, NamesOfOneServerCompareEqual) {
  struct Case {
    const char* name;
    std::optional<std::string> normal;
  };
  // "tcp:Db1,01433" loses its prefix, its capitals and the port's leading zero. Without port or
  // instance, 1433 is filled in. Ports run from 1 to 65535.
  const Case cases[] = {
      {"db1", "db1,1433"},
      {"DB1,1433", "db1,1433"},
      {"tcp:Db1,01433", "db1,1433"},
      {"db1,1500", "db1,1500"},
      {"db2\\Inst", "db2\\inst"},
      {"db2\\inst,1500", "db2,1500"},  // the port stands for the instance
      {"(local)", "localhost,1433"},
      {".\\SUITE", "localhost\\suite"},
      {"10.0.0.5,1533", "10.0.0.5,1533"},
      {"", std::nullopt},
      {",1433", std::nullopt},
      {"db1,", std::nullopt},
      {"db1,0", std::nullopt},
      {"db1,65536", std::nullopt},
      {"db1,14x", std::nullopt},
      {"db1\\", std::nullopt},
      {"\\inst", std::nullopt},
      {"db 1", std::nullopt},
      {"db1;Port=2", std::nullopt},
      {"d\xC4\xBB" "b1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalSqlServerName(c.name), c.normal) << c.name;
  }
}

TEST(SqlServerNameTest, OnlyListedServersAreAllowed) {
  // The last entry is no valid name; it must not disturb the others.
  const std::vector<std::string> listed = {"db1,1433", "db2\\inst", "not a server"};
  EXPECT_TRUE(IsListedSqlServer("db1,1433", listed));
  EXPECT_TRUE(IsListedSqlServer("db2\\inst", listed));
  EXPECT_FALSE(IsListedSqlServer("db2,1433", listed));
  EXPECT_FALSE(IsListedSqlServer("db1,1434", listed));
  EXPECT_FALSE(IsListedSqlServer("db1,1433", {}));
}

}  // namespace
}  // namespace q7
