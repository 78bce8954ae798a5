#include "databank/swap_names.h"

#include "common/paths.h"
#include "common/text.h"
#include "databank/file_locations.h"

namespace zel {
namespace {

// Characters that no Windows file name holds.
bool CanNameAFile(std::string_view part) {
  return part.find_first_of(":*?\"<>|/\\") == std::string_view::npos;
}

}  // namespace

std::string SwapFolderPart(std::string_view name) {
  // The file-location databank's swap file ignores its folder, so that every
  // program meets at "DSP.Root.FileLoc.TMP".
  if (EqualsIgnoreCase(name, kFileLocationDatabank)) return "Root";
  size_t slash = name.rfind('\\');
  if (slash == std::string_view::npos) return "Root";
  std::string folder = LastComponent(name.substr(0, slash));
  return folder.empty() ? "Root" : folder;
}

std::string SwapPath(std::string_view temp_dir, std::string_view name, std::string_view file_part) {
  std::string path(temp_dir);
  path += "\\DSP.";
  path += SwapFolderPart(name);
  path += '.';
  path += file_part;
  path += ".TMP";
  return path;
}

std::string DatabankSwapPath(std::string_view temp_dir, std::string_view stored_path) {
  return SwapPath(temp_dir, stored_path, LastComponent(stored_path));
}

std::string GivenSwapFolderPart(std::string_view name) {
  if (name == kFileLocationDatabank) return "Root";
  const size_t slash = name.rfind('\\');
  if (slash == std::string_view::npos) return "Root";
  const std::string folder = LastComponent(name.substr(0, slash));
  return folder.empty() ? "Root" : folder;
}

std::string StoredDatabankPath(Platform& platform, const std::string& path) {
  std::string stored = platform.StoredPath(path);
  return stored.empty() ? path : stored;
}

SwapNames SwapNamesOf(std::string_view temp_dir, std::string_view name, std::string_view stored) {
  SwapNames names;
  names.ours = DatabankSwapPath(temp_dir, stored);
  // The file part is the same for both: the file's name as stored on disk
  // (the name as given while it is missing).
  const std::string folder_part = GivenSwapFolderPart(name);
  const std::string file_part = LastComponent(stored);
  if (EqualsIgnoreCase(folder_part, SwapFolderPart(stored))) return names;
  if (!CanNameAFile(folder_part) || !CanNameAFile(file_part)) return names;
  names.theirs = std::string(temp_dir) + "\\DSP." + folder_part + "." + file_part + ".TMP";
  return names;
}

}  // namespace zel
