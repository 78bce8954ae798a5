/*
 * Builds the source line that heads every command, and fills a blank or no-computer source from
 * the registry.
 */
#include "interface/source_line.h"

#include "common/text.h"

namespace zel {
namespace {

constexpr char kSourcePrefix[] = "SET SOURCE = ";

}  // namespace

std::string AddSourceLine(std::string* source, const std::string& text, StatusRegistry& registry) {
  if (Trim(text).empty()) return "";
  const std::string trimmed = Trim(*source);
  // The caller's variable keeps the local ID, so later calls reuse it.
  if (trimmed.empty() || trimmed == kNoComputer) *source = registry.GetLocalId();
  return kSourcePrefix + *source + "\r\n" + text;
}

}  // namespace zel
