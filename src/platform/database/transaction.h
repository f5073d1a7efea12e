#pragma once
// A transaction on a Connection for the length of a scope: Commit stores what
// ran inside it; any other way out rolls it back, so that no transaction
// outlives the scope. A rollback that fails closes the connection, which
// rolls back what the rollback could not.
#include "platform/database/connection.h"

namespace q7 {

class Transaction {
 public:
  // Begins the transaction; throws what BeginTrans throws.
  explicit Transaction(Connection& cn) : cn_(cn) { cn_.BeginTrans(); }
  ~Transaction() {
    if (!open_) return;
    try {
      cn_.RollbackTrans();
    } catch (...) {
      try {
        cn_.Close();
      } catch (...) {
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit() {
    cn_.CommitTrans();
    open_ = false;
  }

 private:
  Connection& cn_;
  bool open_ = true;
};

}  // namespace q7
