// A month of a site's daily runs with [delivery] once_per_period, from
// 7 December to 6 January: the upgrade from a build without the ledger, whose
// monthly run told the period on 1 December, outage days of each channel, an
// asset and operators added mid-period, an operator whose number comes
// mid-month, one whose address is refused until it is mended after
// max_attempts, and the New Year's move to the 2027 database. Over the whole
// month every reader gets every card exactly once by SMS, in the reader's own
// language, and a mail on exactly the days something new was due for them;
// nothing is ever told twice.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/database_files.h"
#include "fixtures/alert_fixture.h"
#include "notify/sms_channel.h"
#include "platform/clock.h"

namespace q7::test {
namespace {

constexpr int32_t kConnectionFailed = -1;
constexpr int32_t kNoContact = 0;  // the libraries' answer to an empty number or address
constexpr int32_t kRefused = 2;

class SettableClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override { return now; }
  std::chrono::system_clock::time_point now{};
};

struct Reader {
  std::string id, name, email, hand, locale;
};

struct Card {
  int id;
  std::string num, name;
};

class SiteMonthTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    env_->set_clock(clock_);
    env_->settings().delivery.once_per_period = true;
  }

  void AddReader(const Reader& reader) {
    AddOperator(reader.id, reader.name, reader.email.c_str(),
                reader.hand.empty() ? nullptr : reader.hand.c_str(), reader.locale);
    readers_.push_back(reader);
  }

  // The site mends an operator's contact: `column` of Ua_User becomes `value`.
  void SetContact(const std::string& id, const std::string& column, const std::string& value) {
    SystemSql("UPDATE Ua_User SET " + column + " = '" + value + "' WHERE cUser_Id = '" + id + "'");
    for (Reader& reader : readers_) {
      if (reader.id == id) (column == "cUserHand" ? reader.hand : reader.email) = value;
    }
  }

  // What the build before the ledger told with its monthly run on 1
  // December: every card of the period to every reader with the contact.
  void ToldByTheOldBuild() {
    for (const Reader& reader : readers_) {
      for (const Card& card : cards_[2026]) {
        if (!reader.hand.empty()) ++smsTold_[{reader.id, 2026, card.num}];
        mailed_.insert({reader.email, 2026, card.num});
      }
    }
  }

  // The upgrade's step before the first daily run: alert --mark-sent.
  void MarkSent() {
    auto getDatas = NewGetDatas();
    getDatas->MarkSent(Request(Parts()));
    EXPECT_EQ(sms_->calls.size() + mail_->calls.size(), 0u) << "marking sends nothing";
  }

  RequestParts Parts() const {
    RequestParts parts;
    parts.year = std::to_string(year_);
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"\"";
    parts.communication = "<Sms server=\"gateway\"/>";
    return parts;
  }

  void AddCard(const Card& card) {
    AddExpiringAsset(card.id, card.num, card.name.c_str());
    cards_[2026].push_back(card);
  }

  // The year-end steps of a site: the new year's database, its authority
  // rows, and a card that ends its life in period 1.
  void OpenYear2027(const Card& card) {
    CreateAccountDatabase(dir_, "001", "2027");
    AccountSql("INSERT INTO accinformation VALUES ('fa','iLastPeriod','1'), "
               "('fa','dWritableDate','2027-01-01');"
               "INSERT INTO fa_AssetTypes VALUES ('01','Computers');"
               "INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, "
               "sDeptNames, lLife, dblValue, dblBV, dInputdate, dblDeprT12, lDeprMonths0, "
               "lDeprMonths1) VALUES (" +
                   std::to_string(card.id) + ",'" + card.num + "','A-" + card.num + "','" +
                   card.name + "','01','Finance',36,'1000.00','10.00','2024-01-15','990.00',35,36);",
               "2027");
    for (const Reader& reader : readers_) {
      SystemSql("INSERT INTO ua_holdauth VALUES ('001',2027,'" + reader.id + "',1,'FA18082');");
    }
    cards_[2027].push_back(card);
    year_ = 2027;
  }

  // One day's run at 07:00 UTC; `mailUp` and `smsUp` say whether the
  // channel's server takes what it is given that day.
  void RunDay(int dayOfMonth, int month, int year, bool mailUp, bool smsUp) {
    SetDay(dayOfMonth, month, year);
    const std::size_t smsBefore = sms_->calls.size();
    const std::size_t mailBefore = mail_->calls.size();
    // An empty number or address is not sent, a refused address refused.
    sms_->answer = [smsUp](const std::string& message) {
      return message.starts_with(",") ? kNoContact : smsUp ? 1 : kConnectionFailed;
    };
    mail_->answer = [this, mailUp](const std::string& address) {
      if (address.empty()) return kNoContact;
      if (!mailUp) return kConnectionFailed;
      return refused_.contains(address) ? kRefused : 1;
    };
    RunAlert(Request(Parts()));
    Tally(smsBefore, mailBefore, smsUp, mailUp);
  }

  // 07:00 UTC of the day.
  void SetDay(int dayOfMonth, int month, int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = dayOfMonth;
    tm.tm_hour = 7;
    clock_.now = std::chrono::system_clock::from_time_t(timegm(&tm));
  }

  const Reader* ReaderByHand(const std::string& hand) const {
    for (const Reader& reader : readers_) {
      if (reader.hand == hand) return &reader;
    }
    return nullptr;
  }

  // What the day's calls delivered: an SMS counts once per card it names,
  // and must be in its reader's language; a mail counts only when it
  // carries a card its reader had not yet been mailed.
  void Tally(std::size_t smsBefore, std::size_t mailBefore, bool smsUp, bool mailUp) {
    for (std::size_t i = smsBefore; i < sms_->calls.size() && smsUp; ++i) {
      const std::string& message = sms_->calls[i].message;
      const std::string hand = message.substr(0, message.find(','));
      if (hand.empty()) continue;  // not delivered
      const Reader* reader = ReaderByHand(hand);
      ASSERT_NE(reader, nullptr) << message;
      bool known = false;
      for (const Card& card : cards_[year_]) {
        const std::string text =
            hand + "," + SmsText(reader->locale, card.num, "A-" + card.num, card.name, Period());
        if (message != text) continue;
        known = true;
        ++smsTold_[{reader->id, year_, card.num}];
      }
      EXPECT_TRUE(known) << "an SMS that names no card in its reader's language: " << message;
    }
    for (std::size_t i = mailBefore; i < mail_->calls.size() && mailUp; ++i) {
      const MailCall& mail = mail_->calls[i];
      if (mail.address.empty() || refused_.contains(mail.address)) continue;  // not delivered
      bool carriesNew = false;
      for (const Card& card : cards_[year_]) {
        if (mail.content.find(card.num) == std::string::npos) continue;
        carriesNew = mailed_.insert({mail.address, year_, card.num}).second || carriesNew;
      }
      EXPECT_TRUE(carriesNew) << "a mail to " << mail.address << " with nothing new in it";
    }
  }

  int16_t Period() const { return year_ == 2026 ? 12 : 1; }

  std::set<std::string> refused_;
  SettableClock clock_;
  int year_ = 2026;
  std::vector<Reader> readers_;
  std::map<int, std::vector<Card>> cards_;
  std::map<std::tuple<std::string, int, std::string>, int> smsTold_;
  std::set<std::tuple<std::string, int, std::string>> mailed_;
};

TEST_F(SiteMonthTest, EveryReaderIsToldEveryCardOnceInTheirLanguage) {
  AddReader({"u1", "Lee", "lee@example.org", "13800000001", "en-US"});
  AddReader({"u2", "Wang", "wang@example.cn", "13800000002", "zh-CN"});
  AddReader({"u4", "Kim", "kim@example.org", "", "en-US"});  // no mobile number yet
  AddCard({1, "C1", "Desk"});
  AddCard({2, "C2", "Chair"});
  // The old build told the period on 1 December; the new one is installed
  // on the 6th and its ledger adopts that before the first daily run.
  ToldByTheOldBuild();
  SetDay(6, 12, 2026);
  MarkSent();
  // 7 December to 6 January: each day's events, then its run.
  for (int day = 7; day <= 37; ++day) {
    const int month = day <= 31 ? 12 : 1;
    const int dayOfMonth = day <= 31 ? day : day - 31;
    const int year = month == 12 ? 2026 : 2027;
    if (day == 8) {
      // An address the mail server refuses, until it is mended after
      // max_attempts (5) runs; the new cards bring her mail back meanwhile.
      AddReader({"u5", "Rosa", "rosa@example.invalid", "13800000005", "en-US"});
      refused_.insert("rosa@example.invalid");
    }
    if (day == 9) AddCard({3, "C3", "Lamp"});            // told on a day the mail server is down
    if (day == 14) AddReader({"u3", "Ana", "ana@example.pt", "13800000003", "en-US"});
    if (day == 18) AddCard({4, "C4", "Shelf"});          // told on a day the gateway is down
    if (day == 20) SetContact("u4", "cUserHand", "13800000004");
    if (day == 22) SetContact("u5", "cUserEmail", "rosa@example.pt");
    if (day == 32) OpenYear2027({5, "C5", "Printer"});   // the site's year-end steps
    RunDay(dayOfMonth, month, year, /*mailUp=*/day != 9 && day != 10, /*smsUp=*/day != 18);
  }
  std::map<std::tuple<std::string, int, std::string>, int> expected;
  for (const Reader& reader : readers_) {
    for (const auto& [year, cards] : cards_) {
      for (const Card& card : cards) expected[{reader.id, year, card.num}] = 1;
    }
  }
  EXPECT_EQ(smsTold_, expected) << "every reader, every card, exactly once by SMS";
  std::set<std::tuple<std::string, int, std::string>> expectedMailed;
  for (const Reader& reader : readers_) {
    for (const auto& [year, cards] : cards_) {
      for (const Card& card : cards) expectedMailed.insert({reader.email, year, card.num});
    }
  }
  EXPECT_EQ(mailed_, expectedMailed) << "every reader mailed about every card";
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cOutcome <> 'sent'"), 0)
      << "nothing is left undelivered in the ledger";
  EXPECT_LE(SystemCount("SELECT max(iAttempts) FROM FA_NoticeLedger"), 5) << "max_attempts = 5";
}

}  // namespace
}  // namespace q7::test
