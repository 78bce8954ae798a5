// The databank store's I/O log: "Database_IO.log" in the program's folder.
//
// Every line is the date (MM-DD-YYYY), a space, the time (hh:mm:ss), the
// fraction of the second (".5", or nothing on a whole second), "| ", the
// message and CR LF. The file is only ever appended to, one line per open, so
// every program of the cluster can write to it.
#ifndef ZEL_DATABANK_IO_LOG_H_
#define ZEL_DATABANK_IO_LOG_H_

#include <string>

#include "platform/platform.h"

namespace zel {

// The line WriteIOLog appends for `message` at the time `now`.
std::string IOLogLine(const LocalTime& now, const std::string& message);

// Appends one line to the log. A line that cannot be written is lost; the
// caller is told nothing.
void WriteIOLog(Platform& platform, const std::string& message);

}  // namespace zel

#endif  // ZEL_DATABANK_IO_LOG_H_
