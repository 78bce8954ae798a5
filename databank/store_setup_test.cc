/*
 * Tests for DatabankStore::ResolveDatabankPath and the set-up that its first real resolution runs,
 * in a BankSandbox whose TestPlatform places the program in "C:\Cluster". Each test first prepares
 * "C:\FileLoc" and the environment, then builds a store and resolves, queries or sets through it.
 * It then checks the resolved paths, TempDir, RunPath, the I/O log and what the set-up wrote back.
 */
#include <gtest/gtest.h>

#include "databank/store.h"
#include "testing/bank_sandbox.h"

namespace zel {
namespace {

// The file location databank: the set-up queries its "Temporary path" entry and stores the
// fallback there when the entry is missing.
constexpr char kFileLoc[] = "C:\\FileLoc";

// Each test gets a fresh sandbox, and platform() is the one every store in that test uses.
class StoreSetupTest : public ::testing::Test {
 protected:
  TestPlatform& platform() { return sandbox_.platform(); }
  BankSandbox sandbox_;
};

TEST_F(StoreSetupTest, ResolvesNamesAgainstTheProgramFolderAndTempDir) {
  sandbox_.Write(kFileLoc, "Temporary path=C:\\Temp\r\n");
  DatabankStore store(platform());
  struct Case {
    const char* name;
    const char* path;
  };
  // The empty name shows the set-up runs once: the first case runs it, so the empty name is joined
  // to RunPath, giving "C:\Cluster\", and then cleared because it ends with a backslash.
  const Case cases[] = {
      {"  C:\\FileLoc ", "C:\\FileLoc"},
      {"STATUS", "C:\\Cluster\\STATUS"},
      {"E:STATUS", "E:STATUS"},
      {"D:\\Data\\", ""},
      {"Sub\\Bank", "C:\\Cluster\\Sub\\Bank"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.ResolveDatabankPath(c.name), c.path) << c.name;
  }
  EXPECT_EQ(store.TempDir(), "C:\\Temp");
  EXPECT_EQ(store.RunPath(), "C:\\Cluster");
}

// A device name is no databank file: nothing is read or written there (under
// Wine COM1 can block for ever), and the log says why, once for each name.
TEST_F(StoreSetupTest, DeviceNamesDenoteNoDatabankAndAreLoggedOncePerName) {
  sandbox_.Write(kFileLoc, "Temporary path=C:\\Temp\r\n");
  DatabankStore store(platform());
  const char* devices[] = {"NUL", "C:\\Cluster\\COM1", "LPT1.log", "C:\\Cluster\\aux .txt",
                           " nul.txt "};
  // Two rounds refuse each name twice but must log it once, because device_names_logged keeps the
  // trimmed names already reported.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : devices) {
      EXPECT_EQ(store.ResolveDatabankPath(name), "") << name;
      // Resolving another name in between replaces the memo, so the second round really resolves
      // the device name again instead of answering from the memo.
      EXPECT_EQ(store.ResolveDatabankPath("STATUS"), "C:\\Cluster\\STATUS");  // between them
      // Set returns at the empty path, so nothing is written and the Query that follows finds
      // nothing.
      store.Set(name, "Key", "value");
      EXPECT_EQ(store.Query(name, "Key"), "") << name;
    }
  }
  const std::string log = sandbox_.Read("C:\\Cluster\\Database_IO.log");
  for (const std::string name :
       {"NUL", "C:\\Cluster\\COM1", "LPT1.log", "C:\\Cluster\\aux .txt", "nul.txt"}) {
    // The expected line names " nul.txt " as "nul.txt" because the log uses the trimmed name.
    const std::string line = "| !!! [" + name + "] names a device, not a databank file.\r\n";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    // Searching again from just past the first match proves the line appears only once.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;  // once
  }
  EXPECT_FALSE(sandbox_.Exists("C:\\Cluster\\NUL"));
  EXPECT_FALSE(sandbox_.Exists("C:\\Cluster\\COM1"));
  EXPECT_FALSE(sandbox_.Exists("C:\\Cluster\\nul.txt"));
}

TEST_F(StoreSetupTest, EmptyNameDoesNotStartTheSetUp) {
  DatabankStore store(platform());
  // "   " trims to "", which equals the memo's initial empty name, so the memo's empty path is
  // returned before the set-up could start.
  EXPECT_EQ(store.ResolveDatabankPath("   "), "");
  EXPECT_EQ(store.TempDir(), "");
  EXPECT_EQ(platform().Calls(PlatformOp::kGetEnv), 0);
  EXPECT_FALSE(sandbox_.Exists(kFileLoc));
}

TEST_F(StoreSetupTest, SameNameTwiceIsAnsweredFromTheMemo) {
  sandbox_.Write(kFileLoc, "Temporary path=C:\\Temp\r\n");
  DatabankStore store(platform());
  EXPECT_EQ(store.ResolveDatabankPath("STATUS"), "C:\\Cluster\\STATUS");
  // From here every ProgramPath call fails, so a right answer can only come from the memo.
  platform().ResetCalls();
  platform().Fail(PlatformOp::kProgramPath);
  // The trailing space is trimmed, so this name matches the memo and the path comes back with no
  // platform call.
  EXPECT_EQ(store.ResolveDatabankPath("STATUS "), "C:\\Cluster\\STATUS");
  EXPECT_EQ(platform().Calls(PlatformOp::kProgramPath), 0);
  EXPECT_EQ(platform().Calls(PlatformOp::kStat), 0);
}

TEST_F(StoreSetupTest, StoredTemporaryPathWinsAndNothingIsWritten) {
  sandbox_.Write(kFileLoc, "Temporary path=T:\\Shared\r\n");
  // ZEL would win among the fallbacks, but a stored entry means the fallbacks are never chosen.
  platform().SetEnv("ZEL", "C:\\Zel");
  DatabankStore store(platform());
  store.ResolveDatabankPath("STATUS");
  // (The environment is read only to find a swap file of "C:\FileLoc".)
  EXPECT_EQ(store.TempDir(), "T:\\Shared");
  EXPECT_EQ(sandbox_.Read(kFileLoc), "Temporary path=T:\\Shared\r\n");
}

TEST_F(StoreSetupTest, MissingTemporaryPathFallsBackAndIsStored) {
  struct Case {
    const char* zel;
    const char* temp;
    const char* tmp;
    const char* chosen;
  };
  // The order of precedence is ZEL, then TEMP, then TMP, then the program folder; each case leaves
  // out the ones before its choice.
  const Case cases[] = {
      {"C:\\Zel", "C:\\Temp", "C:\\Tmp", "C:\\Zel"},
      {nullptr, "C:\\Temp", "C:\\Tmp", "C:\\Temp"},
      {nullptr, nullptr, "C:\\Tmp", "C:\\Tmp"},
      {nullptr, nullptr, nullptr, "C:\\Cluster"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Each case needs its own sandbox, since a store runs its set-up only once and the case writes
    // to "C:\FileLoc".
    BankSandbox sandbox;
    sandbox.Write(kFileLoc, "ZELC PO Input=C:\\PO.in\r\n");
    if (c.zel) sandbox.platform().SetEnv("ZEL", c.zel);
    if (c.temp) sandbox.platform().SetEnv("TEMP", c.temp);
    if (c.tmp) sandbox.platform().SetEnv("TMP", c.tmp);
    DatabankStore store(sandbox.platform());
    store.ResolveDatabankPath("STATUS");
    EXPECT_EQ(store.TempDir(), c.chosen);
    EXPECT_EQ(sandbox.Read(kFileLoc),
              std::string("ZELC PO Input=C:\\PO.in\r\nTemporary path=") + c.chosen + "\r\n");
  }
}

TEST_F(StoreSetupTest, MissingFileLocationDatabankIsCreated) {
  platform().SetEnv("TEMP", "C:\\Temp");
  DatabankStore store(platform());
  store.ResolveDatabankPath("STATUS");
  EXPECT_EQ(sandbox_.Read(kFileLoc), "Temporary path=C:\\Temp\r\n");
}

// The set-up's own Query of "C:\FileLoc" runs while setup_running is set, so it does not start the
// set-up a second time.
TEST_F(StoreSetupTest, FirstOperationMayBeAQueryOfTheFileLocationDatabank) {
  sandbox_.Write(kFileLoc, "ZELC PO Input=C:\\PO.in\r\n");
  platform().SetEnv("TEMP", "C:\\Temp");
  DatabankStore store(platform());
  EXPECT_EQ(store.Query(kFileLoc, "ZELC PO Input"), "C:\\PO.in");
  EXPECT_EQ(store.TempDir(), "C:\\Temp");
  EXPECT_EQ(sandbox_.Read(kFileLoc), "ZELC PO Input=C:\\PO.in\r\nTemporary path=C:\\Temp\r\n");
  EXPECT_EQ(store.ResolveDatabankPath(kFileLoc), kFileLoc);
}

TEST_F(StoreSetupTest, SetUpReadsTheFileLocationDatabankFromItsSwapFileDuringARewrite) {
  // Another program is rewriting "C:\FileLoc": the file is away and its swap
  // file, which holds it as it was, lies in the folder the environment names.
  platform().SetEnv("TEMP", "C:\\Temp");
  // The swap file sits in the folder TEMP names, because while TempDir is empty SwapFolder gives
  // the environment fallback.
  sandbox_.WriteSwapOf(kFileLoc, "C:\\Temp\\DSP.Root.FileLoc.TMP", "Temporary path=T:\\Shared\r\n");
  DatabankStore store(platform());
  store.ResolveDatabankPath("STATUS");
  EXPECT_EQ(store.TempDir(), "T:\\Shared");
  EXPECT_EQ(platform().slept_ms(), 0);
  // FindTempDir stores only when its Query came back empty.
  EXPECT_FALSE(sandbox_.Exists(kFileLoc));  // found, so nothing stored
}

TEST_F(StoreSetupTest, ARelativeTemporaryPathIsReadAgainstTheProgramsFolderAndSaidSo) {
  // Read against the working folder, two programs started from different
  // folders would miss each other's locks.
  sandbox_.Write(kFileLoc, "Temporary path=Locks\r\n");
  sandbox_.MakeFolder("C:\\Cluster\\Locks");
  DatabankStore store(platform());
  std::vector<std::string> locks_seen;
  // Records every stat of a swap file name, so the test sees where locks are looked for.
  platform().on_stat = [&](const std::string& path, FileInfo*) {
    if (path.find("DSP.") != std::string::npos) locks_seen.push_back(path);
  };
  store.Set("C:\\Cluster\\STATUS", "k", "v");
  ASSERT_FALSE(locks_seen.empty());
  for (const std::string& lock : locks_seen) {
    EXPECT_EQ(lock, "C:\\Cluster\\Locks\\DSP.Cluster.STATUS.TMP");
  }
  EXPECT_EQ(store.TempDir(), "Locks");
  // "Locks" has no drive and no leading backslash, so SwapFolder joins it to the program folder
  // while TempDir keeps it as stored.
  EXPECT_EQ(store.SwapFolder(), "C:\\Cluster\\Locks");
  EXPECT_NE(sandbox_.Read("C:\\Cluster\\Database_IO.log")
                .find("!!! Temporary path [Locks] is relative; swap files are made in "
                      "[C:\\Cluster\\Locks]."),
            std::string::npos);
}

}  // namespace
}  // namespace zel
