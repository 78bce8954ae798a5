// Several zel-bank processes write one databank at the same time, with values
// whose lengths change, so that appends, inscriptions and rewrites race while
// other processes read. Afterwards every key holds its last value exactly
// once, no line is damaged, every untouched entry is still there, and no
// reader ever missed an entry that was there all the time. Variants: many
// writers on a large databank (each rewrite takes a while, so the lock is
// handed along a long queue), and writers that each spell the databank's
// name another way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "testing/bank_sandbox.h"
#include "testing/processes.h"

namespace zel {
namespace {

// Lengths of the padding in each round: shorter values are inscribed, longer
// ones rewrite the file.
constexpr int kPadding[] = {8, 2, 12, 1, 20, 4, 6, 30, 3, 10, 0, 15};
constexpr int kMaxRounds = sizeof kPadding / sizeof kPadding[0];

std::string Value(int writer, int round) {
  return "r" + std::to_string(round) + "-" + std::string(kPadding[round], 'a' + writer % 26);
}

struct RaceCase {
  const char* what;
  int writers;
  int rounds;
  int filler_lines;  // untouched entries of about 100 bytes each
  int readers;
  int reads;
  std::vector<std::string> spellings;  // writer w uses spellings[w % size]
};

// Test names and messages show a race by its name.
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.what; }

// The databank is "C:\Cluster\Race" on disk.
constexpr char kBank[] = "C:\\Cluster\\Race";

std::string FillerKey(int i) { return "filler " + std::to_string(i); }
std::string FillerValue(int i) { return std::string(80, 'f') + std::to_string(i * 7919); }

class MultiProcessTest : public ::testing::TestWithParam<RaceCase> {};

TEST_P(MultiProcessTest, ConcurrentWritersLoseNothingAndReadersSeeEveryEntry) {
  const RaceCase& c = GetParam();
  if (c.filler_lines > 10000 && getenv("ZEL_LARGE_RUNS") == nullptr) {
    GTEST_SKIP() << "a large run: set ZEL_LARGE_RUNS=1";
  }
  const char* bin_dir = getenv("ZEL_BIN_DIR");
  ASSERT_NE(bin_dir, nullptr) << "ZEL_BIN_DIR names the build folder";
  BankSandbox sandbox;
  sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
  std::string initial = "a foreign line\r\nb64=QUJD==\r\n";
  for (int i = 0; i < c.filler_lines; ++i) initial += FillerKey(i) + "=" + FillerValue(i) + "\r\n";
  sandbox.Write(kBank, initial);
  // The program sits in "C:\Cluster", so that its I/O log lands there.
  std::string program = sandbox.HostPath("C:\\Cluster\\zel-bank");
  std::filesystem::copy_file(std::string(bin_dir) + "/zel-bank", program);

  std::vector<std::thread> threads;
  std::vector<int> failures(c.writers + c.readers, 0);
  for (int w = 0; w < c.writers; ++w) {
    threads.emplace_back([&, w] {
      const std::string& name = c.spellings[w % c.spellings.size()];
      for (int r = 0; r < c.rounds; ++r) {
        std::string key = "writer " + std::to_string(w);
        if (RunProgram(sandbox, {program, "set", name, key, Value(w, r)}).status != 0) {
          ++failures[w];
        }
      }
    });
  }
  std::vector<std::string> wrong_reads;
  std::mutex wrong_reads_mutex;
  for (int reader = 0; reader < c.readers; ++reader) {
    threads.emplace_back([&, reader] {
      for (int i = 0; i < c.reads; ++i) {
        std::string key = "b64";
        std::string expected = "QUJD==";
        if (c.filler_lines > 0 && i % 2 == 1) {
          int line = (i * 7 + reader) % c.filler_lines;
          key = FillerKey(line);
          expected = FillerValue(line);
        }
        const std::string& name = c.spellings[(i + reader) % c.spellings.size()];
        const ProgramResult query = RunProgram(sandbox, {program, "query", name, key});
        if (query.status != 0) ++failures[c.writers + reader];
        const std::string& out = query.output;
        if (out != expected + "\n") {
          std::lock_guard<std::mutex> hold(wrong_reads_mutex);
          wrong_reads.push_back(key + " read as '" + out + "' through " + name);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  for (size_t i = 0; i < failures.size(); ++i) EXPECT_EQ(failures[i], 0) << "process " << i;
  EXPECT_TRUE(wrong_reads.empty())
      << wrong_reads.size() << " reads missed the entry, first: " << wrong_reads.front();

  std::string contents = sandbox.Read(kBank);
  ASSERT_GE(contents.size(), 2u);
  EXPECT_EQ(contents.substr(contents.size() - 2), "\r\n");
  std::map<std::string, std::vector<std::string>> values;
  std::vector<std::string> others;
  int fillers = 0;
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
    } else if (line.rfind("filler ", 0) == 0) {
      EXPECT_EQ(line, FillerKey(fillers) + "=" + FillerValue(fillers));
      ++fillers;
    } else {
      others.push_back(line);
    }
  }
  EXPECT_EQ(fillers, c.filler_lines);
  EXPECT_EQ(others, (std::vector<std::string>{"a foreign line", "b64=QUJD=="}));
  ASSERT_EQ(values.size(), static_cast<size_t>(c.writers));
  for (int w = 0; w < c.writers; ++w) {
    const std::vector<std::string>& held = values["writer " + std::to_string(w)];
    ASSERT_EQ(held.size(), 1u) << "writer " << w;
    EXPECT_EQ(held[0], Value(w, c.rounds - 1));
  }
  // One file, under its own name; no lock, no leftovers, nothing to report.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.HostPath("C:\\Cluster"))) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Race", "zel-bank"}));
  EXPECT_FALSE(sandbox.Exists("C:\\Temp\\DSP.Cluster.Race.TMP"));
  EXPECT_EQ(sandbox.Read("C:\\Cluster\\Database_IO.log"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Races, MultiProcessTest,
    ::testing::Values(RaceCase{"small", 6, 12, 0, 1, 25, {kBank}},
                      // 24 writers on a 1 MB databank: every rewrite takes a while, and the
                      // lock passes along a long queue of live holders.
                      RaceCase{"contention", 24, 4, 10000, 2, 30, {kBank}},
                      // The documented large run: 40 writers on a 5 MB databank.
                      RaceCase{"large", 40, 6, 50000, 4, 50, {kBank}},
                      RaceCase{
                          "spellings",
                          8,
                          kMaxRounds,
                          0,
                          2,
                          25,
                          {kBank, "C:/Cluster/Race", "c:\\cluster\\race", "C:\\Cluster\\.\\Race",
                           "C:\\Cluster\\\\RACE", "C:\\Temp\\..\\Cluster\\Race"}}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return info.param.what; });

}  // namespace
}  // namespace zel
