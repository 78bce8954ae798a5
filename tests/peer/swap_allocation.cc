// The swap file of a databank: "\DSP.<folder>.<file>.TMP" in the temporary
// folder, where <folder> is the name of the folder in the databank's name as
// given ("Root" when there is none) and <file> the name of the file that the
// name as given finds, in its letter case on disk. Its presence locks the
// databank for a rewrite; a writer waits for it, and removes it once it has
// waited longer than the time-out.
#include <cmath>

#include "tests/peer/peer_files.h"
#include "tests/peer/peer_host.h"
#include "tests/peer/peer_store.h"
#include "tests/peer/peer_text.h"
#include "tests/peer/stop_points.h"

namespace literal_peer {

namespace {

std::string FolderPart(const std::string& name) {
  if (name == "C:\\FileLoc") return "Root";
  size_t last = name.rfind('\\');
  if (last == std::string::npos) return "Root";
  std::string folder = name.substr(0, last);
  size_t before = folder.rfind('\\');
  if (before != std::string::npos) folder = folder.substr(before + 1);
  return folder.empty() ? "Root" : folder;
}

}  // namespace

std::string AllocateSwap(PeerStore& store, const std::string& given_name) {
  std::string name = Trim(given_name);
  std::string swap =
      store.temp_dir + "\\DSP." + FolderPart(name) + "." + StoredFileName(name) + ".TMP";
  bool waiting = false;
  float wait_start = 0;
  while (!StoredFileName(swap).empty()) {
    float now = TimeOfDay();
    if (!waiting) {
      waiting = true;
      wait_start = now;
      Reached("waiting");
    }
    // Across midnight the time of day falls back to 0: the wait ends then.
    if (std::fabs(now - wait_start) > store.swap_timeout_seconds) {
      RemoveFile(swap);
      WriteIOLog("!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
    }
    PauseBriefly();
  }
  return swap;
}

}  // namespace literal_peer
