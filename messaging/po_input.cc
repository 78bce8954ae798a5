/*
 * Composes a DO or SENDTO command for ZELC and appends it, headed by the source line, to the PO
 * input file that FileLoc names. The store gives the path, AddSourceLine the source, and
 * InterfaceFiles the write.
 */
#include "messaging/po_input.h"

#include "common/text.h"
#include "databank/file_locations.h"
#include "interface/source_line.h"

namespace zel {

std::string ComposePOMessage(const std::string& to_computer, const std::string& text) {
  if (to_computer.empty() || to_computer == kNoComputer) return "DO " + text;
  return "SENDTO [" + to_computer + "] " + text;
}

POInputOutcome SendToPOInput(std::string* source_computer, const std::string& to_computer,
                             const std::string& text, DatabankStore& store, InterfaceFiles& files,
                             StatusRegistry& registry) {
  if (source_computer->empty()) *source_computer = kNoComputer;
  std::string po_input = store.Query(kFileLocationDatabank, kPOInputKey);
  // Nowhere to write: no entry to compose (its source line reads STATUS).
  if (Trim(po_input).empty()) return POInputOutcome::kNoPOInput;
  std::string message = ComposePOMessage(to_computer, text);
  std::string entry = AddSourceLine(source_computer, message, registry);
  return files.WriteEntry(&po_input, entry) ? POInputOutcome::kWritten
                                            : POInputOutcome::kNotWritten;
}

}  // namespace zel
