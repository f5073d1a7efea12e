#pragma once
// The clock of a floor: a floor times only its work, after its input is read,
// and prints "WALL_SECONDS CPU_SECONDS" on stdout for the runner. Anything
// else it has to say goes to stderr. Under callgrind started with
// --collect-atstart=no, the same span is the one whose instructions count.
#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace q7::bench {

class FloorClock {
 public:
  FloorClock() : wall_(std::chrono::steady_clock::now()), cpu_(CpuSeconds()) { CALLGRIND_TOGGLE_COLLECT; }

  void Report() const {
    CALLGRIND_TOGGLE_COLLECT;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_;
    std::printf("%.6f %.6f\n", wall.count(), CpuSeconds() - cpu_);
  }

 private:
  static double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

[[noreturn]] inline void Fail(const char* what, const char* detail = "") {
  std::fprintf(stderr, "floor: %s %s\n", what, detail);
  std::exit(1);
}

}  // namespace q7::bench
