#include "interface/interface_files.h"

#include "common/clock.h"
#include "common/text.h"
#include "databank/file_locations.h"
#include "databank/io_log.h"
#include "databank/store.h"
#include "platform/program_directory.h"

namespace zel {
namespace {

constexpr char kVezHeaderPrefix[] = "--- Entry by VEZ Default on ";
constexpr char kLineEnd[] = "\r\n";

// A name the module's temporary directory goes in front of: one leading
// backslash. A UNC path ("\\server\share\...") is left as it is.
bool IsTempRelative(const std::string& name) {
  return !name.empty() && name[0] == '\\' && (name.size() < 2 || name[1] != '\\');
}

}  // namespace

std::string VezHeader(const LocalTime& now, float time_of_day) {
  return kVezHeaderPrefix + DateText(now) + " " + TimeText(now) + FractionText(time_of_day);
}

InterfaceFiles::InterfaceFiles(Platform& platform, DatabankStore& store)
    : platform_(platform), store_(store) {}

std::string InterfaceFiles::ResolvePath(std::string* name) {
  if (*name == last_name_) return last_path_;
  const std::string as_passed = *name;
  if (temp_dir_.empty()) InitInterfaceAccess();
  if (name->find(':') == std::string::npos) {
    std::string folder = ProgramDirectory(platform_);
    if (!folder.empty()) *name = folder + "\\" + *name;
  }
  std::string path = IsTempRelative(*name) ? temp_dir_ + *name : *name;
  last_name_ = as_passed;
  last_path_ = path;
  return path;
}

void InterfaceFiles::InitInterfaceAccess() {
  // The store's own set-up follows the same rule, into its own TempDir.
  FindTempDir(store_, platform_, &temp_dir_);
}

bool InterfaceFiles::WriteEntry(std::string* path, const std::string& text) {
  if (Trim(text).empty() || Trim(*path).empty()) return true;
  *path = ResolvePath(path);
  // Date, time and fraction come from one reading of the clock, so a header
  // never joins the fraction of one second to the time of the next.
  const LocalTime now = platform_.Now();
  // The whole entry goes out in one append: entries written at the same
  // moment by several programs never interleave their lines.
  std::string entry = VezHeader(now, TimeOfDay(now));
  entry += kLineEnd;
  entry += text;
  entry += kLineEnd;
  return AppendAndReport(platform_, *path, entry);
}

}  // namespace zel
