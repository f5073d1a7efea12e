// An SMS outbox on a disk that fills up in the middle of a run: every line in
// sms.jsonl is whole, a line that did not fit is not claimed as sent, and the
// next run's lines are whole too.
#include <sstream>

#include "fault_fixture.h"

namespace q7::test {
namespace {

constexpr int kOperators = 40;
constexpr int kAssets = 3;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whole lines as the SMS library writes them, each ended by a line feed.
void ExpectWholeLines(const std::string& text, const std::string& when) {
  if (!text.empty()) {
    EXPECT_EQ(text.back(), '\n') << when << ": the file ends inside a line";
  }
  for (const std::string& line : Lines(text)) {
    EXPECT_TRUE(line.rfind("{\"to\":\"1380013", 0) == 0 && line.find("\"server\":") != std::string::npos &&
                line.back() == '}')
        << when << ": a torn line: " << line;
  }
}

class FullOutboxTest : public FaultFixture {};

TEST_F(FullOutboxTest, ALineThatDoesNotFitIsTakenBackAndNotSent) {
  const std::string data = dir_ + "/data", outbox = dir_ + "/outbox";
  SmallDisk disk(outbox, 64);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  MakeData(data, kOperators, kAssets);
  GiveMobiles(data);
  const std::string request = WriteSmsRun(data, dir_ + "/maildir", outbox);
  const std::string file = outbox + "/sms.jsonl";
  const size_t perRun = kOperators * kAssets;

  struct Step {
    const char* when;
    bool full;
  };
  size_t lines = 0;
  for (const Step step : {Step{"room", false}, Step{"disk full", true}, Step{"room again", false}}) {
    if (step.full) disk.Fill();
    const HostRun run = Run(request);
    if (step.full) disk.Free();
    EXPECT_EQ(run.exitCode, 0) << step.when << run.err;
    EXPECT_EQ(Attribute(run.out, "success"), "1") << step.when << run.out << run.err;
    const std::string text = ReadFile(file);
    ExpectWholeLines(text, step.when);
    const size_t added = Lines(text).size() - lines;
    lines += added;
    if (step.full) {
      // The disk filled inside the file's last page: the lines that fitted
      // stand, the one cut short is gone and the rest were refused.
      EXPECT_LT(added, perRun) << run.err;
      EXPECT_NE(run.err.find("written in part"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(added, perRun) << step.when << run.err;
    }
  }
}

}  // namespace
}  // namespace q7::test
