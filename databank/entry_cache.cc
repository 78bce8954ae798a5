#include "databank/entry_cache.h"

#include "common/text.h"

namespace zel {

std::string FileStamp(Platform& platform, const std::string& path) {
  FileInfo info;
  if (!platform.Stat(path, &info)) return "";
  // Finer than the second and the length: a file rewritten within the same
  // second to the same length is another file (a rewrite places a new one)
  // or has another modified time to the nanosecond.
  return std::to_string(info.modified_seconds) + "." + std::to_string(info.modified_nanoseconds) +
         " " + std::to_string(info.size) + " " + std::to_string(info.id.volume) + ":" +
         std::to_string(info.id.index) + ":" + std::to_string(info.id.epoch_ns);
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
