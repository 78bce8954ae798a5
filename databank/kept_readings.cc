/*
 * Keeps up to two whole-file readings, each matched by path and stamp, plus the text the last
 * write expects. Find answers readers; HasUnvouched and Vouch turn other readings into a reader's
 * once a swap-file look in the current folder finds no rewrite; Take moves a reading out;
 * Recognize hands over the expected contents, index and all, when a reading matches them exactly.
 */
#include "databank/kept_readings.h"

#include <utility>

namespace zel {

const IndexedContents* KeptReadings::Find(const std::string& path, const std::string& stamp,
                                          const std::string& swap_folder) const {
  // Keep refuses an empty path or stamp, so an empty path marks an empty slot.
  if (path.empty() || stamp.empty()) return nullptr;
  for (const Slot& slot : slots_) {
    if (slot.scanned && slot.path == path && slot.stamp == stamp &&
        slot.swap_folder == swap_folder) {
      return &slot.contents;
    }
  }
  return nullptr;
}

bool KeptReadings::HasUnvouched(const std::string& path, const std::string& stamp,
                                const std::string& swap_folder) const {
  if (path.empty() || stamp.empty()) return false;
  for (const Slot& slot : slots_) {
    // Same file and stamp, but a writer's reading or one checked in another swap folder.
    if (slot.path == path && slot.stamp == stamp &&
        (!slot.scanned || slot.swap_folder != swap_folder)) {
      return true;
    }
  }
  return false;
}

void KeptReadings::Vouch(const std::string& path, const std::string& stamp,
                         const std::string& swap_folder) {
  for (Slot& slot : slots_) {
    if (slot.path == path && slot.stamp == stamp) {
      slot.scanned = true;
      slot.swap_folder = swap_folder;
    }
  }
}

void KeptReadings::Keep(const std::string& path, const std::string& stamp, const FileId& id,
                        const std::string& swap_folder, IndexedContents contents, bool scanned) {
  if (path.empty() || stamp.empty()) return;
  // The slot already holding `path` comes first, then the first empty slot, then the slots in
  // turn: with both full and next_ at 0, slot 0 is replaced and next_ becomes 1.
  Slot* target = nullptr;
  for (Slot& slot : slots_) {
    if (slot.path == path) target = &slot;
  }
  for (Slot& slot : slots_) {
    if (target == nullptr && slot.path.empty()) target = &slot;
  }
  if (target == nullptr) {
    target = &slots_[next_];
    next_ = (next_ + 1) % slots_.size();
  }
  *target = Slot{path, stamp, id, swap_folder, std::move(contents), scanned};
}

std::optional<KeptReadings::Taken> KeptReadings::Take(const std::string& path,
                                                      const std::string& stamp) {
  for (Slot& slot : slots_) {
    if (slot.path == path && slot.stamp == stamp) {
      Taken taken{std::move(slot.contents), std::move(slot.swap_folder), slot.scanned};
      // Reset so the slot reads as empty.
      slot = Slot();
      return taken;
    }
  }
  return std::nullopt;
}

void KeptReadings::Expect(const std::string& path, IndexedContents contents) {
  expected_path_ = path;
  expected_ = std::move(contents);
}

IndexedContents KeptReadings::Recognize(const std::string& path, std::string read) {
  // Any other path or text gives fresh contents, indexed only when looked up.
  if (path.empty() || path != expected_path_ || read != expected_.text()) {
    return IndexedContents(std::move(read));
  }
  // Cleared so the expected contents are handed over once.
  expected_path_.clear();
  return std::move(expected_);
}

void KeptReadings::ForgetFile(const FileId& id) {
  for (Slot& slot : slots_) {
    // Matched by file id, so a reading kept under another name of the same file goes too.
    if (!slot.path.empty() && slot.id == id) slot = Slot();
  }
}

void KeptReadings::ForgetAll() {
  for (Slot& slot : slots_) slot = Slot();
}

}  // namespace zel
