/*
 * Checks when a run must stop starting deliveries: after too many connection failures in a row on
 * a channel, past the run's time limit, or once a stop is asked for. The tests act as the sending
 * loop does, asking MayStart before a delivery and passing its outcome to Record. A clock and a
 * stop request set by hand replace the real ones, and the notes stream shows what was reported.
 */
#include "notify/delivery_bounds.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace q7 {
namespace {

class SteppingClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override { return now; }
  // Time stands still until a test moves this, so 59 and 60 seconds are exact however slowly the
  // test runs.
  std::chrono::system_clock::time_point now{std::chrono::hours(24 * 365 * 50)};
};

class AskedToStop : public StopRequest {
 public:
  bool Requested() const override { return asked; }
  bool asked = false;
};

// One delivery in a run: which channel, what became of it when it started,
// and whether it may start.
struct Step {
  const char* channel;
  // Read only when mayStart is true, since a delivery that was refused has no outcome to record.
  bool connectionFailed;
  bool mayStart;
};

constexpr const char* kSms = "sms";
constexpr const char* kMail = "mail";

// The first text is the key given to MayStart and Record, the second the label used in the notes,
// as in "SMS 1, mail 1".
std::vector<BoundedChannel> SmsAndMail() { return {{"sms", "SMS"}, {"mail", "mail"}}; }

TEST(DeliveryBoundsTest, FailuresInARowCutOffTheirChannelOnly) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // With a limit of 3, the second case has its third failure at step 3. Without the reset by the
  // answer at step 2, step 4 would be refused.
  const Case cases[] = {
      {"three in a row cut the channel off",
       {{kSms, true, true}, {kSms, true, true}, {kSms, true, true}, {kSms, false, false}}},
      {"an answer between failures ends the row",
       {{kSms, true, true}, {kSms, true, true}, {kSms, false, true}, {kSms, true, true},
        {kSms, true, true}, {kSms, false, true}}},
      {"the other channel goes on",
       {{kMail, true, true}, {kMail, true, true}, {kMail, true, true}, {kSms, false, true},
        {kMail, false, false}}},
      {"failures on two channels do not add up",
       {{kSms, true, true}, {kSms, true, true}, {kMail, true, true}, {kMail, true, true},
        {kSms, false, true}, {kMail, false, true}}},
  };
  for (const Case& c : cases) {
    Env env;
    env.settings().delivery.max_consecutive_failures = 3;
    std::ostringstream notes;
    DeliveryBounds bounds(env, notes, SmsAndMail());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      ASSERT_EQ(bounds.MayStart(step.channel), step.mayStart) << c.name << ", step " << i;
      if (step.mayStart) bounds.Record(step.channel, step.connectionFailed);
    }
    // The note must appear exactly when a channel was cut off. This reads that from the last step,
    // so a new case with a cut has to end on a refused step.
    const bool cut = notes.str().find("max_consecutive_failures") != std::string::npos;
    EXPECT_EQ(cut, !c.steps.back().mayStart) << c.name << ": " << notes.str();
  }
}

TEST(DeliveryBoundsTest, NothingStartsPastTheRunTimeOrAfterAStop) {
  struct Case {
    const char* name;
    int secondsLater;
    bool stop;
    const char* note;
  };
  // The limit itself is already too late: 59 s may start, 60 s may not. An empty note marks the
  // case where nothing is held back.
  for (const Case c : {Case{"within max_run_s", 59, false, ""},
                       Case{"at max_run_s", 60, false, "max_run_s = 60 s; not started, so not sent: SMS 1, mail 1"},
                       Case{"told to stop", 0, true, "told to stop; not started, so not sent: SMS 1, mail 1"}}) {
    // Declared before env, which goes on referring to both, so that they outlive it.
    SteppingClock clock;
    AskedToStop stop;
    Env env({}, clock);
    env.settings().delivery.max_run_s = 60;
    env.set_stop_request(stop);
    std::ostringstream notes;
    DeliveryBounds bounds(env, notes, SmsAndMail());
    ASSERT_TRUE(bounds.MayStart(kSms));
    bounds.Record(kSms, false);
    clock.now += std::chrono::seconds(c.secondsLater);
    stop.asked = c.stop;
    const bool held = std::string(c.note).empty() == false;
    // Each refused MayStart counts as one delivery held back. One question per channel gives "SMS
    // 1, mail 1"; another call here would change the expected note.
    EXPECT_EQ(bounds.MayStart(kSms), !held) << c.name;
    EXPECT_EQ(bounds.MayStart(kMail), !held) << c.name;
    EXPECT_EQ(bounds.StopRequested(), c.stop) << c.name;
    bounds.ReportHeldBack();
    if (held) {
      EXPECT_NE(notes.str().find(c.note), std::string::npos) << c.name << ": " << notes.str();
    } else {
      EXPECT_EQ(notes.str(), "") << c.name;
    }
  }
}

}  // namespace
}  // namespace q7
