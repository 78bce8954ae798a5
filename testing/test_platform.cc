/*
 * TestPlatform wraps a native platform, and every Platform call first passes through ShouldFail.
 * ShouldFail counts the call, numbers disk operations and runs on_file_operation for them, then
 * decides from per-op fail counts, a one-shot FailFileOperation number and a DieAtFileOperation
 * threshold whether to report failure without touching native_. Calls that pass go to native_, and
 * those that change files then tell the optional DurabilityModel. Time is a day number plus
 * milliseconds of the day; only SetTime, AdvanceMs, SleepMs and watch waits move it. Watches join
 * watches_ when made and leave when destroyed; NoteFileChanged flags them, and WaitOnWatch polls
 * that flag in clock steps.
 */
#include "testing/test_platform.h"

#include <algorithm>
#include <utility>

#include "common/clock.h"
#include "common/text.h"

namespace zel {
namespace {

// 86,400,000; AdvanceMs carries whole days out of ms_of_day_ with it.
constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;

// An UpdateFile whose reads and writes can be made to fail.
class TestUpdateFile : public UpdateFile {
 public:
  // Keeps the path it was opened on, so that its reads and writes are counted, hooked and failed
  // as file operations on that path; owner_ must outlive it.
  TestUpdateFile(TestPlatform* owner, std::string path, std::unique_ptr<UpdateFile> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}
  bool Read(uint64_t offset, size_t n, std::string* out) override {
    if (owner_->ShouldFail(PlatformOp::kUpdateRead, path_)) return false;
    return inner_->Read(offset, n, out);
  }
  bool Write(uint64_t offset, std::string_view data) override {
    if (owner_->ShouldFail(PlatformOp::kUpdateWrite, path_)) return false;
    return inner_->Write(offset, data);  // a write in place changes no name
  }

 private:
  TestPlatform* owner_;
  std::string path_;
  std::unique_ptr<UpdateFile> inner_;
};

}  // namespace

// A watch on one file, told of changes by NoteFileChanged.
class TestFileWatch : public FileWatch {
 public:
  // deaf is set when the WatchFile call that made this watch was failed; such a watch never
  // records a change, so its waits end only at their bound or on a close request.
  TestFileWatch(TestPlatform* owner, std::string stored_path, bool deaf)
      : owner_(owner), stored_path_(std::move(stored_path)), deaf_(deaf) {}
  // Unregisters itself so that NoteFileChanged never reaches a destroyed watch; the platform must
  // outlive every watch it made.
  ~TestFileWatch() override { owner_->ForgetWatch(this); }

  WakeReason Wait(int bound_ms, WaitMessages /*messages*/) override {
    return owner_->WaitOnWatch(this, bound_ms);
  }

  const std::string& stored_path() const { return stored_path_; }
  // A change noted while nobody waits stays set, so a wait that starts later returns kChanged at
  // once.
  void NoteChange() { changed_ = !deaf_; }
  // Clears the flag: two NoteFileChanged calls before one wait still wake only that one wait.
  bool TakeChange() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
  }

 private:
  TestPlatform* owner_;
  std::string stored_path_;
  bool deaf_;
  bool changed_ = false;
};

// With no native platform given, one is made with no arguments; the clock starts at a fixed local
// time, never the real one.
TestPlatform::TestPlatform(std::unique_ptr<Platform> native) : native_(std::move(native)) {
  if (!native_) native_ = CreateNativePlatform(0, nullptr);
  SetTime(LocalTime{2026, 12, 7, 14, 54, 55, 0});
}

TestPlatform::TestPlatform(const TempPrefix& drive)
    : TestPlatform(CreateNativePlatformOnPrefix(drive.prefix())) {}

TestPlatform::~TestPlatform() = default;

// A count of -1 stays negative because ShouldFail decrements only positive counts, so the op fails
// until Heal.
void TestPlatform::Fail(PlatformOp op, int times) { fail_left_[static_cast<int>(op)] = times; }
void TestPlatform::Heal(PlatformOp op) { fail_left_[static_cast<int>(op)] = 0; }
int TestPlatform::Calls(PlatformOp op) const { return calls_[static_cast<int>(op)]; }
// FailFileOperation and DieAtFileOperation hold absolute operation numbers, so set them after a
// ResetCalls, not before, or they land elsewhere.
void TestPlatform::ResetCalls() {
  for (int& c : calls_) c = 0;
  file_operations_ = 0;
}

// Turns n into an absolute number: with 5 operations so far, n = 2 fails the 7th. n = 0 clears it,
// since numbering starts at 1.
void TestPlatform::FailFileOperation(int n) { fail_at_ = n == 0 ? 0 : file_operations_ + n; }

// Also clears dead_, so a process that died can be revived or given a new death point counted from
// now.
void TestPlatform::DieAtFileOperation(int n) {
  die_at_ = n == 0 ? 0 : file_operations_ + n;
  dead_ = false;
}

// Every enumerator is listed without a default, so a compiler can warn when a new PlatformOp is
// left out; the final return covers values outside the enum.
bool IsFileOperation(PlatformOp op) {
  switch (op) {
    case PlatformOp::kFileExists:
    case PlatformOp::kIsAbsent:
    case PlatformOp::kStat:
    case PlatformOp::kStoredPath:
    case PlatformOp::kLinkTarget:
    case PlatformOp::kReadAll:
    case PlatformOp::kAppend:
    case PlatformOp::kOpenForUpdate:
    case PlatformOp::kUpdateRead:
    case PlatformOp::kUpdateWrite:
    case PlatformOp::kCreateExclusive:
    case PlatformOp::kMoveReplacing:
    case PlatformOp::kMoveNoReplace:
    case PlatformOp::kWriteNewFile:
    case PlatformOp::kRemoveFile:
    case PlatformOp::kListFolder:
    case PlatformOp::kSync:
    case PlatformOp::kOwnedByWriterOf:
      return true;
    case PlatformOp::kCommandText:
    case PlatformOp::kProgramPath:
    case PlatformOp::kGetEnv:
    case PlatformOp::kStartProcess:
    case PlatformOp::kWatchFile:
    case PlatformOp::kSleep:
    case PlatformOp::kWatchWait:
    case PlatformOp::kPump:
    case PlatformOp::kShowWarning:
    case PlatformOp::kCount_:
      return false;
  }
  return false;
}

// Failed calls are counted too. A file operation gets its number and its hook before the fault is
// decided, so a hook sees even the operation that fails.
bool TestPlatform::ShouldFail(PlatformOp op, const std::string& path) {
  int i = static_cast<int>(op);
  ++calls_[i];
  if (IsFileOperation(op)) {
    ++file_operations_;
    if (on_file_operation) on_file_operation(file_operations_, op, path);
    // With >=, death sticks: with die_at_ = 3, operations 1 and 2 pass, and 3 and every later one
    // fail until DieAtFileOperation is called again.
    if (die_at_ != 0 && file_operations_ >= die_at_) dead_ = true;
    if (dead_ || file_operations_ == fail_at_) return true;
  }
  // Non-file ops, and file ops that survived the checks above, use the per-op count: with 2, two
  // calls fail, then calls succeed.
  if (fail_left_[i] == 0) return false;
  if (fail_left_[i] > 0) --fail_left_[i];
  return true;
}

// Replaces any earlier model. The model is given native_, not this platform.
void TestPlatform::TrackDurability(const TempPrefix& drive, std::vector<std::string> folders) {
  durability_ = std::make_unique<DurabilityModel>(*native_, drive, std::move(folders));
}

// Without TrackDurability, a power cut changes nothing.
void TestPlatform::CutPower(PowerCut mode) {
  if (durability_) durability_->Cut(mode);
}

void TestPlatform::Changed() {
  if (durability_) durability_->AfterChange();
}

void TestPlatform::SetTime(const LocalTime& t) {
  day_number_ = DaysFromCivil(t.year, t.month, t.day);
  // Nanoseconds are truncated to whole milliseconds: 999,999 ns becomes 0 ms.
  ms_of_day_ = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.nanosecond / 1000000;
}

// 23:59:59.990 plus 20 gives 86,400,010 ms, so day_number_ + 1 and 10 ms.
void TestPlatform::AdvanceMs(int64_t milliseconds) {
  ms_of_day_ += milliseconds;
  day_number_ += ms_of_day_ / kMsPerDay;
  ms_of_day_ %= kMsPerDay;
}

void TestPlatform::SetEnv(const std::string& name, const std::string& value) {
  env_[AnsiUpper(name)] = value;
}
void TestPlatform::UnsetEnv(const std::string& name) { env_.erase(AnsiUpper(name)); }

bool TestPlatform::FileExists(const std::string& path) {
  if (ShouldFail(PlatformOp::kFileExists, path)) return false;
  return native_->FileExists(path);
}

bool TestPlatform::IsAbsent(const std::string& path) {
  // false here means "cannot tell", not "present".
  if (ShouldFail(PlatformOp::kIsAbsent, path)) return false;  // cannot tell
  return native_->IsAbsent(path);
}

bool TestPlatform::Stat(const std::string& path, FileInfo* info) {
  if (ShouldFail(PlatformOp::kStat, path)) return false;
  if (!native_->Stat(path, info)) return false;
  // on_stat runs only after a successful native Stat, so a hook never sees a missing file.
  if (on_stat) on_stat(path, info);
  return true;
}

bool TestPlatform::ReadAll(const std::string& path, std::string* contents) {
  if (ShouldFail(PlatformOp::kReadAll, path)) return false;
  return native_->ReadAll(path, contents);
}

std::string TestPlatform::StoredPath(const std::string& path) {
  if (ShouldFail(PlatformOp::kStoredPath, path)) return "";
  return native_->StoredPath(path);
}

std::string TestPlatform::LinkTarget(const std::string& path) {
  if (ShouldFail(PlatformOp::kLinkTarget, path)) return path;
  return native_->LinkTarget(path);
}

AppendResult TestPlatform::Append(const std::string& path, std::string_view data) {
  // A test can set append_failure to report another kind of failed append. Changed() runs after
  // the native append whatever it returned.
  if (ShouldFail(PlatformOp::kAppend, path)) return append_failure;
  AppendResult result = native_->Append(path, data);
  Changed();
  return result;
}

std::unique_ptr<UpdateFile> TestPlatform::OpenForUpdate(const std::string& path) {
  if (ShouldFail(PlatformOp::kOpenForUpdate, path)) return nullptr;
  auto inner = native_->OpenForUpdate(path);
  if (!inner) return nullptr;
  // The wrapper keeps this path, so later reads and writes are counted under it.
  return std::make_unique<TestUpdateFile>(this, path, std::move(inner));
}

CreateResult TestPlatform::CreateExclusive(const std::string& path) {
  if (ShouldFail(PlatformOp::kCreateExclusive, path)) return CreateResult::kFailed;
  CreateResult result = native_->CreateExclusive(path);
  Changed();
  return result;
}

bool TestPlatform::MoveReplacing(const std::string& from, const std::string& to) {
  // Moves are counted, hooked and failed under the source path only.
  if (ShouldFail(PlatformOp::kMoveReplacing, from)) return false;
  bool moved = native_->MoveReplacing(from, to);
  Changed();
  return moved;
}

MoveResult TestPlatform::MoveNoReplace(const std::string& from, const std::string& to) {
  if (ShouldFail(PlatformOp::kMoveNoReplace, from)) return MoveResult::kFailed;
  MoveResult result = native_->MoveNoReplace(from, to);
  // Only a completed move reaches the model, as a synced move; MoveReplacing reports a plain
  // Changed instead.
  if (durability_ && result == MoveResult::kMoved) durability_->AfterSyncedMove();
  return result;
}

MoveResult TestPlatform::WriteNewFile(const std::string& path, std::string_view data,
                                      const std::string& like) {
  if (ShouldFail(PlatformOp::kWriteNewFile, path)) return MoveResult::kFailed;
  MoveResult result = native_->WriteNewFile(path, data, like);
  if (durability_ && result == MoveResult::kMoved) durability_->AfterNewFile(path, data);
  return result;
}

bool TestPlatform::RemoveFile(const std::string& path) {
  if (ShouldFail(PlatformOp::kRemoveFile, path)) return false;
  // With a model, removal goes through it, and its result is returned instead of native_'s.
  if (durability_) return durability_->Remove(path);
  return native_->RemoveFile(path);
}

std::vector<std::string> TestPlatform::ListFolder(const std::string& folder) {
  if (ShouldFail(PlatformOp::kListFolder, folder)) return {};
  return native_->ListFolder(folder);
}

bool TestPlatform::Sync(const std::string& path) {
  if (ShouldFail(PlatformOp::kSync, path)) return false;
  bool synced = native_->Sync(path);
  if (durability_ && synced) durability_->AfterSync(path);
  return synced;
}

bool TestPlatform::OwnedByWriterOf(const std::string& path, const std::string& databank) {
  if (ShouldFail(PlatformOp::kOwnedByWriterOf, path)) return false;
  return native_->OwnedByWriterOf(path, databank);
}

std::unique_ptr<FileWatch> TestPlatform::WatchFile(const std::string& path) {
  // A failed WatchFile still returns a working watch, only deaf. The stored path comes from
  // native_ directly, so it is not counted as kStoredPath and cannot fail.
  const bool deaf = ShouldFail(PlatformOp::kWatchFile, path);
  auto watch = std::make_unique<TestFileWatch>(this, native_->StoredPath(path), deaf);
  watches_.push_back(watch.get());
  return watch;
}

void TestPlatform::NoteFileChanged(const std::string& path) {
  const std::string stored = native_->StoredPath(path);
  for (TestFileWatch* watch : watches_) {
    // Compared ignoring case, so "c:\x" and "C:\X" reach the same watch.
    if (EqualsIgnoreCase(watch->stored_path(), stored)) watch->NoteChange();
  }
}

void TestPlatform::ForgetWatch(TestFileWatch* watch) {
  watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
}

WakeReason TestPlatform::WaitOnWatch(TestFileWatch* watch, int bound_ms) {
  // Checks run in order: close request, then change, then bound. With bound_ms 0, one pass decides
  // without moving the clock.
  ShouldFail(PlatformOp::kWatchWait);  // counted; a wait cannot fail
  for (int waited = 0;;) {
    if (close_wake_) {
      close_wake_ = false;
      return WakeReason::kCloseRequested;
    }
    if (watch->TakeChange()) return WakeReason::kChanged;
    if (waited >= bound_ms) return WakeReason::kBound;
    // The last step is shortened: a bound of 25 moves the clock by 10, 10 and then 5, with
    // on_sleep after each. A change a hook notes is seen on the next pass.
    const int step = bound_ms - waited < kWatchStepMs ? bound_ms - waited : kWatchStepMs;
    waited += step;
    slept_ms_ += step;
    AdvanceMs(step);
    if (on_sleep) on_sleep();
  }
}

std::string TestPlatform::CommandText() {
  if (ShouldFail(PlatformOp::kCommandText)) return "";
  return command_text_;
}

std::string TestPlatform::ProgramPath() {
  if (ShouldFail(PlatformOp::kProgramPath)) return "";
  return program_path_;
}

std::string TestPlatform::GetEnv(const std::string& name) {
  if (ShouldFail(PlatformOp::kGetEnv)) return "";
  // Keys are upper-cased as SetEnv stores them, so look-ups ignore case.
  auto it = env_.find(AnsiUpper(name));
  return it == env_.end() ? "" : it->second;
}

bool TestPlatform::StartProcess(const std::string& command_line, int show_window) {
  if (ShouldFail(PlatformOp::kStartProcess)) return false;
  starts_.push_back(StartRecord{command_line, show_window});
  if (on_start) on_start(starts_.back());
  return true;
}

// Throws instead of exiting, so that code after the call never runs and the test catches
// ProcessEnded.
void TestPlatform::EndProcess(int exit_code) { throw ProcessEnded{exit_code}; }

LocalTime TestPlatform::Now() {
  LocalTime t;
  CivilFromDays(day_number_, &t.year, &t.month, &t.day);
  int64_t ms = ms_of_day_;
  // Example: 53,695,000 ms gives hour 14, minute 54 (3,240,000 ms), second 55 and nanosecond 0.
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.nanosecond = static_cast<int>(ms % 1000) * 1000000;
  return t;
}

void TestPlatform::SleepMs(int milliseconds) {
  ShouldFail(PlatformOp::kSleep);  // counted; a sleep cannot fail
  // A pending close request ends the sleep at once: the clock does not move and on_sleep is not
  // called. Only one sleep or wait is cut per request.
  if (close_wake_) {
    close_wake_ = false;
    return;
  }
  slept_ms_ += milliseconds;
  AdvanceMs(milliseconds);
  if (on_sleep) on_sleep();
}

void TestPlatform::CreateMainWindow(const std::string& caption) { caption_ = caption; }
void TestPlatform::SetWindowCaption(const std::string& caption) { caption_ = caption; }
void TestPlatform::SetCloseHandler(std::function<void()> handler) {
  close_handler_ = std::move(handler);
}

void TestPlatform::PumpMessages() {
  ShouldFail(PlatformOp::kPump);  // counted
  // on_pump runs first, so a hook that calls RequestClose has its handler run in this same pump.
  // Clearing close_wake_ keeps a close that was already handled from cutting the next sleep.
  if (on_pump) on_pump();
  if (close_requested_ && close_handler_) {
    close_requested_ = false;
    close_wake_ = false;
    close_handler_();
  }
}

void TestPlatform::ShowWarning(const std::string& text, const std::string& title) {
  // A failed warning is not recorded.
  if (ShouldFail(PlatformOp::kShowWarning)) return;
  warnings_.push_back(WarningRecord{text, title});
}

}  // namespace zel
