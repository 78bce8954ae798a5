/*
 * Builds, writes, checks and lists the owner marks that tie a swap file to one databank. A mark's
 * name joins the swap path, a case-blind hash of the databank's stored path and the held file's
 * volume and index in hex. Its contents are the stored path and a CRLF. MarkedAsHolding rebuilds
 * the name a given databank would have, then asks Stat and the platform's OwnedByWriterOf check.
 * FindOwnerMarks lists the swap file's folder instead: for each mark it reads the first line and
 * checks whether that line gives back the mark's own name.
 */
#include "databank/owner_marks.h"

#include <cstdint>
#include <cstdio>

#include "common/paths.h"
#include "common/text.h"

namespace zel {
namespace {

constexpr char kMarkSuffix[] = ".OWNER";

std::string Hex(uint64_t value) {
  // Seventeen bytes fit the 16 hex digits of any 64-bit value and the terminator, so nothing is
  // cut off.
  char text[17];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// No leading zeros, so volume 42 and index 31 give "2a-1f".
std::string FileTag(const FileId& held) { return Hex(held.volume) + "-" + Hex(held.index); }

std::string FirstLine(const std::string& text) {
  // Stops at the first CR or LF, so "C:\X\r\n" gives "C:\X". Text without a line break comes back
  // whole.
  const size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

std::string OwnerMarkPath(const std::string& swap_path, const std::string& databank,
                          const FileId& held) {
  // Fixed width, unlike Hex, so every hash part is 16 digits.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(HashIgnoringCase(databank)));
  return swap_path + "." + hash + "." + FileTag(held) + kMarkSuffix;
}

bool SameMarkedFile(const FileId& a, const FileId& b) {
  return a.volume == b.volume && a.index == b.index;
}

bool LeaveOwnerMark(Platform& platform, const std::string& mark_path, const std::string& databank) {
  // Appends, so a mark made twice gets a second line, and ReadOwnerMark takes only the first.
  return Written(platform.Append(mark_path, databank + "\r\n"));
}

bool MarkedAsHolding(Platform& platform, const std::string& swap_path, const std::string& databank,
                     const FileId& held) {
  const std::string mark = OwnerMarkPath(swap_path, databank, held);
  FileInfo info;
  return platform.Stat(mark, &info) && platform.OwnedByWriterOf(mark, databank);
}

bool IsOwnerMarkOf(const std::string& name, const std::string& swap_name) {
  const size_t suffix = sizeof kMarkSuffix - 1;
  // The length test leaves at least one character between the swap name's dot and ".OWNER". For a
  // 9-character swap name, the name must be longer than 16.
  return name.size() > swap_name.size() + suffix + 1 &&
         EqualsIgnoreCase(name.substr(0, swap_name.size()), swap_name) &&
         name[swap_name.size()] == '.' &&
         EqualsIgnoreCase(name.substr(name.size() - suffix), kMarkSuffix);
}

std::string ReadOwnerMark(Platform& platform, const std::string& mark_path) {
  std::string text;
  return platform.ReadAll(mark_path, &text) ? FirstLine(text) : "";
}

std::vector<OwnerMark> FindOwnerMarks(Platform& platform, const std::string& swap_path,
                                      const FileId& held) {
  std::vector<OwnerMark> marks;
  const std::string folder = DirectoryPart(swap_path);
  const std::string swap_name = LastComponent(swap_path);
  // A swap path without a folder part lists "\\" instead.
  for (const std::string& name : platform.ListFolder(folder.empty() ? "\\" : folder)) {
    if (!IsOwnerMarkOf(name, swap_name)) continue;
    OwnerMark mark;
    mark.path = folder + "\\" + name;
    // An unreadable mark gives "", and such a mark never fits. Neither does any mark when `held`
    // has index 0.
    mark.databank = ReadOwnerMark(platform, mark.path);
    // It fits when its name is the one its own contents and the file held
    // now give.
    mark.fits =
        held.index != 0 && !mark.databank.empty() &&
        EqualsIgnoreCase(name, LastComponent(OwnerMarkPath(swap_path, mark.databank, held)));
    marks.push_back(std::move(mark));
  }
  return marks;
}

}  // namespace zel
