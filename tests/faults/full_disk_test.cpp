// A data folder or Maildir that is full or read-only: the run still answers
// with a result document, the databases stay sound, nothing half-written is
// left, and once there is room again the next run delivers everything.
#include <filesystem>

#include "fault_fixture.h"
#include "cli/database_files.h"

namespace q7::test {
namespace {

// Full delivery is 12 mails and 12 times 2, or 24, message rows: one mail per operator, one row
// per operator and asset.
constexpr int kOperators = 12;
constexpr int kAssets = 2;

class FullDiskTest : public FaultFixture {
 protected:
  // Made before the disk is filled or turned read-only, so that the run meets a mail folder that
  // exists but takes no mail.
  void MakeMaildirFolders(const std::string& maildir) {
    for (const char* sub : {"tmp", "new", "cur"}) std::filesystem::create_directories(maildir + "/" + sub);
  }

  // Every operator has all of their messages or none.
  void ExpectWholeOperators(const std::string& data) {
    // Operators with no messages are absent from the map, so this alone passes on an empty table;
    // callers check the map's size where everyone must be present.
    for (const auto& [user, count] : MessagesPerUser(data)) {
      EXPECT_EQ(count, kAssets) << user << " has a part of their messages";
    }
  }

  // The counts are totals over all runs so far. A repeated run over the same data must still leave
  // 2 rows per operator, and the 12 mails require that the earlier run delivered none.
  void ExpectEveryoneTold(const std::string& data, const std::string& maildir) {
    EXPECT_EQ(MessagesPerUser(data).size(), static_cast<size_t>(kOperators));
    ExpectWholeOperators(data);
    const auto mails = FilesIn(maildir + "/new");
    EXPECT_EQ(mails.size(), static_cast<size_t>(kOperators));
    for (const std::string& mail : mails) EXPECT_TRUE(IsWholeMail(mail)) << mail;
  }
};

TEST_F(FullDiskTest, FullDataFolderAnswersAndKeepsTheDatabaseSound) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  // Mounted before MakeData, because a mount hides whatever the folder already held. The request,
  // settings and Maildir lie outside this disk, so only the databases run out of room.
  SmallDisk disk(data, 2048);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  MakeData(data, kOperators, kAssets);
  const std::string request = WriteRun(data, maildir);
  disk.Fill();

  const HostRun full = Run(request);
  EXPECT_EQ(full.exitCode, 0) << full.err;
  const std::string success = Attribute(full.out, "success");
  // The value of success is left open here and only printed; what counts is that a readable answer
  // came.
  EXPECT_NE(success, "<not a result document>") << full.out << full.err;
  std::cout << "full data folder: " << full.out;

  // The database in WAL mode is read only with room for its shared-memory
  // file, so it is checked once the disk has room again.
  disk.Free();
  EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
  ExpectWholeOperators(data);
  const HostRun freed = Run(request);
  EXPECT_EQ(Attribute(freed.out, "success"), "1") << freed.out << freed.err;
  EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
  EXPECT_EQ(MessagesPerUser(data).size(), static_cast<size_t>(kOperators));
  ExpectWholeOperators(data);
}

TEST_F(FullDiskTest, FullMaildirLeavesNoPartialMail) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  // Only the Maildir is on the small disk. The databases keep their room, which is why success is
  // still expected to be 1 with no mail delivered.
  SmallDisk disk(maildir, 256);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  MakeData(data, kOperators, kAssets);
  MakeMaildirFolders(maildir);
  const std::string request = WriteRun(data, maildir);
  // The filler files lie in the Maildir's root, so they do not show up in the listings of new and
  // tmp.
  disk.Fill();

  const HostRun full = Run(request);
  EXPECT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(Attribute(full.out, "success"), "1") << "the message centre still logged";
  EXPECT_TRUE(FilesIn(maildir + "/new").empty());
  EXPECT_TRUE(FilesIn(maildir + "/tmp").empty()) << "a failed mail is not left staged";

  disk.Free();
  const HostRun freed = Run(request);
  EXPECT_EQ(Attribute(freed.out, "success"), "1") << freed.out << freed.err;
  ExpectEveryoneTold(data, maildir);
}

TEST_F(FullDiskTest, ReadOnlyMaildirSendsNothingAndTheRunGoesOn) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  SmallDisk disk(maildir, 256);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  MakeData(data, kOperators, kAssets);
  MakeMaildirFolders(maildir);
  // Comes after the folders are made, which would fail on a read-only disk.
  disk.SetReadOnly(true);
  const std::string request = WriteRun(data, maildir);

  const HostRun run = Run(request);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Attribute(run.out, "success"), "1") << run.out << run.err;
  EXPECT_TRUE(FilesIn(maildir + "/new").empty());
  // Message rows are complete although no mail went out, so the later run has only the mails to
  // make up.
  EXPECT_EQ(MessagesPerUser(data).size(), static_cast<size_t>(kOperators));
  ExpectWholeOperators(data);

  disk.SetReadOnly(false);
  Run(request);
  ExpectEveryoneTold(data, maildir);
}

TEST_F(FullDiskTest, ReadOnlyDataFolderAnswersWithAnErrorAndChangesNothing) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  SmallDisk disk(data, 2048);
  Q7_SKIP_UNLESS_MOUNTED(disk);
  MakeData(data, kOperators, kAssets);
  const std::string request = WriteRun(data, maildir);
  // The databases must be created before this. The request file lies outside the disk and is not
  // affected.
  disk.SetReadOnly(true);

  const HostRun run = Run(request);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string success = Attribute(run.out, "success");
  EXPECT_NE(success, "<not a result document>") << run.out << run.err;
  EXPECT_NE(success, "0");
  std::cout << "read-only data folder: " << run.out;

  disk.SetReadOnly(false);
  EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
  // No rows at all shows that the failed run stored nothing, so the next run delivers from a clean
  // start.
  EXPECT_TRUE(MessagesPerUser(data).empty());
  Run(request);
  ExpectEveryoneTold(data, maildir);
}

}  // namespace
}  // namespace q7::test
