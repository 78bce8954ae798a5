// The relay's whole run: register as "Kesta", strip "zel:" and "//" from
// the command text, refuse a text that would reach ZELC as something else
// (or that the command policy does not allow), make sure "ZELC" runs, send
// the text as a "DO" command to ZELC's PO input, unregister and end. A run
// that does not put the command into the PO input says why, on stderr and in
// the I/O log, and ends with a status other than 0.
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
constexpr int kExitForwarded = 0;     // the entry is in the PO input
constexpr int kExitNotForwarded = 1;  // it could not be: no PO input named or C:\FileLoc
                                      // unreadable, the entry not written whole, or the run
                                      // ended (closed, signalled) before it was sent
constexpr int kExitRefused = 2;       // the text is refused: a line break, a character outside
                                      // the code page, a URL that does not decode, or a command
                                      // that "Kesta allowed commands" does not list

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
  // Refuses the text, or readies it to be sent: decoded when "Kesta decodes
  // URLs" says so. False when it is refused (said, and the status set).
  bool Admit(std::string* text);
  // Sends the text to ZELC's PO input and sets the status by the outcome.
  void Forward(const std::string& text);
  // Why "ZELC PO Input" reads empty: C:\FileLoc missing, unreadable, or
  // without the key.
  std::string WhyNoPOInput();
  // Settles the run's outcome: `exit_code`, and `reason` said (when not empty)
  // with the command text quoted.
  void Decide(int exit_code, const std::string& reason, const std::string& text);
  // Says why the command was not forwarded, in the I/O log and on stderr.
  void Report(const std::string& message);

  Platform& platform_;
  DatabankStore store_;
  StatusRegistry registry_;
  InterfaceFiles files_;
  bool decided_ = false;  // the outcome is known: the unload handler keeps it
  int exit_code_ = kExitNotForwarded;
};

}  // namespace zel

#endif  // ZEL_SHELL_RELAY_H_
