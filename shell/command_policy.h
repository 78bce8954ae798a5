// Which commands a zel: link may send: the command policy, for
// administrators, in "C:\FileLoc".
//
// "Kesta allowed commands" lists the command words that links may send,
// separated by commas or spaces ("open, print"). A command is forwarded only
// when its first word is one of them, letter case ignored; when the key is
// absent or blank, every command is forwarded.
//
// What it guards against: web pages. Any page can open a zel: link, and
// once a user has told the browser to always allow the handler for a site,
// every page of that site can send any command without asking. What it does
// not guard against: local users, who can write ZELC's PO input themselves.
//
// Browsers encode the space after the command word ("open%20x"), so the
// first word is found in the text with its %XX sequences decoded: "open%20x"
// and "%6Fpen%20x" both start with "open". What is forwarded is still the
// text as it came (or as decoded, when the relay decodes URLs).
#ifndef ZEL_SHELL_COMMAND_POLICY_H_
#define ZEL_SHELL_COMMAND_POLICY_H_

#include <string>
#include <string_view>
#include <vector>

namespace zel {

inline constexpr char kAllowedCommandsKey[] = "Kesta allowed commands";

// The command words of a value of "Kesta allowed commands"; none when it is
// blank, and then every command is allowed.
std::vector<std::string> AllowedCommands(std::string_view setting);

// The first word of a command text (Windows-1252): its %XX sequences
// decoded as URL decoding does (UTF-8, converted to Windows-1252), leading
// spaces passed over, up to the next space. `*whole` is false when the word
// holds bytes that are no UTF-8, or a character that Windows-1252 cannot
// hold (each given as "?"): such a word is no listed word.
std::string CommandWord(std::string_view text, bool* whole);

// Whether the command text may be forwarded under `allowed`; `*word`
// receives its first word.
bool CommandAllowed(const std::vector<std::string>& allowed, std::string_view text,
                    std::string* word);

}  // namespace zel

#endif  // ZEL_SHELL_COMMAND_POLICY_H_
