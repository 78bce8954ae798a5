#include <gtest/gtest.h>

#include <filesystem>

#include "databank/store.h"
#include "testing/bank_sandbox.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\STATUS";
constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";

class QueryTest : public ::testing::Test {
 protected:
  QueryTest() { sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n"); }
  TestPlatform& platform() { return sandbox_.platform(); }
  int Scans() { return platform().Calls(PlatformOp::kReadAll); }
  BankSandbox sandbox_;
  DatabankStore store_{sandbox_.platform()};
};

TEST_F(QueryTest, ReadsTheFirstMatchingEntry) {
  struct Case {
    const char* contents;
    const char* key;
    const char* value;
  };
  // How one line's key and value are read is the entry format's (tested
  // there); here, which line of a file answers.
  const Case cases[] = {
      {"k=1\r\nK=2\r\n", "K", "1"},
      {"  Key = Value  \r\n", "kEY", "Value"},
      {"x=1\r\n  Key = Value  \r\n", "  key  ", "Value"},
      {"k here\r\n=k\r\nk=v\r\n", "k", "v"},
      {"a=1\nk=lf only\n", "k", "lf only"},
      {"a=1\r\n", "k", ""},
      {"", "k", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    BankSandbox sandbox;
    sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    sandbox.Write(kBank, c.contents);
    DatabankStore store(sandbox.platform());
    EXPECT_EQ(store.Query("  " + std::string(kBank), c.key), c.value);
  }
}

TEST_F(QueryTest, EmptyNameKeyOrMissingDatabankAnswerEmpty) {
  EXPECT_EQ(store_.Query("", "k"), "");
  EXPECT_EQ(store_.Query(kBank, "  "), "");
  EXPECT_EQ(platform().Calls(PlatformOp::kStat), 0);
  EXPECT_EQ(store_.Query(kBank, "k"), "");
  EXPECT_EQ(store_.Query("D:\\Data\\", "k"), "");
  EXPECT_FALSE(sandbox_.Exists(kBank));
}

TEST_F(QueryTest, SecondQueryIsAnsweredByTheReadCache) {
  sandbox_.Write(kBank, "a=1\r\n");
  EXPECT_EQ(store_.Query(kBank, "missing"), "");
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  int scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "missing"), "");
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  EXPECT_EQ(Scans(), scans);
  // The cache compares keys exactly: another letter case is looked up again,
  // in what the last reading of the unchanged file held.
  EXPECT_EQ(store_.Query(kBank, "A"), "1");
  EXPECT_EQ(Scans(), scans);
}

TEST_F(QueryTest, AnUnchangedFileIsReadOnceForAnyNumberOfKeys) {
  sandbox_.Write(kBank, "a=1\r\nb=2\r\nc=3\r\n");
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  int scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "b"), "2");
  EXPECT_EQ(store_.Query(kBank, "C"), "3");
  EXPECT_EQ(store_.Query(kBank, "d"), "");
  EXPECT_EQ(Scans(), scans);
  // So is a second databank read in between.
  sandbox_.Write("C:\\Cluster\\OTHER", "x=9\r\n");
  EXPECT_EQ(store_.Query("C:\\Cluster\\OTHER", "x"), "9");
  EXPECT_EQ(store_.Query(kBank, "e"), "");
  EXPECT_EQ(store_.Query("C:\\Cluster\\OTHER", "y"), "");
  EXPECT_EQ(Scans(), ++scans);
  // Changed by another process: read again.
  sandbox_.Write(kBank, "a=1\r\nb=22\r\nc=3\r\n");
  EXPECT_EQ(store_.Query(kBank, "b"), "22");
  EXPECT_EQ(Scans(), scans + 1);
  // Written by this store: what the write left is confirmed by one reading
  // at the first look-up after it, and answers from then on.
  store_.Set(kBank, "c", "4");
  scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  EXPECT_EQ(store_.Query(kBank, "c"), "4");
  EXPECT_EQ(Scans(), scans + 1);
  store_.Set(kBank, "f", "5");
  EXPECT_EQ(store_.Query(kBank, "b"), "22");
  EXPECT_EQ(store_.Query(kBank, "f"), "5");
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  EXPECT_EQ(Scans(), scans + 2);
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\nb=22\r\nc=4\r\nf=5\r\n");
}

// Where the file system's clock ticks coarsely, a write of this store may
// leave the file's stamp as it was: what was kept of the file under any of
// its names must not answer after it.
TEST_F(QueryTest, AWriteThatKeepsTheStampForgetsTheFileUnderEveryName) {
  platform().on_stat = [](const std::string&, FileInfo* info) {
    info->modified_seconds = 1;
    info->modified_nanoseconds = 0;
    info->id.epoch_ns = 1;
  };
  const std::string other_spelling = "c:\\cluster\\status";
  sandbox_.Write(kBank, "a=1\r\nb=2\r\n");
  EXPECT_EQ(store_.Query(other_spelling, "b"), "2");
  EXPECT_EQ(store_.Query(kBank, "b"), "2");
  store_.Set(kBank, "a", "7");
  EXPECT_EQ(store_.Query(other_spelling, "a"), "7");
  EXPECT_EQ(store_.Query(kBank, "a"), "7");
  platform().on_stat = nullptr;
}

// Programs that append or write in place take no lock: they may change the
// file while this store writes under its own. What the store keeps of the
// file after its write never hides such a change.
TEST_F(QueryTest, ChangesByAnotherProgramDuringAWriteAreRead) {
  struct Case {
    const char* what;
    PlatformOp moment;   // the other program writes just before this operation
    const char* key;     // what this store sets
    const char* change;  // what the other program leaves
    const char* other_key;
    const char* other_value;
  };
  const Case cases[] = {
      {"append during an append", PlatformOp::kAppend, "n", "a=1\r\nb=9\r\nx=foreign\r\n", "x",
       "foreign"},
      {"append during an inscription", PlatformOp::kUpdateWrite, "b", "a=1\r\nb=9\r\nx=foreign\r\n",
       "x", "foreign"},
      {"in place during an inscription", PlatformOp::kUpdateWrite, "b", "a=7\r\nb=9\r\n", "a", "7"},
      {"in place during an append", PlatformOp::kAppend, "n", "a=7\r\nb=9\r\n", "a", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox_.Write(kBank, "a=1\r\nb=9\r\n");
    EXPECT_EQ(store_.Query(kBank, "a"), "1");
    bool changed = false;
    platform().on_file_operation = [&](int, PlatformOp op) {
      if (op != c.moment || changed) return;
      changed = true;
      sandbox_.Write(kBank, c.change);
    };
    store_.Set(kBank, c.key, "2");
    platform().on_file_operation = nullptr;
    EXPECT_TRUE(changed);
    EXPECT_EQ(store_.Query(kBank, c.other_key), c.other_value);
    EXPECT_EQ(store_.Query(kBank, c.key), "2");
  }
}

TEST_F(QueryTest, QueryAfterSetIsAnsweredByTheWriteCache) {
  sandbox_.Write(kBank, "a=1\r\n");
  store_.Set(kBank, "k", "v");
  int scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "k"), "v");
  EXPECT_EQ(Scans(), scans);
}

TEST_F(QueryTest, ChangeByAnotherProcessIsSeenByItsStamp) {
  sandbox_.Write(kBank, "a=1\r\n");
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  sandbox_.Write(kBank, "a=22\r\n");
  EXPECT_EQ(store_.Query(kBank, "a"), "22");

  // Same length within the same second, even with the modified time set
  // back: still another state of the file.
  auto host = sandbox_.HostPath(kBank);
  auto time = std::filesystem::last_write_time(host);
  sandbox_.Write(kBank, "a=33\r\n");
  std::filesystem::last_write_time(host, time);
  EXPECT_EQ(store_.Query(kBank, "a"), "33");
}

TEST_F(QueryTest, EmptyEntryIsRemovedFromTheFile) {
  sandbox_.Write(kBank, "a=1\r\nk=   \r\nforeign\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "");
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\nforeign\r\n");
  int scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "k"), "");  // remembered with the new stamp
  EXPECT_EQ(Scans(), scans);
}

TEST_F(QueryTest, EmptyFileIsNotScanned) {
  sandbox_.Write(kBank, "");
  store_.ResolveDatabankPath(kBank);
  platform().ResetCalls();
  EXPECT_EQ(store_.Query(kBank, "k"), "");
  EXPECT_EQ(Scans(), 0);
}

TEST_F(QueryTest, UnreadableFileAnswersEmptyUntilItChanges) {
  sandbox_.Write(kBank, "k=v\r\n");
  store_.ResolveDatabankPath(kBank);
  platform().Fail(PlatformOp::kReadAll);
  EXPECT_EQ(store_.Query(kBank, "k"), "");
  int reads = platform().Calls(PlatformOp::kReadAll);
  EXPECT_EQ(store_.Query(kBank, "k"), "");  // the cached failure
  EXPECT_EQ(platform().Calls(PlatformOp::kReadAll), reads);
  platform().Heal(PlatformOp::kReadAll);
  sandbox_.Write(kBank, "k=vv\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "vv");
}

TEST_F(QueryTest, DeCacheMakesTheNextQueryReadTheFile) {
  sandbox_.Write(kBank, "Mendra running=No\r\nother=1\r\n");
  EXPECT_EQ(store_.Query(kBank, "Mendra running"), "No");
  EXPECT_EQ(store_.Query(kBank, "other"), "1");
  std::string key = "mendra RUNNING  ";
  store_.DeCache(&key);
  EXPECT_EQ(key, "MENDRA RUNNING");
  int scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "other"), "1");
  EXPECT_EQ(Scans(), scans);
  // Forgotten, with what the last reading of the file held: read again.
  EXPECT_EQ(store_.Query(kBank, "Mendra running"), "No");
  EXPECT_EQ(Scans(), scans + 1);

  // The path in any letter case forgets every entry of that databank, read
  // or written.
  store_.Set(kBank, "written", "1");
  std::string path = "c:\\cluster\\status";
  store_.DeCache(&path);
  scans = Scans();
  EXPECT_EQ(store_.Query(kBank, "other"), "1");
  EXPECT_EQ(store_.Query(kBank, "written"), "1");
  EXPECT_EQ(Scans(), scans + 1);

  std::string empty;
  store_.DeCache(&empty);  // forgets no answer
  EXPECT_EQ(store_.Query(kBank, "other"), "1");
  EXPECT_EQ(Scans(), scans + 1);
}

TEST_F(QueryTest, DuringARewriteTheSwapFileAnswersAtOnce) {
  // Another writer of ours has moved the databank onto its swap file and is
  // rebuilding it: the new file holds only the lines copied so far.
  sandbox_.WriteSwapOf(kBank, kSwap, "a=1\r\nk=old\r\nb=2\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "old");  // no databank yet
  sandbox_.Write(kBank, "a=1\r\n");
  EXPECT_EQ(store_.Query(kBank, "a"), "1");
  EXPECT_EQ(store_.Query(kBank, "b"), "2");
  EXPECT_EQ(store_.Query(kBank, "none"), "");
  EXPECT_EQ(platform().slept_ms(), 0);
  // Such answers are not remembered: the finished databank answers next.
  sandbox_.Write(kBank, "a=1\r\nb=2\r\nk=new\r\n");
  sandbox_.Remove(kSwap);
  EXPECT_EQ(store_.Query(kBank, "k"), "new");
}

// A writer moves the databank onto its swap file right after the reader
// looked for the swap file.
class LateRewritePlatform : public TestPlatform {
 public:
  explicit LateRewritePlatform(BankSandbox& sandbox) : TestPlatform(sandbox), sandbox_(sandbox) {
    SetProgramPath("C:\\Cluster\\Kesta.exe");
  }
  bool Stat(const std::string& path, FileInfo* info) override {
    bool found = TestPlatform::Stat(path, info);
    if (armed && path == kSwap) {
      armed = false;
      sandbox_.WriteSwapOf(kBank, kSwap, sandbox_.Read(kBank));
      sandbox_.Remove(kBank);
    }
    return found;
  }
  bool armed = false;

 private:
  BankSandbox& sandbox_;
};

TEST_F(QueryTest, RewriteStartedJustAfterTheLookIsReadFromTheSwapFile) {
  LateRewritePlatform late(sandbox_);
  DatabankStore store(late);
  sandbox_.Write(kBank, "k=v\r\n");
  store.ResolveDatabankPath(kBank);  // the set-up is done
  late.armed = true;
  EXPECT_EQ(store.Query(kBank, "k"), "v");
  EXPECT_EQ(late.slept_ms(), 0);
}

TEST_F(QueryTest, AnEmptyLockCostsAReaderNothing) {
  // An append or an inscription under way, or one that died: the databank
  // itself is whole.
  sandbox_.Write(kBank, "k=v\r\n");
  sandbox_.Write(kSwap, "");
  EXPECT_EQ(store_.Query(kBank, "k"), "v");
  EXPECT_EQ(platform().slept_ms(), 0);
  EXPECT_TRUE(sandbox_.Exists(kSwap));  // readers never delete it
}

// A writer changes the file while it is being read.
class ChangingPlatform : public TestPlatform {
 public:
  explicit ChangingPlatform(const TempPrefix& drive) : TestPlatform(drive) {}
  bool ReadAll(const std::string& path, std::string* contents) override {
    bool ok = TestPlatform::ReadAll(path, contents);
    if (change) {
      change();
      change = nullptr;
    }
    return ok;
  }
  std::function<void()> change;
};

TEST_F(QueryTest, ScanDisturbedByAWriterIsMadeAgain) {
  ChangingPlatform changing(sandbox_);
  changing.SetProgramPath("C:\\Cluster\\Kesta.exe");
  DatabankStore store(changing);
  sandbox_.Write(kBank, "a=1\r\n");
  store.ResolveDatabankPath(kBank);
  changing.ResetCalls();
  changing.change = [&] { sandbox_.Write(kBank, "a=1\r\nk=late\r\n"); };
  EXPECT_EQ(store.Query(kBank, "k"), "late");
  EXPECT_EQ(changing.Calls(PlatformOp::kReadAll), 2);
}

}  // namespace
}  // namespace zel
