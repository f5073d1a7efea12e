#pragma once
// A whole run's surroundings on disk: a temporary folder with the system
// database and the account database of account 001, year 2026 (period 12),
// the shipped resource catalogs, the real classes in the registry, and fakes
// for the two delivery libraries that record every call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "component/cls_get_datas.h"
#include "platform/env.h"
#include "platform/outside/delivery_libraries.h"

namespace q7::test {

struct SmsCall {
  std::string server;
  std::string message;
};

class FakeSmsLibrary : public SmsLibrary {
 public:
  std::vector<SmsCall> calls;
  std::vector<int32_t> results;  // per call; 1 once they run out
  std::function<void(std::string&)> rewriteServer;
  int endOfRuns = 0;
  std::function<void()> onMakeDurable;
  int32_t SMSCall(std::string& server, const std::string& message) override;
  void EndOfRun() override { ++endOfRuns; }
  void MakeDurable() override {
    if (onMakeDurable) onMakeDurable();
  }
};

struct MailCall {
  int32_t sendType;
  std::string address, contentType, content, topic, error;
};

class FakeMailLibrary : public MailLibrary {
 public:
  int iniSends = 0;
  int closeSends = 0;
  std::vector<MailCall> calls;
  std::vector<int32_t> results;  // per call; 1 once they run out
  int32_t IniSend() override { return ++iniSends, 1; }
  int32_t CloseSend() override { return ++closeSends, 1; }
  int32_t Warn_NoFile(int32_t sendType, const std::u16string& address,
                      const std::u16string& contentType, const std::u16string& content,
                      const std::u16string& topic, const std::u16string& error) override;
};

// The parts of a request document; empty optional parts are left out.
struct RequestParts {
  std::string account = "001";
  std::string year = "2026";
  bool withAccount = true;
  bool withYear = true;
  bool withConnString = true;
  std::string connString;  // default: the fixture's folder
  bool withAppServer = true;
  std::string notify = "mail=\"\" sms=\"\" infocenter=\"checked\"";  // attributes of Notify
  std::string object = "all=\"checked\" filter=\"\"";                 // attributes of Object
  std::string communication;  // inner XML of Communication, e.g. <Sms server="..."/>
  bool withNotify = true;
};

class AlertFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs SQL on the system / account database.
  void SystemSql(const std::string& sql);
  void AccountSql(const std::string& sql);
  // A single number from the system / account database.
  long SystemCount(const std::string& sql);
  // Adds an operator with the authority held directly.
  void AddOperator(const std::string& id, const std::string& name, const char* email,
                   const char* hand, const std::string& locale = "en-US");
  // Adds an expiring asset (lDeprMonths11 = lLife - 1).
  void AddExpiringAsset(int cardId, const std::string& cardNum, const char* name,
                        const char* dept = "Finance");

  std::string Request(const RequestParts& requestParts) const;
  std::string ConnString() const;

  // A fresh clsGetDatas with the fake libraries in place.
  std::shared_ptr<clsGetDatas> NewGetDatas();
  // One whole run through a new clsGetDatas; its logs land in `logs`.
  std::string RunAlert(const std::string& request, RunLogs* logs = nullptr);

  std::string dir_;
  Settings settings_;
  std::unique_ptr<Env> env_;
  std::shared_ptr<FakeSmsLibrary> sms_ = std::make_shared<FakeSmsLibrary>();
  std::shared_ptr<FakeMailLibrary> mail_ = std::make_shared<FakeMailLibrary>();
};

// A log item as the run writes it: "{resid:KEY}NAME" and two spaces.
std::string Item(const std::string& name, const char* key);
// The value of an attribute of a result document's alert element.
std::string Attribute(const std::string& resultXml, const std::string& name);
// The texts of the shipped catalogs, for expectations.
std::string Text(const std::string& key, const std::string& locale = "en-US");

}  // namespace q7::test
