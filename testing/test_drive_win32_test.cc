// The Windows tests' guard of drive C (testing/test_drive_win32.h): only a
// drive with the exact marker, under Wine, counts as the tests' own.
#include "testing/test_drive_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/test_prefix.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

TEST(TestDriveTest, OnlyTheExactMarkerUnderWineMakesADriveTheTests) {
  TempPrefix prefix;  // folders standing in for drives, removed afterwards
  const fs::path no_mark = L"C:\\NoMark";
  prefix.MakeFolder("C:\\NoMark");
  EXPECT_FALSE(DriveMadeForTests(no_mark, true));
  EXPECT_FALSE(DriveMadeForTests(no_mark, false));

  const fs::path other_mark = L"C:\\OtherMark";
  prefix.WriteFile("C:\\OtherMark\\zel-test-drive", "");
  EXPECT_FALSE(DriveMadeForTests(other_mark, true));
  prefix.WriteFile("C:\\OtherMark\\zel-test-drive", std::string(kTestDriveMark) + "more");
  EXPECT_FALSE(DriveMadeForTests(other_mark, true));
  std::string short_mark = kTestDriveMark;
  short_mark.pop_back();
  prefix.WriteFile("C:\\OtherMark\\zel-test-drive", short_mark);
  EXPECT_FALSE(DriveMadeForTests(other_mark, true));

  const fs::path marked = L"C:\\Marked";
  prefix.WriteFile("C:\\Marked\\zel-test-drive", kTestDriveMark);
  EXPECT_TRUE(DriveMadeForTests(marked, true));
  EXPECT_FALSE(DriveMadeForTests(marked, false));  // a marked drive on real Windows
}

TEST(TestDriveTest, RefusalNamesWhereTheTestsRun) {
  TempPrefix prefix;
  prefix.MakeFolder("C:\\NoMark");
  try {
    RefuseUnlessMadeForTests(L"C:\\NoMark", true);
    ADD_FAILURE() << "a drive without the marker was accepted";
  } catch (const std::runtime_error& refusal) {
    const std::string what = refusal.what();
    EXPECT_NE(what.find("run only on a drive made for them"), std::string::npos) << what;
    EXPECT_NE(what.find("run-in-private-prefix.sh"), std::string::npos) << what;
  }
  prefix.WriteFile("C:\\Marked\\zel-test-drive", kTestDriveMark);
  EXPECT_NO_THROW(RefuseUnlessMadeForTests(L"C:\\Marked", true));
  EXPECT_THROW(RefuseUnlessMadeForTests(L"C:\\Marked", false), std::runtime_error);
}

// These tests run where they may: under Wine, on a drive C the private-prefix
// runner marked.
TEST(TestDriveTest, ThisDriveIsTheTestsOwn) {
  EXPECT_TRUE(RunsUnderWine());
  EXPECT_TRUE(DriveMadeForTests(L"C:\\", RunsUnderWine()));
}

}  // namespace
}  // namespace zel
