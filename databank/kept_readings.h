// The contents of the last databank files read whole while no rewrite was
// under way, with the stamp each file had then.
//
// While a file keeps that stamp it is the file that was read: it has not been
// moved onto a swap file (so no rewrite has begun since) and not written, so
// a look-up of any key may use the contents kept instead of reading the file
// again, as a remembered answer is used while its stamp holds. Two slots: a
// run goes back and forth between "C:\FileLoc" and the STATUS databank.
#ifndef ZEL_DATABANK_KEPT_READINGS_H_
#define ZEL_DATABANK_KEPT_READINGS_H_

#include <array>
#include <optional>
#include <string>

#include "databank/indexed_contents.h"
#include "platform/platform.h"

namespace zel {

class KeptReadings {
 public:
  // The contents kept for the file at `path` when it had `stamp` and its swap
  // file was looked for in `swap_folder`; nullptr when there are none.
  const IndexedContents* Find(const std::string& path, const std::string& stamp,
                              const std::string& swap_folder) const;
  // Keeps `contents` for `path`, the file `id`, in place of what was kept for
  // it before, or else in an empty slot, or else in place of the older one.
  void Keep(const std::string& path, const std::string& stamp, const FileId& id,
            const std::string& swap_folder, IndexedContents contents);
  // Moves out the contents kept for `path` with `stamp`, leaving that slot
  // empty; nothing when there are none.
  std::optional<IndexedContents> Take(const std::string& path, const std::string& stamp);
  // Forgets what was kept of the file `id`, under any of its names.
  void ForgetFile(const FileId& id);
  void ForgetAll();

 private:
  struct Slot {
    std::string path;  // "" when the slot is empty
    std::string stamp;
    FileId id;
    std::string swap_folder;
    IndexedContents contents;
  };
  std::array<Slot, 2> slots_;
  size_t next_ = 0;
};

}  // namespace zel

#endif  // ZEL_DATABANK_KEPT_READINGS_H_
