// The databank store's I/O log: "Database_IO.log" in the program's folder.
//
// Every line is the date (MM-DD-YYYY), a space, the time (hh:mm:ss), the
// fraction of the second (".5", or nothing on a whole second), "| ", the
// message and CR LF. The file is only ever appended to, one line per open, so
// every program of the cluster can write to it.
#ifndef ZEL_DATABANK_IO_LOG_H_
#define ZEL_DATABANK_IO_LOG_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zel {

// The line WriteIOLog appends for `message` at the time `now`.
std::string IOLogLine(const LocalTime& now, const std::string& message);

// Appends one line to the log. A line that cannot be written is lost; the
// caller is told nothing. Callers that hold a DatabankStore go through
// DatabankStore::WriteIOLog, which comes here.
void WriteIOLog(Platform& platform, const std::string& message);

// Appends `data` to the file at `path` (creating it when missing) and says
// in the log when that did not go as it should: written without the
// appenders' lock, not written (the file as it was), refused (not a file), or
// cut short. True when all of `data` was written.
bool AppendAndReport(Platform& platform, const std::string& path, std::string_view data);

}  // namespace zel

#endif  // ZEL_DATABANK_IO_LOG_H_
