/*
 * Lays out the test cluster's files on the prefix and reads them back strictly. Databanks are
 * written as "key=value" lines ended by CR LF; the parsers split on CR LF and describe any other
 * line end, a missing last line end, a keyless line or a malformed VEZ header in a problems string
 * instead of failing. PoEntries turns any such problem into a test failure. WriteSwapOf asks a
 * native platform for the swap file's identity to place the owner mark.
 */
#include "testing/cluster_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "common/text.h"
#include "databank/owner_marks.h"
#include "platform/platform.h"

namespace zel {

namespace fs = std::filesystem;

ClusterSandbox::ClusterSandbox(bool bare) {
  // A bare sandbox stops with only the prefix, leaving the caller to lay out its own folders.
  if (bare) return;
  MakeFolder(kClusterFolder);
  MakeFolder(kTempFolder);
  WriteDatabank(
      kFileLoc,
      {{"Temporary path", kTempFolder}, {"STATUS", kStatusDatabank}, {"ZELC PO Input", kPoInput}});
  WriteDatabank(kStatusDatabank, {{"Local ID", kLocalId}});
}

void ClusterSandbox::InstallProgram(const std::string& host_source,
                                    const std::string& windows_target) const {
  fs::path target = HostPath(windows_target);
  fs::create_directories(target.parent_path());
  fs::copy_file(host_source, target, fs::copy_options::overwrite_existing);
  // Replace sets the mode exactly: the owner may read, write and run, the group may read and run,
  // others get nothing.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

void ClusterSandbox::WriteDatabank(const std::string& windows_path,
                                   const DatabankEntries& entries) const {
  WriteFile(windows_path, DatabankText(entries));
}

void ClusterSandbox::WriteSwapOf(const std::string& databank, const std::string& swap,
                                 const std::string& contents) const {
  WriteFile(swap, contents);
  std::unique_ptr<Platform> native = CreateNativePlatformOnPrefix(prefix());
  FileInfo info;
  // The mark's path depends on the file id from Stat, so it is written only after the swap file
  // exists, and not at all when Stat fails.
  if (native->Stat(swap, &info))
    WriteFile(OwnerMarkPath(swap, databank, info.id), databank + "\r\n");
}

std::string ClusterSandbox::Value(const std::string& databank, const std::string& key) const {
  std::string ignored;
  // Problems are ignored here, and the first matching key wins, so a later duplicate is never
  // returned.
  for (const auto& [k, v] : ParseDatabank(ReadFile(databank), &ignored)) {
    if (EqualsIgnoreCase(k, key)) return v;
  }
  return "";
}

std::string DatabankText(const DatabankEntries& entries) {
  std::string text;
  for (const auto& [key, value] : entries) text += key + "=" + value + "\r\n";
  return text;
}

namespace {

// Splits text into lines ended by CR LF, describing other line ends.
std::vector<std::string> SplitCrLfLines(const std::string& text, std::string* problems) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A text without a final CR LF still yields its last line, with the lack noted.
    if (end == std::string::npos) {
      *problems += "last line has no CR LF: [" + text.substr(start) + "]\n";
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) {
      *problems += "line with a lone CR or LF: [" + line + "]\n";
    }
    lines.push_back(line);
    // Skipping two past the end; when no CR LF was found this passes the text's size and ends the
    // loop, and an empty text gives no lines.
    start = end + 2;
  }
  return lines;
}

}  // namespace

DatabankEntries ParseDatabank(const std::string& text, std::string* problems) {
  DatabankEntries entries;
  for (const std::string& line : SplitCrLfLines(text, problems)) {
    size_t equals = line.find('=');
    // A line with no "=" or a blank key is noted and skipped; "a=b=c" splits at the first "=",
    // giving key "a" and value "b=c".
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
  static const std::regex kHeader(
      R"(--- Entry by VEZ Default on \d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*[1-9]\d{0,6})?)");
  std::vector<VezEntry> entries;
  for (const std::string& line : SplitCrLfLines(text, problems)) {
    // Any line starting with "--- Entry by VEZ" opens an entry even when malformed, so the lines
    // after it still group under it.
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

std::vector<VezEntry> ClusterSandbox::PoEntries() const {
  std::string problems;
  std::vector<VezEntry> entries = ParseVezEntries(ReadFile(kPoInput), &problems);
  EXPECT_EQ(problems, "") << "in the PO input " << kPoInput;
  return entries;
}

}  // namespace zel
