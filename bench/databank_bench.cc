// Benchmarks of the databank store against the size of the databank: Query
// answered by a cache and by a scan, and Set by append, inscription and
// rewrite. The argument of each benchmark is the databank's size in KB (1 KB
// to 1 MB). The files live in a throw-away Wine-style prefix under /tmp and go
// through the native platform, as in a real run.
//
// Each benchmark reports the databank's actual size in bytes as the counter
// "bank_bytes" (whole entries only, so it is a little under the argument).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "databank/store.h"
#include "platform/platform.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Bench\\STATUS";

// "Application NNNNN path=C:\Programs\Cluster\ApplicationNNNNN\ProgramNNNNN.exe"
// and its CR LF: 78 bytes for every NNNNN from 10000 to 99999.
constexpr int64_t kEntryBytes = 78;

std::string EntryNumber(int64_t index) { return std::to_string(10000 + index); }
std::string EntryKey(int64_t index) { return "Application " + EntryNumber(index) + " path"; }
std::string EntryValue(int64_t index) {
  const std::string n = EntryNumber(index);
  return "C:\\Programs\\Cluster\\Application" + n + "\\Program" + n + ".exe";
}

// A prefix with drive C, "C:\FileLoc" naming "C:\Temp" for swap files, and a
// databank of `kilobytes` KB of entries.
class BenchDrive {
 public:
  explicit BenchDrive(int64_t kilobytes)
      : entries_(std::max<int64_t>(1, kilobytes * 1024 / kEntryBytes)) {
    char pattern[] = "/tmp/zel-bench-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ + "/drive_c/Temp");
    std::filesystem::create_directories(root_ + "/drive_c/Bench");
    std::filesystem::create_directories(root_ + "/dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", root_ + "/dosdevices/c:");
    setenv("WINEPREFIX", root_.c_str(), 1);
    Write("FileLoc", "Temporary path=C:\\Temp\r\n");
    ResetBank();
    platform_ = CreateNativePlatform(0, nullptr);
    store_ = std::make_unique<DatabankStore>(*platform_);
  }
  ~BenchDrive() {
    store_.reset();
    platform_.reset();
    std::filesystem::remove_all(root_);
  }

  // Puts the databank back as it was made: entries_ entries, in order.
  void ResetBank() {
    std::string contents;
    contents.reserve(entries_ * kEntryBytes);
    for (int64_t i = 0; i < entries_; ++i) {
      contents += EntryKey(i) + "=" + EntryValue(i) + "\r\n";
    }
    Write("Bench\\STATUS", contents);
  }
  void Write(const std::string& relative, const std::string& contents) {
    std::string host = root_ + "/drive_c/" + relative;
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    std::ofstream(host, std::ios::binary | std::ios::trunc) << contents;
  }

  int64_t entries() const { return entries_; }
  int64_t bytes() const { return entries_ * kEntryBytes; }
  DatabankStore& store() { return *store_; }

  // Records the databank's size in the benchmark's output.
  void Report(benchmark::State& state) const {
    state.counters["bank_bytes"] = static_cast<double>(bytes());
  }

 private:
  int64_t entries_;
  std::string root_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<DatabankStore> store_;
};

// The databank sizes measured, in KB.
void BankSizes(benchmark::internal::Benchmark* b) {
  for (int64_t kilobytes : {1, 5, 10, 30, 50, 100, 300, 1024}) b->Arg(kilobytes);
}

void BM_QueryFromCache(benchmark::State& state) {
  BenchDrive drive(state.range(0));
  const std::string key = EntryKey(drive.entries() - 1);
  drive.store().Query(kBank, key);
  for (auto _ : state) {
    benchmark::DoNotOptimize(drive.store().Query(kBank, key));
  }
  drive.Report(state);
}
BENCHMARK(BM_QueryFromCache)->Apply(BankSizes);

// The last entry of the file: the scan reads every line.
void BM_QueryScanning(benchmark::State& state) {
  BenchDrive drive(state.range(0));
  const std::string key = EntryKey(drive.entries() - 1);
  for (auto _ : state) {
    std::string forget = key;
    drive.store().DeCache(&forget);
    benchmark::DoNotOptimize(drive.store().Query(kBank, key));
  }
  drive.Report(state);
}
BENCHMARK(BM_QueryScanning)->Apply(BankSizes);

// A new key each time, an entry of about 20 bytes. The databank is put back
// as made every 5 to 200 appends (about a tenth of its size in new entries), so
// it stays near the size measured.
void BM_SetAppend(benchmark::State& state) {
  BenchDrive drive(state.range(0));
  const int64_t reset_every = std::min<int64_t>(200, std::max<int64_t>(5, drive.bytes() / 10 / 30));
  int64_t n = 0;
  for (auto _ : state) {
    if (++n % reset_every == 0) {
      state.PauseTiming();
      drive.ResetBank();
      state.ResumeTiming();
    }
    drive.store().Set(kBank, "New key " + std::to_string(n), "C:\\Value");
  }
  drive.Report(state);
}
BENCHMARK(BM_SetAppend)->Apply(BankSizes);

// Two values in turn, in the entry in the middle of the file. The longer one
// is one character longer than the entry as made: the first Set rewrites the
// file to make room, and from then on both fit.
void BM_SetInscription(benchmark::State& state) {
  BenchDrive drive(state.range(0));
  const int64_t middle = drive.entries() / 2;
  const std::string key = EntryKey(middle);
  const std::string values[2] = {EntryValue(middle),
                                 "D:\\Elsewhere" + EntryValue(middle).substr(11)};
  int64_t n = 0;
  for (auto _ : state) {
    drive.store().Set(kBank, key, values[++n % 2]);
  }
  drive.Report(state);
}
BENCHMARK(BM_SetInscription)->Apply(BankSizes);

// Every value is one character longer than the last: the entry never fits its
// room, so each Set rewrites the whole file. Every 100 Sets the databank is put
// back as made, so the value stays within 100 bytes of its first length.
void BM_SetRewrite(benchmark::State& state) {
  BenchDrive drive(state.range(0));
  const int64_t middle = drive.entries() / 2;
  const std::string key = EntryKey(middle);
  const std::string first = EntryValue(middle);
  std::string value = first;
  int64_t n = 0;
  for (auto _ : state) {
    if (++n % 100 == 0) {
      state.PauseTiming();
      drive.ResetBank();
      value = first;
      state.ResumeTiming();
    }
    value += 'x';
    drive.store().Set(kBank, key, value);
  }
  drive.Report(state);
}
BENCHMARK(BM_SetRewrite)->Apply(BankSizes);

}  // namespace
}  // namespace zel

BENCHMARK_MAIN();
