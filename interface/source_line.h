// The source line put in front of every command: "SET SOURCE = " + source.
#ifndef ZEL_INTERFACE_SOURCE_LINE_H_
#define ZEL_INTERFACE_SOURCE_LINE_H_

#include <string>

#include "status/registry.h"

namespace zel {

// The no-computer address. As a source it stands for this computer (its local
// ID is filled in); as the computer a PO message is sent to, for none named.
inline constexpr char kNoComputer[] = "0.0.0.0";

// "SET SOURCE = " + source + CR LF + text; "" when `text` is spaces only.
// A `*source` that is empty, spaces only or "0.0.0.0" is first replaced (in
// the caller's variable) by this computer's local ID.
std::string AddSourceLine(std::string* source, const std::string& text, StatusRegistry& registry);

}  // namespace zel

#endif  // ZEL_INTERFACE_SOURCE_LINE_H_
