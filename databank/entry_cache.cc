#include "databank/entry_cache.h"

#include <charconv>

#include "common/text.h"

namespace zel {

std::string FileStamp(Platform& platform, const std::string& path) {
  FileInfo info;
  return platform.Stat(path, &info) ? FileStampOf(info) : "";
}

bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.id == b.id && a.size == b.size && a.modified_seconds == b.modified_seconds &&
         a.modified_nanoseconds == b.modified_nanoseconds;
}

std::string FileStampOf(const FileInfo& info) {
  // Finer than the second and the length: a file rewritten within the same
  // second to the same length is another file (a rewrite places a new one)
  // or has another modified time to the nanosecond. Taken for every look at
  // a databank, so written into one buffer instead of pieced together.
  char buffer[6 * 22];  // six numbers of at most 21 characters, each with a separator
  char* end = buffer + sizeof buffer;
  char* at = buffer;
  auto put = [&](auto number, char separator) {
    // The buffer holds the longest numbers; the room for the separator is
    // kept apart all the same.
    at = std::to_chars(at, end - 1, number).ptr;
    if (separator != '\0' && at < end) *at++ = separator;
  };
  put(info.modified_seconds, '.');
  put(info.modified_nanoseconds, ' ');
  put(info.size, ' ');
  put(info.id.volume, ':');
  put(info.id.index, ':');
  put(info.id.epoch_ns, '\0');
  return std::string(buffer, at);
}

bool EntryCache::Lookup(const std::string& path, const std::string& stamp, const std::string& key,
                        const std::string* value, std::string* answer) const {
  std::string_view want_path = TrimView(path);
  std::string_view want_stamp = TrimView(stamp);
  std::string_view want_key = TrimView(key);
  if (want_path.empty() || want_stamp.empty()) return false;
  for (const CacheSlot& slot : slots_) {
    if (slot.path != want_path || slot.stamp != want_stamp || slot.key != want_key) continue;
    if (value != nullptr && slot.value != TrimView(*value)) continue;
    *answer = slot.value;
    return true;
  }
  return false;
}

void EntryCache::Store(const std::string& path, const std::string& stamp, const std::string& key,
                       const std::string& value) {
  counter_ = (counter_ + 1) % kSlots;
  CacheSlot& slot = slots_[counter_];
  slot.path = Trim(path);
  slot.stamp = Trim(stamp);
  slot.key = Trim(key);
  slot.value = Trim(value);
}

void EntryCache::ForgetEntry(const std::string& path, const std::string& key) {
  std::string_view want_path = TrimView(path);
  std::string_view want_key = TrimView(key);
  for (CacheSlot& slot : slots_) {
    if (!slot.path.empty() && EqualsIgnoreCase(slot.path, want_path) &&
        EqualsIgnoreCase(slot.key, want_key)) {
      slot = CacheSlot();
    }
  }
}

void EntryCache::Forget(const std::string& upper_text) {
  for (CacheSlot& slot : slots_) {
    if (upper_text == AnsiUpper(TrimView(slot.path)) ||
        upper_text == AnsiUpper(TrimView(slot.key))) {
      slot = CacheSlot();
    }
  }
}

}  // namespace zel
