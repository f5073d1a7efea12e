#pragma once
// Creating the embedded databases: the system database DIR/ZKSystem.db and an
// account database DIR/ZKDATA_A_Y.db. A file that exists is never touched, and
// a file whose creation fails is removed again, so nothing is half-written.
#include <string>

#include "platform/settings.h"

namespace q7 {

// Creates DIR (when missing) and DIR/ZKSystem.db with the system schema and the
// settings' login user, its password hashed. Throws Error naming the file when
// it exists or cannot be created.
void CreateSystemDatabase(const std::string& dir, const Settings& settings);
// Creates DIR/ZKDATA_<account>_<year>.db with the account schema and records
// the account and year in the system database (first day of period 1 =
// January 1st of the year). Throws Error 5 unless IsAccountName(account) and
// IsYearName(year).
void CreateAccountDatabase(const std::string& dir, const std::string& account,
                           const std::string& year);
// An account id that a connection text can name as part of ZKDATA_A_Y:
// [A-Za-z0-9_-]+.
bool IsAccountName(const std::string& account);
// A year as the account database names it: four digits.
bool IsYearName(const std::string& year);
// Runs the script `sql` (which brings its own transaction) on the existing
// database file `path`.
void RunSqlOnFile(const std::string& path, const std::string& sql);

std::string SystemDatabasePath(const std::string& dir);
std::string AccountDatabasePath(const std::string& dir, const std::string& account,
                                const std::string& year);

}  // namespace q7
