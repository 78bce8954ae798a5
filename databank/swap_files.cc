/*
 * Splits swap file names and lists what the temporary folder holds for the "locks" command: swap
 * files, owner marks and set-aside copies. FindSwapFiles sorts the folder's names. For each name
 * it accepts either a swap file name or a name that SwapNameIn traces back to one, and reads the
 * databank an owner mark names. It then stats the file for size and age, and judges the age
 * against the lock's time-out.
 */
#include "databank/swap_files.h"

#include <algorithm>
#include <ctime>

#include "common/clock.h"
#include "common/text.h"
#include "databank/owner_marks.h"
#include "databank/swap_lock.h"
#include "databank/swap_recovery.h"

namespace zel {

bool ParseSwapFileName(const std::string& name, std::string* folder_part, std::string* file_part) {
  constexpr size_t kHead = 4;  // "DSP."
  constexpr size_t kTail = 4;  // ".TMP"
  // The shortest accepted name is 11 characters, "DSP." plus "x.y" plus ".TMP".
  if (name.size() < kHead + kTail + 3) return false;
  if (!EqualsIgnoreCase(name.substr(0, kHead), "DSP.") ||
      !EqualsIgnoreCase(name.substr(name.size() - kTail), ".TMP")) {
    return false;
  }
  const std::string middle = name.substr(kHead, name.size() - kHead - kTail);
  const size_t dot = middle.find('.');
  // "DSP.Cluster.STATUS.TMP" has the middle "Cluster.STATUS" with its dot at 7, giving "Cluster"
  // and "STATUS". A dot at either end of the middle would leave one part empty.
  if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size()) return false;
  *folder_part = middle.substr(0, dot);
  *file_part = middle.substr(dot + 1);
  return true;
}

LocalTime LocalTimeOfStamp(int64_t modified_seconds) {
  const std::time_t stamp = static_cast<std::time_t>(modified_seconds);
  LocalTime t;
  const std::tm* civil = std::localtime(&stamp);  // one thread: the static result is ours
  // When the stamp cannot be converted, a default LocalTime is returned.
  if (civil == nullptr) return t;
  t.year = civil->tm_year + 1900;
  t.month = civil->tm_mon + 1;
  t.day = civil->tm_mday;
  t.hour = civil->tm_hour;
  t.minute = civil->tm_min;
  // A leap second (tm_sec 60) is clamped to 59.
  t.second = civil->tm_sec > 59 ? 59 : civil->tm_sec;
  return t;
}

namespace {

// The swap file's name in a mark's or a set-aside file's name; "" when it is
// neither.
std::string SwapNameIn(const std::string& name, SwapFileKind* kind) {
  constexpr size_t kAsideLength = sizeof kSetAsideSuffix - 1;
  const size_t tmp = AnsiUpper(name).find(".TMP.");
  if (tmp == std::string::npos) return "";
  // For "DSP.Cluster.STATUS.TMP.RECOVERED", ".TMP." is found at 18, so the swap name is the first
  // 22 characters, "DSP.Cluster.STATUS.TMP".
  const std::string swap = name.substr(0, tmp + 4);
  if (name.size() > kAsideLength &&
      EqualsIgnoreCase(name.substr(name.size() - kAsideLength), kSetAsideSuffix)) {
    *kind = SwapFileKind::kSetAside;
    return swap;
  }
  if (IsOwnerMarkOf(name, swap)) {
    *kind = SwapFileKind::kMark;
    return swap;
  }
  return "";
}

}  // namespace

std::vector<SwapFile> FindSwapFiles(Platform& platform, const std::string& temp_dir) {
  std::vector<SwapFile> found;
  std::vector<std::string> names = platform.ListFolder(temp_dir);
  // Sorted here, so the result comes out in name order.
  std::sort(names.begin(), names.end());
  const int64_t now_ms = AbsoluteMs(platform.Now());
  const std::string folder =
      !temp_dir.empty() && temp_dir.back() == '\\' ? temp_dir : temp_dir + "\\";
  for (const std::string& name : names) {
    SwapFile swap;
    swap.name = name;
    std::string swap_name = name;
    if (!ParseSwapFileName(name, &swap.folder_part, &swap.file_part)) {
      swap_name = SwapNameIn(name, &swap.kind);
      // A mark or set-aside name counts only when the swap name inside it is itself valid.
      if (swap_name.empty() || !ParseSwapFileName(swap_name, &swap.folder_part, &swap.file_part)) {
        continue;
      }
    }
    if (swap.kind == SwapFileKind::kMark) {
      swap.databank = ReadOwnerMark(platform, folder + name);
    }
    FileInfo info;
    // A file that vanished after listing is skipped, since its lock was released.
    if (!platform.Stat(folder + name, &info)) continue;
    swap.size = info.size;
    // Both times are local clock readings turned into absolute milliseconds. The age is truncated
    // to whole seconds, and only an age strictly above the time-out counts as timed out.
    const int64_t age_ms = now_ms - AbsoluteMs(LocalTimeOfStamp(info.modified_seconds));
    swap.age_seconds = age_ms / 1000;
    swap.timed_out = age_ms > kSwapTimeoutMs;
    found.push_back(swap);
  }
  return found;
}

}  // namespace zel
