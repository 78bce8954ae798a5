// Commands for the cluster main program "ZELC", placed in its PO input file
// (the path stored under "ZELC PO Input" in "C:\FileLoc") as one VEZ entry:
// the source line, then "DO " + text, or "SENDTO [" + computer + "] " + text.
#ifndef ZEL_MESSAGING_PO_INPUT_H_
#define ZEL_MESSAGING_PO_INPUT_H_

#include <string>

#include "databank/store.h"
#include "interface/interface_files.h"
#include "status/registry.h"

namespace zel {

// The key of "C:\FileLoc" that names the PO input file.
inline constexpr char kPOInputKey[] = "ZELC PO Input";

// The command line for `text`: "DO " + text when `to_computer` is "" or
// "0.0.0.0", else "SENDTO [" + to_computer + "] " + text.
std::string ComposePOMessage(const std::string& to_computer, const std::string& text);

// What became of a command.
enum class POInputOutcome {
  kWritten,     // the entry now ends the PO input
  kNoPOInput,   // "C:\FileLoc" names no PO input (or cannot be read): nothing written
  kNotWritten,  // the entry could not be written whole (the I/O log says why)
};

// `*source_computer` receives the source actually written.
POInputOutcome SendToPOInput(std::string* source_computer, const std::string& to_computer,
                             const std::string& text, DatabankStore& store, InterfaceFiles& files,
                             StatusRegistry& registry);

}  // namespace zel

#endif  // ZEL_MESSAGING_PO_INPUT_H_
