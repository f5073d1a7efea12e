// Whole runs with [delivery] once_per_period, for outcomes a site acts on:
// max_attempts is a bound that no later message breaks, a notice that found
// no contact uses no attempt and waits for one, and a notice given up or
// without a contact is told once the operator's number or address is
// another. Before each run, the dry run says what that run then does.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "notify/notice_plan.h"

namespace q7::test {
namespace {

constexpr int32_t kNoContact = 0;  // the libraries' answer to an empty number or address
constexpr int32_t kRefused = 2;

// The numbers and addresses one run called the libraries with.
struct Calls {
  std::vector<std::string> sms, mail;
};

class LedgerOutcomesTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    env_->settings().delivery.once_per_period = true;
    env_->settings().delivery.max_attempts = 3;
    // The libraries send to every contact but an empty one and the refused.
    sms_->answer = [this](const std::string& message) {
      return Answer(message.substr(0, message.find(',')));
    };
    mail_->answer = [this](const std::string& address) { return Answer(address); };
  }

  int32_t Answer(const std::string& contact) const {
    if (contact.empty()) return kNoContact;
    return refused_.contains(contact) ? kRefused : 1;
  }

  RequestParts SmsAndMail() const {
    RequestParts parts;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"\"";
    parts.communication = "<Sms server=\"gateway\"/>";
    return parts;
  }

  Calls Run() {
    const size_t sms = sms_->calls.size(), mail = mail_->calls.size();
    const std::string result = RunAlert(Request(SmsAndMail()));
    EXPECT_EQ(Attribute(result, "success").size(), 1u) << result;
    Calls calls;
    for (size_t i = sms; i < sms_->calls.size(); ++i) {
      const std::string& message = sms_->calls[i].message;
      calls.sms.push_back(message.substr(0, message.find(',')));
    }
    for (size_t i = mail; i < mail_->calls.size(); ++i) calls.mail.push_back(mail_->calls[i].address);
    return calls;
  }

  // The dry run's lines of one channel: "u1 C1,C2 send".
  std::vector<std::string> Plan(const std::string& channel) {
    auto getDatas = NewGetDatas();
    getDatas->Preview(Request(SmsAndMail()));
    std::vector<std::string> lines;
    for (const PlannedNotice& notice : getDatas->last_plan()) {
      if (notice.channel != channel) continue;
      std::string cards;
      for (const std::string& card : notice.cards) cards += (cards.empty() ? "" : ",") + card;
      lines.push_back(notice.operatorId + " " + cards + " " + notice.action);
    }
    return lines;
  }

  long Rows(const std::string& where) {
    return SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE " + where);
  }

  void OnlyOperator(const char* email, const char* hand) {
    SystemSql("DELETE FROM FA_NoticeLedger; DELETE FROM Ua_User; DELETE FROM ua_holdauth");
    AddOperator("u1", "Lee", email, hand);
  }

  std::set<std::string> refused_;
};

// A mail lists every card of the period, and so does one SMS per operator:
// a new card brings the message back, to cards given up too. Their attempts
// stay at max_attempts, and they are still given up after it.
TEST_F(LedgerOutcomesTest, MaxAttemptsIsABoundThatANewCardDoesNotBreak) {
  struct Case {
    const char* what;
    bool perOperatorSms;
    std::string refused, channel;
  } cases[] = {
      {"the mail", false, "lee@example.org", "mail"},
      {"one SMS per operator", true, "139001", "sms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlyOperator("lee@example.org", "139001");
    env_->settings().sms.per_operator = c.perOperatorSms;
    refused_ = {c.refused};
    for (int run = 0; run < 4; ++run) Run();
    EXPECT_EQ(Plan(c.channel), std::vector<std::string>{"u1 C1,C2 given up"});
    EXPECT_EQ(Rows("cChannel = '" + c.channel + "' AND iAttempts = 3"), 2);
    AddExpiringAsset(3, "C3", "Lamp");
    const Calls newCard = Run();
    EXPECT_EQ((c.channel == "sms" ? newCard.sms : newCard.mail), std::vector<std::string>{c.refused});
    EXPECT_EQ(SystemCount("SELECT max(iAttempts) FROM FA_NoticeLedger"), 3) << "max_attempts = 3";
    AccountSql("DELETE FROM fa_Cards WHERE sCardNum = 'C3'");
  }
}

// An operator who lacks one contact is still given to that channel, whose
// library is called with the empty contact: the ledger records `no contact`
// without an attempt and calls it no more, whatever max_attempts, until the
// contact is there; then it is told once.
TEST_F(LedgerOutcomesTest, ANoticeWithoutAContactWaitsForOne) {
  struct Case {
    const char* what;
    const char* email;
    const char* hand;
    std::string channel, column, added;
    std::vector<std::string> firstCalls;
  } cases[] = {
      {"no number", "lee@example.org", nullptr, "sms", "cUserHand", "139009", {"", ""}},
      {"no address", "", "139001", "mail", "cUserEmail", "lee@example.net", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlyOperator(c.email, c.hand);
    auto calls = [&c](const Calls& run) { return c.channel == "sms" ? run.sms : run.mail; };
    EXPECT_EQ(calls(Run()), c.firstCalls) << "the library is called, with the empty contact";
    EXPECT_EQ(Rows("cChannel = '" + c.channel + "' AND cOutcome = 'not_sent' AND iAttempts = 0 AND "
                   "cLastReason = 'no contact'"),
              2);
    for (int run = 0; run < 4; ++run) {
      EXPECT_EQ(Plan(c.channel), std::vector<std::string>{"u1 C1,C2 no contact"});
      EXPECT_EQ(calls(Run()), std::vector<std::string>{});
    }
    // Nothing is told or logged while the notice waits, and the dry run's
    // answer says so as the run's does.
    const std::string wouldAnswer = NewGetDatas()->Preview(Request(SmsAndMail()));
    EXPECT_EQ(Attribute(wouldAnswer, "success"), Attribute(RunAlert(Request(SmsAndMail())), "success"));
    SystemSql("UPDATE Ua_User SET " + c.column + " = '" + c.added + "'");
    const std::vector<std::string> once(c.firstCalls.size(), c.added);
    EXPECT_EQ(Plan(c.channel), std::vector<std::string>{"u1 C1,C2 send"});
    EXPECT_EQ(calls(Run()), once);
    EXPECT_EQ(calls(Run()), std::vector<std::string>{});
    EXPECT_EQ(Rows("cChannel = '" + c.channel + "' AND cOutcome = 'sent'"), 2);
  }
}

// A notice given up after max_attempts at one contact is told at the next:
// once when it goes, again up to max_attempts when it is refused too.
TEST_F(LedgerOutcomesTest, AGivenUpNoticeIsToldOnceTheContactIsMended) {
  struct Case {
    const char* what;
    std::string channel, column, wrong, mended;
    bool mendedRefused;
    size_t callsAtMended;
  } cases[] = {
      {"a number", "sms", "cUserHand", "139001", "139009", false, 1},
      {"an address", "mail", "cUserEmail", "lee@example.org", "lee@example.net", false, 1},
      {"an address refused as well", "mail", "cUserEmail", "lee@example.org", "lee@example.net",
       true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlyOperator("lee@example.org", "139001");
    env_->settings().sms.per_operator = true;
    refused_ = {c.wrong};
    if (c.mendedRefused) refused_.insert(c.mended);
    auto calls = [&c](const Calls& run) { return c.channel == "sms" ? run.sms : run.mail; };
    for (int run = 0; run < 3; ++run) EXPECT_EQ(calls(Run()), std::vector<std::string>{c.wrong});
    EXPECT_EQ(calls(Run()), std::vector<std::string>{}) << "given up";
    SystemSql("UPDATE Ua_User SET " + c.column + " = '" + c.mended + "'");
    EXPECT_EQ(Plan(c.channel), std::vector<std::string>{"u1 C1,C2 send"});
    size_t told = 0;
    for (int run = 0; run < 5; ++run) told += calls(Run()).size();
    EXPECT_EQ(told, c.callsAtMended);
    EXPECT_EQ(SystemCount("SELECT max(iAttempts) FROM FA_NoticeLedger"), c.mendedRefused ? 3 : 1)
        << "the mended contact's attempts count from 0";
  }
}

}  // namespace
}  // namespace q7::test
