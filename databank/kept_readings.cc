#include "databank/kept_readings.h"

#include <utility>

namespace zel {

const std::string* KeptReadings::Find(const std::string& path, const std::string& stamp,
                                      const std::string& swap_folder) const {
  if (path.empty() || stamp.empty()) return nullptr;
  for (const Slot& slot : slots_) {
    if (slot.path == path && slot.stamp == stamp && slot.swap_folder == swap_folder) {
      return &slot.contents;
    }
  }
  return nullptr;
}

void KeptReadings::Keep(const std::string& path, const std::string& stamp,
                        const std::string& swap_folder, std::string contents) {
  if (path.empty() || stamp.empty()) return;
  Slot* target = nullptr;
  for (Slot& slot : slots_) {
    if (slot.path == path) target = &slot;
  }
  if (target == nullptr) {
    target = &slots_[next_];
    next_ = (next_ + 1) % slots_.size();
  }
  *target = Slot{path, stamp, swap_folder, std::move(contents)};
}

void KeptReadings::ForgetAll() {
  for (Slot& slot : slots_) slot = Slot();
}

}  // namespace zel
