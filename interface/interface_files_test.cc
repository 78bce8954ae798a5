/*
 * Tests the VEZ header text and InterfaceFiles on a TestCluster, whose fake platform lets each
 * test set the clock, the environment and the program path, make an operation fail and count the
 * calls made. The fixture puts a Temporary path of C:\Shared in C:\FileLoc and sets the clock to
 * one fixed moment, so most expected headers carry that moment. The call counts show what ran: one
 * append per entry, nothing when the text or path is blank, and no program path or file read when
 * the one-entry memo answers.
 */
#include "interface/interface_files.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/text.h"
#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kPOInput[] = "C:\\Cluster\\PO.in";

// The header's date and time, padded, and the fraction of the second after
// them (how fractions are written is FractionText's, tested with it).
TEST(VezHeaderTest, DateTimeAndFractionOfTheSecond) {
  struct Case {
    LocalTime now;
    const char* expected;
  } cases[] = {
      {{2026, 12, 7, 14, 54, 55, 15625000}, "12-07-2026 14:54:55.015625"},
      {{2026, 12, 7, 14, 54, 55, 0}, "12-07-2026 14:54:55"},  // whole second: no fraction
      {{2027, 1, 2, 3, 4, 5, 500000000}, "01-02-2027 03:04:05.5"},
      {{2026, 6, 30, 23, 59, 59, 0}, "06-30-2026 23:59:59"},
  };
  // Each case passes TimeOfDay of the same moment, as WriteEntry does from its single clock
  // reading.
  for (const auto& test : cases) {
    EXPECT_EQ(VezHeader(test.now, TimeOfDay(test.now)),
              std::string("--- Entry by VEZ Default on ") + test.expected);
  }
}

class InterfaceFilesTest : public ::testing::Test {
 protected:
  InterfaceFilesTest() {
    cluster_.WriteFile("C:\\FileLoc", "Temporary path=C:\\Shared\r\n");
    cluster_.MakeFolder("C:\\Shared");
    // The last field, 15000000, appears as .015625 in the expected headers below: the fraction
    // comes from the float that TimeOfDay returns, not from this field as it stands.
    cluster_.platform().SetTime(LocalTime{2026, 12, 7, 14, 54, 55, 15000000});
  }
  std::string Read(const std::string& path) const { return cluster_.ReadFile(path); }

  TestCluster cluster_;
  // Declared after cluster_, so it is built from the cluster's platform and store after they
  // exist.
  InterfaceFiles files_{cluster_.platform(), cluster_.store()};
};

TEST_F(InterfaceFilesTest, EntryIsTheHeaderAndTheTextEachEndedByCrLf) {
  std::string path = kPOInput;
  files_.WriteEntry(&path, "SET SOURCE = 10.0.0.7\r\nDO open something");
  EXPECT_EQ(Read(kPOInput),
            "--- Entry by VEZ Default on 12-07-2026 14:54:55.015625\r\n"
            "SET SOURCE = 10.0.0.7\r\n"
            "DO open something\r\n");
  // A name holding ":" resolves to itself, so the caller's variable is left as it was.
  EXPECT_EQ(path, kPOInput);
}

TEST_F(InterfaceFilesTest, TextIsWrittenUnchanged) {
  struct Case {
    const char* text;
    const char* lines;  // what follows the header line
  } cases[] = {
      {"one", "one\r\n"},
      {"ends with a break\r\n", "ends with a break\r\n\r\n"},
      {"  a\r\nb  \r\n\tc", "  a\r\nb  \r\n\tc\r\n"},
      {"caf\xE9 \x80", "caf\xE9 \x80\r\n"},
  };
  // The file is emptied before each case. A text that already ends in CR LF still gets one more,
  // which leaves an empty line; tabs, inner spaces and Windows-1252 bytes pass unchanged.
  for (const auto& test : cases) {
    cluster_.WriteFile(kPOInput, "");
    std::string path = kPOInput;
    files_.WriteEntry(&path, test.text);
    EXPECT_EQ(
        Read(kPOInput),
        std::string("--- Entry by VEZ Default on 12-07-2026 14:54:55.015625\r\n") + test.lines);
  }
}

TEST_F(InterfaceFilesTest, TwoCallsAppendTwoEntriesInOrder) {
  cluster_.WriteFile(kPOInput, "earlier content\r\n");
  std::string path = kPOInput;
  files_.WriteEntry(&path, "DO first");
  cluster_.platform().AdvanceMs(985);  // 14:54:56, a whole second
  files_.WriteEntry(&path, "DO second");
  EXPECT_EQ(Read(kPOInput),
            "earlier content\r\n"
            "--- Entry by VEZ Default on 12-07-2026 14:54:55.015625\r\nDO first\r\n"
            "--- Entry by VEZ Default on 12-07-2026 14:54:56\r\nDO second\r\n");
}

// Relays started at the same moment must never interleave lines: the entry
// goes out in one append.
TEST_F(InterfaceFilesTest, OneAppendPerEntry) {
  std::string path = kPOInput;
  files_.WriteEntry(&path, "DO warm up");  // runs the set-up
  // Counting starts after the warm-up so that the set-up's own operations are not counted; a text
  // of three lines still takes one append.
  cluster_.platform().ResetCalls();
  files_.WriteEntry(&path, "SET SOURCE = x\r\nDO y\r\nmore");
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kAppend), 1);
}

TEST_F(InterfaceFilesTest, BlankTextOrPathWritesNothing) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {{kPOInput, ""}, {kPOInput, "   "}, {"", "DO x"}, {"   ", "DO x"}};
  // WriteEntry returns before ResolvePath for a blank text or path, so even "   " stays in the
  // caller's variable as passed.
  for (const auto& test : cases) {
    std::string path = test.path;
    files_.WriteEntry(&path, test.text);
    EXPECT_EQ(path, test.path);
    EXPECT_FALSE(cluster_.Exists(kPOInput));
  }
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kAppend), 0);
}

TEST_F(InterfaceFilesTest, BareNameGoesToTheProgramsFolder) {
  // No ":" in the name, so the program's folder, C:\Cluster in this cluster, goes in front, and
  // the completed name is left in the caller's variable.
  std::string path = "inbox.txt";
  files_.WriteEntry(&path, "DO x");
  EXPECT_EQ(path, "C:\\Cluster\\inbox.txt");
  EXPECT_NE(Read("C:\\Cluster\\inbox.txt").find("\r\nDO x\r\n"), std::string::npos);
}

TEST_F(InterfaceFilesTest, FailedAppendIsSkipped) {
  cluster_.platform().Fail(PlatformOp::kAppend);
  std::string path = kPOInput;
  // The result is not checked; the file must simply not exist. After Heal the file holds only the
  // second entry, so nothing of the failed one remains.
  files_.WriteEntry(&path, "DO x");
  EXPECT_FALSE(cluster_.Exists(kPOInput));
  cluster_.platform().Heal(PlatformOp::kAppend);
  files_.WriteEntry(&path, "DO y");
  EXPECT_EQ(Read(kPOInput), "--- Entry by VEZ Default on 12-07-2026 14:54:55.015625\r\nDO y\r\n");
}

TEST_F(InterfaceFilesTest, ResolvePathCompletesBareNames) {
  struct Case {
    const char* program;  // "" when the platform cannot tell
    const char* name;
    const char* path;
    const char* completed;  // the caller's variable afterwards
  } cases[] = {
      {"C:\\Cluster\\Kesta.exe", "C:\\Cluster\\PO.in", "C:\\Cluster\\PO.in", "C:\\Cluster\\PO.in"},
      {"C:\\Cluster\\Kesta.exe", "inbox.txt", "C:\\Cluster\\inbox.txt", "C:\\Cluster\\inbox.txt"},
      {"C:\\Cluster\\Kesta.exe", "sub\\in.txt", "C:\\Cluster\\sub\\in.txt",
       "C:\\Cluster\\sub\\in.txt"},
      {"C:\\Cluster\\Kesta.exe", "D:relative", "D:relative", "D:relative"},
      {"C:\\Cluster\\Kesta.exe", "\\in.txt", "C:\\Cluster\\\\in.txt", "C:\\Cluster\\\\in.txt"},
      // Without the program's folder the name stays; a leading backslash
      // then puts the temporary directory in front.
      {"", "inbox.txt", "inbox.txt", "inbox.txt"},
      {"", "\\in.txt", "C:\\Shared\\in.txt", "\\in.txt"},
      // A program on a network share: the share path is kept as it is.
      {"\\\\server\\share\\Kesta.exe", "inbox.txt", "\\\\server\\share\\inbox.txt",
       "\\\\server\\share\\inbox.txt"},
  };
  // "D:relative" holds ":" and stays as it is. With a program folder, "\in.txt" gets the folder
  // and one more backslash in front, so it no longer begins with a single backslash and no
  // temporary directory is added. Without a folder, only the returned path gets C:\Shared; the
  // variable keeps "\in.txt".
  for (const auto& test : cases) {
    // A fresh object for each case, so no earlier case's memo can answer.
    InterfaceFiles files(cluster_.platform(), cluster_.store());
    cluster_.platform().SetProgramPath(test.program);
    std::string name = test.name;
    EXPECT_EQ(files.ResolvePath(&name), test.path) << test.name;
    EXPECT_EQ(name, test.completed) << test.name;
  }
}

TEST_F(InterfaceFilesTest, ResolvePathRemembersTheLastName) {
  std::string name = "inbox.txt";
  // The first call misses the empty memo and runs the set-up; the second call finds the same name
  // and returns the stored path.
  EXPECT_EQ(files_.ResolvePath(&name), "C:\\Cluster\\inbox.txt");
  cluster_.platform().ResetCalls();
  std::string again = "inbox.txt";
  EXPECT_EQ(files_.ResolvePath(&again), "C:\\Cluster\\inbox.txt");
  EXPECT_EQ(again, "inbox.txt");  // answered from the memo: left as passed
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kProgramPath), 0);
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kReadAll), 0);

  // Alternating names miss the memo every time.
  for (const char* alternate : {"a.txt", "inbox.txt", "a.txt", "inbox.txt"}) {
    std::string n = alternate;
    files_.ResolvePath(&n);
  }
  // The memo holds a single name, so each of the four calls misses and asks for the program path
  // again, while the set-up is not repeated because TempDir is already set.
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kProgramPath), 4);
}

TEST_F(InterfaceFilesTest, EmptyNameWithAnEmptyMemoRunsNoSetUp) {
  std::string name;
  // The empty name equals the empty memo name, so the empty memo path comes back before any set-up
  // runs and C:\FileLoc is never read.
  EXPECT_EQ(files_.ResolvePath(&name), "");
  EXPECT_EQ(files_.TempDir(), "");
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kReadAll), 0);
}

TEST_F(InterfaceFilesTest, TemporaryPathFromFileLocationsIsUsedAndNotWrittenBack) {
  // TEMP is set so that the result shows the Temporary path in C:\FileLoc taking precedence over
  // the environment.
  cluster_.platform().SetEnv("TEMP", "C:\\Elsewhere");
  std::string name = "x.txt";
  files_.ResolvePath(&name);
  EXPECT_EQ(files_.TempDir(), "C:\\Shared");
  EXPECT_EQ(Read("C:\\FileLoc"), "Temporary path=C:\\Shared\r\n");

  // A later miss does not run the set-up again.
  cluster_.WriteFile("C:\\FileLoc", "Temporary path=C:\\Changed\r\n");
  std::string other = "y.txt";
  files_.ResolvePath(&other);
  // The set-up runs only while TempDir is empty, so the changed file is not read again.
  EXPECT_EQ(files_.TempDir(), "C:\\Shared");
}

TEST_F(InterfaceFilesTest, MissingTemporaryPathIsFoundAndRecorded) {
  struct Case {
    const char* zel;  // nullptr: unset
    const char* temp;
    const char* tmp;
    const char* expected;
  } cases[] = {
      {"C:\\Zel", "C:\\Temp", "C:\\Tmp", "C:\\Zel"},
      {nullptr, "C:\\Temp", "C:\\Tmp", "C:\\Temp"},
      {nullptr, nullptr, "C:\\Tmp", "C:\\Tmp"},
      {nullptr, nullptr, nullptr, "C:\\Cluster"},
      {"  ", "C:\\Temp", nullptr, "  "},  // spaces count as found
  };
  // Each case empties C:\FileLoc and starts a new process, so no earlier entry or cached value is
  // found; the cases show the search order ZEL, TEMP, TMP, then C:\Cluster.
  for (const auto& test : cases) {
    cluster_.WriteFile("C:\\FileLoc", "");
    cluster_.NewProcess();
    const std::pair<const char*, const char*> vars[] = {
        {"ZEL", test.zel}, {"TEMP", test.temp}, {"TMP", test.tmp}};
    for (const auto& [var, value] : vars) {
      if (value != nullptr) {
        cluster_.platform().SetEnv(var, value);
      } else {
        // Unset, not left alone, so a variable set by an earlier case does not reach this one.
        cluster_.platform().UnsetEnv(var);
      }
    }
    InterfaceFiles files(cluster_.platform(), cluster_.store());
    files.InitInterfaceAccess();
    EXPECT_EQ(files.TempDir(), test.expected);
    // Another new process makes the store read the file again. The recorded value is compared with
    // the expected value trimmed: spaces found in ZEL become TempDir but are read back as an empty
    // value.
    cluster_.NewProcess();
    EXPECT_EQ(cluster_.store().Query("C:\\FileLoc", "Temporary path"), Trim(test.expected));
  }
}

}  // namespace
}  // namespace zel
