// The Linux implementation of Platform (first cut: simple drive mapping).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace zel {
namespace {

std::string ToPosix(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  if (p.size() >= 2 && p[1] == ':') {
    char letter = static_cast<char>(p[0] | 0x20);
    const char* prefix = getenv("WINEPREFIX");
    std::string base =
        prefix ? prefix : std::string(getenv("HOME") ? getenv("HOME") : "") + "/.wine";
    std::string drive = base + "/dosdevices/" + letter + ":";
    struct stat st;
    if (stat(drive.c_str(), &st) != 0) drive = letter == 'z' ? "" : drive;
    return drive + p.substr(2);
  }
  return p;
}

class PosixUpdateFile : public UpdateFile {
 public:
  explicit PosixUpdateFile(int fd) : fd_(fd) {}
  ~PosixUpdateFile() override { close(fd_); }
  bool Read(uint64_t offset, size_t n, std::string* out) override {
    out->resize(n);
    ssize_t r = pread(fd_, out->data(), n, static_cast<off_t>(offset));
    if (r < 0) {
      out->clear();
      return false;
    }
    out->resize(static_cast<size_t>(r));
    return true;
  }
  bool Write(uint64_t offset, std::string_view data) override {
    return pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(data.size());
  }

 private:
  int fd_;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv) {
    for (int i = 1; argv && i < argc; ++i) {
      if (i > 1) command_text_ += ' ';
      command_text_ += argv[i];
    }
  }
  bool FileExists(const std::string& path) override {
    struct stat st;
    return stat(ToPosix(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  std::string StoredName(const std::string& path) override {
    if (!FileExists(path)) return "";
    std::string p = ToPosix(path);
    return p.substr(p.rfind('/') + 1);
  }
  bool Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (stat(ToPosix(path).c_str(), &st) != 0) return false;
    info->size = st.st_size;
    info->modified_seconds = st.st_mtime;
    return true;
  }
  bool ReadAll(const std::string& path, std::string* contents) override {
    int fd = open(ToPosix(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contents->clear();
    char buf[65536];
    ssize_t r;
    while ((r = read(fd, buf, sizeof buf)) > 0) contents->append(buf, static_cast<size_t>(r));
    close(fd);
    return r == 0;
  }
  bool Append(const std::string& path, std::string_view data) override {
    int fd = open(ToPosix(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
    return ok;
  }
  std::unique_ptr<UpdateFile> OpenForUpdate(const std::string& path) override {
    int fd = open(ToPosix(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixUpdateFile>(fd);
  }
  CreateResult CreateExclusive(const std::string& path) override {
    int fd = open(ToPosix(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
    close(fd);
    return CreateResult::kCreated;
  }
  bool MoveReplacing(const std::string& from, const std::string& to) override {
    return rename(ToPosix(from).c_str(), ToPosix(to).c_str()) == 0;
  }
  bool RemoveFile(const std::string& path) override { return unlink(ToPosix(path).c_str()) == 0; }
  std::string CommandText() override { return command_text_; }
  std::string ProgramPath() override { return ""; }
  std::string GetEnv(const std::string& name) override {
    const char* v = getenv(name.c_str());
    return v ? v : "";
  }
  bool StartProcess(const std::string&, int) override { return false; }
  void EndProcess(int exit_code) override { _exit(exit_code); }
  void WriteStdout(std::string_view text) override { fwrite(text.data(), 1, text.size(), stdout); }
  void WriteStderr(std::string_view text) override { fwrite(text.data(), 1, text.size(), stderr); }
  LocalTime Now() override {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.nanosecond = static_cast<int>(ts.tv_nsec);
    return t;
  }
  void SleepMs(int milliseconds) override { usleep(static_cast<useconds_t>(milliseconds) * 1000); }
  void CreateMainWindow(const std::string& caption) override { caption_ = caption; }
  void SetWindowCaption(const std::string& caption) override { caption_ = caption; }
  void SetCloseHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  void PumpMessages() override {}
  void ShowWarning(const std::string& text, const std::string& title) override {
    fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }

 private:
  std::string command_text_;
  std::string caption_;
  std::function<void()> handler_;
};

}  // namespace

std::unique_ptr<Platform> CreateNativePlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace zel
