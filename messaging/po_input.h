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

// The command line for `text`: "DO " + text when `to_computer` is "" or
// "0.0.0.0", else "SENDTO [" + to_computer + "] " + text.
std::string ComposePOMessage(const std::string& to_computer, const std::string& text);

// `*source_computer` receives the source actually written. False when the
// entry was to be written but could not be, whole; true when it was written
// or there is no PO input to write to.
bool SendToPOInput(std::string* source_computer, const std::string& to_computer,
                   const std::string& text, DatabankStore& store, InterfaceFiles& files,
                   StatusRegistry& registry);

}  // namespace zel

#endif  // ZEL_MESSAGING_PO_INPUT_H_
