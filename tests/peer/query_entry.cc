// Query, the one read of the store: the trimmed value of the first entry of
// the key, letter case aside; "" for every kind of absence. An entry found
// with an empty value is removed from the file, by a rewrite.
#include "tests/peer/databank_lines.h"
#include "tests/peer/peer_files.h"
#include "tests/peer/peer_store.h"
#include "tests/peer/peer_text.h"

namespace literal_peer {

std::string Query(PeerStore& store, const std::string& given_name, const std::string& given_key) {
  std::string name = Trim(given_name);
  std::string key = Trim(given_key);
  if (name.empty() || key.empty()) return "";
  std::string path = ResolveDatabankPath(store, name);
  if (path.empty() || StoredFileName(path).empty()) return "";
  if (FileLength(path) == 0) return "";
  bool found = false;
  std::string result;
  if (!StoredFileName(path).empty()) {
    ClusterFile file(path, ClusterFile::Mode::kReadLines);
    std::string line;
    while (file.ReadLine(&line)) {
      if (LineHoldsKey(line, key)) {
        found = true;
        result = LineValue(line);
        break;
      }
    }
  }
  if (found && result.empty()) RemoveEntry(store, name, key);
  return result;
}

}  // namespace literal_peer
