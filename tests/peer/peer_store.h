// The databank operations of the cluster's programs, one process's worth:
// Query, Set and RemoveEntry on databank files, with the set-up that fixes
// the temporary folder (TempDir) and the program's folder (RunPath), the
// swap file that locks a rewrite, and the I/O log. Nothing is cached
// between operations: each run of the peer is one operation.
#ifndef ZEL_TESTS_PEER_PEER_STORE_H_
#define ZEL_TESTS_PEER_PEER_STORE_H_

#include <string>

namespace literal_peer {

// The store's state for the life of the process.
struct PeerStore {
  // How long a swap file may keep a writer waiting before it is removed.
  float swap_timeout_seconds = 7;
  // Where swap files are made; "" until the set-up has run.
  std::string temp_dir;
  // The program's folder, in front of names without ":"; "" until set up.
  std::string run_path;
  bool setup_running = false;
  // The last name resolved and its path.
  std::string memo_name;
  std::string memo_path;
};

// The path of a databank's file: the name, in RunPath when it holds no ":",
// after TempDir when it begins with "\"; "" for "" or a name ending in "\".
// The first name resolved sets the store up.
std::string ResolveDatabankPath(PeerStore& store, const std::string& name);

// The path of the databank's swap file, once no file is there: waits while
// another writer's swap file stands, and removes it (and logs that) when it
// has stood longer than the time-out.
std::string AllocateSwap(PeerStore& store, const std::string& name);

// Appends a time-stamped line to Database_IO.log in the program's folder.
void WriteIOLog(const std::string& message);

// The value of `key`; "" when there is none. An entry with an empty value
// is removed from the file.
std::string Query(PeerStore& store, const std::string& name, const std::string& key);

// Stores `value` under `key`: nothing when the value is recorded, an
// append, an inscription in place, or a rewrite under the swap file; an
// empty value removes the key.
void Set(PeerStore& store, const std::string& name, const std::string& key,
         const std::string& value);

void RemoveEntry(PeerStore& store, const std::string& name, const std::string& key);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_PEER_STORE_H_
