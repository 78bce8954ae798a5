#include "databank/io_log.h"

#include "common/clock.h"
#include "common/paths.h"

namespace zel {

std::string IOLogLine(const LocalTime& now, const std::string& message) {
  // The fraction, the date and the time come from one reading of the clock,
  // so that they always describe the same instant.
  std::string line = DateText(now);
  line += ' ';
  line += TimeText(now);
  line += FractionText(TimeOfDay(now));
  line += "| ";
  line += message;
  line += "\r\n";
  return line;
}

void WriteIOLog(Platform& platform, const std::string& message) {
  std::string folder = ProgramDirectory(platform);
  if (folder.empty()) return;  // no program folder known: nowhere to put the log
  platform.Append(folder + "\\Database_IO.log", IOLogLine(platform.Now(), message));
}

}  // namespace zel
