// A logs file that cannot be written once the run is over: the run has sent
// what it sent, so stderr says so, the summary still goes out and the exit
// code is the one the run earned; no temporary file is left.
#include "fault_fixture.h"

namespace q7::test {
namespace {

class LogsFileTest : public FaultFixture {};

TEST_F(LogsFileTest, AFullDiskAtTheLogsFileKeepsTheRunsExitCode) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir", logs = dir_ + "/logs";
  SmallDisk disk(logs, 64);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  constexpr int kOperators = 200;
  MakeData(data, kOperators, 3);
  const std::string request = WriteRun(data, maildir);
  struct Case {
    std::vector<std::string> flags;
  };
  for (const Case& c : {Case{{}}, Case{{"--summary", "--error-exit"}}}) {
    const std::string out = dir_ + "/logs-run.out", file = logs + "/run.json";
    std::vector<std::string> args{"--logs", file};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    disk.Fill();
    const int exitCode = Wait(Start(request, out, args));
    const std::string err = ReadFile(out + ".err");
    SCOPED_TRACE(c.flags.empty() ? "no flags" : "--summary --error-exit");
    EXPECT_EQ(exitCode, 0) << err;
    EXPECT_EQ(Attribute(ReadFile(out), "success"), "1");
    EXPECT_NE(err.find("Cannot write logs file " + file), std::string::npos) << err;
    if (!c.flags.empty()) {
      EXPECT_NE(err.find("\"success\":\"1\""), std::string::npos) << "the summary: " << err;
    }
    EXPECT_EQ(FilesIn(maildir + "/new").size() % kOperators, 0u) << "every mail went out";
    disk.Free();
    EXPECT_TRUE(FilesIn(logs).empty()) << "a half-written logs file stayed";
  }
}

}  // namespace
}  // namespace q7::test
