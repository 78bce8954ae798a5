#include "platform/posix_wine_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "testing/host_prefix.h"

namespace zel {
namespace {

// Runs a test body with another current directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class WinePathsTest : public ::testing::Test {
 protected:
  WinePathsTest() : paths_(prefix_.prefix()) {
    prefix_.WriteFile("C:\\FileLoc", "");
    prefix_.WriteFile("C:\\Cluster\\STATUS", "");
    prefix_.WriteFile("C:\\Cluster\\ab", "");
    prefix_.WriteFile("C:\\Cluster\\AB", "");
    prefix_.WriteFile("C:\\CAF\xC9\\x", "");  // "CAFÉ", UTF-8 on the host
    prefix_.MakeHostFolder("other/data");
    prefix_.LinkDrive('d', prefix_.prefix() + "/other");
    prefix_.LinkDrive('e', prefix_.prefix() + "/nowhere");  // a link that leads nowhere
  }

  // The mapped path, or "(missing)".
  std::string Posix(const std::string& windows) {
    std::string posix;
    return paths_.ToPosix(windows, &posix) ? posix : "(missing)";
  }

  HostPrefix prefix_;
  WinePaths paths_;
};

TEST_F(WinePathsTest, MapsDrivesAndMatchesComponentsWithoutRegardToCase) {
  const std::string c = prefix_.via_c();
  const std::string d = prefix_.prefix() + "/dosdevices/d:";
  struct Case {
    std::string windows;
    std::string posix;
  } cases[] = {
      {"C:\\FileLoc", c + "/FileLoc"},
      {"c:/fileloc", c + "/FileLoc"},
      {"C:\\CLUSTER\\status", c + "/Cluster/STATUS"},
      {"C:\\cluster\\New.TXT", c + "/Cluster/New.TXT"},  // new file: name as given
      {"C:\\Missing\\Sub\\x", c + "/Missing/Sub/x"},
      {"C:\\cluster\\Missing\\AB", c + "/Cluster/Missing/AB"},  // nothing below a miss
      {"C:\\Cluster\\STATUS\\x", c + "/Cluster/STATUS/x"},      // a file is no folder
      {"C:\\Cluster\\Ab", c + "/Cluster/AB"},                   // two matches: first in byte order
      {"C:\\Cluster\\ab", c + "/Cluster/ab"},                   // the exact name wins
      {"C:\\caf\xE9\\X", c + "/CAF\xC3\x89/x"},                 // é matches É
      {"C:\\Cluster\\..\\.\\FileLoc", c + "/FileLoc"},
      {"C:\\..\\..\\FileLoc", c + "/FileLoc"},  // never above the root
      {"C:\\Cluster\\\\STATUS", c + "/Cluster/STATUS"},
      {"C:\\", c},
      {"C:", c},
      {"C:FileLoc", c + "/FileLoc"},  // drive-relative, not the current drive: from the root
      {"D:\\DATA", d + "/data"},
      {"Z:\\tmp", "/tmp"},  // Z: without entry is the root
      {"z:\\", "/"},
      {"E:\\x", "(missing)"},  // dangling link
      {"F:\\x", "(missing)"},  // no entry
      {"\\\\server\\share\\x", "(missing)"},
      {std::string("C:\\File\0Loc", 12), "(missing)"},
  };
  for (const Case& k : cases) EXPECT_EQ(Posix(k.windows), k.posix) << k.windows;
}

// Each name leads where the Windows build under Wine 8 goes with it (see
// tests/wine/side_by_side_test.sh), even where a Linux program once made a
// file of the name as written.
TEST_F(WinePathsTest, NamesAreReadAsWindowsReadsThem) {
  prefix_.WriteFile("C:\\Cluster\\STATUS.", "");  // made by a Linux program
  prefix_.WriteFile("C:\\Clu ster \\x", "");
  prefix_.MakeFolder("C:\\Cluster\\Sub");
  const std::string c = prefix_.via_c();
  struct Case {
    std::string windows;
    std::string posix;
  } cases[] = {
      {"C:\\Cluster\\STATUS.", c + "/Cluster/STATUS"},
      {"C:\\Cluster\\STATUS ", c + "/Cluster/STATUS"},
      {"C:\\Cluster\\STATUS. .", c + "/Cluster/STATUS"},
      {"c:\\cluster.\\status. ", c + "/Cluster/STATUS"},
      {"C:\\Cluster\\New. ", c + "/Cluster/New"},  // a new file gets the name Windows reads
      {"C:\\Clu ster \\x", c + "/Clu ster /x"},    // a folder keeps its spaces
      {"C:\\Clu ster\\x", c + "/Clu ster/x"},
      {"C:\\Cluster\\Sub..\\x", c + "/Cluster/Sub./x"},  // one dot only
      {"C:\\Cluster\\...", c + "/Cluster/"},             // the folder: no file there
      {"C:\\Cluster\\STATUS\\", c + "/Cluster/STATUS/"},
      {"C:\\Cluster\\...\\x", "(missing)"},  // leaves a name "..", which Windows refuses
      {"C:\\Cluster\\....\\x", c + "/Cluster/.../x"},
      {"C:\\Cluster\\con", "(missing)"},  // reserved device names
      {"C:\\Cluster\\con\\.", "(missing)"},
      {"C:\\Cluster\\con\\x", c + "/Cluster/con/x"},  // a folder of that name is a folder
      {"CON", "(missing)"},
      {"nul.txt", "(missing)"},
      {"COM1", "(missing)"},
      {"LPT1.log", "(missing)"},
      {"AUX .txt", "(missing)"},
      {"C:lpt9", "(missing)"},
      {"\\\\.\\COM1", "(missing)"},
  };
  for (const Case& k : cases) EXPECT_EQ(Posix(k.windows), k.posix) << k.windows;
}

TEST_F(WinePathsTest, EverySpellingOfANameHasOneStoredPath) {
  prefix_.WriteFile("C:\\Cluster\\STATUS.", "");  // never what a spelling leads to
  for (const char* spelling : {"C:\\Cluster\\STATUS", "C:\\Cluster\\STATUS.", "c:/cluster/status ",
                               "C:\\cluster.\\Status. .", "C:\\Cluster\\x\\..\\STATUS"}) {
    EXPECT_EQ(paths_.StoredWindowsPath(spelling), "C:\\Cluster\\STATUS") << spelling;
  }
  EXPECT_EQ(paths_.StoredWindowsPath("C:\\Cluster\\New. "), "C:\\Cluster\\New");
  EXPECT_EQ(paths_.StoredWindowsPath("C:\\Cluster\\..."), "C:\\Cluster");
  EXPECT_EQ(paths_.StoredWindowsPath("C:\\Cluster\\NUL"), "");
}

TEST_F(WinePathsTest, AttemptsThePathAsGivenThenWithNamesMatchedWithoutRegardToCase) {
  using Names = WinePaths::Names;
  // Each attempt seen: the path it was given and how its names were found.
  struct Attempt {
    std::string posix;
    Names names;
    bool operator==(const Attempt& other) const {
      return posix == other.posix && names == other.names;
    }
  };
  auto attempts_for = [&](const std::string& windows, bool found_as_given, bool* result,
                          std::string* last) {
    std::vector<Attempt> seen;
    *result = paths_.WithPosixPath(windows, last, [&](const std::string& at, Names names) {
      seen.push_back({at, names});
      return names == Names::kAsGiven ? found_as_given : true;
    });
    return seen;
  };

  const std::string c = prefix_.via_c();
  struct Case {
    std::string windows;
    std::string as_given;
    std::string matched;
    Names names;
  } cases[] = {
      {"C:\\cluster\\status", c + "/cluster/status", c + "/Cluster/STATUS", Names::kMatched},
      {"C:\\Cluster\\.\\x\\..\\ab", c + "/Cluster/ab", c + "/Cluster/ab", Names::kMatched},
      {"C:\\Cluster\\New", c + "/Cluster/New", c + "/Cluster/New", Names::kUnmatched},
      {"C:\\CLUSTER\\new\\x", c + "/CLUSTER/new/x", c + "/Cluster/new/x", Names::kUnmatched},
      {"C:\\caf\xE9", c + "/caf\xC3\xA9", c + "/CAF\xC3\x89", Names::kMatched},
  };
  for (const Case& k : cases) {
    bool result = false;
    std::string last;
    // Found at once: the names are never matched.
    EXPECT_EQ(attempts_for(k.windows, true, &result, &last),
              (std::vector<Attempt>{{k.as_given, Names::kAsGiven}}))
        << k.windows;
    EXPECT_TRUE(result) << k.windows;
    EXPECT_EQ(last, k.as_given) << k.windows;
    // Nothing there as given: once more with the names matched.
    EXPECT_EQ(attempts_for(k.windows, false, &result, &last),
              (std::vector<Attempt>{{k.as_given, Names::kAsGiven}, {k.matched, k.names}}))
        << k.windows;
    EXPECT_TRUE(result) << k.windows;
    EXPECT_EQ(last, k.matched) << k.windows;
  }

  // The last attempt's answer is the result.
  std::string last;
  EXPECT_FALSE(paths_.WithPosixPath("C:\\cluster\\status", &last,
                                    [](const std::string&, Names) { return false; }));
  EXPECT_EQ(last, c + "/Cluster/STATUS");

  // No place on Linux: no attempt.
  for (const char* windows : {"Q:\\x", "\\\\server\\share"}) {
    bool result = true;
    EXPECT_TRUE(attempts_for(windows, false, &result, &last).empty()) << windows;
    EXPECT_FALSE(result) << windows;
  }
}

TEST_F(WinePathsTest, NamesAreLookedAtAgainEachTimeButDrivesOnce) {
  const std::string c = prefix_.via_c();
  EXPECT_EQ(Posix("C:\\Cluster\\LOCK.TMP"), c + "/Cluster/LOCK.TMP");
  // Another process creates it in other letters a moment later.
  prefix_.WriteFile("C:\\Cluster\\lock.tmp", "");
  EXPECT_EQ(Posix("C:\\Cluster\\LOCK.TMP"), c + "/Cluster/lock.tmp");
  prefix_.WriteFile("C:\\Cluster\\LOCK.TMP", "");
  EXPECT_EQ(Posix("C:\\Cluster\\LOCK.TMP"), c + "/Cluster/LOCK.TMP");

  // A drive is looked up once; later changes to the links are not seen.
  EXPECT_EQ(Posix("G:\\x"), "(missing)");
  prefix_.LinkDrive('g', prefix_.prefix() + "/other");
  EXPECT_EQ(Posix("G:\\x"), "(missing)");
  EXPECT_EQ(WinePaths(prefix_.prefix()).DriveFolder('g'), prefix_.prefix() + "/dosdevices/g:");
}

TEST_F(WinePathsTest, NamesWithoutDriveStartFromTheCurrentDirectory) {
  InDirectory here(prefix_.drive_c() + "/Cluster");
  const std::string cwd = prefix_.drive_c() + "/Cluster";
  struct Case {
    std::string windows;
    std::string posix;
  } cases[] = {
      {"status", cwd + "/STATUS"},
      {".\\Status", cwd + "/STATUS"},
      {"..\\fileloc", prefix_.drive_c() + "/FileLoc"},
      {"new\\x", cwd + "/new/x"},
      {"\\FileLoc", prefix_.via_c() + "/FileLoc"},  // the root of the current drive
      {"/cluster/status", prefix_.via_c() + "/Cluster/STATUS"},
  };
  for (const Case& k : cases) EXPECT_EQ(Posix(k.windows), k.posix) << k.windows;
}

// "C:NAME" is relative to the current directory when that is on drive C:,
// and else starts from C:'s root, as under Wine; ".." never climbs above the
// current drive's root.
TEST_F(WinePathsTest, DriveRelativeNamesFollowTheCurrentDirectoryOnItsDrive) {
  const std::string cwd = prefix_.drive_c() + "/Cluster";
  const std::string d = prefix_.prefix() + "/dosdevices/d:";
  {
    InDirectory here(cwd);
    struct Case {
      std::string windows;
      std::string posix;
      std::string stored;
    } cases[] = {
        {"C:STATUS", cwd + "/STATUS", "C:\\Cluster\\STATUS"},
        {"c:status.", cwd + "/STATUS", "C:\\Cluster\\STATUS"},
        {"C:", cwd, "C:\\Cluster"},
        {"C:..\\FileLoc", prefix_.drive_c() + "/FileLoc", "C:\\FileLoc"},
        {"C:..\\..\\..\\FileLoc", prefix_.drive_c() + "/FileLoc", "C:\\FileLoc"},
        {"..\\..\\..\\FileLoc", prefix_.drive_c() + "/FileLoc", "C:\\FileLoc"},
        {"C:\\FileLoc", prefix_.via_c() + "/FileLoc", "C:\\FileLoc"},
        {"D:data", d + "/data", "D:\\data"},  // another drive: from its root
    };
    for (const Case& k : cases) {
      EXPECT_EQ(Posix(k.windows), k.posix) << k.windows;
      EXPECT_EQ(paths_.StoredWindowsPath(k.windows), k.stored) << k.windows;
    }
  }
  InDirectory elsewhere(prefix_.prefix() + "/other");  // on drive D:
  EXPECT_EQ(Posix("C:STATUS"), prefix_.via_c() + "/STATUS");
  EXPECT_EQ(Posix("C:Cluster\\status"), prefix_.via_c() + "/Cluster/STATUS");
  EXPECT_EQ(Posix("D:data"), prefix_.prefix() + "/other/data");
  EXPECT_EQ(paths_.StoredWindowsPath("C:cluster\\status"), "C:\\Cluster\\STATUS");
}

TEST_F(WinePathsTest, RootedNameOutsideEveryDriveIsOnZ) {
  InDirectory here(prefix_.prefix());
  EXPECT_EQ(Posix("\\tmp"), "/tmp");
}

TEST_F(WinePathsTest, PosixPathsBecomeWindowsPathsOnTheClosestDrive) {
  prefix_.LinkDrive('f', prefix_.drive_c() + "/Cluster");  // a drive inside drive C
  prefix_.MakeHostFolder("links");
  std::filesystem::create_symlink(prefix_.drive_c() + "/Cluster",
                                  prefix_.prefix() + "/links/cluster");
  std::filesystem::create_symlink(prefix_.prefix() + "/other", prefix_.prefix() + "/links/other");
  struct Case {
    std::string posix;
    std::string windows;
  } cases[] = {
      {prefix_.drive_c() + "/FileLoc", "C:\\FileLoc"},
      {prefix_.drive_c(), "C:\\"},
      {prefix_.drive_c() + "/", "C:\\"},
      {prefix_.via_c() + "/CAF\xC3\x89/x", "C:\\CAF\xC9\\x"},
      {prefix_.drive_c() + "/Cluster/STATUS", "F:\\STATUS"},
      {prefix_.prefix() + "/links/cluster/STATUS", "F:\\STATUS"},
      {prefix_.prefix() + "/links/other/data", "D:\\data"},
      {prefix_.drive_c() + "/not/yet/there", "C:\\not\\yet\\there"},
      {prefix_.drive_c() + "/Cluster/../FileLoc", "C:\\FileLoc"},
      {"/", "Z:\\"},
      {prefix_.prefix(), "Z:" + prefix_.prefix()},
  };
  for (Case& k : cases) {
    for (char& ch : k.windows) {
      if (ch == '/') ch = '\\';
    }
    EXPECT_EQ(paths_.ToWindows(k.posix), k.windows) << k.posix;
  }
  InDirectory here(prefix_.drive_c());
  EXPECT_EQ(paths_.ToWindows("Cluster/STATUS"), "F:\\STATUS");
}

TEST_F(WinePathsTest, AZDriveElsewhereStillNamesPathsNoDriveHolds) {
  prefix_.LinkDrive('z', prefix_.prefix() + "/other");
  EXPECT_EQ(paths_.ToWindows(prefix_.prefix() + "/other/data"), "D:\\data");  // D: comes first
  EXPECT_EQ(paths_.ToWindows("/usr"), "Z:\\usr");
  EXPECT_EQ(Posix("Z:\\data"), prefix_.prefix() + "/dosdevices/z:/data");
}

TEST(WinePathsPrefixTest, ComesFromWineprefixElseHome) {
  const char* old_prefix = getenv("WINEPREFIX");
  std::string saved = old_prefix ? old_prefix : "";
  setenv("WINEPREFIX", "/some/prefix", 1);
  EXPECT_EQ(WinePaths::PrefixFromEnvironment(), "/some/prefix");
  unsetenv("WINEPREFIX");
  EXPECT_EQ(WinePaths::PrefixFromEnvironment(),
            std::string(getenv("HOME") ? getenv("HOME") : "") + "/.wine");
  if (old_prefix) setenv("WINEPREFIX", saved.c_str(), 1);
}

}  // namespace
}  // namespace zel
