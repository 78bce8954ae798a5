// libFuzzer target: random sequences of Set, Query, RemoveEntry and DeCache
// on two databanks, named in several spellings, starting from random files
// (foreign lines, blank lines, duplicate keys, trailing blanks, LF-only and
// CR-only lines, no line end at the end), with another program changing a
// file now and then and the fake clock moving across second boundaries.
// After every step the store's answer and the file's bytes must be what the
// reference model (databank_model.h) says, and no lock may be left.
//
// The files are real: a throw-away drive C made once per fuzzing process.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "databank/store.h"
#include "fuzz/databank_model.h"
#include "fuzz/fuzz_input.h"
#include "testing/test_platform.h"
#include "testing/test_prefix.h"

namespace zel {
namespace {

struct Bank {
  std::vector<std::string> spellings;  // the first is the name as created
  std::string swap;
};

const Bank kBanks[] = {
    {{"C:\\Cluster\\Fz1", "c:/cluster/FZ1", "C:\\Cluster\\.\\Fz1", "C:\\Temp\\..\\Cluster\\fz1",
      "C:\\Cluster.\\FZ1. ."},
     "C:\\Temp\\DSP.Cluster.Fz1.TMP"},
    {{"C:\\Cluster\\Fz2", "C:\\CLUSTER\\fz2"}, "C:\\Temp\\DSP.Cluster.Fz2.TMP"},
};
constexpr int kBankCount = sizeof kBanks / sizeof kBanks[0];

// Small alphabets, so that keys meet and values collide: blanks, "=",
// letter case, Windows-1252 letters whose case pairs are not ASCII.
const char* const kKeys[] = {"a",    "A",   " a ",  "b",    "k",   "K", "\xE9",
                             "\xC9", "a b", "\xFF", "\x9F", "x=y", "",  "  ",
                             "c\r",  "key", "KEY ", "\x9A", "\x8A"};
const char kValueLetters[] = {'a', 'A', 'b', ' ', '=', 'x', '\xE9', '\xC9', '1', '-'};
const char* const kEndings[] = {"\r\n", "\n", "\r"};

std::string PickValue(FuzzInput& in) {
  std::string value;
  const size_t length = in.ConsumeIntegralInRange<size_t>(0, 12);
  for (size_t i = 0; i < length; ++i) value += in.PickValueInArray(kValueLetters);
  if (in.ConsumeIntegralInRange<int>(0, 40) == 0) value += '\n';  // refused
  return value;
}

// A databank file as other programs may have left it; nothing: no file.
std::optional<std::string> PickFile(FuzzInput& in) {
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) return std::nullopt;
  std::string file;
  const int lines = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < lines; ++i) {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
        file += "foreign line";
        break;
      case 1:
        file += std::string(in.ConsumeIntegralInRange<int>(0, 3), ' ');
        break;
      case 2:
        file += "=x";
        break;
      default:
        file += std::string(in.ConsumeIntegralInRange<int>(0, 2), ' ') +
                in.PickValueInArray(kKeys) +
                std::string(in.ConsumeIntegralInRange<int>(0, 1), ' ') + "=" + PickValue(in);
        break;
    }
    const bool last = i + 1 == lines;
    if (!last || in.ConsumeBool()) file += in.PickValueInArray(kEndings);
  }
  // A refused value may have put a line feed in: it is another line then.
  return file;
}

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "databank_fuzz: %s\n", what.c_str());
  abort();
}

std::string Shown(const std::optional<std::string>& file) {
  if (!file) return "(no file)";
  std::string shown;
  for (char c : *file) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return "[" + shown + "]";
}

class Harness {
 public:
  Harness() {
    prefix_.MakeFolder("C:\\Cluster");
    prefix_.MakeFolder("C:\\Temp");
    prefix_.WriteFile("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
  }

  void Run(FuzzInput& in) {
    // Start from a clean folder: a databank made through another spelling
    // has that spelling's letter case on disk.
    for (const char* folder : {"C:\\Cluster", "C:\\Temp"}) {
      std::filesystem::remove_all(prefix_.HostPath(folder));
      prefix_.MakeFolder(folder);
    }
    std::vector<DatabankModel> models;
    for (const Bank& bank : kBanks) {
      std::optional<std::string> file = PickFile(in);
      if (file) {
        prefix_.WriteFile(bank.spellings[0], *file);
      } else {
        prefix_.Remove(bank.spellings[0]);
      }
      if (verbose_)
        fprintf(stderr, "%s starts as %s\n", bank.spellings[0].c_str(), Shown(file).c_str());
      models.emplace_back(file);
    }
    NewProcess();
    std::vector<std::optional<std::string>> files_seen;
    for (const DatabankModel& model : models) files_seen.push_back(model.file());
    int step = 0;
    while (in.remaining_bytes() > 0 && step < 64) {
      ++step;
      const int b = in.ConsumeIntegralInRange<int>(0, kBankCount - 1);
      const Bank& bank = kBanks[b];
      const std::string& name =
          bank.spellings[in.ConsumeIntegralInRange<size_t>(0, bank.spellings.size() - 1)];
      const std::string key = in.PickValueInArray(kKeys);
      std::string what = "step " + std::to_string(step) + ": ";
      switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1:
        case 2: {
          const std::string value = PickValue(in);
          what += "Set(" + name + ", [" + key + "], [" + value + "])";
          store_->Set(name, key, value);
          const std::optional<std::string> before = models[b].file();
          models[b].Set(key, value);
          // A value the entry already holds in another letter case is not
          // written, but remembered: a Query that the write cache answers
          // gives it back, as written, until the file changes.
          if (models[b].file() == before) spellings_[b][ModelFold(key)].insert(ModelTrim(value));
          break;
        }
        case 3:
          what += "RemoveEntry(" + name + ", [" + key + "])";
          store_->RemoveEntry(name, key);
          models[b].Set(key, "");
          break;
        case 4: {
          std::string text = in.ConsumeBool() ? key : name;
          what += "DeCache([" + text + "])";
          store_->DeCache(&text);
          break;
        }
        case 5:
          what += "clock";
          platform_->AdvanceMs(in.ConsumeIntegralInRange<int>(0, 2500));
          break;
        case 6:
          if (in.ConsumeBool()) {
            what += "new process";
            NewProcess();
          } else {
            // Another program rewrites the file behind the store's back.
            // (The file as it is named on disk, whichever spelling made it.)
            std::optional<std::string> file = PickFile(in);
            what += "other program writes " + Shown(file);
            const std::string on_disk = platform_->StoredPath(bank.spellings[0]);
            if (file) {
              prefix_.WriteFile(on_disk, *file);
            } else {
              prefix_.Remove(on_disk);
            }
            models[b].Replace(file);
          }
          break;
        default: {
          what += "Query(" + name + ", [" + key + "])";
          const std::string answer = store_->Query(name, key);
          const std::string expected = models[b].Query(key);
          const bool remembered = spellings_[b][ModelFold(key)].count(answer) > 0 &&
                                  ModelFold(answer) == ModelFold(expected);
          if (answer != expected && !remembered) {
            Fail(what + " answered [" + answer + "], not [" + expected + "]");
          }
          break;
        }
      }
      if (verbose_) fprintf(stderr, "%s\n", what.c_str());
      for (int i = 0; i < kBankCount; ++i) {
        if (models[i].file() != files_seen[i]) spellings_[i].clear();
        files_seen[i] = models[i].file();
      }
      for (int i = 0; i < kBankCount; ++i) Check(kBanks[i], models[i], what);
    }
  }

 private:
  void NewProcess() {
    for (auto& remembered : spellings_) remembered.clear();
    store_.reset();
    platform_ = std::make_unique<TestPlatform>(prefix_);
    platform_->SetProgramPath("C:\\Cluster\\Kesta.exe");
    store_ = std::make_unique<DatabankStore>(*platform_);
  }

  void Check(const Bank& bank, const DatabankModel& model, const std::string& what) {
    std::optional<std::string> file;
    std::string contents;
    if (platform_->FileExists(bank.spellings[0]) &&
        platform_->ReadAll(bank.spellings[0], &contents)) {
      file = contents;
    }
    if (file != model.file()) {
      Fail(what + ": " + bank.spellings[0] + " holds " + Shown(file) + ", not " +
           Shown(model.file()));
    }
    if (platform_->FileExists(bank.swap)) Fail(what + ": a lock is left: " + bank.swap);
  }

  // Per databank and key (folded): values written that the entry already
  // held in another letter case, since the file last changed.
  std::map<std::string, std::set<std::string>> spellings_[kBankCount];
  // ZEL_FUZZ_VERBOSE=1 prints every step (to replay one input).
  const bool verbose_ = getenv("ZEL_FUZZ_VERBOSE") != nullptr;
  TempPrefix prefix_;
  std::unique_ptr<TestPlatform> platform_;
  std::unique_ptr<DatabankStore> store_;
};

}  // namespace
}  // namespace zel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per fuzzing process; its drive goes when the process ends.
  static zel::Harness harness;
  zel::FuzzInput in(data, size);
  harness.Run(in);
  return 0;
}
