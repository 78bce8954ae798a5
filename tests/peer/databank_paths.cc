// From databank names to file paths, and the set-up that the first name
// resolved runs: the temporary folder comes from "Temporary path" in
// "C:\FileLoc", else from the environment (ZEL, TEMP, TMP) or the program's
// folder, and is then stored there for the programs that come later.
#include "tests/peer/peer_host.h"
#include "tests/peer/peer_store.h"
#include "tests/peer/peer_text.h"

namespace literal_peer {

namespace {

constexpr char kFileLocations[] = "C:\\FileLoc";
constexpr char kTemporaryPath[] = "Temporary path";

void InitDatabankAccess(PeerStore& store) {
  store.setup_running = true;
  store.temp_dir = Query(store, kFileLocations, kTemporaryPath);
  bool store_it = false;
  if (store.temp_dir.empty()) {
    store.temp_dir = EnvironmentValue("ZEL");
    store_it = true;
  }
  if (store.temp_dir.empty()) store.temp_dir = EnvironmentValue("TEMP");
  if (store.temp_dir.empty()) store.temp_dir = EnvironmentValue("TMP");
  if (store.temp_dir.empty()) store.temp_dir = ProgramFolder();
  if (store_it) Set(store, kFileLocations, kTemporaryPath, store.temp_dir);
  store.run_path = ProgramFolder();
  store.setup_running = false;
}

}  // namespace

std::string ResolveDatabankPath(PeerStore& store, const std::string& given_name) {
  std::string name = Trim(given_name);
  if (name == store.memo_name) return store.memo_path;
  if (store.temp_dir.empty() && !store.setup_running) InitDatabankAccess(store);
  std::string path = name;
  if (!store.run_path.empty() && name.find(':') == std::string::npos) {
    path = store.run_path + "\\" + name;
  }
  if (path.compare(0, 1, "\\") == 0) path = store.temp_dir + path;
  if (!path.empty() && path.back() == '\\') path = "";
  store.memo_name = name;
  store.memo_path = path;
  return path;
}

}  // namespace literal_peer
