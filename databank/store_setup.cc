// Path resolution and the store's set-up.
//
// A databank name is normally the full path of its file. A name without ":"
// is read relative to the program's folder, and a name that then begins with
// "\" relative to the shared temporary directory. The first resolution of a
// process runs the set-up, which finds that directory. A path that ends with
// "\" (a folder) or whose file name is a reserved device name ("NUL",
// "COM1") denotes no databank file.
#include "common/paths.h"
#include "common/text.h"
#include "databank/file_locations.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "platform/program_directory.h"

namespace zel {

std::string FallbackTempDir(Platform& platform) {
  for (const char* variable : {"ZEL", "TEMP", "TMP"}) {
    std::string value = platform.GetEnv(variable);
    if (!value.empty()) return value;
  }
  return ProgramDirectory(platform);
}

void FindTempDir(DatabankStore& store, Platform& platform, std::string* temp_dir) {
  *temp_dir = store.Query(kFileLocationDatabank, kTemporaryPathKey);
  if (temp_dir->empty()) {
    *temp_dir = FallbackTempDir(platform);
    store.Set(kFileLocationDatabank, kTemporaryPathKey, *temp_dir);
  }
}

bool IsRelativeFolder(const std::string& folder) {
  return !folder.empty() && folder.find(':') == std::string::npos && folder.front() != '\\';
}

std::string SwapFolder(DatabankStore::State& state) {
  if (state.temp_dir.empty()) return FallbackTempDir(state.platform);
  if (IsRelativeFolder(state.temp_dir)) {
    const std::string program_folder = ProgramDirectory(state.platform);
    if (!program_folder.empty()) return program_folder + "\\" + state.temp_dir;
  }
  return state.temp_dir;
}

void InitDatabankAccess(DatabankStore& store, DatabankStore::State& state) {
  state.setup_running = true;
  FindTempDir(store, state.platform, &state.temp_dir);
  state.run_path = ProgramDirectory(state.platform);
  state.setup_running = false;
  state.setup_done = true;
  if (IsRelativeFolder(state.temp_dir)) {
    // The folder would depend on where each program was started from, and
    // two writers could miss each other's locks.
    store.WriteIOLog("!!! Temporary path [" + state.temp_dir +
                     "] is relative; swap files are made in [" + SwapFolder(state) + "].");
  }
}

std::string DatabankStore::ResolveDatabankPath(const std::string& name) {
  State& state = *state_;
  std::string trimmed = Trim(name);
  if (trimmed == state.memo_name) return state.memo_path;
  if (state.temp_dir.empty() && !state.setup_running && !state.setup_done) {
    InitDatabankAccess(*this, state);
  }
  std::string path = trimmed;
  if (!state.run_path.empty() && trimmed.find(':') == std::string::npos) {
    path = state.run_path + "\\" + trimmed;
  }
  if (!path.empty() && path.front() == '\\') path = state.temp_dir + path;
  if (!path.empty() && path.back() == '\\') path.clear();
  if (!path.empty() && NamesReservedDevice(path)) {
    // Every platform refuses to touch a device; the log says why nothing is
    // read or written, once for each name.
    if (state.device_names_logged.insert(trimmed).second) {
      WriteIOLog("!!! [" + trimmed + "] names a device, not a databank file.");
    }
    path.clear();
  }
  state.memo_name = trimmed;
  state.memo_path = path;
  return path;
}

}  // namespace zel
