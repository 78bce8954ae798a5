// The Windows platform against the real Win32 API (run under Wine in CI):
// text conversion at the edge, the command text, files with their share
// modes and letter case, process start with a show-window code, and the
// hidden window with its close requests.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/platform.h"
#include "platform/win32_text.h"

namespace zel {
namespace {

// When this variable names a file, the test program is a child started by
// StartProcess below: it appends "<show-window code>|<command text>|<arguments
// joined by "/">" to that file and ends before any test runs.
constexpr wchar_t kChildReportVariable[] = L"ZEL_PLATFORM_TEST_CHILD_REPORT";

const bool kChildReported = [] {
  wchar_t report[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(kChildReportVariable, report, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  auto platform = CreateNativePlatform(0, nullptr);
  const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
  std::string arguments;
  for (const std::string& argument : platform->Arguments()) {
    arguments += (arguments.empty() ? "" : "/") + argument;
  }
  platform->Append(WideToAnsi(report),
                   std::to_string(show) + "|" + platform->CommandText() + "|" + arguments);
  ExitProcess(0);
  return true;
}();

bool AnsiIsWindows1252() { return GetACP() == 1252; }

TEST(Win32TextTest, ArgumentsFollowTheProgramPathAndItsBlanks) {
  struct Case {
    const wchar_t* line;
    const wchar_t* arguments;
  };
  const Case cases[] = {
      {L"\"C:\\Program Files\\Kesta.exe\" zel://open%20x", L"zel://open%20x"},
      {L"C:\\Cluster\\Kesta.exe zel://open%20x", L"zel://open%20x"},
      {L"Kesta.exe \t  zel://a  b  ", L"zel://a  b  "},    // trailing blanks stay
      {L"\"C:\\a b\\Kesta.exe\"\"zel:x\"", L"\"zel:x\""},  // quotes of the argument stay
      {L"Kesta.exe \"zel://a\"", L"\"zel://a\""},
      {L"\"C:\\a b\\Kesta.exe\"", L""},
      {L"Kesta.exe", L""},
      {L"Kesta.exe   ", L""},
      {L"\"C:\\unterminated zel://x", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArgumentsAfterProgramPath(c.line), c.arguments)
        << "command line: " << WideToAnsi(c.line);
  }
}

TEST(Win32TextTest, AnsiAndWideConvertThroughTheAnsiCodePage) {
  if (!AnsiIsWindows1252()) GTEST_SKIP() << "ANSI code page is " << GetACP();
  EXPECT_EQ(AnsiToWide("caf\xE9 \x80"), L"caf\u00e9 \u20ac");
  EXPECT_EQ(WideToAnsi(L"caf\u00e9 \u20ac"), "caf\xE9 \x80");
  EXPECT_EQ(AnsiToWide(""), L"");
  EXPECT_EQ(WideToAnsi(L""), "");
  // Characters outside the code page become "?", never a look-alike: a
  // full-width quote must not turn into a real quote, nor a Greek letter into
  // a Latin one.
  EXPECT_EQ(WideToAnsi(L"\uff02x\uff02 \u0391"), "?x? ?");
  // And the caller can tell such a text from one with question marks of its own.
  bool whole = true;
  EXPECT_EQ(WideToAnsi(L"snow\u2603", &whole), "snow?");
  EXPECT_FALSE(whole);
  EXPECT_EQ(WideToAnsi(L"snow? caf\u00e9", &whole), "snow? caf\xE9");
  EXPECT_TRUE(whole);
}

// A fresh folder under the Windows temporary directory, removed afterwards.
class Win32FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    static int counter = 0;
    dir_ = WideToAnsi(temp) + "zel-platform-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++counter);
    ASSERT_TRUE(CreateDirectoryW(AnsiToWide(dir_).c_str(), nullptr));
    platform_ = CreateNativePlatform(0, nullptr);
  }

  void TearDown() override {
    if (dir_.empty()) return;
    WIN32_FIND_DATAW found;
    const std::wstring dir = AnsiToWide(dir_);
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = dir + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryW(path.c_str());
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
  }

  std::string PathOf(const std::string& name) const { return dir_ + "\\" + name; }
  std::string Contents(const std::string& path) {
    std::string text;
    EXPECT_TRUE(platform_->ReadAll(path, &text)) << path;
    return text;
  }

  std::string dir_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(Win32FilesTest, AppendWritesAnsiBytesUnchanged) {
  const std::string path = PathOf("FileLoc");
  const std::string line1 = "Temporary path=C:\\Temp\r\n";
  const std::string line2 = "Caf\xE9=cr\xE8me \x80 1\r\n";
  ASSERT_TRUE(Written(platform_->Append(path, line1)));
  ASSERT_TRUE(Written(platform_->Append(path, line2)));
  ASSERT_TRUE(Written(platform_->Append(path, "")));
  EXPECT_EQ(Contents(path), line1 + line2);
  FileInfo info;
  ASSERT_TRUE(platform_->Stat(path, &info));
  EXPECT_EQ(info.size, static_cast<int64_t>(line1.size() + line2.size()));
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  EXPECT_LE(std::llabs(info.modified_seconds - now), 120) << "modified " << info.modified_seconds;
}

TEST_F(Win32FilesTest, AppendsFromManyWritersStayWhole) {
  const std::string path = PathOf("PO.inp");
  constexpr int kWriters = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, &path, w] {
      auto platform = CreateNativePlatform(0, nullptr);
      const std::string line =
          "writer " + std::to_string(w) + " " + std::string(200, 'a' + w) + "\r\n";
      for (int i = 0; i < kLines; ++i) platform->Append(path, line);
    });
  }
  for (auto& t : writers) t.join();
  const std::string text = Contents(path);
  int lines = 0;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    ASSERT_EQ(line.size(), 209u) << "split line: " << line;
    EXPECT_EQ(line.find_first_not_of(line[9], 9), std::string::npos) << line;
    ++lines;
  }
  EXPECT_EQ(start, text.size());
  EXPECT_EQ(lines, kWriters * kLines);
}

// Another appender, through a handle of its own, holding the appenders' lock:
// the byte at 2^62 of the file, locked exclusively.
class AppendLockHolder {
 public:
  explicit AppendLockHolder(const std::string& path)
      : file_(CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    range_.Offset = 0;
    range_.OffsetHigh = 1u << 30;  // 2^62
    locked_ =
        file_ != INVALID_HANDLE_VALUE &&
        LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range_);
  }
  ~AppendLockHolder() {
    Release();
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  AppendLockHolder(const AppendLockHolder&) = delete;
  AppendLockHolder& operator=(const AppendLockHolder&) = delete;

  bool locked() const { return locked_; }
  void Release() {
    if (locked_) UnlockFileEx(file_, 0, 1, 0, &range_);
    locked_ = false;
  }

 private:
  HANDLE file_;
  OVERLAPPED range_ = {};
  bool locked_ = false;
};

TEST_F(Win32FilesTest, AnAppendWaitsForTheLockAnotherHandleHolds) {
  // Held for the whole append: it waits out its bound, then writes without
  // the lock and says so. An append that took no lock, or another byte,
  // would write at once and say kWritten. Let go, the lock is the next
  // append's at once.
  const std::string path = PathOf("PO.in");
  AppendLockHolder holder(path);
  ASSERT_TRUE(holder.locked());
  EXPECT_EQ(platform_->Append(path, "entry\r\n"), AppendResult::kWrittenUnlocked);
  EXPECT_EQ(Contents(path), "entry\r\n");
  holder.Release();
  EXPECT_EQ(platform_->Append(path, "next\r\n"), AppendResult::kWritten);
  EXPECT_EQ(Contents(path), "entry\r\nnext\r\n");
}

TEST_F(Win32FilesTest, StoredPathGivesTheLetterCaseOnDisk) {
  ASSERT_TRUE(Written(platform_->Append(PathOf("Caf\xE9.Bank"), "x")));
  ASSERT_TRUE(CreateDirectoryW(AnsiToWide(PathOf("Folder")).c_str(), nullptr));
  // The last name of the stored path (the folders' spelling: the test below).
  const auto stored_name = [this](const std::string& name) {
    const std::string stored = platform_->StoredPath(PathOf(name));
    return stored.substr(stored.find_last_of('\\') + 1);
  };
  if (AnsiIsWindows1252()) {
    EXPECT_EQ(stored_name("CAF\xC9.bank"), "Caf\xE9.Bank");
  }
  EXPECT_EQ(stored_name("caf\xE9.bank"), "Caf\xE9.Bank");
  EXPECT_EQ(stored_name("FOLDER"), "Folder");
  EXPECT_EQ(stored_name("Missing"), "Missing");  // as given
  EXPECT_EQ(stored_name("Caf*"), "Caf*");        // no wildcard search
  EXPECT_EQ(stored_name("Caf?.Bank"), "Caf?.Bank");
  EXPECT_EQ(platform_->StoredPath(""), "");

  EXPECT_TRUE(platform_->FileExists(PathOf("CAF\xE9.BANK")));
  EXPECT_FALSE(platform_->FileExists(PathOf("Folder")));
  EXPECT_FALSE(platform_->FileExists(PathOf("missing")));
  FileInfo info;
  EXPECT_FALSE(platform_->Stat(PathOf("Folder"), &info));
  EXPECT_FALSE(platform_->Stat(PathOf("missing"), &info));
}

TEST_F(Win32FilesTest, IsAbsentOnlyWhenNothingIsThere) {
  const std::string path = PathOf("STATUS");
  ASSERT_TRUE(Written(platform_->Append(path, "K=v\r\n")));
  EXPECT_FALSE(platform_->IsAbsent(PathOf("status")));
  EXPECT_FALSE(platform_->IsAbsent(dir_));  // a folder is something
  EXPECT_TRUE(platform_->IsAbsent(PathOf("missing")));
  EXPECT_TRUE(platform_->IsAbsent(PathOf("missing\\STATUS")));  // a folder on the way missing
  // A file another program holds open without sharing cannot be read, and is
  // still there.
  HANDLE held = CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string contents;
  EXPECT_FALSE(platform_->ReadAll(path, &contents));
  EXPECT_FALSE(platform_->IsAbsent(path));
  CloseHandle(held);
}

TEST_F(Win32FilesTest, ListFolderNamesTheFilesAsStored) {
  ASSERT_TRUE(Written(platform_->Append(PathOf("Caf\xE9.TMP"), "x")));
  EXPECT_EQ(platform_->CreateExclusive(PathOf("DSP.Root.FileLoc.TMP")), CreateResult::kCreated);
  ASSERT_TRUE(CreateDirectoryW(AnsiToWide(PathOf("Sub")).c_str(), nullptr));
  std::vector<std::string> names = platform_->ListFolder(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Caf\xE9.TMP", "DSP.Root.FileLoc.TMP"}));
  EXPECT_EQ(platform_->ListFolder(dir_ + "\\").size(), 2u);
  EXPECT_TRUE(platform_->ListFolder(PathOf("Sub")).empty());
  EXPECT_TRUE(platform_->ListFolder(PathOf("missing")).empty());
}

TEST_F(Win32FilesTest, CreateExclusiveIsTheWriteLock) {
  const std::string swap = PathOf("DSP.Root.FileLoc.TMP");
  EXPECT_EQ(platform_->CreateExclusive(swap), CreateResult::kCreated);
  EXPECT_EQ(platform_->CreateExclusive(swap), CreateResult::kExists);
  EXPECT_EQ(platform_->CreateExclusive(PathOf("dsp.root.fileloc.tmp")), CreateResult::kExists);
  EXPECT_EQ(platform_->CreateExclusive(PathOf("no folder\\x.TMP")), CreateResult::kFailed);
  EXPECT_EQ(Contents(swap), "");
  EXPECT_TRUE(platform_->RemoveFile(swap));
  EXPECT_FALSE(platform_->RemoveFile(swap));
  EXPECT_EQ(platform_->CreateExclusive(swap), CreateResult::kCreated);
}

TEST_F(Win32FilesTest, MoveReplacesTheTarget) {
  const std::string bank = PathOf("STATUS");
  const std::string swap = PathOf("DSP.Temp.STATUS.TMP");
  ASSERT_TRUE(Written(platform_->Append(bank, "old\r\n")));
  ASSERT_TRUE(Written(platform_->Append(swap, "stale\r\n")));
  EXPECT_TRUE(platform_->MoveReplacing(bank, swap));
  EXPECT_FALSE(platform_->FileExists(bank));
  EXPECT_EQ(Contents(swap), "old\r\n");
  EXPECT_FALSE(platform_->MoveReplacing(bank, swap));  // source gone
  EXPECT_EQ(Contents(swap), "old\r\n");
  EXPECT_TRUE(platform_->MoveReplacing(swap, bank));  // onto a missing target
  EXPECT_EQ(Contents(bank), "old\r\n");
}

TEST_F(Win32FilesTest, MovesAndNewFilesNeverReplaceAFile) {
  const std::string bank = PathOf("STATUS");
  const std::string swap = PathOf("DSP.Temp.STATUS.TMP");
  ASSERT_TRUE(Written(platform_->Append(bank, "old\r\n")));
  ASSERT_TRUE(Written(platform_->Append(swap, "kept\r\n")));
  EXPECT_EQ(platform_->MoveNoReplace(swap, bank), MoveResult::kExists);
  EXPECT_EQ(Contents(bank), "old\r\n");
  EXPECT_EQ(Contents(swap), "kept\r\n");
  EXPECT_EQ(platform_->WriteNewFile(bank, "new\r\n", swap), MoveResult::kExists);
  EXPECT_EQ(Contents(bank), "old\r\n");

  ASSERT_TRUE(platform_->RemoveFile(bank));
  EXPECT_EQ(platform_->MoveNoReplace(swap, bank), MoveResult::kMoved);
  EXPECT_EQ(Contents(bank), "kept\r\n");
  EXPECT_FALSE(platform_->FileExists(swap));
  EXPECT_EQ(platform_->MoveNoReplace(swap, bank), MoveResult::kFailed);  // source gone

  const std::string fresh = PathOf("Fresh");
  EXPECT_EQ(platform_->WriteNewFile(fresh, "a=1\r\n", bank), MoveResult::kMoved);
  EXPECT_EQ(Contents(fresh), "a=1\r\n");
  EXPECT_EQ(platform_->WriteNewFile(PathOf("no folder\\x"), "a=1\r\n", bank), MoveResult::kFailed);
  // Nothing is left beside them.
  std::vector<std::string> names = platform_->ListFolder(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Fresh", "STATUS"}));
}

TEST_F(Win32FilesTest, StatTellsFilesApartAndStoredPathIsOneSpelling) {
  const std::string bank = PathOf("RACE");
  ASSERT_TRUE(Written(platform_->Append(bank, "a=1\r\n")));
  ASSERT_TRUE(Written(platform_->Append(PathOf("Other"), "a=1\r\n")));
  FileInfo first, again, other;
  ASSERT_TRUE(platform_->Stat(bank, &first));
  ASSERT_TRUE(platform_->Stat(PathOf("race"), &again));
  ASSERT_TRUE(platform_->Stat(PathOf("Other"), &other));
  EXPECT_EQ(first.id, again.id);
  EXPECT_NE(first.id, other.id);

  const std::string stored = platform_->StoredPath(bank);
  ASSERT_GE(stored.size(), 8u);
  EXPECT_EQ(stored.substr(stored.size() - 5), "\\RACE");
  EXPECT_TRUE(stored[0] >= 'A' && stored[0] <= 'Z') << stored;
  std::string slashed = dir_ + "/./race";
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const std::string& spelling :
       {PathOf("race"), PathOf(".\\RACE"), dir_ + "\\\\Race", slashed, PathOf("race. ."),
        std::string(1, static_cast<char>(dir_[0] | 0x20)) + dir_.substr(1) + "\\race"}) {
    EXPECT_EQ(platform_->StoredPath(spelling), stored) << spelling;
  }
  EXPECT_EQ(platform_->StoredPath(PathOf("Missing")).substr(stored.size() - 4), "Missing");
  // "...\" leaves a name ".." that no file can have: no spelling, and no
  // file made above the folder either.
  EXPECT_EQ(platform_->StoredPath(PathOf("...\\RACE")), "");
  EXPECT_FALSE(Written(platform_->Append(PathOf("...\\Above"), "x")));
  EXPECT_FALSE(platform_->FileExists(dir_ + "\\..\\Above"));
}

TEST_F(Win32FilesTest, AppendRefusesAFolder) {
  ASSERT_TRUE(CreateDirectoryW(AnsiToWide(PathOf("Folder")).c_str(), nullptr));
  EXPECT_EQ(platform_->Append(PathOf("Folder"), "x\r\n"), AppendResult::kNotAFile);
}

// A reserved device name would open the device (NUL swallows what is
// written, a serial port or the console can block for ever): every file
// operation refuses it at once, and nothing is made, read or removed.
TEST_F(Win32FilesTest, DeviceNamesAreNoFilesForAnyOperation) {
  const std::string bank = PathOf("STATUS");
  ASSERT_TRUE(Written(platform_->Append(bank, "a=1\r\n")));
  for (const std::string& device :
       {PathOf("NUL"), PathOf("con"), PathOf("COM1"), PathOf("LPT1.log"), PathOf("AUX .txt"),
        PathOf("con\\."), PathOf("CONIN$"), std::string("COM1"), std::string("aux"),
        std::string("nul.txt"), std::string("\\\\.\\COM1")}) {
    SCOPED_TRACE(device);
    FileInfo info;
    std::string contents;
    EXPECT_FALSE(platform_->FileExists(device));
    EXPECT_FALSE(platform_->Stat(device, &info));
    EXPECT_EQ(platform_->StoredPath(device), "");
    EXPECT_FALSE(platform_->ReadAll(device, &contents));
    EXPECT_EQ(platform_->Append(device, "x\r\n"), AppendResult::kNotAFile);
    EXPECT_EQ(platform_->OpenForUpdate(device), nullptr);
    EXPECT_EQ(platform_->CreateExclusive(device), CreateResult::kFailed);
    EXPECT_FALSE(platform_->MoveReplacing(bank, device));
    EXPECT_FALSE(platform_->MoveReplacing(device, PathOf("Other")));
    EXPECT_EQ(platform_->MoveNoReplace(bank, device), MoveResult::kFailed);
    EXPECT_EQ(platform_->WriteNewFile(device, "x", bank), MoveResult::kFailed);
    EXPECT_FALSE(platform_->RemoveFile(device));
  }
  EXPECT_EQ(Contents(bank), "a=1\r\n");
  EXPECT_EQ(platform_->ListFolder(dir_), std::vector<std::string>{"STATUS"});
}

TEST_F(Win32FilesTest, OpenForUpdateReadsAndWritesBytesInPlace) {
  const std::string path = PathOf("STATUS");
  ASSERT_TRUE(Written(platform_->Append(path, "Kesta running=No \r\n")));
  EXPECT_EQ(platform_->OpenForUpdate(PathOf("missing")), nullptr);
  {
    auto file = platform_->OpenForUpdate(path);
    ASSERT_NE(file, nullptr);
    // Other programs may read, append to and move the file meanwhile.
    EXPECT_TRUE(Written(platform_->Append(path, "x=1\r\n")));
    std::string bytes;
    ASSERT_TRUE(file->Read(14, 3, &bytes));
    EXPECT_EQ(bytes, "No ");
    ASSERT_TRUE(file->Write(14, "Yes"));
    ASSERT_TRUE(file->Read(19, 100, &bytes));  // fewer bytes at the end
    EXPECT_EQ(bytes, "x=1\r\n");
    ASSERT_TRUE(file->Read(1000, 4, &bytes));
    EXPECT_EQ(bytes, "");
  }
  EXPECT_EQ(Contents(path), "Kesta running=Yes\r\nx=1\r\n");
}

// Every way the cluster's programs write a databank, and a file of the name
// made anew in other letters, wakes the watch; changes to the folder's other
// files do not.
TEST_F(Win32FilesTest, AWatchSeesEveryWriteOfItsFileAndNoOther) {
  const std::string status = PathOf("STATUS");
  const std::string swap = PathOf("DSP.TMP");
  ASSERT_TRUE(Written(platform_->Append(status, "ZELC running=No \r\n")));
  auto watch = platform_->WatchFile(PathOf("status"));

  // Nothing reported when nothing of its own changes (a bounded real wait:
  // the changes reach the watch through the system, not at once).
  ASSERT_TRUE(Written(platform_->Append(PathOf("Other"), "x")));
  EXPECT_EQ(watch->Wait(500, WaitMessages::kIgnore), WakeReason::kBound);

  Platform& p = *platform_;
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"an append", [&] { p.Append(status, "Local ID=1\r\n"); }},
      {"a write in place", [&] { p.OpenForUpdate(status)->Write(13, "Yes"); }},
      {"a rewrite: moved away, a new file renamed in",
       [&] {
         p.MoveReplacing(status, swap);
         p.WriteNewFile(status, "ZELC running=Yes\r\n", swap);
       }},
      {"another file moved onto it", [&] { p.MoveReplacing(swap, status); }},
      {"made anew in other letters",
       [&] {
         p.RemoveFile(status);
         p.Append(PathOf("Status"), "a=1\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    EXPECT_EQ(watch->Wait(60000, WaitMessages::kIgnore), WakeReason::kChanged);
  }
}

TEST_F(Win32FilesTest, AWatchThatCannotBeSetReportsNothing) {
  for (const std::string& path :
       {PathOf("no folder\\STATUS"), std::string("STATUS"), std::string("")}) {
    SCOPED_TRACE(path);
    auto watch = platform_->WatchFile(path);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->Wait(1, WaitMessages::kIgnore), WakeReason::kBound);
  }
}

TEST(Win32ProcessTest, ProgramPathAndEnvironment) {
  auto platform = CreateNativePlatform(0, nullptr);
  const std::string program = platform->ProgramPath();
  EXPECT_TRUE(EqualsIgnoreCase(program.substr(program.rfind('\\') + 1), "win32_platform_test.exe"))
      << program;
  EXPECT_TRUE(platform->FileExists(program)) << program;

  ASSERT_TRUE(SetEnvironmentVariableW(L"ZEL_TEST_VALUE", L"C:\\Caf\u00e9"));
  if (AnsiIsWindows1252()) {
    EXPECT_EQ(platform->GetEnv("zel_test_value"), "C:\\Caf\xE9");
  }
  const std::wstring long_value(5000, L'v');
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZEL_TEST_VALUE", long_value.c_str()));
  EXPECT_EQ(platform->GetEnv("ZEL_TEST_VALUE"), std::string(5000, 'v'));
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZEL_TEST_VALUE", nullptr));
  EXPECT_EQ(platform->GetEnv("ZEL_TEST_VALUE"), "");
  EXPECT_EQ(platform->GetEnv(""), "");
}

class Win32StartTest : public Win32FilesTest {
 protected:
  // Starts this test program with `arguments` and `show`; returns what the
  // child reported, "" when it did not report within 30 seconds.
  std::string StartChild(const std::string& arguments, int show) {
    const std::string report = PathOf("child" + std::to_string(++children_) + ".txt");
    SetEnvironmentVariableW(kChildReportVariable, AnsiToWide(report).c_str());
    const bool started =
        platform_->StartProcess("\"" + platform_->ProgramPath() + "\" " + arguments, show);
    SetEnvironmentVariableW(kChildReportVariable, nullptr);
    EXPECT_TRUE(started);
    if (!started) return "";
    std::string text;
    for (int waited = 0; waited < 30000 && text.empty(); waited += 50) {
      platform_->SleepMs(50);
      platform_->ReadAll(report, &text);
    }
    return text;
  }
  int children_ = 0;
};

TEST_F(Win32StartTest, StartsWithTheShowCodeAndTheArgumentTextAsGiven) {
  EXPECT_EQ(StartChild("zel://open%20x", 4), "4|zel://open%20x|zel://open%20x");
  EXPECT_EQ(StartChild("  \"zel://a b\" %1 ", 6), "6|\"zel://a b\" %1 |zel://a b/%1");
}

TEST_F(Win32StartTest, StartOfAMissingProgramFails) {
  EXPECT_FALSE(platform_->StartProcess(PathOf("no such program.exe"), 4));
  EXPECT_FALSE(platform_->StartProcess("", 4));
}

// The window needs a desktop; under Wine without a display none can be made,
// and the platform goes on without it.
class Win32WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_ = CreateNativePlatform(0, nullptr);
    platform_->SetCloseHandler([this] { ++closes_; });
    platform_->CreateMainWindow("ZEL scheme relay");
    window_ = FindWindowW(nullptr, L"ZEL scheme relay");
  }

  std::unique_ptr<Platform> platform_;
  HWND window_ = nullptr;
  int closes_ = 0;
};

TEST_F(Win32WindowTest, WithoutAWindowTheRunGoesOn) {
  platform_.reset();
  auto platform = CreateNativePlatform(0, nullptr);
  platform->SetCloseHandler([] { FAIL() << "no close was asked for"; });
  platform->PumpMessages();
  platform->SetWindowCaption("ZEL scheme relay v100");
  platform->PumpMessages();
}

TEST_F(Win32WindowTest, HiddenWindowTakesTheProductTitle) {
  if (window_ == nullptr) GTEST_SKIP() << "no desktop to make a window on";
  EXPECT_FALSE(IsWindowVisible(window_));
  platform_->SetWindowCaption("ZEL scheme relay v100");
  EXPECT_EQ(FindWindowW(nullptr, L"ZEL scheme relay v100"), window_);
  platform_->PumpMessages();
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ(closes_, 0);
}

TEST_F(Win32WindowTest, CloseRequestsRunTheHandlerOnlyWhileMessagesAreProcessed) {
  if (window_ == nullptr) GTEST_SKIP() << "no desktop to make a window on";
  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  EXPECT_EQ(closes_, 0);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 1);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(IsWindow(window_));  // the handler, not the platform, ends the run

  // The session ending: the window agrees, and the handler runs at the next
  // processing of messages.
  EXPECT_EQ(SendMessageW(window_, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(closes_, 1);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 2);
  SendMessageW(window_, WM_ENDSESSION, FALSE, 0);  // the session goes on after all
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 2);
  // The session ends now: no later message processing can be counted on.
  SendMessageW(window_, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(closes_, 3);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 3);
}

// A close request ends the sleep or wait under way, or the next one when it
// came before it; each request ends one, and stays for the next processing
// of messages. Whether a sleep looked at the request shows in the next wait:
// a request the sleep did not see ends that wait instead.
TEST_F(Win32WindowTest, ACloseRequestEndsOneSleepOrWait) {
  if (window_ == nullptr) GTEST_SKIP() << "no desktop to make a window on";
  constexpr int kLong = 60000;  // a sleep that ran this long would fail the test
  auto watch = platform_->WatchFile("C:\\no folder\\STATUS");

  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  platform_->SleepMs(kLong);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
  EXPECT_EQ(closes_, 0);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 1);

  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  EXPECT_EQ(watch->Wait(kLong, WaitMessages::kIgnore), WakeReason::kCloseRequested);
  EXPECT_EQ(watch->Wait(0, WaitMessages::kIgnore), WakeReason::kBound);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 2);

  // Other messages leave a sleep alone, and end a wait that processes them.
  ASSERT_TRUE(PostMessageW(window_, WM_NULL, 0, 0));
  EXPECT_EQ(watch->Wait(200, WaitMessages::kIgnore), WakeReason::kBound);
  ASSERT_TRUE(PostMessageW(window_, WM_NULL, 0, 0));
  EXPECT_EQ(watch->Wait(kLong, WaitMessages::kWake), WakeReason::kMessages);
  platform_->PumpMessages();
  EXPECT_EQ(closes_, 2);
}

}  // namespace
}  // namespace zel
