#include "platform/test_prefix.h"
#include "platform/test_prefix_files.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include "platform/win32_text.h"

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

// A nested prefix moves the outer one's files into a folder of its own at the
// top of the drive and moves them back when it goes.
struct TempPrefix::PutAside {
  fs::path folder;
  std::set<std::wstring> names;
};

TempPrefix::TempPrefix() : put_aside_(std::make_unique<PutAside>()) {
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
