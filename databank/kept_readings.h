// The contents of the last databank files read whole, with the stamp each
// file had then.
//
// While a file keeps that stamp it is the file that was read, unwritten, so
// a look-up may use the contents kept instead of reading the file again, as
// a remembered answer is used while its stamp holds. Two kinds:
// - a reader's, from a settled scan that also looked for a rewrite under way
//   (none was): it answers any look-up, since while the stamp holds the file
//   has not been moved onto a swap file either;
// - a writer's, read without that look: it answers only a writer's question
//   "does the file hold this value already?", whose answer a rewrite under
//   way cannot make wrong (a line of the databank being rebuilt is a line of
//   the databank as it was).
// Two slots: a run goes back and forth between "C:\FileLoc" and the STATUS
// databank.
//
// Beside them, what the last write of this process expects the file it
// wrote to hold (with the index of its keys): never used as it is, since
// programs that append or write in place take no lock and may have changed
// the file during the write; but a reading that finds exactly that text
// takes it over, index and all, instead of indexing the file again.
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
  // A reader's contents kept for the file at `path` when it had `stamp` and
  // its swap file was looked for in `swap_folder`; nullptr when there are
  // none.
  const IndexedContents* Find(const std::string& path, const std::string& stamp,
                              const std::string& swap_folder) const;
  // Whether contents are kept for `path` with `stamp` that a reader may not
  // use as they are: a writer's, or a reader's whose swap file was looked for
  // in another folder (before the set-up found the temporary folder). While
  // the file keeps that stamp it was not written or moved since the reading;
  // so once a look in `swap_folder` finds no rewrite under way, no rewrite
  // was under way when it was read either (it would still be, or would have
  // changed the file), and Vouch makes them a reader's for that folder.
  bool HasUnvouched(const std::string& path, const std::string& stamp,
                    const std::string& swap_folder) const;
  void Vouch(const std::string& path, const std::string& stamp, const std::string& swap_folder);
  // Keeps `contents` for `path`, the file `id`, in place of what was kept for
  // it before, or else in an empty slot, or else in place of the older one;
  // `scanned` when a settled scan read them (a reader's).
  void Keep(const std::string& path, const std::string& stamp, const FileId& id,
            const std::string& swap_folder, IndexedContents contents, bool scanned = true);
  // A kept reading, of either kind, moved out of its slot.
  struct Taken {
    IndexedContents contents;
    std::string swap_folder;
    bool scanned = false;
  };
  // Moves out the contents kept for `path` with `stamp` (either kind),
  // leaving that slot empty; nothing when there are none.
  std::optional<Taken> Take(const std::string& path, const std::string& stamp);
  // Notes what the last write expects the file at `path` to hold.
  void Expect(const std::string& path, IndexedContents contents);
  // The contents `read` from the file at `path`: what the last write expected,
  // taken over with its index, when that is exactly what was read.
  IndexedContents Recognize(const std::string& path, std::string read);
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
    bool scanned = false;
  };
  std::array<Slot, 2> slots_;
  size_t next_ = 0;
  std::string expected_path_;  // "" when no write expects anything
  IndexedContents expected_;
};

}  // namespace zel

#endif  // ZEL_DATABANK_KEPT_READINGS_H_
