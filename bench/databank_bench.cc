// Benchmarks of the databank store on a databank of about 30 KB: Query
// answered by a cache and by a scan, and Set by append, inscription and
// rewrite. The files live in a throw-away Wine-style prefix under /tmp and go
// through the native platform, as in a real run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "databank/store.h"
#include "platform/platform.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Bench\\STATUS";

// A prefix with drive C, "C:\FileLoc" naming "C:\Temp" for swap files, and a
// 30 KB databank.
class BenchDrive {
 public:
  BenchDrive() {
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

  // 400 entries of about 75 bytes: "Application NNN path=C:\Programs\...".
  void ResetBank() {
    std::string contents;
    for (int i = 0; i < 400; ++i) {
      std::string n = std::to_string(1000 + i);
      contents += "Application " + n + " path=C:\\Programs\\Cluster\\Application" + n +
                  "\\Program" + n + ".exe\r\n";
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
  DatabankStore& store() { return *store_; }

 private:
  std::string root_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<DatabankStore> store_;
};

void BM_QueryFromCache(benchmark::State& state) {
  BenchDrive drive;
  drive.store().Query(kBank, "Application 1399 path");
  for (auto _ : state) {
    benchmark::DoNotOptimize(drive.store().Query(kBank, "Application 1399 path"));
  }
}
BENCHMARK(BM_QueryFromCache);

// The last entry of the file: the scan reads every line.
void BM_QueryScanning30KB(benchmark::State& state) {
  BenchDrive drive;
  std::string key = "Application 1399 path";
  for (auto _ : state) {
    std::string forget = key;
    drive.store().DeCache(forget);
    benchmark::DoNotOptimize(drive.store().Query(kBank, key));
  }
}
BENCHMARK(BM_QueryScanning30KB);

void BM_SetAppend(benchmark::State& state) {
  BenchDrive drive;
  int n = 0;
  for (auto _ : state) {
    if (++n % 200 == 0) {  // keep the file near 30 KB
      state.PauseTiming();
      drive.ResetBank();
      state.ResumeTiming();
    }
    drive.store().Set(kBank, "New key " + std::to_string(n), "C:\\Value");
  }
}
BENCHMARK(BM_SetAppend);

// Two values of one width, in turn, in the middle of the file.
void BM_SetInscription(benchmark::State& state) {
  BenchDrive drive;
  const std::string values[2] = {"C:\\Programs\\Cluster\\Application1200\\Program1200.exe",
                                 "D:\\Elsewhere\\Cluster\\Application1200\\Program1200.exe"};
  int n = 0;
  for (auto _ : state) {
    drive.store().Set(kBank, "Application 1200 path", values[++n % 2]);
  }
}
BENCHMARK(BM_SetInscription);

// Every value is one character longer than the last: the entry never fits its
// room, so each Set rewrites the whole file.
void BM_SetRewrite(benchmark::State& state) {
  BenchDrive drive;
  std::string value = "C:\\Programs\\Cluster\\Application1200\\Program1200.exe";
  int n = 0;
  for (auto _ : state) {
    if (++n % 200 == 0) {
      state.PauseTiming();
      drive.ResetBank();
      value.resize(52);
      state.ResumeTiming();
    }
    value += 'x';
    drive.store().Set(kBank, "Application 1200 path", value);
  }
}
BENCHMARK(BM_SetRewrite);

}  // namespace
}  // namespace zel

BENCHMARK_MAIN();
