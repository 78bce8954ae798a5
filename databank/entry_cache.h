// The store's two in-process caches: the read cache (answers of Query that
// came from a scan) and the write cache (values Set has just written).
//
// Each is a ring of five slots. A slot holds a databank path, the file's stamp
// when the slot was stored, a key and a value. A slot answers only while the
// file still has that stamp, so a change by any process makes older answers
// stop counting. Nothing here touches the disk: callers take the stamp.
#ifndef ZEL_DATABANK_ENTRY_CACHE_H_
#define ZEL_DATABANK_ENTRY_CACHE_H_

#include <string>

#include "platform/platform.h"

namespace zel {

// The file stamp of a databank file: its last-modified time (seconds and
// nanoseconds), its length in bytes and its identity. "" when the file
// cannot be found.
std::string FileStamp(Platform& platform, const std::string& path);
// The same stamp, from what Stat already told.
std::string FileStampOf(const FileInfo& info);
// Whether two looks at a path saw one file with one stamp.
bool SameFile(const FileInfo& a, const FileInfo& b);

struct CacheSlot {
  std::string path;
  std::string stamp;
  std::string key;
  std::string value;
};

class EntryCache {
 public:
  static constexpr int kSlots = 5;

  // The value of the first slot, in slot order, whose path, stamp and key
  // equal the given ones exactly (letter case included) and, when `value` is
  // given, whose value equals it too. An empty stamp (file missing) matches
  // nothing. All texts are compared trimmed.
  bool Lookup(const std::string& path, const std::string& stamp, const std::string& key,
              const std::string* value, std::string* answer) const;

  // Advances the slot counter and fills the slot it names (the first store
  // goes to slot 1). Texts are stored trimmed.
  void Store(const std::string& path, const std::string& stamp, const std::string& key,
             const std::string& value);

  // Empties every slot that holds an answer for this databank path and key,
  // both compared without regard to letter case: a write supersedes them,
  // even when it left the file's stamp as it was.
  void ForgetEntry(const std::string& path, const std::string& key);

  // Empties every slot whose trimmed, upper-cased path or key equals
  // `upper_text`. The slot counter stays where it is.
  void Forget(const std::string& upper_text);

 private:
  CacheSlot slots_[kSlots];
  int counter_ = 0;
};

}  // namespace zel

#endif  // ZEL_DATABANK_ENTRY_CACHE_H_
