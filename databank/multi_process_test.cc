// Several zel-bank processes write one databank at the same time, with values
// whose lengths change, so that appends, inscriptions and rewrites race while
// other processes read. Afterwards every key holds its last value exactly
// once, no line is damaged, and no reader ever missed an entry that was there
// all the time.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "databank/bank_sandbox.h"

extern char** environ;

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\Race";
constexpr int kWriters = 6;
constexpr int kRounds = 12;
constexpr int kReads = 25;
// Lengths of the padding in each round: shorter values are inscribed, longer
// ones rewrite the file.
constexpr int kPadding[kRounds] = {8, 2, 12, 1, 20, 4, 6, 30, 3, 10, 0, 15};

std::string Value(int writer, int round) {
  return "r" + std::to_string(round) + "-" + std::string(kPadding[round], 'a' + writer);
}

// Runs the program and returns its exit status and standard output.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* out) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return -1;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out->append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MultiProcessTest, ConcurrentWritersLoseNothingAndReadersSeeEveryEntry) {
  const char* bin_dir = getenv("ZEL_BIN_DIR");
  ASSERT_NE(bin_dir, nullptr) << "ZEL_BIN_DIR names the build folder";
  BankSandbox sandbox;
  sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
  sandbox.Write(kBank, "a foreign line\r\nb64=QUJD==\r\n");
  // The program sits in "C:\Cluster", so that its I/O log lands there.
  std::string program = sandbox.HostPath("C:\\Cluster\\zel-bank");
  std::filesystem::copy_file(std::string(bin_dir) + "/zel-bank", program);

  std::vector<std::thread> threads;
  std::vector<int> failures(kWriters + 1, 0);
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r) {
        std::string out;
        std::string key = "writer " + std::to_string(w);
        if (RunProgram(program, {"set", kBank, key, Value(w, r)}, &out) != 0) ++failures[w];
      }
    });
  }
  std::vector<std::string> wrong_reads;
  threads.emplace_back([&] {
    for (int i = 0; i < kReads; ++i) {
      std::string out;
      if (RunProgram(program, {"query", kBank, "B64"}, &out) != 0) ++failures[kWriters];
      if (out != "QUJD==\n") wrong_reads.push_back(out);
    }
  });
  for (std::thread& t : threads) t.join();

  for (int w = 0; w <= kWriters; ++w) EXPECT_EQ(failures[w], 0) << w;
  EXPECT_TRUE(wrong_reads.empty())
      << wrong_reads.size() << " reads missed the entry, first: '" << wrong_reads.front() << "'";

  std::string contents = sandbox.Read(kBank);
  ASSERT_GE(contents.size(), 2u);
  EXPECT_EQ(contents.substr(contents.size() - 2), "\r\n");
  std::map<std::string, std::vector<std::string>> values;
  std::vector<std::string> others;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = contents.substr(start, end - start);
    start = end + 2;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "damaged line: " << line;
    size_t equals = line.find('=');
    if (line.rfind("writer ", 0) == 0 && equals != std::string::npos) {
      std::string value = line.substr(equals + 1);
      value.erase(value.find_last_not_of(' ') + 1);
      values[line.substr(0, equals)].push_back(value);
    } else {
      others.push_back(line);
    }
  }
  EXPECT_EQ(others, (std::vector<std::string>{"a foreign line", "b64=QUJD=="}));
  ASSERT_EQ(values.size(), static_cast<size_t>(kWriters)) << contents;
  for (int w = 0; w < kWriters; ++w) {
    const std::vector<std::string>& held = values["writer " + std::to_string(w)];
    ASSERT_EQ(held.size(), 1u) << "writer " << w << " in\n" << contents;
    EXPECT_EQ(held[0], Value(w, kRounds - 1));
  }
  EXPECT_FALSE(sandbox.Exists("C:\\Temp\\DSP.Cluster.Race.TMP"));
  EXPECT_EQ(sandbox.Read("C:\\Cluster\\Database_IO.log"), "");
}

}  // namespace
}  // namespace zel
