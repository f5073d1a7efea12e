#pragma once
// Real faults around whole runs of the real host program: small file systems
// that fill up or are read-only (tmpfs mounts, which need root), a kill in the
// middle of a run, and runs at the same time. Nothing here stands in for the
// fault: the host meets it as it would on a real system.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace q7::test {

// A tmpfs of `kib` KiB mounted on `dir` (made if missing) for the lifetime of
// the object. `mounted()` is false where mounting is not permitted.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, size_t kib, bool readOnly = false);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  std::string why() const { return why_; }
  // Fills the disk up with a file of its own, so that the next write fails.
  void Fill();
  // Removes what Fill wrote.
  void Free();
  // Makes the mounted disk read-only or writable again.
  void SetReadOnly(bool readOnly);

 private:
  std::string dir_;
  size_t kib_;
  bool mounted_ = false;
  std::string why_;
};

struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

// One data set: the system and account databases of account 001 / 2026 with
// `operators` holders of the alert authority (user0.. with an e-mail address)
// and `assets` expiring assets, a settings file that sends mail to a Maildir,
// and the request file.
class FaultFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void MakeData(const std::string& dataDir, int operators, int assets);
  // Writes the settings (Maildir at `maildir`) and the request (data in
  // `dataDir`, message centre and mail on, all holders narrowed by `filter`)
  // and returns the request's path.
  std::string WriteRun(const std::string& dataDir, const std::string& maildir,
                       const std::string& name = "run", const std::string& filter = "");
  // Gives every operator of `dataDir` a mobile number.
  void GiveMobiles(const std::string& dataDir);
  // As WriteRun, with the SMS channel on as well, sending to `server`: a
  // folder `DIR` as file:DIR (listed in the settings' [sms] outbox_dirs) or a
  // sendsms URL (listed in [sms] gateways). `extra` is appended to the
  // settings file's [sms] table, and may open further tables.
  std::string WriteSmsRun(const std::string& dataDir, const std::string& maildir,
                          const std::string& server, const std::string& name = "run",
                          const std::string& extra = "");
  // Runs `q7faalert alert REQUEST --config SETTINGS` to its end.
  HostRun Run(const std::string& request);
  // Starts it (with `extra` arguments after the others) and returns its pid;
  // its output goes to `outFile`, its stderr to `outFile`.err.
  pid_t Start(const std::string& request, const std::string& outFile,
              const std::vector<std::string>& extra = {});
  // Waits for `pid` and returns its exit code, 128 + the signal for a
  // process that a signal ended.
  static int Wait(pid_t pid);

  // SQL on a database file; the first column of every row as text.
  static std::vector<std::string> Query(const std::string& path, const std::string& sql);
  static std::string IntegrityOf(const std::string& path);
  // Message-centre rows per receiver.
  static std::map<std::string, long> MessagesPerUser(const std::string& dataDir);
  // The files in a Maildir subfolder.
  static std::vector<std::string> FilesIn(const std::string& folder);
  // True for a whole message as the mail library writes it: headers, a blank
  // line and a body of complete base64 or quoted-printable lines, or of such parts each opened by
  // the boundary, with the closing boundary at the end.
  static bool IsWholeMail(const std::string& path);
  // The address of the To header of a mail file.
  static std::string RecipientOf(const std::string& path);
  static std::string ReadFile(const std::string& path);
  static std::string Attribute(const std::string& resultXml, const std::string& name);

  std::string dir_;
};

#define Q7_SKIP_UNLESS_MOUNTED(disk) \
  if (!(disk).mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << (disk).why()

}  // namespace q7::test
