// Set, the one operation that changes databank files. It touches a file as
// little as it can: nothing when the key already holds the value (letter
// case aside); an append when the key has no entry; an inscription over the
// old value, byte by byte and only where a byte differs, when the new value
// fits in the entry's room (the characters after its first "="); and
// otherwise, or for an empty value, a rewrite of the whole file: the file is
// moved onto its swap file (the lock), the lines a rewrite keeps are copied
// back into a new file, the entry is appended, and the swap file deleted.
// Appends and inscriptions take no lock. Every step that fails is skipped
// and the next one runs.
#include <cstdint>

#include "tests/peer/databank_lines.h"
#include "tests/peer/peer_files.h"
#include "tests/peer/peer_store.h"
#include "tests/peer/peer_text.h"
#include "tests/peer/stop_points.h"

namespace literal_peer {

namespace {

// The first entry of the key that the key search found.
struct FoundEntry {
  int64_t line_start = 0;  // byte position of the line, from 1; 0: none found
  int64_t line_length = 0;
  int64_t equals_position = 0;  // of the first "=" in the line, from 1
};

void AppendEntry(const std::string& path, const std::string& key, const std::string& value) {
  ClusterFile file(path, ClusterFile::Mode::kAppend);
  file.Append(key + "=" + value + "\r\n");
}

void Inscribe(const std::string& path, const FoundEntry& entry, std::string value) {
  int64_t room = entry.line_length - entry.equals_position;
  if (static_cast<int64_t>(value.size()) < room) value.append(room - value.size(), ' ');
  Reached("inscribing");
  ClusterFile file(path, ClusterFile::Mode::kReadWriteBytes);
  int64_t first = entry.line_start + entry.equals_position;
  for (int64_t position = first; position <= entry.line_start + entry.line_length - 1; ++position) {
    char wanted = value[position - first];
    char held = 0;
    bool read = file.ReadByteAt(position, &held);
    if (!read || held != wanted) file.WriteByteAt(position, wanted);
  }
}

// The standard method: a rewrite of the whole file under its swap file.
void Rewrite(PeerStore& store, const std::string& name, const std::string& path,
             const std::string& key, const std::string& value) {
  std::string swap = AllocateSwap(store, name);
  Reached("swap-free");
  if (!StoredFileName(path).empty()) {
    RenameFile(path, swap);
    Reached("moved");
    ClusterFile rebuilt(path, ClusterFile::Mode::kAppend);
    Reached("created");
    ClusterFile old(swap, ClusterFile::Mode::kReadLines);
    std::string line;
    int kept = 0;
    while (old.ReadLine(&line)) {
      if (!RewriteKeeps(line, key)) continue;
      rebuilt.Append(line + "\r\n");
      Reached("line:" + std::to_string(++kept));
    }
    rebuilt.Close();
    old.Close();
    Reached("rebuilt");
  }
  if (!value.empty()) {
    AppendEntry(path, key, value);
    Reached("entry");
  }
  RemoveFile(swap);
}

}  // namespace

void Set(PeerStore& store, const std::string& given_name, const std::string& given_key,
         const std::string& given_value) {
  std::string name = Trim(given_name);
  std::string key = Trim(given_key);
  std::string value = Trim(given_value);
  if (name.empty() || key.empty()) return;
  std::string path = ResolveDatabankPath(store, name);
  if (path.empty() || path.back() == '\\') return;
  if (value.empty()) {
    Rewrite(store, name, path, key, value);
    return;
  }

  // The key search: the first line that is an entry of the key.
  FoundEntry entry;
  if (!StoredFileName(path).empty()) {
    ClusterFile file(path, ClusterFile::Mode::kReadLines);
    if (!file.IsOpen()) {
      // Unreadable: as if the key were there with no room, so rewritten.
      Rewrite(store, name, path, key, value);
      return;
    }
    int64_t line_start = 0;
    std::string line;
    while (file.ReadLine(&line)) {
      line_start += 1;
      if (LineHoldsKey(line, key)) {
        if (SameIgnoringCase(LineValue(line), value)) return;  // already recorded
        entry.line_start = line_start;
        entry.line_length = static_cast<int64_t>(line.size());
        entry.equals_position = static_cast<int64_t>(line.find('=')) + 1;
        break;
      }
      line_start += static_cast<int64_t>(line.size()) + 1;
    }
  }

  if (entry.line_start == 0) {
    Reached("appending");
    AppendEntry(path, key, value);
  } else if (static_cast<int64_t>(value.size()) > entry.line_length - entry.equals_position) {
    Rewrite(store, name, path, key, value);
  } else {
    Inscribe(path, entry, value);
  }
}

void RemoveEntry(PeerStore& store, const std::string& name, const std::string& key) {
  Set(store, Trim(name), Trim(key), "");
}

}  // namespace literal_peer
