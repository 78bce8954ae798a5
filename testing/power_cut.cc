/*
 * Models which of a process's changes to the watched folders a disk would keep, and on a cut
 * rewrites the folders to match. Each file is an object numbered in the order it is first seen,
 * and is known by its on-disk index, so renames keep its object. Rescan rebuilds the name map. The
 * After* calls rescan first and then record data and names as synced. Cut moves every current file
 * aside, then brings back the names the mode keeps.
 */
#include "testing/power_cut.h"

#include <filesystem>
#include <set>
#include <utility>

namespace zel {
namespace {

// Where removed files are kept while a model lives: on the drive, so that
// moving them back keeps them the same files.
constexpr char kAsideFolder[] = "C:\\zel-power-cut";

}  // namespace

// Every file present at the start counts as synced, so its data is read here and the current names
// become the synced names.
DurabilityModel::DurabilityModel(Platform& disk, const TempPrefix& drive,
                                 std::vector<std::string> folders)
    : disk_(disk), drive_(drive), folders_(std::move(folders)) {
  // The aside folder must exist before Remove or Cut move files into it.
  drive_.MakeFolder(kAsideFolder);
  Rescan();
  for (const auto& [name, object] : names_) disk_.ReadAll(name, &synced_[object]);
  synced_names_ = names_;
}

std::string DurabilityModel::AsidePath(int object) const {
  return std::string(kAsideFolder) + "\\" + std::to_string(object);
}

void DurabilityModel::Rescan() {
  std::map<std::string, int> names;
  std::map<uint64_t, int> by_index;
  for (const std::string& folder : folders_) {
    const std::string prefix = folder.back() == '\\' ? folder : folder + "\\";
    for (const std::string& name : disk_.ListFolder(folder)) {
      FileInfo info;
      if (!disk_.Stat(prefix + name, &info)) continue;
      // A known index keeps its object. A new index takes the next object number (the size of
      // synced_), with empty synced data: with objects 0 to 2 known, a new file becomes object 3.
      auto known = by_index_.find(info.id.index);
      int object;
      if (known != by_index_.end()) {
        object = known->second;
      } else {
        object = static_cast<int>(synced_.size());
        synced_.emplace_back();
      }
      by_index[info.id.index] = object;
      names[prefix + name] = object;
    }
  }
  // Files kept aside are still what they were.
  for (const auto& [object, aside] : aside_) {
    FileInfo info;
    if (disk_.Stat(aside, &info)) by_index[info.id.index] = object;
  }
  by_index_ = std::move(by_index);
  names_ = std::move(names);
}

// Returns -1 when the path is missing, or when its index was not seen by the last Rescan.
int DurabilityModel::ObjectAt(const std::string& path) {
  FileInfo info;
  if (!disk_.Stat(path, &info)) return -1;
  auto known = by_index_.find(info.id.index);
  return known == by_index_.end() ? -1 : known->second;
}

void DurabilityModel::AfterChange() { Rescan(); }

void DurabilityModel::AfterSync(const std::string& path) {
  Rescan();
  const int object = ObjectAt(path);
  // A sync of any path also commits every current name, so the name map is copied whatever the
  // path.
  if (object >= 0) disk_.ReadAll(path, &synced_[object]);
  synced_names_ = names_;
}

void DurabilityModel::AfterNewFile(const std::string& path, std::string_view data) {
  Rescan();
  const int object = ObjectAt(path);
  if (object >= 0) synced_[object] = std::string(data);
  synced_names_ = names_;
}

void DurabilityModel::AfterSyncedMove() {
  Rescan();
  synced_names_ = names_;
}

// The file is moved aside, not deleted, so it keeps its index. The second Rescan drops its name
// while aside_ keeps its object known.
bool DurabilityModel::Remove(const std::string& path) {
  Rescan();
  const int object = ObjectAt(path);
  if (object < 0) return false;
  const bool moved = disk_.MoveReplacing(path, AsidePath(object));
  if (moved) aside_[object] = AsidePath(object);
  Rescan();
  return moved;
}

void DurabilityModel::Cut(PowerCut mode) {
  Rescan();
  // The map is copied before any file moves, since the moves change names_.
  const std::map<std::string, int> left = mode == PowerCut::kDropUnsynced ? synced_names_ : names_;
  // Everything goes aside; what the disk holds comes back, the same files
  // with the data they had at their last sync.
  for (const auto& [name, object] : names_) {
    // Every current file goes aside first, so a name that now leads to another object is free. For
    // example, if b was renamed over a without a sync, a holds object 1, and kDropUnsynced wants a
    // back as object 0 and b as object 1.
    if (disk_.MoveReplacing(name, AsidePath(object))) aside_[object] = AsidePath(object);
  }
  for (const auto& [name, object] : left) {
    if (disk_.MoveReplacing(AsidePath(object), name)) {
      aside_.erase(object);
    } else {
      // No file of this object is aside, for example one replaced by a rename, so a new file is
      // made under the name instead.
      drive_.WriteFile(name, "");
    }
    // Unsynced writes are dropped: each file gets its data as of its last sync, and an object
    // never synced gets empty data.
    drive_.WriteFile(name, synced_[object]);
  }
  Rescan();
  synced_names_ = names_;
}

}  // namespace zel
