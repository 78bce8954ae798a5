// The store's I/O log: Database_IO.log in the program's folder, one line per
// message: MM-DD-YYYY hh:mm:ss, the fraction of the second (".5"; nothing
// on a whole second), "| ", the message, CR LF.
#include <cmath>
#include <cstdio>

#include "tests/peer/peer_files.h"
#include "tests/peer/peer_host.h"
#include "tests/peer/peer_store.h"

namespace literal_peer {

namespace {

// The fraction of the second in `time_of_day`, with at most seven
// significant digits and no digit before the point; "" when there is none.
std::string FractionText(float time_of_day) {
  float fraction = time_of_day - std::floor(time_of_day);
  if (fraction <= 0) return "";
  int first_digit = static_cast<int>(std::floor(std::log10(fraction)));
  int decimals = 6 - first_digit;
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(fraction));
  std::string digits = text;
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') return "";
  return digits.substr(digits.find('.'));
}

}  // namespace

void WriteIOLog(const std::string& message) {
  std::string fraction = FractionText(TimeOfDay());
  ClusterFile log(ProgramFolder() + "\\Database_IO.log", ClusterFile::Mode::kAppend);
  log.Append(DateAndTime() + fraction + "| " + message + "\r\n");
}

}  // namespace literal_peer
