#include "shell/relay.h"

#include <vector>

#include "common/text.h"
#include "databank/bank_listing.h"
#include "databank/file_locations.h"
#include "messaging/po_input.h"
#include "shell/command_policy.h"
#include "shell/url_decoding.h"

namespace zel {
namespace {

// Why a decoded text is refused; nullptr when it is not.
const char* DecodingRefusal(UrlDecoding decoding) {
  switch (decoding) {
    case UrlDecoding::kDecoded:
      return nullptr;
    case UrlDecoding::kNotUtf8:
      return "decoded, it is no UTF-8 text";
    case UrlDecoding::kOutsideCodePage:
      return "decoded, it holds characters outside the code page";
    case UrlDecoding::kLineBreak:
      return "decoded, it contains a line break";
    case UrlDecoding::kNul:
      return "decoded, it contains a NUL character";
  }
  return nullptr;
}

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

  // A text that will not be forwarded neither starts ZELC nor waits for it.
  std::string text = CleanCommandText(platform_.CommandText());
  if (Admit(&text)) {
    registry_.EnsureApplicationRunning(kClusterMainProgram, kClusterMainProgramWindowState);
    Forward(text);
  }

  platform_.PumpMessages();
  registry_.UnregisterApplication(kApplicationName);
  // Every file was closed by the operation that opened it.
  platform_.EndProcess(exit_code_);
}

bool Relay::Admit(std::string* text) {
  const std::string as_given = *text;
  if (HasLineBreak(as_given)) {
    // The text comes from any page that opens a zel: link: a line break in it
    // would add lines of its own to ZELC's input (a forged "SET SOURCE" or
    // "SENDTO"), so it is not forwarded at all.
    Decide(kExitRefused, "it contains a line break", as_given);
    return false;
  }
  if (!platform_.ArgumentsAreWhole()) {
    // A character that ZELC's input cannot hold would reach it as '?': another
    // command than the one asked for.
    Decide(kExitRefused, "it holds characters outside the code page", as_given);
    return false;
  }
  if (DecodingOn(store_.Query(kFileLocationDatabank, kDecodeUrlsKey))) {
    if (const char* reason = DecodingRefusal(DecodeUrlText(as_given, text))) {
      Decide(kExitRefused, reason, as_given);
      return false;
    }
  }
  // The word is read from the text as given, its %XX sequences decoded
  // once: with decoding on, that is the first word of what is forwarded, not
  // decoded a second time.
  std::string word;
  const std::vector<std::string> allowed =
      AllowedCommands(store_.Query(kFileLocationDatabank, kAllowedCommandsKey));
  if (!CommandAllowed(allowed, as_given, &word)) {
    Decide(kExitRefused,
           "its first word \"" + QuoteForLog(word) + "\" is not one of \"" + kAllowedCommandsKey +
               "\" in " + kFileLocationDatabank,
           as_given);
    return false;
  }
  return true;
}

void Relay::Forward(const std::string& text) {
  std::string source_computer;
  switch (SendToPOInput(&source_computer, "", text, store_, files_, registry_)) {
    case POInputOutcome::kWritten:
      Decide(kExitForwarded, "", text);
      break;
    case POInputOutcome::kNoPOInput:
      Decide(kExitNotForwarded, WhyNoPOInput(), text);
      break;
    case POInputOutcome::kNotWritten:
      Decide(kExitNotForwarded,
             "it could not be written whole to ZELC's PO input (Database_IO.log says why)", text);
      break;
  }
}

std::string Relay::WhyNoPOInput() {
  const BankListing file_locations =
      ReadDatabankEntries(platform_, store_, kFileLocationDatabank, [](auto, auto) {});
  switch (file_locations.outcome) {
    case BankListing::Outcome::kRead:
      return std::string(kFileLocationDatabank) + " names no \"" + kPOInputKey + "\"";
    case BankListing::Outcome::kMissing:
      return std::string("there is no ") + kFileLocationDatabank;
    case BankListing::Outcome::kUnreadable:
    case BankListing::Outcome::kNoPath:
      break;
  }
  return std::string(kFileLocationDatabank) + " cannot be read";
}

void Relay::Decide(int exit_code, const std::string& reason, const std::string& text) {
  decided_ = true;
  exit_code_ = exit_code;
  if (!reason.empty()) Report("Kesta: command not forwarded, " + reason + ": " + QuoteForLog(text));
}

void Relay::Report(const std::string& message) {
  store_.WriteIOLog(message);
  platform_.WriteStderr(message + "\n");
}

void Relay::OnUnload() {
  if (!decided_) {
    Decide(kExitNotForwarded,
           "the run was ended before it was sent (its window closed, the session ended, or a "
           "signal)",
           CleanCommandText(platform_.CommandText()));
  }
  registry_.UnregisterApplication(kApplicationName);
  platform_.EndProcess(exit_code_);
}

}  // namespace zel
