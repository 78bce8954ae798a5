/*
 * Tests DatabankStore::Set and RemoveEntry against a sandboxed platform by checking the exact
 * bytes of the databank after each write. The write paths covered are: an append of a new entry;
 * an inscription over an existing line's room, padded with spaces; a skip when the value is
 * already recorded (letter case aside); and a rewrite that drops the key's entries and appends the
 * new entry at the end. Further tests check that every write holds the swap lock and waits for
 * another writer's lock. They also cover the fallback when a line moves, the refusals and failures
 * the I/O log reports, and that failed writes are not remembered by the caches.
 */
#include <gtest/gtest.h>

#include "databank/store.h"
#include "testing/bank_sandbox.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\STATUS";
constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";
// The I/O log lies beside the databank; the tests expect it to stay absent whenever nothing was
// refused or failed.
constexpr char kLog[] = "C:\\Cluster\\Database_IO.log";

class SetTest : public ::testing::Test {
 protected:
  SetTest() {
    // Gives the store its temporary folder, where the swap file of every write is made.
    sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    store_.ResolveDatabankPath("C:\\FileLoc");  // the set-up is done
    // Counts start at zero after path resolution, so each test counts only the platform calls of
    // its own Sets.
    platform().ResetCalls();
  }
  TestPlatform& platform() { return sandbox_.platform(); }
  BankSandbox sandbox_;
  // Declared after sandbox_, so the platform it is handed already exists when the store is built.
  DatabankStore store_{sandbox_.platform()};
};

TEST_F(SetTest, EachMethodLeavesTheFileByteExact) {
  struct Case {
    const char* before;  // nullptr: no file
    const char* key;
    const char* value;
    const char* after;  // nullptr: no file
  };
  // Worked rooms: in "key=abcdef" the value's room is 6 bytes, so "xy" is written as "xy" plus 4
  // spaces and the line keeps its length. For "  K = old  " the room " old  " is 6 bytes, giving
  // "new   ". With "ab" (room 2), "abcdef" does not fit, so the line is dropped and the entry
  // appended. An empty value removes every entry of the key, blank lines, lines starting with "=",
  // and empty entries such as "z=". It leaves an empty file, or none when there was no file.
  const Case cases[] = {
      // append
      {nullptr, "k", "v", "k=v\r\n"},
      {"a=1\r\n", " k ", " v ", "a=1\r\nk=v\r\n"},
      {"a=1", "k", "v", "a=1\r\nk=v\r\n"},  // a last line without line end stays whole
      {"k here\r\n", "k", "v", "k here\r\nk=v\r\n"},
      // inscription
      {"a=1\r\nkey=old\r\nb=2\r\n", "key", "ABC", "a=1\r\nkey=ABC\r\nb=2\r\n"},
      {"key=abcdef\r\n", "KEY", "xy", "key=xy    \r\n"},
      {"  K = old  \r\n", "k", "new", "  K =new   \r\n"},
      {"k=abc\r\nk=def\r\n", "k", "xy", "k=xy \r\nk=def\r\n"},
      {"a=1\nkey=abcdef\nb=2\n", "key", "xy", "a=1\nkey=xy    \nb=2\n"},  // LF-only lines
      // already recorded
      {"key=ABC\r\n", "key", "abc", "key=ABC\r\n"},
      {"k=1\r\nk=2\r\n", "k", "1", "k=1\r\nk=2\r\n"},
      {"a=1\r\nkey=ab  \r\nb=2\r\n", "key", "abcd", "a=1\r\nkey=abcd\r\nb=2\r\n"},  // the room
      // standard method
      {"a=1\r\nkey=ab\r\nb=2\r\n", "key", "abcdef", "a=1\r\nb=2\r\nkey=abcdef\r\n"},
      {"a=1\r\nkey=ab  \r\nb=2\r\n", "key", "abcde", "a=1\r\nb=2\r\nkey=abcde\r\n"},  // one more
      {"x\r\n\r\n=y\r\nk=1\r\nz=\r\nK=2\r\n", "k", "", "x\r\n"},
      {"a=1\r\n", "k", "", "a=1\r\n"},
      {"b64=QUJD==\r\nk=1\r\n", "k", "", "b64=QUJD==\r\n"},  // a value ending in "=" survives
      {"a=1   \r\nk=1\r\n", "k", "", "a=1   \r\n"},
      {"k=1\r\n", "k", "", ""},
      {nullptr, "k", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before ? c.before : "(none)") + " <- " + c.key + "=" + c.value);
    // A fresh sandbox and store for each case, so no cache or file carries over from the case
    // before.
    BankSandbox sandbox;
    sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    if (c.before) sandbox.Write(kBank, c.before);
    DatabankStore store(sandbox.platform());
    store.Set(kBank, c.key, c.value);
    // An empty value on a missing databank must not create the file, while removing the last entry
    // leaves an empty file.
    EXPECT_EQ(sandbox.Exists(kBank), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(sandbox.Read(kBank), c.after);
    }
    EXPECT_FALSE(sandbox.Exists(kSwap));
    EXPECT_FALSE(sandbox.Exists(kLog));
  }
}

// Only the changed byte runs are written. From "abcdef" to "aXcdeY" the runs at offsets 1 and 5
// give 2 writes. "aX" then overwrites "cdeY" with spaces in 1 more. "aXc" changes only offset 2,
// for 1 more.
TEST_F(SetTest, InscriptionWritesOnlyTheBytesThatDiffer) {
  sandbox_.Write(kBank, "key=abcdef\r\n");
  store_.Set(kBank, "key", "aXcdeY");
  EXPECT_EQ(sandbox_.Read(kBank), "key=aXcdeY\r\n");
  EXPECT_EQ(platform().Calls(PlatformOp::kUpdateWrite), 2);
  store_.Set(kBank, "key", "aX");
  EXPECT_EQ(sandbox_.Read(kBank), "key=aX    \r\n");
  EXPECT_EQ(platform().Calls(PlatformOp::kUpdateWrite), 3);
  store_.Set(kBank, "key", "aXc");  // fits the room again
  EXPECT_EQ(sandbox_.Read(kBank), "key=aXc   \r\n");
  EXPECT_EQ(platform().Calls(PlatformOp::kUpdateWrite), 4);
  // No replacing move, so none of these three values caused a rewrite.
  EXPECT_EQ(platform().Calls(PlatformOp::kMoveReplacing), 0);
}

// A blank databank name, a blank key, or a path ending in a backslash (a folder) is dropped before
// any lock or append.
TEST_F(SetTest, EmptyNameKeyOrDirectoryWriteNothing) {
  store_.Set("  ", "k", "v");
  store_.Set(kBank, " ", "v");
  store_.Set("C:\\Cluster\\", "k", "v");
  EXPECT_EQ(platform().Calls(PlatformOp::kAppend), 0);
  EXPECT_EQ(platform().Calls(PlatformOp::kCreateExclusive), 0);
  EXPECT_FALSE(sandbox_.Exists(kBank));
}

TEST_F(SetTest, SameSetTwiceIsSkippedByTheWriteCache) {
  sandbox_.Write(kBank, "a=1\r\n");
  store_.Set(kBank, "k", "v");
  platform().ResetCalls();
  store_.Set(kBank, "k", "v");
  // The repeated identical Set is answered from the write cache without reading the file or taking
  // the lock.
  EXPECT_EQ(platform().Calls(PlatformOp::kReadAll), 0);
  EXPECT_EQ(platform().Calls(PlatformOp::kCreateExclusive), 0);
  // Letter case counts for the write cache: the file is looked at (what the
  // write left, confirmed by one reading) and holds the value already.
  store_.Set(kBank, "k", "V");
  EXPECT_EQ(platform().Calls(PlatformOp::kReadAll), 1);
  EXPECT_EQ(platform().Calls(PlatformOp::kCreateExclusive), 0);
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\nk=v\r\n");
}

TEST_F(SetTest, AlreadyRecordedInAnotherCaseIsAnsweredAsSet) {
  sandbox_.Write(kBank, "k=ABC\r\n");
  // "abc" matches "ABC" with letter case aside, so the file stays as it is. Query still answers
  // the value last set.
  store_.Set(kBank, "k", "abc");
  EXPECT_EQ(sandbox_.Read(kBank), "k=ABC\r\n");
  EXPECT_EQ(platform().Calls(PlatformOp::kCreateExclusive), 0);  // nothing to write, no lock
  EXPECT_EQ(store_.Query(kBank, "k"), "abc");
}

TEST_F(SetTest, RemoveEntryTakesEveryEntryOfTheKeyOut) {
  sandbox_.Write(kBank, "k=1\r\na=1\r\nK=2\r\n");
  // Both the path and the key are trimmed, and the key matches "k" and "K" alike.
  store_.RemoveEntry(" " + std::string(kBank), "  K ");
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "");
}

TEST_F(SetTest, KeysWithEqualsAndLineBreaksAreRefused) {
  sandbox_.Write(kBank, "a=1\r\n");
  // Keys with "=" or line breaks, and values with any line break including a lone CR, are refused.
  // This keeps a single Set from forging a second entry.
  const char* cases[][2] = {
      {"a=b", "v"}, {"a\r\nb", "v"}, {"a\nb", "v"}, {"k", "v\r\nforged=1"}, {"k", "v\r"},
  };
  for (const auto& c : cases) {
    store_.Set(kBank, c[0], c[1]);
  }
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\n");
  std::string log = sandbox_.Read(kLog);
  EXPECT_NE(log.find("| !!! Set refused for [C:\\Cluster\\STATUS]: the key contains \"=\".\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("the value contains a line break"), std::string::npos);
  int refusals = 0;  // each refusal said once
  for (size_t at = log.find("!!! Set refused"); at != std::string::npos;
       at = log.find("!!! Set refused", at + 1)) {
    ++refusals;
  }
  // Five refused Sets, so five log lines.
  EXPECT_EQ(refusals, 5);
}

TEST_F(SetTest, EveryWriteHappensUnderTheSwapLock) {
  store_.ResolveDatabankPath(kBank);
  int appends = 0;
  int new_files = 0;
  // Every append to the databank, every open for update, and every new file must happen while the
  // swap file exists.
  platform().on_file_operation = [&](int, PlatformOp op, const std::string& path) {
    if (op == PlatformOp::kAppend && path == kBank) {
      ++appends;
      EXPECT_TRUE(sandbox_.Exists(kSwap));
    }
    if (op == PlatformOp::kOpenForUpdate) {
      EXPECT_TRUE(sandbox_.Exists(kSwap));
    }
    if (op == PlatformOp::kWriteNewFile) {
      ++new_files;
      EXPECT_TRUE(sandbox_.Exists(kSwap));
    }
  };
  store_.Set(kBank, "k", "abc");     // append
  // "x" fits the 3-byte room of "abc", so this is an inscription. "abcdef" does not, so the third
  // Set rewrites: the one new file counted.
  store_.Set(kBank, "k", "x");       // inscription
  store_.Set(kBank, "k", "abcdef");  // rewrite
  EXPECT_EQ(appends, 1);
  EXPECT_EQ(new_files, 1);
  EXPECT_EQ(sandbox_.Read(kBank), "k=abcdef\r\n");
  EXPECT_FALSE(sandbox_.Exists(kSwap));
}

TEST_F(SetTest, WriterWaitsForAnotherWritersLock) {
  sandbox_.Write(kBank, "a=1\r\n");
  sandbox_.Write(kSwap, "");
  // Stands in for another writer: after 2000 ms of waiting it writes its own line and releases its
  // lock.
  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 2000 && sandbox_.Exists(kSwap)) {
      sandbox_.Write(kBank, "a=1\r\nb=2\r\n");  // what the other writer wrote
      sandbox_.Remove(kSwap);
    }
  };
  store_.Set(kBank, "k", "v");
  // The append lands after the other writer's line, because the file is read only once the lock is
  // taken.
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\nb=2\r\nk=v\r\n");
  EXPECT_GE(platform().slept_ms(), 2000);
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

TEST_F(SetTest, InscriptionFallsBackWhenTheLineMoved) {
  sandbox_.Write(kBank, "a=1\r\nkey=abcdef\r\nb=2\r\n");
  store_.ResolveDatabankPath(kBank);
  // Between finding the line and writing it, another program shifts the line. The stale offset
  // must not be written to, so Set falls back to a rewrite.
  platform().on_file_operation = [&](int, PlatformOp op, const std::string&) {
    // Another program puts a line in front between the search and the write.
    if (op == PlatformOp::kOpenForUpdate) {
      sandbox_.Write(kBank, "new=1\r\na=1\r\nkey=abcdef\r\nb=2\r\n");
    }
  };
  store_.Set(kBank, "key", "xy");
  EXPECT_EQ(sandbox_.Read(kBank), "new=1\r\na=1\r\nb=2\r\nkey=xy\r\n");
  EXPECT_EQ(platform().Calls(PlatformOp::kUpdateWrite), 0);
  EXPECT_EQ(store_.Query(kBank, "key"), "xy");
}

TEST_F(SetTest, RewriteWithoutASwapFileIsGivenUpButAppendsGoAhead) {
  // The temporary folder does not exist, so no swap file can be made. Appends go ahead without the
  // lock; the rewrite is given up.
  sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\NoSuchFolder\r\n");
  DatabankStore store(platform());
  sandbox_.Write(kBank, "k=ab\r\n");
  store.Set(kBank, "new", "1");
  store.Set(kBank, "k", "abcdef");
  EXPECT_EQ(sandbox_.Read(kBank), "k=ab\r\nnew=1\r\n");
  std::string log = sandbox_.Read(kLog);
  EXPECT_NE(log.find("could not be created. No write lock."), std::string::npos);
  EXPECT_NE(log.find("!!! Rewrite of [C:\\Cluster\\STATUS] given up: no swap file."),
            std::string::npos);
}

TEST_F(SetTest, AFailedWriteLeavesTheFileSaysWhyAndIsNotRemembered) {
  struct Case {
    const char* what;
    const char* before;
    const char* value;    // set for "k"
    PlatformOp fault;     // fails ...
    bool for_good;        // ... until healed, or once
    const char* log;      // what the I/O log says
    const char* retried;  // the file once the same write is made again
  };
  const Case cases[] = {
      {"an append that fails", "a=1\r\n", "v", PlatformOp::kAppend, false,
       "| !!! Append to [C:\\Cluster\\STATUS] failed. The file is as it was.\r\n",
       "a=1\r\nk=v\r\n"},
      {"an inscription that cannot write", "k=abc\r\n", "xyz", PlatformOp::kUpdateWrite, false,
       "| !!! Inscription into [C:\\Cluster\\STATUS] failed.\r\n", "k=xyz\r\n"},
      // A protected databank (read-only, or held by another program): it is
      // not replaced by a rewritten copy either.
      {"an inscription into a file that cannot be opened for writing", "a=1\r\nk=abc\r\n", "xy",
       PlatformOp::kOpenForUpdate, true,
       "| !!! Inscription into [C:\\Cluster\\STATUS] failed: the file cannot be opened for "
       "writing.\r\n",
       "a=1\r\nk=xy \r\n"},
      {"a rewrite of a file that cannot be opened for writing", "a=1\r\nk=abc\r\n", "abcdefgh",
       PlatformOp::kOpenForUpdate, true,
       "| !!! Rewrite of [C:\\Cluster\\STATUS] given up: the file cannot be written.\r\n",
       "a=1\r\nk=abcdefgh\r\n"},
      {"a rewrite that cannot move the databank", "k=ab\r\n", "abcdef", PlatformOp::kMoveReplacing,
       false,
       "| !!! Swap conflict [C:\\Temp\\DSP.Cluster.STATUS.TMP] cannot move [C:\\Cluster\\STATUS]. "
       "Write given up.\r\n",
       "k=abcdef\r\n"},
      {"a rewrite that cannot write the new databank", "a=1\r\nk=ab\r\n", "abcdef",
       PlatformOp::kWriteNewFile, false,
       "| !!! Rewrite of [C:\\Cluster\\STATUS] failed. Databank restored.\r\n",
       "a=1\r\nk=abcdef\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BankSandbox sandbox;
    sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    sandbox.Write(kBank, c.before);
    DatabankStore store(sandbox.platform());
    const std::string old_value = store.Query(kBank, "k");
    // A count of -1 fails the operation until Heal; 1 fails it once.
    sandbox.platform().Fail(c.fault, c.for_good ? -1 : 1);
    store.Set(kBank, "k", c.value);
    sandbox.platform().Heal(c.fault);
    // Whatever failed, the databank must be byte-identical to before and the swap file removed.
    EXPECT_EQ(sandbox.Read(kBank), c.before);
    EXPECT_FALSE(sandbox.Exists(kSwap));
    EXPECT_NE(sandbox.Read(kLog).find(c.log), std::string::npos) << sandbox.Read(kLog);
    // The failed value must not reach the read cache.
    EXPECT_EQ(store.Query(kBank, "k"), old_value);
    store.Set(kBank, "k", c.value);  // tried again, not skipped as done
    EXPECT_EQ(sandbox.Read(kBank), c.retried);
  }
}

// Stamps within one second that keep the file's length are alike: the caches
// must still answer the latest write.
TEST_F(SetTest, InscriptionsWithinOneSecondAreAllRemembered) {
  // Every stat reports the same stamp and identity, so the file's stamp cannot tell these writes
  // apart.
  platform().on_stat = [](const std::string&, FileInfo* info) {
    info->modified_seconds = 1000;
    info->modified_nanoseconds = 0;
    info->id.epoch_ns = 0;
  };
  sandbox_.Write(kBank, "k=xxx\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "xxx");
  store_.Set(kBank, "k", "aaa");
  store_.Set(kBank, "k", "bbb");
  EXPECT_EQ(store_.Query(kBank, "k"), "bbb");
  store_.Set(kBank, "k", "aaa");  // not skipped by the older slot
  // The file had "bbb", so this Set must write even though an older cache slot holds "aaa".
  EXPECT_EQ(sandbox_.Read(kBank), "k=aaa\r\n");
  EXPECT_EQ(store_.Query(kBank, "k"), "aaa");
  store_.Set(kBank, "k", "xxx");
  EXPECT_EQ(store_.Query(kBank, "K"), "xxx");  // not the read cache's old answer
}

}  // namespace
}  // namespace zel
