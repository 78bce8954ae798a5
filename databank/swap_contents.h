// What a swap file that holds a databank tells about the databank beside it.
//
// Such a swap file is the databank as it was when a rewrite began; the
// rewrite writes its lines again into a new file at the databank's name, in
// their order, leaving out the entries of the key it writes (and the lines
// every rewrite drops) and adding that key's entry at the end. Programs that
// append without any lock may add lines to the new file meanwhile.
#ifndef ZEL_DATABANK_SWAP_CONTENTS_H_
#define ZEL_DATABANK_SWAP_CONTENTS_H_

#include <string>
#include <string_view>

namespace zel {

// The entries of `swap` (each key's first entry, when its value is not
// empty) whose keys `databank` holds no entry of, one line each with CR LF,
// in their order: what a merge of the swap file into the databank appends,
// so that the databank's own values win.
std::string MissingEntries(std::string_view databank, std::string_view swap);

// Whether every entry of `swap` (each key's first, when not empty) is in
// `databank` with the same value (letter case aside): the swap file then
// adds nothing to it.
bool HoldsEveryEntry(std::string_view databank, std::string_view swap);

// Whether `databank` reads as a rewrite of `swap` that has begun, whole or
// cut short: its first lines are `swap`'s lines in their order (leaving out
// one key's entries, and the lines a rewrite drops), and any lines after
// those are entries that were added (the written entry, appends). The last
// line may be cut short. An empty databank tells nothing and is no rewrite
// of anything.
bool LooksRebuiltFrom(std::string_view databank, std::string_view swap);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_CONTENTS_H_
