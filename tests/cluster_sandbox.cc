/*
 * Builds a throw-away prefix tree in the temp folder (drive_c, with dosdevices/c: linking to it)
 * and points WINEPREFIX at it while the object lives, restoring the old value or unsetting it
 * afterwards. Windows paths on drive C map to host paths under drive_c, through which the file
 * helpers read and write. Unless made bare, it starts with the cluster and temp folders and the
 * FileLoc and status databanks. Databanks are text of key=value lines ended by CR LF; the parsers
 * keep going past bad lines and describe each in `problems`.
 */
#include "tests/cluster_sandbox.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "common/text.h"

namespace zel {

namespace fs = std::filesystem;

ClusterSandbox::ClusterSandbox(bool bare) {
  std::string pattern = (fs::temp_directory_path() / "zel-cluster-XXXXXX").string();
  // root_ is set only when mkdtemp succeeds, and the destructor removes the tree only when root_
  // is set.
  if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  fs::create_directories(fs::path(root_) / "drive_c");
  fs::create_directories(fs::path(root_) / "dosdevices");
  // The relative target keeps the link on this root's drive_c wherever the tree sits.
  fs::create_directory_symlink("../drive_c", fs::path(root_) / "dosdevices" / "c:");
  // Remembering whether the variable was set at all lets the destructor unset it rather than leave
  // an empty value.
  if (const char* old = getenv("WINEPREFIX")) {
    had_old_prefix_ = true;
    old_prefix_ = old;
  }
  setenv("WINEPREFIX", root_.c_str(), 1);
  // A bare sandbox leaves drive C empty for tests that build their own layout.
  if (bare) return;
  fs::create_directories(HostPath(kClusterFolder));
  fs::create_directories(HostPath(kTempFolder));
  WriteDatabank(
      kFileLoc,
      {{"Temporary path", kTempFolder}, {"STATUS", kStatusDatabank}, {"ZELC PO Input", kPoInput}});
  WriteDatabank(kStatusDatabank, {{"Local ID", kLocalId}});
}

ClusterSandbox::~ClusterSandbox() {
  if (had_old_prefix_) {
    setenv("WINEPREFIX", old_prefix_.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string ClusterSandbox::HostPath(const std::string& windows_path) const {
  // A path without ':' gives npos + 1 == 0, so it is taken whole. "C:\Cluster\STATUS" becomes
  // "/Cluster/STATUS", then root_ + "/drive_c/Cluster/STATUS"; the name's bytes are kept as given.
  std::string rest = windows_path.substr(windows_path.find(':') + 1);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return root_ + "/drive_c" + rest;
}

void ClusterSandbox::WriteFile(const std::string& windows_path, const std::string& contents) const {
  fs::path path = HostPath(windows_path);
  // Missing parent folders are made first; trunc replaces any earlier contents.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string ClusterSandbox::ReadFile(const std::string& windows_path) const {
  return ReadHostFile(HostPath(windows_path));
}

bool ClusterSandbox::Exists(const std::string& windows_path) const {
  return fs::exists(HostPath(windows_path));
}

void ClusterSandbox::InstallProgram(const std::string& host_source,
                                    const std::string& windows_target) const {
  fs::path target = HostPath(windows_target);
  fs::create_directories(target.parent_path());
  fs::copy_file(host_source, target, fs::copy_options::overwrite_existing);
  // Replaces the mode with 0750: owner all, group read and execute, others nothing.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

void ClusterSandbox::WriteDatabank(const std::string& windows_path,
                                   const DatabankEntries& entries) const {
  WriteFile(windows_path, DatabankText(entries));
}

std::string ClusterSandbox::Value(const std::string& databank, const std::string& key) const {
  std::string ignored;
  // Problems are discarded; the first key matching without regard to case wins, and a missing key
  // or file gives "".
  for (const auto& [k, v] : ParseDatabank(ReadFile(databank), &ignored)) {
    if (EqualsIgnoreCase(k, key)) return v;
  }
  return "";
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DatabankText(const DatabankEntries& entries) {
  std::string text;
  // Nothing is escaped: {{"STATUS", "x"}} gives "STATUS=x\r\n", in the given order.
  for (const auto& [key, value] : entries) text += key + "=" + value + "\r\n";
  return text;
}

namespace {

// Splits text into lines ended by CR LF, describing other line ends.
std::vector<std::string> SplitCrLfLines(const std::string& text, std::string* problems) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // "a\r\nb" gives lines "a" and "b" plus a problem for "b"; "a\r\n" gives only "a", since start
    // then equals the size; empty text gives no lines.
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      *problems += "last line has no CR LF: [" + text.substr(start) + "]\n";
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) {
      *problems += "line with a lone CR or LF: [" + line + "]\n";
    }
    lines.push_back(line);
    // After a last line without CR LF, start passes the size and the loop ends.
    start = end + 2;
  }
  return lines;
}

}  // namespace

DatabankEntries ParseDatabank(const std::string& text, std::string* problems) {
  DatabankEntries entries;
  for (const std::string& line : SplitCrLfLines(text, problems)) {
    size_t equals = line.find('=');
    // The key ends at the first '=', so "k=a=b" gives key "k" and value "a=b"; a line with no '='
    // or an empty key is reported and skipped.
    std::string key = equals == std::string::npos ? "" : Trim(line.substr(0, equals));
    if (key.empty()) {
      *problems += "not an entry: [" + line + "]\n";
      continue;
    }
    entries.emplace_back(key, Trim(line.substr(equals + 1)));
  }
  return entries;
}

std::vector<VezEntry> ParseVezEntries(const std::string& text, std::string* problems) {
  // A fractional-seconds part, when present, must not be all zeros.
  static const std::regex kHeader(
      R"(--- Entry by VEZ Default on \d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*[1-9]\d{0,6})?)");
  std::vector<VezEntry> entries;
  for (const std::string& line : SplitCrLfLines(text, problems)) {
    // A malformed header still opens an entry, so the lines after it are not given to the previous
    // one.
    if (line.rfind("--- Entry by VEZ", 0) == 0) {
      if (!std::regex_match(line, kHeader)) *problems += "malformed header: [" + line + "]\n";
      entries.push_back(VezEntry{line, {}});
    } else if (entries.empty()) {
      *problems += "line before the first header: [" + line + "]\n";
    } else {
      entries.back().lines.push_back(line);
    }
  }
  return entries;
}

}  // namespace zel
