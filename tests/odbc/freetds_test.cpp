// SQL Server through FreeTDS, as far as this machine can show it without a
// server: a connection to a loopback port where nothing listens.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "component/alert_fixture.h"
#include "database/caught_error.h"
#include "odbc/odbc_test_config.h"
#include "platform/database/connection.h"
#include "platform/database/database_errors.h"

namespace q7::test {
namespace {

constexpr char kPassword[] = "S3cret;pw";

// A loopback port that was free a moment ago, with nothing listening on it.
int UnusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class FreeTdsTest : public AlertFixture {
 protected:
  void SetUp() override {
    if (!OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    OdbcTestConfig::Fresh();
    AlertFixture::SetUp();
    server_ = "127.0.0.1," + std::to_string(UnusedLoopbackPort());
  }
  std::string SqlServerText() const {
    return "Provider=SQLOLEDB;Data Source=" + server_ + ";User ID=sa;Password='" + kPassword +
           "';Connect Timeout=5;";
  }
  std::string server_;
};

TEST_F(FreeTdsTest, OpenFailsNamingTheServerAndNeverThePassword) {
  Connection cn(settings_);
  cn.SetConnectionString(SqlServerText() + "Initial CATALOG=ZKDATA_001_2026");
  const Error e = CaughtError([&] { cn.Open(); });
  EXPECT_EQ(e.number(), errnum::kDbGeneral);
  EXPECT_NE(e.description().find("server " + server_ + ", database ZKDATA_001_2026"),
            std::string::npos) << e.description();
  EXPECT_NE(e.description().find("FreeTDS"), std::string::npos) << e.description();
  EXPECT_EQ(e.description().find("S3cret"), std::string::npos) << e.description();
  EXPECT_EQ(cn.State(), kStateClosed);
}

TEST_F(FreeTdsTest, RunOnAServerThatDoesNotAnswerFailsAtTheFirstStatement) {
  RequestSpec spec;
  spec.connString = SqlServerText();
  const std::string result = RunAlert(Request(spec));
  EXPECT_EQ(Attribute(result, "success"), "3704") << result;
  EXPECT_EQ(Attribute(result, "account"), "001");
  EXPECT_EQ(result.find("S3cret"), std::string::npos) << result;
}

}  // namespace
}  // namespace q7::test
