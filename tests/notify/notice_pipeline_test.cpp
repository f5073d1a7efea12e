// The dry run is the run's own pipeline with the delivery replaced by "would
// send": on random small data sets (operators with and without a number or an
// address, channels on and off, SMS per asset or per operator, the ledger on
// or off with some notices already sent or given up), what the dry run says
// it would do is what the run then logs and records, line for line.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "notify/notice_plan.h"

namespace q7::test {
namespace {

constexpr const char* kPosted = "Q7.nb.nbalert.clssendmsg.00005";
constexpr const char* kNoMobile = "Q7.nb.nbalert.clssendmsg.00002";
constexpr const char* kSmsSent = "Q7.nb.nbalert.clssendmsg.00007";
constexpr const char* kNoEmail = "Q7.nb.nbalert.clssendmsg.00003";
constexpr const char* kMailSent = "Q7.nb.nbalert.clssendmsg.00009";
constexpr int kMaxAttempts = 2;

// One random data set and request.
struct DataSet {
  bool sms, mail, centre, ledger, smsPerOperator;
  std::string description;
  // "u1 mail C2": the notices given up, which a message that lists them
  // again counts past max_attempts no more.
  std::set<std::string> givenUp;
};

class NoticePipelineTest : public AlertFixture {
 protected:
  DataSet Make(std::mt19937& random) {
    auto coin = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    DataSet set{coin(60), coin(60), coin(40), coin(50), coin(30), "", {}};
    SystemSql("DELETE FROM Ua_User; DELETE FROM ua_holdauth; DELETE FROM FA_NoticeLedger;");
    AccountSql("DELETE FROM fa_Cards;");
    const int assets = 1 + static_cast<int>(random() % 3);
    for (int a = 1; a <= assets; ++a) AddExpiringAsset(a, "C" + std::to_string(a), "Desk");
    const int operators = 1 + static_cast<int>(random() % 4);
    for (int o = 1; o <= operators; ++o) {
      const std::string id = "u" + std::to_string(o);
      const int email = static_cast<int>(random() % 3), hand = static_cast<int>(random() % 3);
      AddOperator(id, "Name" + id, email == 0 ? nullptr : email == 1 ? "" : "x@example.org",
                  hand == 0 ? nullptr : hand == 1 ? "" : "138");
      set.description += id + " email " + std::to_string(email) + " hand " + std::to_string(hand) + "; ";
      if (!set.ledger) continue;
      for (const char* channel : {"sms", "mail"}) {
        for (int a = 1; a <= assets; ++a) {
          const int told = static_cast<int>(random() % 4);  // 0, 1: never; 2: sent; 3: given up
          if (told < 2) continue;
          SystemSql(std::string("INSERT INTO FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, "
            "cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason) VALUES ('001', 2026, 12, '") + id +
                    "', '" + channel + "', 'C" + std::to_string(a) + "', '" +
                    (told == 2 ? "sent', 1" : "not_sent', " + std::to_string(kMaxAttempts)) +
                    ", '2026-12-01T07:00:00Z', '2026-12-01T07:00:00Z', '')");
          set.description += id + " " + channel + " C" + std::to_string(a) + (told == 2 ? " sent; " : " given up; ");
          if (told == 3) set.givenUp.insert(id + " " + channel + " C" + std::to_string(a));
        }
      }
    }
    set.description += std::string("sms ") + (set.sms ? "on" : "off") + ", mail " + (set.mail ? "on" : "off") +
                       ", centre " + (set.centre ? "on" : "off") + ", ledger " + (set.ledger ? "on" : "off") +
                       ", per operator " + (set.smsPerOperator ? "on" : "off");
    return set;
  }

  std::string RequestOf(const DataSet& set) {
    RequestParts parts;
    parts.notify = std::string("sms=\"") + (set.sms ? "checked" : "") + "\" mail=\"" +
                   (set.mail ? "checked" : "") + "\" infocenter=\"" + (set.centre ? "checked" : "") + "\"";
    parts.communication = "<Sms server=\"gateway\"/>";
    return Request(parts);
  }

  // The log items the plan says the run will write, per log string, and the
  // ledger attempts it will add.
  struct Expected {
    std::map<std::string, std::string> logs;
    long attempts = 0;
  };
  static Expected ExpectedOf(const NoticePlan& plan, const DataSet& set) {
    Expected expected;
    const auto attempts = [&set](const PlannedNotice& notice) {
      long counted = 0;
      for (const std::string& card : notice.cards) {
        counted += !set.givenUp.contains(notice.operatorId + " " + notice.channel + " " + card);
      }
      return counted;
    };
    for (const PlannedNotice& notice : plan) {
      const std::string& name = notice.operatorName;
      const bool told = notice.action == "send" || notice.action == "post";
      if (notice.channel == "infocenter") {
        EXPECT_EQ(notice.action, "post");
        for (size_t i = 0; i < notice.cards.size(); ++i) expected.logs["info"] += Item(name, kPosted);
      } else if (notice.channel == "sms") {
        if (notice.action == "no contact") expected.logs["sms"] += Item(name, kNoMobile);
        if (told) {
          for (size_t i = 0; i < notice.cards.size(); ++i) expected.logs["sms"] += Item(name, kSmsSent);
          expected.attempts += attempts(notice);
        }
      } else if (notice.channel == "mail") {
        if (notice.action == "no contact") expected.logs["mail"] += Item(name, kNoEmail);
        if (told) {
          expected.logs["mail"] += Item(name, kMailSent);
          expected.attempts += attempts(notice);
        }
      }
    }
    return expected;
  }
};

TEST_F(NoticePipelineTest, TheDryRunSaysWhatTheRunThenLogsAndRecords) {
  std::mt19937 random(20261231);
  for (int round = 0; round < 60; ++round) {
    const DataSet set = Make(random);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << set.description);
    env_->settings().delivery.once_per_period = set.ledger;
    env_->settings().delivery.max_attempts = kMaxAttempts;
    env_->settings().sms.per_operator = set.smsPerOperator;
    const std::string request = RequestOf(set);

    auto dry = NewGetDatas();
    const std::string planned = dry->Preview(request);
    const Expected expected = ExpectedOf(dry->last_plan(), set);
    const long attemptsBefore = SystemCount("SELECT coalesce(sum(iAttempts), 0) FROM FA_NoticeLedger");

    auto run = NewGetDatas();
    const std::string result = run->Alert(request, 0);
    EXPECT_EQ(Attribute(result, "success"), Attribute(planned, "success")) << result;
    const auto logOf = [&](const char* key) {
      const auto at = expected.logs.find(key);
      return at == expected.logs.end() ? std::string() : at->second;
    };
    EXPECT_EQ(run->last_logs().sInfoString, logOf("info"));
    EXPECT_EQ(run->last_logs().SmsString, logOf("sms"));
    EXPECT_EQ(run->last_logs().MailString, logOf("mail"));
    const long attemptsAfter = SystemCount("SELECT coalesce(sum(iAttempts), 0) FROM FA_NoticeLedger");
    EXPECT_EQ(attemptsAfter - attemptsBefore, set.ledger ? expected.attempts : 0);
  }
}

// A run whose every notice the ledger gives up or holds as told writes no item
// and answers "0"; the dry run must answer the same.
TEST_F(NoticePipelineTest, NoticesGivenUpMakeNoItemInTheDryRunEither) {
  env_->settings().delivery.once_per_period = true;
  env_->settings().delivery.max_attempts = kMaxAttempts;
  AddExpiringAsset(1, "C1", "Desk");
  AddExpiringAsset(2, "C2", "Chair");
  AddOperator("u1", "Lee", "lee@example.org", "138");
  SystemSql("INSERT INTO FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, "
            "cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason) VALUES "
            "('001', 2026, 12, 'u1', 'sms', 'C1', 'sent', 1, '2026-12-01T07:00:00Z', '2026-12-01T07:00:00Z', ''),"
            "('001', 2026, 12, 'u1', 'sms', 'C2', 'not_sent', 2, '2026-12-01T07:00:00Z', '2026-12-01T07:00:00Z', 'refused')");
  const std::string request = RequestOf({true, false, false, true, false, "", {}});
  auto dry = NewGetDatas();
  const std::string planned = dry->Preview(request);
  ASSERT_EQ(dry->last_plan().size(), 1u);
  EXPECT_EQ(dry->last_plan()[0].action, "given up");
  const std::string result = NewGetDatas()->Alert(request, 0);
  EXPECT_EQ(Attribute(result, "success"), "0") << result;
  EXPECT_EQ(Attribute(planned, "success"), Attribute(result, "success")) << planned;
  EXPECT_TRUE(sms_->calls.empty());
}

}  // namespace
}  // namespace q7::test
