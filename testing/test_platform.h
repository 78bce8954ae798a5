// A Platform for tests: forwards file operations to the native platform and
// fakes everything a test must control.
//
// - The clock is fake: it starts at a fixed date and moves only when the test
//   sets or advances it, or when the code under test sleeps or waits on a
//   FileWatch (these advance it instead of waiting), so no test waits for
//   real.
// - File watches are fake: a watch reports the changes that the test
//   announces with NoteFileChanged (another process wrote the file), at the
//   step of its wait where the test does so (in a hook), or at once when it
//   was announced before the wait. A watch made while WatchFile fails reports
//   nothing, as a native watch that cannot be set: the waits then run to
//   their bounds. A close request ends a sleep or wait as on the native
//   platforms: once per request, the one under way or the next.
// - The environment, the program's path and the command text are fake: a
//   test states them; nothing of the real process leaks in.
// - Process starts and message boxes are recorded, not carried out.
// - Every operation named in PlatformOp is counted. All of them but sleeps,
//   watch waits and message pumps (file operations, the command text and the
//   program's path, environment look-ups, process starts, file watches,
//   warnings) can be made to fail, for a number of calls or for good; the
//   clock, the arguments, the console and the window cannot fail. A process
//   can be made to die at its Nth file operation: from then on every file
//   operation fails, as nothing a dead process would still do reaches the
//   disk.
// - Hooks let a test act at the moments the code under test yields: when it
//   sleeps (or a watch wait moves the clock), pumps messages or starts a
//   program (say, another "process" that registers itself or deletes its
//   swap file), before each file operation (told its kind and its path,
//   so that a test acts at "the reader's look at the swap file" without a
//   platform of its own), and after each Stat (to change what it tells).
#ifndef ZEL_TESTING_TEST_PLATFORM_H_
#define ZEL_TESTING_TEST_PLATFORM_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "testing/power_cut.h"
#include "testing/test_prefix.h"

namespace zel {

enum class PlatformOp {
  kFileExists,
  kIsAbsent,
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
  kSync,
  kOwnedByWriterOf,
  kCommandText,
  kProgramPath,
  kGetEnv,
  kStartProcess,
  kWatchFile,
  kSleep,
  kWatchWait,
  kPump,
  kShowWarning,
  kCount_,
};

// Whether `op` acts on the disk: a look at a file or folder, a read, a write,
// a move, a removal or a sync. Only these count as the process's file
// operations (file_operations(), FailFileOperation, DieAtFileOperation) and
// reach on_file_operation. The command text, the program's path, the
// environment, process starts, file watches, sleeps, waits, message pumps
// and warnings touch no file.
bool IsFileOperation(PlatformOp op);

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

class TestFileWatch;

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
  // From now on, models what of this process's changes to the files of
  // `folders` on `drive` reach the disk (power_cut.h), so that CutPower can
  // put them back to that.
  void TrackDurability(const TempPrefix& drive, std::vector<std::string> folders);
  // A power cut: the folders tracked hold what had reached the disk.
  void CutPower(PowerCut mode);

  // ---- Fakes -------------------------------------------------------------
  void SetTime(const LocalTime& t);
  void AdvanceMs(int64_t milliseconds);  // rolls over midnight into the next day
  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void SetProgramPath(const std::string& path) { program_path_ = path; }
  void SetCommandText(const std::string& text) { command_text_ = text; }
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  void RequestClose() {
    close_requested_ = true;
    close_wake_ = true;
  }
  // Another process changed the file at `path` (any spelling): every watch on
  // it reports the change, at once when it waits.
  void NoteFileChanged(const std::string& path);

  const std::vector<StartRecord>& starts() const { return starts_; }
  const std::vector<WarningRecord>& warnings() const { return warnings_; }
  const std::string& caption() const { return caption_; }
  const std::string& stdout_text() const { return stdout_text_; }
  const std::string& stderr_text() const { return stderr_text_; }
  // Fake time spent in sleeps and watch waits.
  int64_t slept_ms() const { return slept_ms_; }

  // A watch wait moves the clock in steps of this many milliseconds, calling
  // on_sleep after each.
  static constexpr int kWatchStepMs = 10;

  std::function<void()> on_sleep;  // after the clock moved (a sleep, a step of a watch wait)
  // Before each file operation, with its number (counted from 1 since the
  // last ResetCalls), its kind and the path it acts on (for a move, the file
  // moved; for a read or write of an UpdateFile, the file opened): a test
  // can act there as another process, or note what the code under test did.
  std::function<void(int, PlatformOp, const std::string&)> on_file_operation;
  // After each Stat that found the file, with what it tells: a test can
  // change it (say, hold the modified time still, as a file system whose
  // clock ticks coarsely does between two writes).
  std::function<void(const std::string&, FileInfo*)> on_stat;
  std::function<void()> on_pump;
  std::function<void(const StartRecord&)> on_start;

  // ---- Platform ----------------------------------------------------------
  bool FileExists(const std::string& path) override;
  bool IsAbsent(const std::string& path) override;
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
  bool Sync(const std::string& path) override;
  bool OwnedByWriterOf(const std::string& path, const std::string& databank) override;
  std::unique_ptr<FileWatch> WatchFile(const std::string& path) override;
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

  // Counts the call of `op` on `path` ("" for what acts on no file) and
  // tells whether it is to fail.
  bool ShouldFail(PlatformOp op, const std::string& path = "");
  // After a change to the files (for the durability model).
  void Changed();

 private:
  friend class TestFileWatch;
  WakeReason WaitOnWatch(TestFileWatch* watch, int bound_ms);
  void ForgetWatch(TestFileWatch* watch);

  std::unique_ptr<Platform> native_;
  std::unique_ptr<DurabilityModel> durability_;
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
  bool close_wake_ = false;  // the request has not yet cut a sleep or wait short
  std::vector<TestFileWatch*> watches_;
  int64_t slept_ms_ = 0;
};

}  // namespace zel

#endif  // ZEL_TESTING_TEST_PLATFORM_H_
