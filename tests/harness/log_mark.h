#pragma once
// Where a log file stood when a program of a test harness was started: the
// harnesses append to their logs across restarts, and a start is judged, and
// its failure shown, only by what was written after its mark.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace q7::test {

class LogMark {
 public:
  LogMark() = default;
  // Notes the size of `path` now (0 when it does not exist yet).
  explicit LogMark(std::string path) : path_(std::move(path)) {
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(path_, missing);
    offset_ = missing ? 0 : size;
  }

  const std::string& path() const { return path_; }

  // What the log got since the mark.
  std::string SinceMark() const {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The last `count` lines of that, headed by the log's path: for a failure.
  std::string Tail(size_t count = 20) const {
    std::vector<std::string> lines;
    std::istringstream text(SinceMark());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    std::ostringstream tail;
    tail << "--- " << path_ << " since the start (last " << count << " lines):\n";
    for (size_t at = lines.size() > count ? lines.size() - count : 0; at < lines.size(); ++at) {
      tail << lines[at] << "\n";
    }
    return tail.str();
  }

 private:
  std::string path_;
  std::uintmax_t offset_ = 0;
};

}  // namespace q7::test
