#include "platform/install_layout.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace q7 {
namespace {

namespace fs = std::filesystem;

// A scratch tree: an installed prefix (bin/, lib/q7faalert/, share/...) and a
// build folder with the marker, each filled by the test as it needs.
class InstallLayoutTest : public testing::Test {
 protected:
  // mkdtemp writes the unique name into its argument, hence a writable array and not a string
  // literal.
  void SetUp() override {
    char pattern[] = "/tmp/q7layout.XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "prefix/bin");
    fs::create_directories(root_ / "build");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  // An ofstream creates no folders, so the folder must exist already; SetUp makes both that the
  // tests mark.
  void Mark(const fs::path& folder, const fs::path& resources) {
    std::ofstream(folder / kResourcesMarker) << resources.string() << "\n";
  }
  std::string At(const char* relative) const { return (root_ / relative).string(); }

  fs::path root_;
};

TEST_F(InstallLayoutTest, DeliveryLibraryBesideTheCodeComesFirst) {
  Touch(root_ / "build/libq7smsclient.so");
  // Seen from build, this is the installed place (../lib/q7faalert). With both files present, the
  // answer shows which one is preferred.
  Touch(root_ / "lib/q7faalert/libq7smsclient.so");
  EXPECT_EQ(DeliveryLibraryPathFrom(At("build"), "libq7smsclient.so"),
            At("build/libq7smsclient.so"));
}

TEST_F(InstallLayoutTest, DeliveryLibraryOfAnInstalledProgramIsInLibQ7faalert) {
  // Whether or not it is there: loading a missing one names this place.
  EXPECT_EQ(DeliveryLibraryPathFrom(At("prefix/bin"), "libq7postlink.so"),
            At("prefix/lib/q7faalert/libq7postlink.so"));
  Touch(root_ / "prefix/lib/q7faalert/libq7postlink.so");
  EXPECT_EQ(DeliveryLibraryPathFrom(At("prefix/bin"), "libq7postlink.so"),
            At("prefix/lib/q7faalert/libq7postlink.so"));
}

TEST_F(InstallLayoutTest, TheInProcessLibraryFindsThePrefixAboveLibQ7faalert) {
  fs::create_directories(root_ / "prefix/share/q7faalert/resources");
  Touch(root_ / "prefix/lib/q7faalert/libq7smsclient.so");
  EXPECT_EQ(ShippedResourcesDirectoryFrom(At("prefix/lib/q7faalert")),
            At("prefix/share/q7faalert/resources"));
  EXPECT_EQ(DeliveryLibraryPathFrom(At("prefix/lib/q7faalert"), "libq7smsclient.so"),
            At("prefix/lib/q7faalert/libq7smsclient.so"));
  // Only the other library was created, so this path is named without a file there, and without a
  // second lib/q7faalert appended.
  EXPECT_EQ(DeliveryLibraryPathFrom(At("prefix/lib/q7faalert"), "libq7postlink.so"),
            At("prefix/lib/q7faalert/libq7postlink.so"));
}

TEST_F(InstallLayoutTest, InstalledCatalogsComeBeforeTheMarker) {
  fs::create_directories(root_ / "prefix/share/q7faalert/resources");
  fs::create_directories(root_ / "source/resources");
  Mark(root_ / "prefix/bin", root_ / "source/resources");
  EXPECT_EQ(ShippedResourcesDirectoryFrom(At("prefix/bin")),
            At("prefix/share/q7faalert/resources"));
}

TEST_F(InstallLayoutTest, BuildTreeFollowsItsMarkerToTheSourceCatalogs) {
  fs::create_directories(root_ / "source/resources");
  Mark(root_ / "build", root_ / "source/resources");
  EXPECT_EQ(ShippedResourcesDirectoryFrom(At("build")), At("source/resources"));
}

TEST_F(InstallLayoutTest, WithoutCatalogsTheInstalledPlaceIsNamed) {
  // A marker whose folder is gone (a moved source tree) leads nowhere.
  Mark(root_ / "build", root_ / "gone/resources");
  // The prefix is the parent of the code's folder: for build that is the scratch root itself,
  // hence share/ directly below it.
  EXPECT_EQ(ShippedResourcesDirectoryFrom(At("build")), At("share/q7faalert/resources"));
  EXPECT_EQ(ShippedResourcesDirectoryFrom(At("prefix/bin")),
            At("prefix/share/q7faalert/resources"));
}

// The schema file a message tells a site to run: the installed one, else
// the source tree's beside the catalogs the marker names, else the installed
// place, so that the message names where the package puts it.
TEST_F(InstallLayoutTest, SchemaFilesAreNamedWhereTheyAre) {
  fs::create_directories(root_ / "source/resources");
  fs::create_directories(root_ / "source/schema");
  Mark(root_ / "build", root_ / "source/resources");
  EXPECT_EQ(ShippedSchemaFileFrom(At("build"), "system.sql"), At("source/schema/system.sql"));
  EXPECT_EQ(ShippedSchemaFileFrom(At("prefix/bin"), "sqlserver/system.sql"),
            At("prefix/share/q7faalert/schema/sqlserver/system.sql"));
  fs::create_directories(root_ / "prefix/share/q7faalert/schema");
  Mark(root_ / "prefix/bin", root_ / "source/resources");
  EXPECT_EQ(ShippedSchemaFileFrom(At("prefix/bin"), "system.sql"),
            At("prefix/share/q7faalert/schema/system.sql"));
}

TEST(CodeDirectoryTest, IsTheFolderOfTheRunningTestProgram) {
  // canonical follows the /proc link, so CodeDirectory must give the resolved folder too.
  EXPECT_EQ(CodeDirectory(), fs::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace q7
