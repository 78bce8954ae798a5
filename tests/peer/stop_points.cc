/*
 * HoldAt adds a step to one set shared by the whole process. Reached, called as the run passes a
 * step, prints STOPPED and blocks on one input line only when that step is in the set. IsStep
 * checks a step's spelling.
 */
#include "tests/peer/stop_points.h"

#include <set>

#include "tests/peer/peer_host.h"

namespace literal_peer {

namespace {

std::set<std::string>& Holds() {
  static std::set<std::string> holds;
  return holds;
}

}  // namespace

bool IsStep(const std::string& step) {
  static const std::set<std::string> kSteps = {"waiting", "swap-free", "moved",     "created",
                                               "rebuilt", "entry",     "appending", "inscribing"};
  if (kSteps.count(step) > 0) return true;
  const std::string line = "line:";
  // For line:N, digits must follow the prefix with no leading zero: "line:12" passes, while
  // "line:" and "line:07" fail.
  if (step.compare(0, line.size(), line) != 0 || step.size() == line.size()) return false;
  if (step[line.size()] == '0') return false;
  for (size_t i = line.size(); i < step.size(); ++i) {
    if (step[i] < '0' || step[i] > '9') return false;
  }
  return true;
}

void HoldAt(const std::string& step) { Holds().insert(step); }

void Reached(const std::string& step) {
  if (Holds().count(step) == 0) return;
  PrintText("STOPPED " + step + "\n");
  std::string ignored;
  ReadInputLine(&ignored);
}

}  // namespace literal_peer
