// A logs or metrics file that cannot be written once the run is over: the run
// has sent what it sent, so stderr says so, the summary still goes out and
// the exit code is the one the run earned; the file is as it was, and no
// temporary file is left.
#include <fstream>

#include "fault_fixture.h"

namespace q7::test {
namespace {

class LogsFileTest : public FaultFixture {};

TEST_F(LogsFileTest, AFullDiskAtTheLogsOrMetricsFileKeepsTheRunsExitCode) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir", logs = dir_ + "/logs";
  SmallDisk disk(logs, 64);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  constexpr int kOperators = 200;
  MakeData(data, kOperators, 3);
  const std::string request = WriteRun(data, maildir);
  struct Case {
    const char* option;
    const char* what;  // as the message names the file
    std::vector<std::string> flags;
  } cases[] = {
      {"--logs", "logs file", {}},
      {"--logs", "logs file", {"--summary", "--error-exit"}},
      {"--metrics", "metrics file", {"--summary"}},
  };
  for (const Case& c : cases) {
    const std::string out = dir_ + "/logs-run.out", file = logs + "/run.out";
    std::vector<std::string> args{c.option, file};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    std::ofstream(file) << "an earlier run's\n";
    disk.Fill();
    const int exitCode = Wait(Start(request, out, args));
    const std::string err = ReadFile(out + ".err");
    SCOPED_TRACE(std::string(c.option) + (c.flags.empty() ? "" : " --summary"));
    EXPECT_EQ(exitCode, 0) << err;
    EXPECT_EQ(Attribute(ReadFile(out), "success"), "1");
    EXPECT_NE(err.find(std::string("Cannot write ") + c.what + " " + file), std::string::npos) << err;
    if (!c.flags.empty()) {
      EXPECT_NE(err.find("\"success\":\"1\""), std::string::npos) << "the summary: " << err;
    }
    EXPECT_EQ(FilesIn(maildir + "/new").size() % kOperators, 0u) << "every mail went out";
    disk.Free();
    EXPECT_EQ(ReadFile(file), "an earlier run's\n");
    EXPECT_EQ(FilesIn(logs), std::vector<std::string>{file}) << "a half-written file stayed";
  }
}

}  // namespace
}  // namespace q7::test
