// The file-location databank "C:\FileLoc": where every cluster program finds
// the shared temporary folder, the STATUS databank and the PO input. The
// store's set-up reads and, when missing, stores its "Temporary path"
// (FindTempDir in databank/store.h).
#ifndef ZEL_DATABANK_FILE_LOCATIONS_H_
#define ZEL_DATABANK_FILE_LOCATIONS_H_

namespace zel {

// The databank name of the file-location databank.
inline constexpr char kFileLocationDatabank[] = "C:\\FileLoc";

// Its key that names the shared temporary folder.
inline constexpr char kTemporaryPathKey[] = "Temporary path";

}  // namespace zel

#endif  // ZEL_DATABANK_FILE_LOCATIONS_H_
