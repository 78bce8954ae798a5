// The contents of the last databank files that a Query read whole while no
// rewrite was under way, with the stamp each file had then.
//
// While a file keeps that stamp it is the file that was read: it has not been
// moved onto a swap file (so no rewrite has begun since) and not written, so
// a look-up of any key may use the contents kept instead of reading the file
// again, as a remembered answer is used while its stamp holds. Two slots: a
// run goes back and forth between "C:\FileLoc" and the STATUS databank.
#ifndef ZEL_DATABANK_KEPT_READINGS_H_
#define ZEL_DATABANK_KEPT_READINGS_H_

#include <array>
#include <string>

namespace zel {

class KeptReadings {
 public:
  // The contents kept for the file at `path` when it had `stamp` and its swap
  // file was looked for in `swap_folder`; nullptr when there are none.
  const std::string* Find(const std::string& path, const std::string& stamp,
                          const std::string& swap_folder) const;
  // Keeps `contents` for `path`, in place of what was kept for it before, or
  // else of the older slot.
  void Keep(const std::string& path, const std::string& stamp, const std::string& swap_folder,
            std::string contents);
  void ForgetAll();

 private:
  struct Slot {
    std::string path;  // "" when the slot is empty
    std::string stamp;
    std::string swap_folder;
    std::string contents;
  };
  std::array<Slot, 2> slots_;
  size_t next_ = 0;
};

}  // namespace zel

#endif  // ZEL_DATABANK_KEPT_READINGS_H_
