#include "common/paths.h"

namespace zel {

std::string DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

}  // namespace zel
