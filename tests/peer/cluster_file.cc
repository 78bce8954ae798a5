// Line reading, the same on every system: CR LF ends a line.
#include "tests/peer/peer_files.h"

namespace literal_peer {

bool ClusterFile::ReadLine(std::string* line) {
  size_t searched = 0;  // bytes of pending_ past line_start_ known to hold no CR LF
  while (true) {
    size_t crlf = pending_.find("\r\n", line_start_ + searched);
    if (crlf != std::string::npos) {
      line->assign(pending_, line_start_, crlf - line_start_);
      line_start_ = crlf + 2;
      return true;
    }
    if (at_end_ || !IsOpen()) {
      if (line_start_ >= pending_.size()) return false;
      line->assign(pending_, line_start_, std::string::npos);
      line_start_ = pending_.size();
      return true;
    }
    // Keep only the unfinished line; a CR at its end may meet its LF next.
    pending_.erase(0, line_start_);
    line_start_ = 0;
    searched = pending_.empty() ? 0 : pending_.size() - 1;
    char buffer[1 << 16];
    int64_t count = ReadChunk(buffer, sizeof buffer);
    if (count <= 0) {
      at_end_ = true;
    } else {
      pending_.append(buffer, static_cast<size_t>(count));
    }
  }
}

}  // namespace literal_peer
