// A Platform for tests: forwards file operations to the native platform and
// fakes everything a test must control.
//
// - The clock is fake: it starts at a fixed date and moves only when the test
//   sets or advances it, or when the code under test sleeps (SleepMs advances
//   it instead of waiting), so no test waits for real.
// - The environment, the program's path and the command text are fake: a
//   test states them; nothing of the real process leaks in.
// - Process starts and message boxes are recorded, not carried out.
// - Every operation named in PlatformOp is counted. All of them but sleeps and
//   message pumps (file operations, the command text and the program's
//   path, environment look-ups, process starts, warnings) can be made to
//   fail, for a number of calls or for good; the clock, the arguments, the
//   console and the window cannot fail. A process can be made to die at its
//   Nth file operation: from then on every file operation fails, as nothing
//   a dead process would still do reaches the disk.
// - Hooks let a test act at the moments the code under test yields: when it
//   sleeps, pumps messages or starts a program (say, another "process" that
//   registers itself or deletes its swap file), before each file operation,
//   and after each Stat (to change what it tells).
#ifndef ZEL_TESTING_TEST_PLATFORM_H_
#define ZEL_TESTING_TEST_PLATFORM_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "testing/test_prefix.h"

namespace zel {

enum class PlatformOp {
  kFileExists,
  kIsAbsent,
  kStoredName,
  kStat,
  kStoredPath,
  kLinkTarget,
  kReadAll,
  kAppend,
  kOpenForUpdate,
  kUpdateRead,
  kUpdateWrite,
  kCreateExclusive,
  kMoveReplacing,
  kMoveNoReplace,
  kWriteNewFile,
  kRemoveFile,
  kListFolder,
  kCommandText,
  kProgramPath,
  kGetEnv,
  kStartProcess,
  kSleep,
  kPump,
  kShowWarning,
  kCount_,
};

// Thrown by TestPlatform::EndProcess so that a test can watch a run end.
struct ProcessEnded {
  int exit_code;
};

struct StartRecord {
  std::string command_line;
  int show_window;
};

struct WarningRecord {
  std::string text;
  std::string title;
};

class TestPlatform : public Platform {
 public:
  // Forwards file operations to `native` (when null, the native platform on
  // the drives WINEPREFIX names: for tests that touch no files).
  explicit TestPlatform(std::unique_ptr<Platform> native = nullptr);
  // Forwards file operations to the native platform on `drive`.
  explicit TestPlatform(const TempPrefix& drive);
  ~TestPlatform() override;

  // ---- Faults and counts -------------------------------------------------
  // Makes the next `times` calls of `op` fail (-1: every call from now on).
  void Fail(PlatformOp op, int times = -1);
  void Heal(PlatformOp op);
  int Calls(PlatformOp op) const;
  void ResetCalls();
  // From the `n`th file operation on (counted from 1, from now), every file
  // operation fails: the process "dies" there. 0 revives it.
  void DieAtFileOperation(int n);
  // Makes the `n`th file operation (counted from 1, from now) fail, once.
  void FailFileOperation(int n);
  bool dead() const { return dead_; }
  // File operations since the last ResetCalls.
  int file_operations() const { return file_operations_; }
  // What a failing Append reports.
  AppendResult append_failure = AppendResult::kFailed;

  // ---- Fakes -------------------------------------------------------------
  void SetTime(const LocalTime& t);
  void AdvanceMs(int64_t milliseconds);  // rolls over midnight into the next day
  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void SetProgramPath(const std::string& path) { program_path_ = path; }
  void SetCommandText(const std::string& text) { command_text_ = text; }
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  void RequestClose() { close_requested_ = true; }

  const std::vector<StartRecord>& starts() const { return starts_; }
  const std::vector<WarningRecord>& warnings() const { return warnings_; }
  const std::string& caption() const { return caption_; }
  const std::string& stdout_text() const { return stdout_text_; }
  const std::string& stderr_text() const { return stderr_text_; }
  int64_t slept_ms() const { return slept_ms_; }

  std::function<void()> on_sleep;  // after the clock moved
  // Before each file operation, with its number (counted from 1 since the
  // last ResetCalls) and kind: a test can act there as another process.
  std::function<void(int, PlatformOp)> on_file_operation;
  // After each Stat that found the file, with what it tells: a test can
  // change it (say, hold the modified time still, as a file system whose
  // clock ticks coarsely does between two writes).
  std::function<void(const std::string&, FileInfo*)> on_stat;
  std::function<void()> on_pump;
  std::function<void(const StartRecord&)> on_start;

  // ---- Platform ----------------------------------------------------------
  bool FileExists(const std::string& path) override;
  bool IsAbsent(const std::string& path) override;
  std::string StoredName(const std::string& path) override;
  bool Stat(const std::string& path, FileInfo* info) override;
  std::string StoredPath(const std::string& path) override;
  std::string LinkTarget(const std::string& path) override;
  bool ReadAll(const std::string& path, std::string* contents) override;
  AppendResult Append(const std::string& path, std::string_view data) override;
  std::unique_ptr<UpdateFile> OpenForUpdate(const std::string& path) override;
  CreateResult CreateExclusive(const std::string& path) override;
  bool MoveReplacing(const std::string& from, const std::string& to) override;
  MoveResult MoveNoReplace(const std::string& from, const std::string& to) override;
  MoveResult WriteNewFile(const std::string& path, std::string_view data,
                          const std::string& like) override;
  bool RemoveFile(const std::string& path) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  std::string CommandText() override;
  std::vector<std::string> Arguments() override { return arguments_; }
  bool ArgumentsAreWhole() override { return true; }  // given as ANSI text already
  std::string ProgramPath() override;
  std::string GetEnv(const std::string& name) override;
  bool StartProcess(const std::string& command_line, int show_window) override;
  void EndProcess(int exit_code) override;
  void WriteStdout(std::string_view text) override { stdout_text_.append(text); }
  void WriteStderr(std::string_view text) override { stderr_text_.append(text); }
  LocalTime Now() override;
  void SleepMs(int milliseconds) override;
  void CreateMainWindow(const std::string& caption) override;
  void SetWindowCaption(const std::string& caption) override;
  void SetCloseHandler(std::function<void()> handler) override;
  void PumpMessages() override;
  void ShowWarning(const std::string& text, const std::string& title) override;

  // Counts the call and tells whether it is to fail.
  bool ShouldFail(PlatformOp op);

 private:
  std::unique_ptr<Platform> native_;
  int fail_left_[static_cast<int>(PlatformOp::kCount_)] = {};
  int calls_[static_cast<int>(PlatformOp::kCount_)] = {};
  int file_operations_ = 0;
  int die_at_ = 0;   // 0: never
  int fail_at_ = 0;  // 0: none
  bool dead_ = false;
  int64_t day_number_ = 0;  // days since 1970-01-01
  int64_t ms_of_day_ = 0;
  std::map<std::string, std::string> env_;
  std::string program_path_ = "C:\\Cluster\\Kesta.exe";
  std::string command_text_;
  std::vector<std::string> arguments_;
  std::string caption_;
  std::string stdout_text_;
  std::string stderr_text_;
  std::vector<StartRecord> starts_;
  std::vector<WarningRecord> warnings_;
  std::function<void()> close_handler_;
  bool close_requested_ = false;
  int64_t slept_ms_ = 0;
};

}  // namespace zel

#endif  // ZEL_TESTING_TEST_PLATFORM_H_
