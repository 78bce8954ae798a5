// The Linux platform on real files, processes and signals, in a temporary
// Wine-style prefix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/platform.h"
#include "testing/host_prefix.h"
#include "testing/processes.h"
#include "testing/without_root_rights.h"

namespace zel {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

class PosixPlatformTest : public ::testing::Test {
 protected:
  // The native platform on prefix_'s drives (prefix_ is made first).
  PosixPlatformTest() : platform_(CreateNativePlatformOnPrefix(prefix_.prefix())) {
    prefix_.MakeFolder("C:\\Cluster");
  }

  std::string DriveC(const std::string& relative) { return prefix_.drive_c() + "/" + relative; }

  // Waits (bounded, without spinning) until `path` exists; true when it does.
  bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
      if (access(path.c_str(), F_OK) == 0) return true;
      platform_->SleepMs(10);
    }
    return false;
  }

  HostPrefix prefix_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(PosixPlatformTest, FilesAreFoundWithoutRegardToCase) {
  prefix_.WriteFile("C:\\Cluster\\STATUS", "Local ID=1\r\n");
  Platform& p = *platform_;

  EXPECT_TRUE(p.FileExists("C:\\cluster\\status"));
  EXPECT_FALSE(p.FileExists("C:\\Cluster"));  // a folder is no file
  EXPECT_FALSE(p.FileExists("C:\\Cluster\\none"));
  EXPECT_FALSE(p.FileExists("Q:\\Cluster\\STATUS"));
  // A name looked for in vain is looked for again: another process may have
  // created it, in other letters, a moment later.
  EXPECT_FALSE(p.FileExists("C:\\Cluster\\DSP.TMP"));
  prefix_.WriteFile("C:\\Cluster\\dsp.tmp", "");
  EXPECT_TRUE(p.FileExists("C:\\Cluster\\DSP.TMP"));
  // Names that exist are spelled as on disk; a missing one as given.
  EXPECT_EQ(p.StoredPath("C:\\CLUSTER\\DSP.TMP"), "C:\\Cluster\\dsp.tmp");
  ASSERT_TRUE(p.RemoveFile("C:\\Cluster\\DSP.TMP"));
  EXPECT_EQ(p.StoredPath("c:/CLUSTER/Status"), "C:\\Cluster\\STATUS");
  EXPECT_EQ(p.StoredPath("C:\\CLUSTER\\None"), "C:\\Cluster\\None");
  EXPECT_EQ(p.StoredPath("c:\\cluster"), "C:\\Cluster");

  FileInfo info;
  ASSERT_TRUE(p.Stat("C:\\Cluster\\status", &info));
  EXPECT_EQ(info.size, 12);
  struct stat st;
  ASSERT_EQ(stat(DriveC("Cluster/STATUS").c_str(), &st), 0);
  EXPECT_EQ(info.modified_seconds, st.st_mtime);
  EXPECT_FALSE(p.Stat("C:\\Cluster\\none", &info));

  std::string contents;
  ASSERT_TRUE(p.ReadAll("C:\\CLUSTER\\STATUS", &contents));
  EXPECT_EQ(contents, "Local ID=1\r\n");
  EXPECT_FALSE(p.ReadAll("C:\\Cluster\\none", &contents));
}

TEST_F(PosixPlatformTest, IsAbsentOnlyWhenTheFileSystemSaysNothingIsThere) {
  Platform& p = *platform_;
  prefix_.WriteFile("C:\\Cluster\\STATUS", "x");
  prefix_.WriteFile("C:\\Locked\\STATUS", "x");
  EXPECT_FALSE(p.IsAbsent("C:\\cluster\\status"));  // any letter case
  EXPECT_FALSE(p.IsAbsent("C:\\Cluster"));          // a folder is something
  EXPECT_TRUE(p.IsAbsent("C:\\Cluster\\none"));
  EXPECT_TRUE(p.IsAbsent("C:\\None\\STATUS"));        // a folder on the way missing
  EXPECT_TRUE(p.IsAbsent("C:\\Cluster\\STATUS\\x"));  // a file on the way
  EXPECT_TRUE(p.IsAbsent("Q:\\Cluster\\STATUS"));     // no such drive

  // A folder that may not be looked into: what is in it cannot be told.
  OpenPrefixToEveryone(prefix_);
  ASSERT_EQ(chmod(DriveC("Locked").c_str(), 0600), 0);
  WithoutRootRights user;
  ASSERT_TRUE(user.ok());
  EXPECT_FALSE(p.IsAbsent("C:\\Locked\\STATUS"));
  EXPECT_FALSE(p.IsAbsent("C:\\Locked\\none"));
  EXPECT_FALSE(p.FileExists("C:\\Locked\\STATUS"));
  EXPECT_TRUE(p.IsAbsent("C:\\Cluster\\none"));
}

TEST_F(PosixPlatformTest, AppendCreatesThenAddsToTheFileOfAnyCase) {
  Platform& p = *platform_;
  ASSERT_TRUE(Written(p.Append("C:\\Cluster\\PO.in", "one\r\n")));
  ASSERT_TRUE(Written(p.Append("C:\\cluster\\po.IN", "two\r\n")));
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/PO.in")), "one\r\ntwo\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DriveC("Cluster")), {}), 1);

  // A file name in the code page is stored in UTF-8.
  ASSERT_TRUE(Written(p.Append("C:\\Cluster\\caf\xE9", "x")));
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/caf\xC3\xA9")), "x");

  EXPECT_FALSE(Written(p.Append("Q:\\x", "lost")));            // no such drive
  EXPECT_FALSE(Written(p.Append("C:\\NoFolder\\x", "lost")));  // no such folder
  EXPECT_FALSE(Written(p.Append("C:\\Cluster", "lost")));      // a folder
}

// As under Wine: the last name loses its trailing dots and spaces, so a file
// that a Linux program made with them is out of reach, and a path that ends
// with a separator names a folder.
TEST_F(PosixPlatformTest, TrailingDotsAndSpacesNameTheFileWithoutThem) {
  prefix_.WriteFile("C:\\Cluster\\PO.in.", "a Linux program's\r\n");
  Platform& p = *platform_;
  ASSERT_TRUE(Written(p.Append("C:\\Cluster\\PO.in.", "one\r\n")));
  ASSERT_TRUE(Written(p.Append("C:\\Cluster\\po.in ", "two\r\n")));
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/PO.in")), "one\r\ntwo\r\n");
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/PO.in.")), "a Linux program's\r\n");
  EXPECT_TRUE(p.FileExists("C:\\Cluster\\PO.IN. ."));
  EXPECT_EQ(p.StoredPath("C:\\cluster\\po.in. "), "C:\\Cluster\\PO.in");
  EXPECT_EQ(p.CreateExclusive("C:\\Cluster\\PO.in "), CreateResult::kExists);
  ASSERT_TRUE(p.RemoveFile("C:\\Cluster\\PO.in ."));
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/PO.in.")), "a Linux program's\r\n");

  prefix_.WriteFile("C:\\Cluster\\STATUS", "a=1\r\n");
  std::string contents;
  EXPECT_FALSE(p.FileExists("C:\\Cluster\\STATUS\\"));
  EXPECT_FALSE(p.ReadAll("C:\\Cluster\\STATUS\\", &contents));
  EXPECT_FALSE(Written(p.Append("C:\\Cluster\\STATUS\\", "x")));
  EXPECT_FALSE(Written(p.Append("C:\\Cluster\\New\\", "x")));
  EXPECT_EQ(p.CreateExclusive("C:\\Cluster\\Newer\\"), CreateResult::kFailed);
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/STATUS")), "a=1\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DriveC("Cluster")), {}), 2);
}

// A reserved device name reaches a device under Wine: here every file
// operation on it fails at once, and nothing is made, read or removed, not
// even a file of that name that a Linux program made.
TEST_F(PosixPlatformTest, DeviceNamesAreNoFilesForAnyOperation) {
  prefix_.WriteFile("C:\\Cluster\\con", "kept\r\n");
  prefix_.WriteFile("C:\\Cluster\\STATUS", "a=1\r\n");
  Platform& p = *platform_;
  for (const char* device :
       {"C:\\Cluster\\con", "C:\\Cluster\\NUL", "C:\\Cluster\\com1", "C:\\Cluster\\LPT1.log",
        "C:\\Cluster\\AUX .txt", "C:\\Cluster\\con\\.", "C:nul.txt", "C:\\CONIN$"}) {
    SCOPED_TRACE(device);
    FileInfo info;
    std::string contents;
    EXPECT_FALSE(p.FileExists(device));
    EXPECT_FALSE(p.Stat(device, &info));
    EXPECT_EQ(p.StoredPath(device), "");
    EXPECT_FALSE(p.ReadAll(device, &contents));
    EXPECT_EQ(p.Append(device, "x\r\n"), AppendResult::kNotAFile);
    EXPECT_EQ(p.OpenForUpdate(device), nullptr);
    EXPECT_EQ(p.CreateExclusive(device), CreateResult::kFailed);
    EXPECT_FALSE(p.MoveReplacing("C:\\Cluster\\STATUS", device));
    EXPECT_FALSE(p.MoveReplacing(device, "C:\\Cluster\\Other"));
    EXPECT_EQ(p.MoveNoReplace("C:\\Cluster\\STATUS", device), MoveResult::kFailed);
    EXPECT_EQ(p.WriteNewFile(device, "x", "C:\\Cluster\\STATUS"), MoveResult::kFailed);
    EXPECT_FALSE(p.RemoveFile(device));
  }
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/con")), "kept\r\n");
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/STATUS")), "a=1\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DriveC("Cluster")), {}), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix_.drive_c()), {}), 1);
}

// Sets or clears the lock that appenders under Wine hold around their write:
// a POSIX write lock on the byte at offset 2^62.
bool SetAppendLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(1) << 62;
  lock.l_len = 1;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

// Runs an append of "entry" to C:\Cluster\PO.in in a child process while
// this process holds the appenders' lock; `while_held` runs once the child
// has started. Returns the child's AppendResult, and the file as it was just
// before the lock was let go.
struct HeldLockAppend {
  AppendResult result = AppendResult::kFailed;
  std::string before_release;
};

class AppendLockTest : public PosixPlatformTest {
 protected:
  HeldLockAppend AppendWhileHeld(const std::function<void(pid_t)>& while_held) {
    HeldLockAppend outcome;
    prefix_.WriteFile("C:\\Cluster\\PO.in", "");
    std::string po = DriveC("Cluster/PO.in");
    int holder = open(po.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(holder, 0);
    if (!SetAppendLock(holder, F_WRLCK)) {
      close(holder);
      ADD_FAILURE() << "this file system has no record locks";
      return outcome;
    }
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid_t appender = fork();
    if (appender == 0) {
      close(report[0]);
      platform_->SetCloseHandler([] {});  // a close signal is a request, as in kesta
      AppendResult result = platform_->Append("C:\\Cluster\\po.in", "entry\r\n");
      ssize_t ignored = write(report[1], &result, sizeof result);
      (void)ignored;
      _exit(0);
    }
    close(report[1]);
    while_held(appender);
    outcome.before_release = ReadHostFile(po);
    SetAppendLock(holder, F_UNLCK);
    EXPECT_EQ(read(report[0], &outcome.result, sizeof outcome.result),
              static_cast<ssize_t>(sizeof outcome.result));
    close(report[0]);
    int status = 0;
    waitpid(appender, &status, 0);
    close(holder);
    return outcome;
  }
};

TEST_F(AppendLockTest, AppendWaitsWhileAWineAppenderHoldsTheLock) {
  // The lock is let go once the appender pauses between its tries, well
  // within the append's bound: it waited, then wrote under the lock.
  HeldLockAppend outcome = AppendWhileHeld(
      [](pid_t appender) { ASSERT_TRUE(WaitUntil([&] { return Asleep(appender); }, 30)); });
  EXPECT_EQ(outcome.before_release, "");
  EXPECT_EQ(outcome.result, AppendResult::kWritten);
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/PO.in")), "entry\r\n");
}

TEST_F(AppendLockTest, ALockHeldForEverDelaysTheAppendOnlyBrieflyAndACloseEndsTheWait) {
  // A holder that never lets go: after a few seconds the append goes ahead
  // without the lock and says so.
  HeldLockAppend bounded = AppendWhileHeld([](pid_t appender) {
    int status;
    while (waitpid(appender, &status, WNOHANG) == 0) usleep(50 * 1000);
  });
  EXPECT_EQ(bounded.result, AppendResult::kWrittenUnlocked);
  EXPECT_EQ(bounded.before_release, "entry\r\n");

  // A close request (SIGTERM) ends the wait at once.
  HeldLockAppend closed = AppendWhileHeld([](pid_t appender) {
    ASSERT_TRUE(WaitUntil([&] { return Asleep(appender); }, 30));  // in the wait
    kill(appender, SIGTERM);
    int status;
    while (waitpid(appender, &status, WNOHANG) == 0) usleep(10 * 1000);
  });
  EXPECT_EQ(closed.result, AppendResult::kWrittenUnlocked);
  EXPECT_EQ(closed.before_release, "entry\r\n");
}

TEST_F(PosixPlatformTest, UpdateFileReadsAndWritesInPlace) {
  prefix_.WriteFile("C:\\Cluster\\STATUS", "Kesta running=No \r\n");
  auto file = platform_->OpenForUpdate("C:\\Cluster\\status");
  ASSERT_NE(file, nullptr);
  std::string bytes;
  ASSERT_TRUE(file->Read(14, 3, &bytes));
  EXPECT_EQ(bytes, "No ");
  ASSERT_TRUE(file->Write(14, "Yes"));
  ASSERT_TRUE(file->Read(16, 100, &bytes));
  EXPECT_EQ(bytes, "s\r\n");  // fewer at the end of the file
  ASSERT_TRUE(file->Read(100, 5, &bytes));
  EXPECT_EQ(bytes, "");
  file.reset();
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/STATUS")), "Kesta running=Yes\r\n");

  EXPECT_EQ(platform_->OpenForUpdate("C:\\Cluster\\none"), nullptr);
  EXPECT_EQ(platform_->OpenForUpdate("C:\\Cluster"), nullptr);
}

TEST_F(PosixPlatformTest, CreateExclusiveTellsExistingFromFailed) {
  Platform& p = *platform_;
  EXPECT_EQ(p.CreateExclusive("C:\\Cluster\\DSP.x.TMP"), CreateResult::kCreated);
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/DSP.x.TMP")), "");
  EXPECT_EQ(p.CreateExclusive("C:\\Cluster\\DSP.x.TMP"), CreateResult::kExists);
  EXPECT_EQ(p.CreateExclusive("c:\\cluster\\dsp.X.tmp"), CreateResult::kExists);
  EXPECT_EQ(p.CreateExclusive("C:\\NoFolder\\DSP.x.TMP"), CreateResult::kFailed);
  EXPECT_EQ(p.CreateExclusive("Q:\\DSP.x.TMP"), CreateResult::kFailed);
}

// Starts `kRacers` processes that create the lock at the same moment, half of
// them spelling it in capitals when `mixed_case`; counts the outcomes.
void RaceForLock(Platform& platform, bool mixed_case, int* created, int* existing) {
  constexpr int kRacers = 8;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t racers[kRacers];
  for (int i = 0; i < kRacers; ++i) {
    racers[i] = fork();
    ASSERT_GE(racers[i], 0);
    if (racers[i] == 0) {
      close(gate[1]);
      char ignored;
      while (read(gate[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      CreateResult r = platform.CreateExclusive(mixed_case && i % 2 ? "C:\\Cluster\\LOCK.TMP"
                                                                    : "C:\\Cluster\\lock.tmp");
      _exit(r == CreateResult::kCreated ? 0 : r == CreateResult::kExists ? 1 : 2);
    }
  }
  close(gate[0]);
  close(gate[1]);  // everyone starts now
  *created = *existing = 0;
  for (pid_t racer : racers) {
    int status = 0;
    ASSERT_EQ(waitpid(racer, &status, 0), racer);
    ASSERT_TRUE(WIFEXITED(status));
    *created += WEXITSTATUS(status) == 0;
    *existing += WEXITSTATUS(status) == 1;
  }
}

TEST_F(PosixPlatformTest, CreateExclusiveHasOneWinnerAmongProcesses) {
  for (int round = 0; round < 5; ++round) {
    int created, existing;
    RaceForLock(*platform_, false, &created, &existing);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(existing, 7);
    ASSERT_TRUE(platform_->RemoveFile("C:\\Cluster\\lock.tmp"));
  }
}

TEST_F(PosixPlatformTest, CreateExclusiveNeverHasTwoWinnersInDifferentCase) {
  for (int round = 0; round < 5; ++round) {
    int created, existing;
    RaceForLock(*platform_, true, &created, &existing);
    // Both spellings may lose the same race and back off; never both win.
    EXPECT_LE(created, 1);
    EXPECT_EQ(created + existing, 8);
    for (const auto& entry : std::filesystem::directory_iterator(DriveC("Cluster"))) {
      std::filesystem::remove(entry.path());
    }
  }
}

TEST_F(PosixPlatformTest, MoveReplacesTheTargetOfAnyCase) {
  prefix_.WriteFile("C:\\Cluster\\STATUS", "old databank");
  prefix_.WriteFile("C:\\Cluster\\DSP.TMP", "");
  Platform& p = *platform_;
  ASSERT_TRUE(p.MoveReplacing("C:\\cluster\\status", "C:\\Cluster\\dsp.tmp"));
  EXPECT_FALSE(p.FileExists("C:\\Cluster\\STATUS"));
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/DSP.TMP")), "old databank");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DriveC("Cluster")), {}), 1);

  ASSERT_TRUE(p.MoveReplacing("C:\\Cluster\\DSP.TMP", "C:\\New"));
  EXPECT_EQ(ReadHostFile(DriveC("New")), "old databank");
  EXPECT_FALSE(p.MoveReplacing("C:\\Cluster\\none", "C:\\New"));
  EXPECT_FALSE(p.MoveReplacing("C:\\New", "Q:\\New"));
  EXPECT_FALSE(p.MoveReplacing("C:\\Cluster", "C:\\Folder"));
  EXPECT_EQ(ReadHostFile(DriveC("New")), "old databank");

  EXPECT_TRUE(p.RemoveFile("c:\\new"));
  EXPECT_FALSE(p.FileExists("C:\\New"));
  EXPECT_FALSE(p.RemoveFile("C:\\New"));
  EXPECT_FALSE(p.RemoveFile("C:\\Cluster"));
}

TEST_F(PosixPlatformTest, ListFolderNamesTheFilesAsStored) {
  prefix_.WriteFile("C:\\Temp\\DSP.Root.FileLoc.TMP", "");
  prefix_.WriteFile("C:\\Temp\\Caf\xE9.TMP", "x");
  prefix_.MakeFolder("C:\\Temp\\Sub");
  std::vector<std::string> names = platform_->ListFolder("c:\\TEMP");  // any letter case
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Caf\xE9.TMP", "DSP.Root.FileLoc.TMP"}));
  EXPECT_EQ(platform_->ListFolder("C:\\Temp\\").size(), 2u);
  EXPECT_TRUE(platform_->ListFolder("C:\\Temp\\Sub").empty());
  EXPECT_TRUE(platform_->ListFolder("C:\\Missing").empty());
  EXPECT_TRUE(platform_->ListFolder("Q:\\").empty());  // a drive with no entry
  // A folder's name is read as Windows reads it in "<folder>\*".
  prefix_.WriteFile("C:\\Temp \\spaced", "");
  prefix_.WriteFile("C:\\con\\inside", "");
  EXPECT_EQ(platform_->ListFolder("C:\\Temp "), std::vector<std::string>{"spaced"});
  EXPECT_EQ(platform_->ListFolder("C:\\CON"), std::vector<std::string>{"inside"});
}

TEST_F(PosixPlatformTest, MoveCopiesAcrossFileSystems) {
  struct stat shm, tmp;
  if (stat("/dev/shm", &shm) != 0 || stat(prefix_.prefix().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "/dev/shm is not a writable file system of its own here";
  }
  std::string other = "/dev/shm/zel-platform-XXXXXX";
  ASSERT_NE(mkdtemp(other.data()), nullptr);
  prefix_.LinkDrive('s', other);
  prefix_.WriteFile("C:\\Cluster\\STATUS", "databank");
  std::ofstream(other + "/DSP.TMP") << "lock";
  chmod(DriveC("Cluster/STATUS").c_str(), 0640);

  EXPECT_TRUE(platform_->MoveReplacing("C:\\Cluster\\STATUS", "S:\\dsp.tmp"));
  EXPECT_FALSE(platform_->FileExists("C:\\Cluster\\STATUS"));
  EXPECT_EQ(ReadHostFile(other + "/DSP.TMP"), "databank");
  struct stat moved;
  ASSERT_EQ(stat((other + "/DSP.TMP").c_str(), &moved), 0);
  EXPECT_EQ(moved.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), {}), 1);  // no copy left over

  EXPECT_TRUE(platform_->MoveReplacing("S:\\DSP.TMP", "C:\\Cluster\\STATUS"));
  EXPECT_EQ(ReadHostFile(DriveC("Cluster/STATUS")), "databank");
  std::filesystem::remove_all(other);
}

TEST(PosixPlatformCommandText, JoinsArgumentsInTheCodePage) {
  char a0[] = "kesta", a1[] = "zel://open", a2[] = "caf\xC3\xA9", a3[] = "\xE4\xB8\xAD";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  EXPECT_EQ(CreateNativePlatform(4, argv)->CommandText(), "zel://open caf\xE9 ?");
  EXPECT_EQ(CreateNativePlatform(4, argv)->Arguments(),
            (std::vector<std::string>{"zel://open", "caf\xE9", "?"}));
  EXPECT_EQ(CreateNativePlatform(1, argv)->CommandText(), "");
  EXPECT_EQ(CreateNativePlatform(0, argv)->CommandText(), "");
  EXPECT_EQ(CreateNativePlatform(3, nullptr)->CommandText(), "");
}

TEST_F(PosixPlatformTest, EnvironmentPathsBecomeWindowsPaths) {
  prefix_.MakeFolder("C:\\Temp");
  std::filesystem::create_symlink(DriveC("Temp"), prefix_.prefix() + "/temp-link");
  ScopedEnv temp("TEMP", prefix_.prefix() + "/temp-link");
  ScopedEnv tmp("TMP", "/");
  ScopedEnv zel("ZEL", "caf\xC3\xA9 \xE4\xB8\xAD");
  ScopedEnv list("ZEL_TEST_LIST", "/usr/bin:/bin");
  unsetenv("ZEL_TEST_UNSET");
  Platform& p = *platform_;
  EXPECT_EQ(p.GetEnv("TEMP"), "C:\\Temp");
  EXPECT_EQ(p.GetEnv("TMP"), "Z:\\");
  EXPECT_EQ(p.GetEnv("ZEL"), "caf\xE9 ?");
  EXPECT_EQ(p.GetEnv("ZEL_TEST_LIST"), "/usr/bin:/bin");
  EXPECT_EQ(p.GetEnv("ZEL_TEST_UNSET"), "");
}

TEST_F(PosixPlatformTest, ProgramPathIsOnTheDriveHoldingTheProgram) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::filesystem::path program(std::string(exe, static_cast<size_t>(n)));
  prefix_.LinkDrive('p', program.parent_path().string());
  auto platform = CreateNativePlatformOnPrefix(prefix_.prefix());
  EXPECT_EQ(platform->ProgramPath(), "P:\\" + program.filename().string());
}

// A script that records its arguments, session, standard input and open
// descriptors in the file named by its first argument.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$1\"\n"
    "{\n"
    "  for a in \"$@\"; do echo \"arg:$a\"; done\n"
    "  echo \"session:$(cut -d' ' -f6 /proc/$$/stat)\"\n"
    "  echo \"stdin:$(readlink /proc/$$/fd/0)\"\n"
    "  echo \"fds:$(ls /proc/$$/fd | tr '\\n' ' ')\"\n"
    "} > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

TEST_F(PosixPlatformTest, StartsProgramsFromWindowsCommandLines) {
  prefix_.WriteProgram("C:\\Cluster\\ZELC", kRecorder);
  prefix_.WriteProgram("C:\\Program Files\\Tool.exe", kRecorder);
  struct Case {
    std::string command_line;
    std::string out;
    std::string more_args;
  } cases[] = {
      // ".EXE" dropped to find a Linux build; letter case ignored.
      {"C:\\cluster\\zelc.EXE " + DriveC("a.out") + " \"two words\" caf\xE9", DriveC("a.out"),
       "arg:two words\narg:caf\xC3\xA9\n"},
      // Unquoted path with a space: found by trying "C:\Program.exe" first.
      {"C:\\Program Files\\TOOL.exe " + DriveC("b.out") + " x\\\"y", DriveC("b.out"), "arg:x\"y\n"},
      {"\"c:/program files/tool\" " + DriveC("c.out"), DriveC("c.out"), ""},
  };
  // A descriptor the program must not inherit.
  int leaked = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 77);
  ASSERT_EQ(leaked, 77);
  for (const Case& c : cases) {
    ASSERT_TRUE(platform_->StartProcess(c.command_line, 4)) << c.command_line;
    ASSERT_TRUE(WaitForFile(c.out)) << c.command_line;
    std::string record = ReadHostFile(c.out);
    EXPECT_NE(record.find("arg:" + c.out + "\n" + c.more_args), std::string::npos) << record;
    EXPECT_EQ(record.find("session:" + std::to_string(getsid(0)) + "\n"), std::string::npos)
        << record;
    EXPECT_NE(record.find("stdin:/dev/null\n"), std::string::npos) << record;
    EXPECT_EQ(record.find(" 77 "), std::string::npos) << record;
  }
  close(leaked);
  // The intermediate process was reaped and the program is not our child.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(PosixPlatformTest, StartFailsWhenNothingCanRun) {
  prefix_.WriteFile("C:\\Cluster\\Data.EXE", "not a program");
  prefix_.WriteProgram("C:\\Cluster\\Garbage",
                       "\x7f"
                       "ELF garbage");
  EXPECT_FALSE(platform_->StartProcess("C:\\Cluster\\Missing.EXE", 4));
  EXPECT_FALSE(platform_->StartProcess("C:\\Cluster\\Data.EXE", 4));     // not executable
  EXPECT_FALSE(platform_->StartProcess("C:\\Cluster\\Garbage.EXE", 6));  // exec refuses it
  EXPECT_FALSE(platform_->StartProcess("C:\\Cluster", 4));               // a folder
  EXPECT_FALSE(platform_->StartProcess("Q:\\ZELC.EXE", 4));
  EXPECT_FALSE(platform_->StartProcess("", 4));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(PosixPlatformTest, CloseSignalsWaitForThePump) {
  int closes = 0;
  platform_->SetCloseHandler([&closes] { ++closes; });
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(kill(getpid(), signal_number), 0);
    EXPECT_EQ(closes, 0) << signal_number;
    platform_->PumpMessages();
    EXPECT_EQ(closes, 1) << signal_number;
    platform_->PumpMessages();  // one signal, one close
    EXPECT_EQ(closes, 1) << signal_number;
    closes = 0;
  }
}

TEST_F(PosixPlatformTest, SignalsStartedIgnoredStayIgnored) {
  signal(SIGHUP, SIG_IGN);
  auto platform = CreateNativePlatformOnPrefix(prefix_.prefix());
  int closes = 0;
  platform->SetCloseHandler([&closes] { ++closes; });
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  platform->PumpMessages();
  EXPECT_EQ(closes, 0);
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  platform->PumpMessages();
  EXPECT_EQ(closes, 1);
  signal(SIGHUP, SIG_DFL);
}

// A close request ends the sleep or wait under way, or the next one when it
// came before it (between a look at the request and the sleep is where a
// request could otherwise go unseen until the sleep's end). Each request
// ends one: the next sleeps on, and the request waits for PumpMessages.
// Whether a sleep was cut short shows in the next wait: when the sleep did
// not take the request, it is still there for that wait.
TEST_F(PosixPlatformTest, ACloseRequestEndsOneSleepOrWait) {
  prefix_.WriteFile("C:\\Cluster\\STATUS", "");
  int closes = 0;
  platform_->SetCloseHandler([&closes] { ++closes; });
  auto watch = platform_->WatchFile("C:\\Cluster\\STATUS");
  constexpr int kLong = 60000;  // a sleep that ran this long would fail the test

  ASSERT_EQ(kill(getpid(), SIGTERM), 0);  // before the sleep
  platform_->SleepMs(kLong);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
  ASSERT_EQ(kill(getpid(), SIGINT), 0);  // before the wait
  EXPECT_EQ(watch->Wait(kLong, WaitMessages::kIgnore), WakeReason::kCloseRequested);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
  EXPECT_EQ(closes, 0);
  platform_->PumpMessages();  // two signals, one request
  EXPECT_EQ(closes, 1);

  // During the sleep: another process sends it once this one sleeps.
  pid_t sender = fork();
  ASSERT_GE(sender, 0);
  if (sender == 0) {
    const pid_t sleeper = getppid();
    WaitUntil([sleeper] { return Asleep(sleeper); }, 30);
    kill(sleeper, SIGTERM);
    _exit(0);
  }
  platform_->SleepMs(kLong);
  EXPECT_EQ(WaitForExit(sender, 30), 0);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
  platform_->PumpMessages();
  EXPECT_EQ(closes, 2);

  // A request handled before the sleep does not end it.
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  platform_->PumpMessages();
  EXPECT_EQ(closes, 3);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
}

// Every way the cluster's programs write a databank, and a file of the name
// made anew in other letters, wakes the watch, whichever process writes. A
// change made before the wait is kept for it; several count as one.
TEST_F(PosixPlatformTest, AWatchSeesEveryWriteOfItsFile) {
  prefix_.WriteFile("C:\\Cluster\\STATUS", "ZELC running=No \r\n");
  prefix_.WriteFile("C:\\Cluster\\Other", "x");
  auto watch = platform_->WatchFile("C:\\cluster\\status");
  Platform& p = *platform_;
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"an append", [&] { p.Append("C:\\Cluster\\STATUS", "Local ID=1\r\n"); }},
      {"a write in place", [&] { p.OpenForUpdate("C:\\Cluster\\STATUS")->Write(13, "Yes"); }},
      {"a rewrite: moved away, a new file linked in",
       [&] {
         p.MoveReplacing("C:\\Cluster\\STATUS", "C:\\Cluster\\DSP.TMP");
         p.WriteNewFile("C:\\Cluster\\STATUS", "ZELC running=Yes\r\n", "C:\\Cluster\\DSP.TMP");
       }},
      {"another file renamed onto it",
       [&] { p.MoveReplacing("C:\\Cluster\\DSP.TMP", "C:\\Cluster\\STATUS"); }},
      {"a write by another process", [&] { prefix_.WriteFile("C:\\Cluster\\STATUS", "a=1\r\n"); }},
      {"new times", [&] { utimensat(AT_FDCWD, DriveC("Cluster/STATUS").c_str(), nullptr, 0); }},
      {"made anew in other letters",
       [&] {
         p.RemoveFile("C:\\Cluster\\STATUS");
         prefix_.WriteFile("C:\\Cluster\\Status", "a=1\r\n");
       }},
      {"many writes",
       [&] {
         for (int i = 0; i < 100; ++i) p.Append("C:\\Cluster\\Status", "b=1\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    EXPECT_EQ(watch->Wait(60000, WaitMessages::kIgnore), WakeReason::kChanged);
    EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);  // one wake for all
  }

  // Other files of the folder, and reading the file, do not wake it.
  p.Append("C:\\Cluster\\Other", "y");
  p.WriteNewFile("C:\\Cluster\\Third", "z", "");
  std::string contents;
  p.ReadAll("C:\\Cluster\\STATUS", &contents);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
}

// Where the name is a link, the file it leads to is the one written, in its
// own folder: that folder is watched too.
TEST_F(PosixPlatformTest, AWatchThroughALinkSeesTheFileItLeadsTo) {
  prefix_.MakeFolder("C:\\Elsewhere");
  prefix_.WriteFile("C:\\Elsewhere\\STATUS", "a=1\r\n");
  ASSERT_EQ(symlink(DriveC("Elsewhere/STATUS").c_str(), DriveC("Cluster/STATUS").c_str()), 0);
  auto watch = platform_->WatchFile("C:\\Cluster\\STATUS");
  prefix_.WriteFile("C:\\Elsewhere\\STATUS", "a=2\r\n");
  EXPECT_EQ(watch->Wait(60000, WaitMessages::kIgnore), WakeReason::kChanged);
}

// Where the folder cannot be watched, the watch reports nothing: its waits
// run to their bound, or end on a close request.
TEST_F(PosixPlatformTest, AWatchThatCannotBeSetReportsNothing) {
  for (const char* path : {"C:\\NoFolder\\STATUS", "Q:\\STATUS", "STATUS", ""}) {
    SCOPED_TRACE(path);
    auto watch = platform_->WatchFile(path);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->Wait(1, WaitMessages::kWake), WakeReason::kBound);
  }
}

TEST_F(PosixPlatformTest, WarningGoesToStandardError) {
  std::string captured = DriveC("stderr.txt");
  int saved = dup(STDERR_FILENO);
  int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, STDERR_FILENO);
  close(file);
  platform_->ShowWarning("Size of STATUS caf\xE9", "ZEL STATUS subsystem");
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(ReadHostFile(captured), "ZEL STATUS subsystem: Size of STATUS caf\xC3\xA9\n");
}

TEST_F(PosixPlatformTest, NowIsTheLocalTime) {
  time_t before = time(nullptr);
  LocalTime now = platform_->Now();
  struct tm civil;
  localtime_r(&before, &civil);
  EXPECT_EQ(now.year, civil.tm_year + 1900);
  EXPECT_EQ(now.month, civil.tm_mon + 1);
  EXPECT_EQ(now.day, civil.tm_mday);  // (a run across midnight would fail here; it's a few µs)
  EXPECT_GE(now.nanosecond, 0);
  EXPECT_LT(now.nanosecond, 1000000000);
}

}  // namespace
}  // namespace zel
