// The literal peer (tests/peer/literal_peer) as a process on a test drive:
// a program that reads and writes databanks the way the other programs of
// the cluster do. A test starts it with a command, holds it at a step of its
// run (--stop-at), looks at the files, and lets it go on or kills it there
// as a crash:
//
//   PeerOptions options;
//   options.stop_at = {"moved"};
//   PeerProcess peer(cluster, {"set", "C:\\Cluster\\RACE", "k", "a longer value"}, options);
//   ASSERT_TRUE(peer.WaitForStop("moved"));
//   ... the databank is missing, its swap file holds it ...
//   peer.Continue();                  // or peer.Kill()
//   EXPECT_EQ(peer.WaitForExit(), 0);
//
// The peer runs from a copy on the drive (C:\Cluster\literal_peer unless
// told otherwise), so that its folder, where it resolves names without ":"
// and keeps Database_IO.log, is a Windows path on the drive. Linux only.
#ifndef ZEL_TESTING_PEER_PROCESS_H_
#define ZEL_TESTING_PEER_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/processes.h"
#include "testing/test_prefix.h"

namespace zel {

// Where the peer is put on the drive unless told otherwise.
constexpr char kPeerProgram[] = "C:\\Cluster\\literal_peer";
// How long a harness wait lasts at most, in seconds.
constexpr int kPeerBoundSeconds = 30;

struct PeerOptions {
  // The steps to hold at, in the order the run reaches them (one
  // --stop-at each): waiting, swap-free, moved, created, line:N, rebuilt,
  // entry, appending, inscribing.
  std::vector<std::string> stop_at;
  // --swap-timeout-ms when 0 or more; the peer's own 7 seconds otherwise.
  int swap_timeout_ms = -1;
  // Where the program is put on the drive (a Windows path on drive C).
  std::string program = kPeerProgram;
  // The folder it starts in (a Windows path on drive C); "": the program's.
  std::string working_folder;
  // Changes to its environment (WINEPREFIX is the drive's).
  EnvChanges env;
};

// Copies the peer from BinDir() to `windows_program` on the drive, unless a
// file is there already. Its host path.
std::string InstallPeer(const TempPrefix& drive, const std::string& windows_program = kPeerProgram);

class PeerProcess {
 public:
  // Installs the peer and starts it with `args` (the command and its
  // operands, such as {"query", NAME, KEY}), its standard input and output
  // piped to this object. A failure to start fails the running test.
  PeerProcess(const TempPrefix& drive, const std::vector<std::string>& args,
              const PeerOptions& options = {});
  // Kills it when it still runs.
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Waits until it prints "STOPPED <step>": true then, while it waits on
  // its input. False when it stops at another step first, ends, or has not
  // stopped within `max_seconds`.
  bool WaitForStop(const std::string& step, int max_seconds = kPeerBoundSeconds);
  // Lets it go on from the step it holds at.
  void Continue();
  // Kills it with SIGKILL, as a crash where it stands, and reaps it.
  void Kill();
  // Closes its input (steps still ahead go straight on), reads its output
  // to the end and waits for it to end: its exit status, 128 + the signal
  // that ended it, or -1 when it still ran after `max_seconds` (then killed).
  int WaitForExit(int max_seconds = kPeerBoundSeconds);

  // What it printed besides its "STOPPED" lines: a query's value and "\n".
  const std::string& Output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  // The next line it prints (without "\n"); false at the end of its output
  // or once `deadline` has passed.
  bool ReadLine(std::string* line, std::chrono::steady_clock::time_point deadline);
  void CloseInput();

  pid_t pid_ = -1;
  int input_ = -1;      // its standard input
  int output_fd_ = -1;  // its standard output
  bool holds_ = false;  // whether it was asked to hold at steps
  int status_ = -1;     // once it has been reaped
  bool reaped_ = false;
  std::string pending_;  // output read and not yet split into lines
  std::string output_;
};

// Its exit status and what it printed.
using PeerResult = ProgramResult;

// Runs the peer to its end: its exit status and what it printed.
PeerResult RunPeer(const TempPrefix& drive, const std::vector<std::string>& args,
                   const PeerOptions& options = {});

}  // namespace zel

#endif  // ZEL_TESTING_PEER_PROCESS_H_
