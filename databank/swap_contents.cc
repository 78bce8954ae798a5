#include "databank/swap_contents.h"

#include <set>
#include <vector>

#include "common/text.h"
#include "databank/entry_format.h"

namespace zel {
namespace {

// The key of an entry line, upper-cased; "" for a line that is no entry.
std::string UpperKey(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "";
  return AnsiUpper(TrimView(line.substr(0, equals)));
}

// Lines that every rewrite drops: blank ones, and ones that begin with "=".
bool DroppedByEveryRewrite(std::string_view line) {
  const std::string_view trimmed = TrimView(line);
  return trimmed.empty() || trimmed.front() == '=';
}

std::vector<std::string_view> LinesKept(std::string_view contents) {
  std::vector<std::string_view> lines;
  for (const BankLine& line : SplitLines(contents)) {
    if (!DroppedByEveryRewrite(line.text)) lines.push_back(line.text);
  }
  return lines;
}

}  // namespace

std::string MissingEntries(std::string_view databank, std::string_view swap) {
  std::set<std::string> held;
  for (const BankLine& line : SplitLines(databank)) {
    std::string key = UpperKey(line.text);
    if (!key.empty()) held.insert(std::move(key));
  }
  std::string missing;
  for (const BankLine& line : SplitLines(swap)) {
    std::string key = UpperKey(line.text);
    if (key.empty() || !held.insert(key).second) continue;  // no entry, or its key is held
    if (EntryValue(line.text).empty()) continue;            // reads as absent
    missing.append(line.text);
    missing.append(kLineEnd);
  }
  return missing;
}

bool HoldsEveryEntry(std::string_view databank, std::string_view swap) {
  std::set<std::string> seen;
  for (const BankLine& line : SplitLines(swap)) {
    std::string key = UpperKey(line.text);
    if (key.empty() || !seen.insert(key).second) continue;
    const std::string_view value = EntryValue(line.text);
    if (value.empty()) continue;
    const FoundEntry held = FindEntry(databank, TrimView(line.text.substr(0, line.text.find('='))));
    if (!held.found || !EqualsIgnoreCase(EntryValue(held.line.text), value)) return false;
  }
  return true;
}

bool LooksRebuiltFrom(std::string_view databank, std::string_view swap) {
  const std::vector<std::string_view> a = LinesKept(databank);
  const std::vector<std::string_view> b = LinesKept(swap);
  std::string written_key;  // the key the rewrite wrote, once its entries show missing
  size_t i = 0, j = 0, agreeing = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) {
      ++i, ++j, ++agreeing;
      continue;
    }
    // The line the rewrite was writing when it stopped.
    if (i + 1 == a.size() && b[j].substr(0, a[i].size()) == a[i]) {
      ++i, ++agreeing;
      break;
    }
    const std::string key = UpperKey(b[j]);
    if (!key.empty()) {
      // An entry the rewrite did not copy: one of the key it writes, or one
      // that the rest of the cluster's rewrite drops (its text ends with
      // "=").
      if (TrimView(b[j]).back() == '=' || written_key.empty() || key == written_key) {
        if (written_key.empty() && TrimView(b[j]).back() != '=') written_key = key;
        ++j;
        continue;
      }
    }
    break;
  }
  if (agreeing == 0) return false;
  // Every line of the databank agrees (a rewrite under way or cut short), or
  // every line of the swap file was accounted for and the databank's further
  // lines are entries added after them.
  if (i == a.size()) return true;
  if (j < b.size()) {
    while (j < b.size() && !UpperKey(b[j]).empty() &&
           (written_key.empty() || UpperKey(b[j]) == written_key || TrimView(b[j]).back() == '=')) {
      ++j;
    }
    if (j < b.size()) return false;
  }
  for (; i < a.size(); ++i) {
    if (UpperKey(a[i]).empty()) return false;
  }
  return true;
}

}  // namespace zel
