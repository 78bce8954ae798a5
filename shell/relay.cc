#include "shell/relay.h"

#include "common/text.h"
#include "messaging/po_input.h"

namespace zel {
namespace {

// The "Author" detail of the relay's registration.
constexpr char kAuthorCredit[] = "Kesta, written by the ZEL cluster developers";

// Show-window code for starting the cluster main program: a normal window
// that leaves the focus where it is (the user just clicked a link).
constexpr int kClusterMainProgramWindowState = kShowNoActivate;

constexpr char kSchemePrefix[] = "zel:";
constexpr size_t kSchemePrefixLength = 4;
constexpr char kAuthorityMarker[] = "//";
constexpr size_t kAuthorityMarkerLength = 2;

// The longest part of a refused command text quoted in the log.
constexpr size_t kQuotedTextLimit = 200;

// The command text as one log line: line breaks shown as <CR> and <LF>, and
// cut after kQuotedTextLimit characters.
std::string QuoteForLog(const std::string& text) {
  std::string quoted;
  for (size_t i = 0; i < text.size() && i < kQuotedTextLimit; ++i) {
    if (text[i] == '\r') {
      quoted += "<CR>";
    } else if (text[i] == '\n') {
      quoted += "<LF>";
    } else {
      quoted += text[i];
    }
  }
  if (text.size() > kQuotedTextLimit) quoted += "...";
  return quoted;
}

}  // namespace

std::string CleanCommandText(const std::string& text) {
  std::string cleaned = text;
  if (cleaned.size() >= kSchemePrefixLength &&
      AnsiLower(cleaned.substr(0, kSchemePrefixLength)) == kSchemePrefix) {
    cleaned.erase(0, kSchemePrefixLength);
  }
  if (cleaned.compare(0, kAuthorityMarkerLength, kAuthorityMarker) == 0) {
    cleaned.erase(0, kAuthorityMarkerLength);
  }
  return cleaned;
}

Relay::Relay(Platform& platform)
    : platform_(platform),
      store_(platform),
      registry_(platform, store_),
      files_(platform, store_) {}

void Relay::Run() {
  platform_.CreateMainWindow(kInitialCaption);
  platform_.SetCloseHandler([this] { OnUnload(); });
  OnLoad();
}

void Relay::OnLoad() {
  registry_.RegisterWithDetails(kApplicationName, kProductTitle, kAuthorCredit);
  platform_.SetWindowCaption(kProductTitle);
  platform_.PumpMessages();
  registry_.EnsureApplicationRunning(kClusterMainProgram, kClusterMainProgramWindowState);

  std::string text = CleanCommandText(platform_.CommandText());
  int exit_code = kExitForwarded;
  if (HasLineBreak(text)) {
    // The text comes from any page that opens a zel: link: a line break in it
    // would add lines of its own to ZELC's input (a forged "SET SOURCE" or
    // "SENDTO"), so it is not forwarded at all.
    Report("Kesta: command not forwarded, it contains a line break: " + QuoteForLog(text));
    exit_code = kExitRefused;
  } else if (!platform_.ArgumentsAreWhole()) {
    // A character that ZELC's input cannot hold would reach it as '?': another
    // command than the one asked for.
    Report("Kesta: command not forwarded, it holds characters outside the code page: " +
           QuoteForLog(text));
    exit_code = kExitRefused;
  } else {
    std::string source_computer;
    if (!SendToPOInput(&source_computer, "", text, store_, files_, registry_)) {
      Report(
          "Kesta: command not forwarded, it could not be written whole to ZELC's PO input "
          "(Database_IO.log says why): " +
          QuoteForLog(text));
      exit_code = kExitNotWritten;
    }
  }

  platform_.PumpMessages();
  registry_.UnregisterApplication(kApplicationName);
  // Every file was closed by the operation that opened it.
  platform_.EndProcess(exit_code);
}

void Relay::Report(const std::string& message) {
  store_.WriteIOLog(message);
  platform_.WriteStderr(message + "\n");
}

void Relay::OnUnload() {
  registry_.UnregisterApplication(kApplicationName);
  platform_.EndProcess(0);
}

}  // namespace zel
