#include "delivery/sms/run_notes.h"

#include <unistd.h>

namespace q7::sms {
namespace {

void WriteLine(const std::string& text) {
  std::string line = "q7smsclient: " + text + "\n";
  // A note that cannot be written is lost; the message's result stands.
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

void RunNotes::Tell(const std::string& note) {
  if (told_.count(note) != 0 || said_enough_) return;
  if (told_.size() == kMostNotes) {
    said_enough_ = true;
    WriteLine("further reasons for SMS not sent in this run are left out");
    return;
  }
  told_.insert(note);
  WriteLine(note);
}

void RunNotes::Forget() {
  told_.clear();
  said_enough_ = false;
}

}  // namespace q7::sms
