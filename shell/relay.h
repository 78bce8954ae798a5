// The relay's whole run: register as "Kesta", make sure "ZELC" runs, strip
// "zel:" and "//" from the command text, send it as a "DO" command to ZELC's
// PO input, unregister and end.
#ifndef ZEL_SHELL_RELAY_H_
#define ZEL_SHELL_RELAY_H_

#include <string>

#include "databank/store.h"
#include "interface/interface_files.h"
#include "platform/platform.h"
#include "status/registry.h"

namespace zel {

constexpr char kApplicationName[] = "Kesta";
constexpr char kProductTitle[] = "ZEL scheme relay v100";
constexpr char kInitialCaption[] = "ZEL scheme relay";
constexpr char kClusterMainProgram[] = "ZELC";

// Exit statuses of a run.
constexpr int kExitForwarded = 0;   // forwarded, or nothing to forward (no PO input, empty text)
constexpr int kExitNotWritten = 1;  // the entry could not be written whole to the PO input
constexpr int kExitRefused = 2;     // the text holds a line break, or a character outside the
                                    // code page: not forwarded

// Removes a leading "zel:" (any letter case) and then one leading "//".
std::string CleanCommandText(const std::string& text);

class Relay {
 public:
  explicit Relay(Platform& platform);

  // Creates the window and runs the load handler; ends the process.
  void Run();
  // The load handler: the whole job, ending the process.
  void OnLoad();
  // The unload handler: unregister, close files, end the process.
  void OnUnload();

 private:
  // Says why the command was not forwarded, in the I/O log and on stderr.
  void Report(const std::string& message);

  Platform& platform_;
  DatabankStore store_;
  StatusRegistry registry_;
  InterfaceFiles files_;
};

}  // namespace zel

#endif  // ZEL_SHELL_RELAY_H_
