#pragma once
// A system database of the shipped schema in a folder of its own, with the
// ledger's receipt columns added as an existing database gets them, and a
// connection that reaches it as ZKSystem.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/database/connection.h"
#include "platform/settings.h"

namespace q7::test {

class LedgerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `sql` on the system database through its own handle.
  void SystemSql(const std::string& sql);
  // The first column of the first row of `sql`, as text ("" for none).
  std::string SystemText(const std::string& sql);
  // A ledger row; the receipt columns keep their defaults.
  void AddRow(const std::string& user, const std::string& channel, const std::string& card,
              const std::string& outcome, int attempts);

  std::string folder_;
  Settings settings_;
  std::unique_ptr<Connection> cn_;
};

// ALTER TABLE statements that add the receipt columns to a ledger made
// without them.
extern const char* const kAddReceiptColumns;

}  // namespace q7::test
