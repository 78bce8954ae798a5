// Every file operation that a write or a read makes is made to fail in turn,
// one at a time, by its position in the run. Whatever fails: no entry that
// was in the databank is lost or damaged but the one being written (which
// holds its old or its new value), no empty lock of ours is left behind, no
// other program's lock is deleted before its time, and neither cache answers
// a value that is not in the file.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "databank/store.h"
#include "testing/bank_sandbox.h"
#include "testing/our_process.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\STATUS";
constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";
constexpr char kInitial[] = "foreign line\r\na=1\r\nk=abcdef\r\nb=2\r\ne=   \r\n";
// Long enough for a dozen looks at the lock, each a place where a file
// operation can fail; every look is the same, so more would only repeat them.
constexpr int kForeignLockMs = 100;

struct Scenario {
  const char* what;
  std::function<void(DatabankStore&)> act;
  const char* key;        // the entry the act may change ...
  const char* new_value;  // ... and what it may change it to
  bool foreign_lock;      // another writer holds the lock for kForeignLockMs
};

const Scenario kScenarios[] = {
    {"append", [](DatabankStore& s) { s.Set(kBank, "new", "1"); }, "new", "1", false},
    {"inscription", [](DatabankStore& s) { s.Set(kBank, "k", "xy"); }, "k", "xy", false},
    {"inscription in two places", [](DatabankStore& s) { s.Set(kBank, "k", "aXcdXf"); }, "k",
     "aXcdXf", false},
    {"rewrite", [](DatabankStore& s) { s.Set(kBank, "k", "a longer value"); }, "k",
     "a longer value", false},
    {"removal", [](DatabankStore& s) { s.Set(kBank, "k", ""); }, "k", "", false},
    {"rewrite behind another writer's lock",
     [](DatabankStore& s) { s.Set(kBank, "k", "a longer value"); }, "k", "a longer value", true},
    // Forgotten (with the contents of the last reading): the file is scanned.
    {"query",
     [](DatabankStore& s) {
       std::string key = "a";
       s.DeCache(&key);
       s.Query(kBank, "a");
     },
     "a", "1", false},
    {"query that removes an empty entry", [](DatabankStore& s) { s.Query(kBank, "e"); }, "e", "",
     false},
};

const char* const kKeys[] = {"a", "b", "k", "e", "new"};

std::map<std::string, std::string> InitialValues() {
  return {{"a", "1"}, {"b", "2"}, {"k", "abcdef"}, {"e", ""}, {"new", ""}};
}

// One test per scenario, so that a sharded run spreads the sweeps.
class FaultSweepTest : public ::testing::TestWithParam<Scenario> {
 protected:
  FaultSweepTest() { sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n"); }

  void Reset(const Scenario& scenario) {
    sandbox_.Remove(kSwap);
    sandbox_.Write(kBank, kInitial);
    if (scenario.foreign_lock) {
      sandbox_.Write(kSwap, "");
      EXPECT_TRUE(sandbox_.platform().Stat(kSwap, &foreign_lock_));
    }
  }

  // Has `process`'s store do its set-up and read the entries, so that its
  // read cache holds answers ("e" is left for the query that removes it).
  static void ReadEveryEntry(OurProcess& process) {
    for (const char* key : kKeys) {
      if (key != std::string("e")) process.store.Query(kBank, key);
    }
    process.platform.ResetCalls();
  }

  // Runs the scenario with the `n`th file operation failing (0: none);
  // the number of file operations it made.
  int Run(const Scenario& scenario, int n, const std::string& context) {
    Reset(scenario);
    OurProcess process(sandbox_);
    ReadEveryEntry(process);
    bool foreign_lock_there = scenario.foreign_lock;
    // The other writer's lock is still its file: not removed, nor replaced
    // by ours.
    auto expect_foreign_lock = [&](const char* when) {
      FileInfo now;
      EXPECT_TRUE(sandbox_.platform().Stat(kSwap, &now) && now.id == foreign_lock_.id)
          << context << ": another writer's lock was deleted " << when;
    };
    process.platform.on_sleep = [&] {
      if (!foreign_lock_there || process.platform.slept_ms() < kForeignLockMs) return;
      expect_foreign_lock("while its holder held it");
      sandbox_.Remove(kSwap);
      foreign_lock_there = false;
    };
    PlatformOp failed = PlatformOp::kCount_;
    process.platform.on_file_operation = [&](int operation, PlatformOp op, const std::string&) {
      if (operation == n) failed = op;
    };
    process.platform.FailFileOperation(n);
    scenario.act(process.store);
    // A write that ended before the other writer was done (it gave up) left
    // that writer's lock alone.
    if (foreign_lock_there) expect_foreign_lock("before its holder was done");
    process.platform.FailFileOperation(0);
    process.platform.on_file_operation = nullptr;
    const std::string where =
        context + " (operation kind " + std::to_string(static_cast<int>(failed)) + ")";
    const int operations = process.platform.file_operations();
    if (n == 0) return operations;

    // What a reader that has never seen the databank reads, entry by entry.
    OurProcess reader(sandbox_);
    ReadEveryEntry(reader);
    std::map<std::string, std::string> initial = InitialValues();
    for (const char* key : kKeys) {
      const std::string answer = reader.store.Query(kBank, key);
      if (key == std::string(scenario.key)) {
        EXPECT_TRUE(answer == initial[key] || answer == scenario.new_value)
            << where << ": " << key << "=" << answer;
      } else {
        EXPECT_EQ(answer, initial[key]) << where << ": " << key;
      }
      // The process that met the failure answers the same from its caches.
      EXPECT_EQ(process.store.Query(kBank, key), answer) << where << ": cached " << key;
    }
    EXPECT_NE(sandbox_.Read(kBank).find("foreign line\r\n"), std::string::npos) << where;
    // A swap file left behind holds the databank (the only copy of a failed
    // rewrite, for the next writer to restore); an empty lock is never left.
    if (sandbox_.Exists(kSwap)) {
      EXPECT_NE(sandbox_.Read(kSwap), "") << where << ": a lock left";
    }
    return operations;
  }

  BankSandbox sandbox_;
  FileInfo foreign_lock_;  // the other writer's lock, as it was made
};

TEST_P(FaultSweepTest, AnyOneFailingFileOperationLosesNothing) {
  const Scenario& scenario = GetParam();
  const int operations = Run(scenario, 0, scenario.what);
  ASSERT_GT(operations, 2) << scenario.what;
  for (int n = 1; n <= operations; ++n) {
    Run(scenario, n,
        std::string(scenario.what) + ", file operation " + std::to_string(n) + " failing");
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultSweepTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zel
