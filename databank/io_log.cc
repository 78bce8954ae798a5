#include "databank/io_log.h"

#include "common/clock.h"
#include "platform/program_directory.h"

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
  // The log's own failures have nowhere to go.
  platform.Append(folder + "\\Database_IO.log", IOLogLine(platform.Now(), message));
}

bool AppendAndReport(Platform& platform, const std::string& path, std::string_view data) {
  AppendResult result = platform.Append(path, data);
  switch (result) {
    case AppendResult::kWritten:
      break;
    case AppendResult::kWrittenUnlocked:
      WriteIOLog(platform, "!!! Append to [" + path +
                               "] made without the appenders' lock: another program held it "
                               "too long.");
      break;
    case AppendResult::kFailed:
      WriteIOLog(platform, "!!! Append to [" + path + "] failed. The file is as it was.");
      break;
    case AppendResult::kBlanked:
      WriteIOLog(platform, "!!! Append to [" + path +
                               "] failed partway, and another program appended after it: the "
                               "part written is blanked out, the other program's lines are "
                               "as they were.");
      break;
    case AppendResult::kNotAFile:
      WriteIOLog(platform, "!!! Append to [" + path + "] refused: it is not a file.");
      break;
    case AppendResult::kCutShort:
      WriteIOLog(platform, "!!! Append to [" + path +
                               "] failed partway and could not be undone: the file ends in "
                               "part of the text.");
      break;
  }
  return Written(result);
}

}  // namespace zel
