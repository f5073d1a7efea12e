#pragma once
// What the operator is told on stderr about messages that did not go out: a
// refused server, the gateway's answer, a time-out. Each distinct note once
// per run, so that a run of ten thousand refusals says it once.
#include <set>
#include <string>

namespace q7::sms {

class RunNotes {
 public:
  // Writes "q7smsclient: " `note` and a newline to stderr in one write, unless
  // this note was told already in this run. After kMostNotes distinct notes
  // one last line says that further ones are left out.
  void Tell(const std::string& note);

  // A new run: every note may be told again.
  void Forget();

  static constexpr size_t kMostNotes = 20;

 private:
  std::set<std::string> told_;
  bool said_enough_ = false;
};

}  // namespace q7::sms
