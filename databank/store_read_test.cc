#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "databank/store.h"
#include "testing/bank_sandbox.h"
#include "testing/our_process.h"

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
    platform().on_file_operation = [&](int, PlatformOp op, const std::string&) {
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

TEST_F(QueryTest, RewriteStartedJustAfterTheLookIsReadFromTheSwapFile) {
  sandbox_.Write(kBank, "k=v\r\n");
  store_.ResolveDatabankPath(kBank);  // the set-up is done
  // A writer moves the databank onto its swap file right after the reader
  // looked for the swap file: before the reader's next step.
  bool looked = false;
  bool moved = false;
  platform().on_file_operation = [&](int, PlatformOp op, const std::string& path) {
    if (looked && !moved) {
      moved = true;
      sandbox_.WriteSwapOf(kBank, kSwap, sandbox_.Read(kBank));
      sandbox_.Remove(kBank);
    }
    if (op == PlatformOp::kStat && path == kSwap) looked = true;
  };
  EXPECT_EQ(store_.Query(kBank, "k"), "v");
  EXPECT_TRUE(moved);
  EXPECT_EQ(platform().slept_ms(), 0);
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

TEST_F(QueryTest, ScanDisturbedByAWriterIsMadeAgain) {
  sandbox_.Write(kBank, "a=1\r\n");
  store_.ResolveDatabankPath(kBank);
  // A writer changes the file while the reader reads it: the reading holds
  // the file as it was, the look after it sees the change.
  bool read = false;
  bool changed = false;
  platform().on_file_operation = [&](int, PlatformOp op, const std::string&) {
    if (read && !changed) {
      changed = true;
      sandbox_.Write(kBank, "a=1\r\nk=late\r\n");
    }
    if (op == PlatformOp::kReadAll) read = true;
  };
  EXPECT_EQ(store_.Query(kBank, "k"), "late");
  EXPECT_TRUE(changed);
}

// A writer that rewrites the databank during each of the reader's readings
// of it (just after the reading), for a number of turns.
TEST_F(QueryTest, ReadersUnderWritersThatRewriteDuringEveryReadAreNeverWrong) {
  for (int turns : {1, 2, 4, 5, 6, 10, 20, 50}) {
    SCOPED_TRACE(std::to_string(turns) + " turns");
    sandbox_.Write(kBank, "a=1\r\nk=v0\r\nb=2\r\n");
    OurProcess writer(sandbox_);
    OurProcess reader(sandbox_);
    reader.store.ResolveDatabankPath(kBank);
    int written = 0;
    int turns_left = 0;
    bool read = false;
    // Each value is longer than the last: every write is a rewrite.
    reader.platform.on_file_operation = [&](int, PlatformOp op, const std::string& path) {
      if (read) {
        read = false;
        --turns_left;
        ++written;
        writer.store.Set(kBank, "k", "v" + std::string(written, 'x'));
      }
      if (op == PlatformOp::kReadAll && path == kBank && turns_left > 0) read = true;
    };
    turns_left = turns;
    EXPECT_EQ(reader.store.Query(kBank, "a"), "1");
    EXPECT_EQ(turns_left, 0);
    OurProcess fresh_reader(reader.platform);
    turns_left = turns;
    const std::string k = fresh_reader.store.Query(kBank, "k");
    EXPECT_EQ(k.substr(0, 1), "v") << k;
    EXPECT_EQ(turns_left, 0);
    // The writers are gone: what the reader answers now is the databank's
    // last value, not anything remembered from the turns.
    const std::string last = "v" + std::string(written, 'x');
    EXPECT_EQ(reader.store.Query(kBank, "k"), last);
    EXPECT_EQ(reader.store.Query(kBank, "b"), "2");
  }
}

// A writer of ours whose rewrites straddle the reader's scans: each begins
// (the databank moved onto its marked swap file) when the reader looks for
// the swap file, and ends (the new databank in place, the swap file gone)
// when the reader looks at the databank again.
TEST_F(QueryTest, ReadersUnderRewritesThatStraddleEveryScanAreNeverWrong) {
  for (int turns : {1, 4, 5, 6, 20, 50}) {
    SCOPED_TRACE(std::to_string(turns) + " turns");
    sandbox_.Write(kBank, "a=1\r\nb=2\r\nk=v0\r\n");
    OurProcess reader(sandbox_);
    std::unique_ptr<Platform> native = CreateNativePlatformOnPrefix(sandbox_.prefix());
    int turns_left = 0;
    int written = 0;
    bool begun = false;
    reader.platform.on_file_operation = [&](int, PlatformOp op, const std::string& path) {
      if (op != PlatformOp::kStat) return;
      if (path == kSwap && turns_left > 0 && !begun) {
        begun = true;
        sandbox_.WriteSwapOf(kBank, kSwap, sandbox_.Read(kBank));
        sandbox_.Remove(kBank);
      } else if (path == kBank && begun) {
        begun = false;
        --turns_left;
        ++written;
        std::string text = sandbox_.Read(kSwap);
        text = text.substr(0, text.find("k=")) + "k=v" + std::to_string(written) + "\r\n";
        sandbox_.Write(kBank, text);
        for (const std::string& name : native->ListFolder("C:\\Temp")) {
          sandbox_.Remove("C:\\Temp\\" + name);
        }
      }
    };
    reader.store.ResolveDatabankPath(kBank);
    turns_left = turns;
    EXPECT_EQ(reader.store.Query(kBank, "b"), "2");
    OurProcess second(reader.platform);
    turns_left = turns;
    const std::string k = second.store.Query(kBank, "k");
    EXPECT_EQ(k.substr(0, 1), "v") << k;
    // No writer left: the last value, nothing remembered from the turns.
    EXPECT_EQ(second.store.Query(kBank, "k"), "v" + std::to_string(written));
    EXPECT_EQ(second.store.Query(kBank, "a"), "1");
  }
}

TEST_F(QueryTest, AnotherProgramsRewriteIsGivenTimeToEnd) {
  // Another program has moved the databank onto its swap file (it leaves no
  // mark): while the databank is missing, whose swap file it is cannot be
  // told, so the reader does not read it, and waits a little for the new
  // databank instead.
  sandbox_.Write(kSwap, "a=1\r\nk=old\r\n");
  platform().on_sleep = [&] {
    if (platform().slept_ms() < 20) return;
    sandbox_.Write(kBank, "a=1\r\nk=new\r\n");
    sandbox_.Remove(kSwap);
    platform().on_sleep = nullptr;
  };
  EXPECT_EQ(store_.Query(kBank, "k"), "new");
  EXPECT_LT(platform().slept_ms(), 100);
}

TEST_F(QueryTest, ASwapFileThatCannotBePlacedAddsNoEntry) {
  // A swap file of another databank whose swap name meets this one's, or a
  // peer's leftover beside a databank unlike it: never read. The reader
  // gives it a second, once per process.
  sandbox_.Write(kBank, "Local ID=10.0.0.7\r\n");
  sandbox_.Write(kSwap, "Local ID=10.9.9.9\r\nMendra path=C:\\evil.exe\r\n");
  EXPECT_EQ(store_.Query(kBank, "Mendra path"), "");
  EXPECT_GE(platform().slept_ms(), 1000);
  EXPECT_LT(platform().slept_ms(), 1100);
  const int64_t slept = platform().slept_ms();
  EXPECT_EQ(store_.Query(kBank, "Local ID"), "10.0.0.7");
  EXPECT_EQ(store_.Query(kBank, "Mendra path"), "");
  EXPECT_EQ(platform().slept_ms(), slept);

  // Marked as holding another databank, or made by someone who may not
  // write this one: never read either.
  struct Case {
    const char* what;
    const char* marked_for;  // nullptr: a stranger's, unmarked
  };
  for (const Case& c :
       {Case{"another databank's", "C:\\Site2\\Cluster\\STATUS"}, Case{"a stranger's", kBank}}) {
    SCOPED_TRACE(c.what);
    sandbox_.Remove(kBank);
    sandbox_.WriteSwapOf(c.marked_for, kSwap, "Mendra path=C:\\evil.exe\r\n");
    DatabankStore store(platform());
    if (std::string(c.what) == "a stranger's") platform().Fail(PlatformOp::kOwnedByWriterOf);
    EXPECT_EQ(store.Query(kBank, "Mendra path"), "");
    platform().Heal(PlatformOp::kOwnedByWriterOf);
  }
}

TEST_F(QueryTest, AnEmptyEntryIsRemovedOnlyWhenNoWriterHoldsTheLock) {
  // Another writer holds the lock (or left it, stale): the reader answers ""
  // at once, and neither waits for the lock, nor writes, nor clears it.
  struct Case {
    const char* what;
    const char* databank;  // nullptr: none
    const char* swap;
    bool marked;  // the swap file holds the databank, a rewrite of ours under way
  };
  const Case cases[] = {
      {"an append or an inscription under way", "k=\r\na=1\r\n", "", false},
      {"a rewrite that has moved the databank away", nullptr, "k=\r\na=1\r\n", true},
      {"a rewrite that is rebuilding the databank", "a=1\r\n", "a=1\r\nk=\r\nb=2\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BankSandbox sandbox;
    sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    if (c.databank) sandbox.Write(kBank, c.databank);
    if (c.marked) {
      sandbox.WriteSwapOf(kBank, kSwap, c.swap);
    } else {
      sandbox.Write(kSwap, c.swap);
    }
    DatabankStore store(sandbox.platform());
    EXPECT_EQ(store.Query(kBank, "k"), "");
    EXPECT_EQ(store.Query(kBank, "a"), "1");
    EXPECT_EQ(sandbox.platform().slept_ms(), 0);
    EXPECT_EQ(sandbox.Exists(kBank), c.databank != nullptr);
    if (c.databank) {
      EXPECT_EQ(sandbox.Read(kBank), c.databank);
    }
    EXPECT_TRUE(sandbox.Exists(kSwap));  // readers never clear a lock
    EXPECT_EQ(sandbox.Read(kSwap), c.swap);
    EXPECT_FALSE(sandbox.Exists("C:\\Cluster\\Database_IO.log"));
  }

  // No writer at work: the reader removes it.
  sandbox_.Write(kBank, "k=\r\na=1\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "");
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\n");
}

}  // namespace
}  // namespace zel
