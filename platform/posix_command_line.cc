/*
 * Takes a Windows command line apart: ProgramCandidates trims leading blanks and yields either the
 * one quoted program or one candidate per blank-ended prefix, each with the text after it, and
 * WithDefaultExtension completes each name; SplitArguments splits any argument text in one pass
 * with a quote flag and backslash-run counting.
 */
#include "platform/posix_command_line.h"

namespace zel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program file name as Windows completes it: ".exe" added when the last
// component has no extension, a trailing "." dropped.
std::string WithDefaultExtension(std::string_view program) {
  std::string name(program);
  if (!name.empty() && name.back() == '.') {
    name.pop_back();
    return name;
  }
  size_t last_separator = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  // A dot counts only when it comes after the last separator, so "C:\dir.d\prog" gets ".exe".
  if (dot == std::string::npos || (last_separator != std::string::npos && dot < last_separator)) {
    name += ".exe";
  }
  return name;
}

}  // namespace

std::vector<ProgramCandidate> ProgramCandidates(std::string_view command_line) {
  std::vector<ProgramCandidate> candidates;
  size_t start = 0;
  while (start < command_line.size() && IsBlank(command_line[start])) ++start;
  std::string_view line = command_line.substr(start);
  if (line.empty()) return candidates;

  if (line[0] == '"') {
    size_t close = line.find('"', 1);
    std::string_view program =
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    std::string_view rest =
        close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
    // An empty quoted name ("") gives no candidate; with no closing quote the name runs to the end
    // and the arguments are empty.
    if (!program.empty()) {
      candidates.push_back({WithDefaultExtension(program), std::string(rest)});
    }
    return candidates;
  }

  // i runs up to size() so the whole line is the last candidate; the arguments skip only the one
  // blank, so "C:\run.bat\t a  b" gives " a  b".
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && !IsBlank(line[i])) continue;
    if (i > 0 && !IsBlank(line[i - 1])) {
      candidates.push_back({WithDefaultExtension(line.substr(0, i)),
                            std::string(i < line.size() ? line.substr(i + 1) : "")});
    }
  }
  return candidates;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool in_quotes = false;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (!in_quotes && IsBlank(c)) {
      if (in_argument) arguments.push_back(std::move(current));
      current.clear();
      in_argument = false;
      ++i;
      continue;
    }
    in_argument = true;
    if (c == '\\') {
      size_t run = 0;
      while (i + run < text.size() && text[i + run] == '\\') ++run;
      i += run;
      // 2n+1 backslashes before a quote give n and a literal quote; 2n give n and leave the quote
      // to toggle quoting.
      if (i < text.size() && text[i] == '"') {
        current.append(run / 2, '\\');
        if (run % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(run, '\\');
      }
    } else if (c == '"') {
      if (in_quotes && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        i += 2;
      } else {
        in_quotes = !in_quotes;
        ++i;
      }
    } else {
      current += c;
      ++i;
    }
  }
  // in_argument is set by a quote too, so "" yields one empty argument.
  if (in_argument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace zel
