#include "testing/test_prefix.h"
#include "testing/test_prefix_files.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "platform/win32_text.h"
#include "testing/test_drive_win32.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

const fs::path kDriveC = L"C:\\";

// The names at the top of drive C.
std::set<std::wstring> TopEntries() {
  std::set<std::wstring> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kDriveC, ec)) {
    names.insert(entry.path().filename().wstring());
  }
  return names;
}

// What was at the top of drive C before the outermost live TempPrefix (the
// system's own folders), and how many prefixes live.
std::set<std::wstring> system_entries;
int live_prefixes = 0;

}  // namespace

const wchar_t kTestDriveMarkName[] = L"zel-test-drive";
const char kTestDriveMark[] =
    "This drive C: is a throw-away copy of a Wine prefix, made for the zel tests by "
    "tests/wine/run-in-private-prefix.sh: they may change or remove anything on it.\n";
const char kTestDriveRefusal[] =
    "these tests change drive C: and run only on a drive made for them: under Wine, in a "
    "private copy of a prefix that holds the marker C:\\zel-test-drive (see "
    "tests/wine/run-in-private-prefix.sh, or run scripts/wine-tests.sh)";

bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

// The marker's contents; "" when it is missing, unreadable or too long to be
// the mark.
std::string ReadMark(const fs::path& drive_root) {
  std::ifstream in(drive_root / kTestDriveMarkName, std::ios::binary);
  if (!in) return "";
  std::string contents(sizeof kTestDriveMark, '\0');
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  contents.resize(static_cast<size_t>(in.gcount()));
  return contents;
}

}  // namespace

bool DriveMadeForTests(const fs::path& drive_root, bool under_wine) {
  return under_wine && ReadMark(drive_root) == kTestDriveMark;
}

void RefuseUnlessMadeForTests(const fs::path& drive_root, bool under_wine) {
  if (DriveMadeForTests(drive_root, under_wine)) return;
  const char* why = under_wine ? " (this drive has no such marker)" : " (this is not Wine)";
  throw std::runtime_error(std::string(kTestDriveRefusal) + why);
}

// A nested prefix moves the outer one's files into a folder of its own at the
// top of the drive and moves them back when it goes.
struct TempPrefix::PutAside {
  fs::path folder;
  std::set<std::wstring> names;
};

TempPrefix::TempPrefix() : put_aside_(std::make_unique<PutAside>()) {
  // Before anything is looked at, made or removed on the drive.
  RefuseUnlessMadeForTests(kDriveC, RunsUnderWine());
  if (live_prefixes == 0) {
    system_entries = TopEntries();
  } else {
    put_aside_->folder = kDriveC / (L"zel-prefix-put-aside-" + std::to_wstring(live_prefixes));
    std::error_code ec;
    fs::create_directory(put_aside_->folder, ec);
    if (ec) throw std::runtime_error("cannot make a folder to put the outer prefix's files in");
    system_entries.insert(put_aside_->folder.filename().wstring());
    for (const std::wstring& name : TopEntries()) {
      if (system_entries.count(name) != 0) continue;
      fs::rename(kDriveC / name, put_aside_->folder / name, ec);
      if (ec) throw std::runtime_error("cannot put the outer prefix's files aside");
      put_aside_->names.insert(name);
    }
  }
  ++live_prefixes;
}

TempPrefix::~TempPrefix() {
  std::error_code ignored;
  for (const std::wstring& name : TopEntries()) {
    if (system_entries.count(name) == 0) fs::remove_all(kDriveC / name, ignored);
  }
  if (!put_aside_->folder.empty()) {
    for (const std::wstring& name : put_aside_->names) {
      fs::rename(put_aside_->folder / name, kDriveC / name, ignored);
    }
    fs::remove_all(put_aside_->folder, ignored);
    system_entries.erase(put_aside_->folder.filename().wstring());
  }
  --live_prefixes;
}

std::string TempPrefix::HostPath(const std::string& windows_path) const { return windows_path; }

fs::path HostFilePath(const std::string& host_path) { return fs::path(AnsiToWide(host_path)); }

}  // namespace zel
