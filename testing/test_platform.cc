#include "testing/test_platform.h"

#include <utility>

#include "common/clock.h"
#include "common/text.h"

namespace zel {
namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;

// An UpdateFile whose reads and writes can be made to fail.
class TestUpdateFile : public UpdateFile {
 public:
  TestUpdateFile(TestPlatform* owner, std::unique_ptr<UpdateFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  bool Read(uint64_t offset, size_t n, std::string* out) override {
    if (owner_->ShouldFail(PlatformOp::kUpdateRead)) return false;
    return inner_->Read(offset, n, out);
  }
  bool Write(uint64_t offset, std::string_view data) override {
    if (owner_->ShouldFail(PlatformOp::kUpdateWrite)) return false;
    return inner_->Write(offset, data);
  }

 private:
  TestPlatform* owner_;
  std::unique_ptr<UpdateFile> inner_;
};

}  // namespace

TestPlatform::TestPlatform(std::unique_ptr<Platform> native) : native_(std::move(native)) {
  if (!native_) native_ = CreateNativePlatform(0, nullptr);
  SetTime(LocalTime{2026, 12, 7, 14, 54, 55, 0});
}

TestPlatform::TestPlatform(const TempPrefix& drive)
    : TestPlatform(CreateNativePlatformOnPrefix(drive.prefix())) {}

TestPlatform::~TestPlatform() = default;

void TestPlatform::Fail(PlatformOp op, int times) { fail_left_[static_cast<int>(op)] = times; }
void TestPlatform::Heal(PlatformOp op) { fail_left_[static_cast<int>(op)] = 0; }
int TestPlatform::Calls(PlatformOp op) const { return calls_[static_cast<int>(op)]; }
void TestPlatform::ResetCalls() {
  for (int& c : calls_) c = 0;
  file_operations_ = 0;
}

void TestPlatform::FailFileOperation(int n) { fail_at_ = n == 0 ? 0 : file_operations_ + n; }

void TestPlatform::DieAtFileOperation(int n) {
  die_at_ = n == 0 ? 0 : file_operations_ + n;
  dead_ = false;
}

bool TestPlatform::ShouldFail(PlatformOp op) {
  int i = static_cast<int>(op);
  ++calls_[i];
  if (op < PlatformOp::kCommandText) {
    ++file_operations_;
    if (on_file_operation) on_file_operation(file_operations_, op);
    if (die_at_ != 0 && file_operations_ >= die_at_) dead_ = true;
    if (dead_ || file_operations_ == fail_at_) return true;
  }
  if (fail_left_[i] == 0) return false;
  if (fail_left_[i] > 0) --fail_left_[i];
  return true;
}

void TestPlatform::SetTime(const LocalTime& t) {
  day_number_ = DaysFromCivil(t.year, t.month, t.day);
  ms_of_day_ = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.nanosecond / 1000000;
}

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
  if (ShouldFail(PlatformOp::kFileExists)) return false;
  return native_->FileExists(path);
}

bool TestPlatform::IsAbsent(const std::string& path) {
  if (ShouldFail(PlatformOp::kIsAbsent)) return false;  // cannot tell
  return native_->IsAbsent(path);
}

std::string TestPlatform::StoredName(const std::string& path) {
  if (ShouldFail(PlatformOp::kStoredName)) return "";
  return native_->StoredName(path);
}

bool TestPlatform::Stat(const std::string& path, FileInfo* info) {
  if (ShouldFail(PlatformOp::kStat)) return false;
  if (!native_->Stat(path, info)) return false;
  if (on_stat) on_stat(path, info);
  return true;
}

bool TestPlatform::ReadAll(const std::string& path, std::string* contents) {
  if (ShouldFail(PlatformOp::kReadAll)) return false;
  return native_->ReadAll(path, contents);
}

std::string TestPlatform::StoredPath(const std::string& path) {
  if (ShouldFail(PlatformOp::kStoredPath)) return "";
  return native_->StoredPath(path);
}

std::string TestPlatform::LinkTarget(const std::string& path) {
  if (ShouldFail(PlatformOp::kLinkTarget)) return path;
  return native_->LinkTarget(path);
}

AppendResult TestPlatform::Append(const std::string& path, std::string_view data) {
  if (ShouldFail(PlatformOp::kAppend)) return append_failure;
  return native_->Append(path, data);
}

std::unique_ptr<UpdateFile> TestPlatform::OpenForUpdate(const std::string& path) {
  if (ShouldFail(PlatformOp::kOpenForUpdate)) return nullptr;
  auto inner = native_->OpenForUpdate(path);
  if (!inner) return nullptr;
  return std::make_unique<TestUpdateFile>(this, std::move(inner));
}

CreateResult TestPlatform::CreateExclusive(const std::string& path) {
  if (ShouldFail(PlatformOp::kCreateExclusive)) return CreateResult::kFailed;
  return native_->CreateExclusive(path);
}

bool TestPlatform::MoveReplacing(const std::string& from, const std::string& to) {
  if (ShouldFail(PlatformOp::kMoveReplacing)) return false;
  return native_->MoveReplacing(from, to);
}

MoveResult TestPlatform::MoveNoReplace(const std::string& from, const std::string& to) {
  if (ShouldFail(PlatformOp::kMoveNoReplace)) return MoveResult::kFailed;
  return native_->MoveNoReplace(from, to);
}

MoveResult TestPlatform::WriteNewFile(const std::string& path, std::string_view data,
                                      const std::string& like) {
  if (ShouldFail(PlatformOp::kWriteNewFile)) return MoveResult::kFailed;
  return native_->WriteNewFile(path, data, like);
}

bool TestPlatform::RemoveFile(const std::string& path) {
  if (ShouldFail(PlatformOp::kRemoveFile)) return false;
  return native_->RemoveFile(path);
}

std::vector<std::string> TestPlatform::ListFolder(const std::string& folder) {
  if (ShouldFail(PlatformOp::kListFolder)) return {};
  return native_->ListFolder(folder);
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
  auto it = env_.find(AnsiUpper(name));
  return it == env_.end() ? "" : it->second;
}

bool TestPlatform::StartProcess(const std::string& command_line, int show_window) {
  if (ShouldFail(PlatformOp::kStartProcess)) return false;
  starts_.push_back(StartRecord{command_line, show_window});
  if (on_start) on_start(starts_.back());
  return true;
}

void TestPlatform::EndProcess(int exit_code) { throw ProcessEnded{exit_code}; }

LocalTime TestPlatform::Now() {
  LocalTime t;
  CivilFromDays(day_number_, &t.year, &t.month, &t.day);
  int64_t ms = ms_of_day_;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.nanosecond = static_cast<int>(ms % 1000) * 1000000;
  return t;
}

void TestPlatform::SleepMs(int milliseconds) {
  ShouldFail(PlatformOp::kSleep);  // counted; a sleep cannot fail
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
  if (on_pump) on_pump();
  if (close_requested_ && close_handler_) {
    close_requested_ = false;
    close_handler_();
  }
}

void TestPlatform::ShowWarning(const std::string& text, const std::string& title) {
  if (ShouldFail(PlatformOp::kShowWarning)) return;
  warnings_.push_back(WarningRecord{text, title});
}

}  // namespace zel
