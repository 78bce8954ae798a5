/*
 * Adds host-side helpers to a temporary prefix: drive links, folders beside drive_c, and runnable
 * files written through the drive C mapping.
 */
#include "testing/host_prefix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace zel {

void HostPrefix::LinkDrive(char letter, const std::string& target) const {
  std::string link = prefix() + "/dosdevices/" + letter + ":";
  // The old link goes first because create_symlink fails when the name already exists.
  unlink(link.c_str());
  std::filesystem::create_symlink(target, link);
}

std::string HostPrefix::MakeHostFolder(const std::string& relative) const {
  std::string path = prefix() + "/" + relative;
  std::filesystem::create_directories(path);
  return path;
}

void HostPrefix::WriteProgram(const std::string& windows_path, const std::string& contents) const {
  WriteFile(windows_path, contents);
  chmod(HostPath(windows_path).c_str(), 0755);
}

}  // namespace zel
