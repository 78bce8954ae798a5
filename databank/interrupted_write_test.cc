// A writer that dies or stalls at any file operation of a write loses
// nothing: readers keep answering every entry as it was, and the next writer
// finds every entry (the one being written holds its old or its new value).
//
// Each sweep replays one write once per file operation it makes, stopping it
// at that operation: dead (every later file operation fails, as nothing a
// killed process does reaches the disk), or stalled while other writers,
// whose clocks run past the lock's time-out, come and go. Writers and
// readers are separate processes of ours (OurProcess).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "databank/store.h"
#include "databank/swap_lock.h"
#include "testing/bank_sandbox.h"
#include "testing/our_process.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\STATUS";
constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";
constexpr int kEntries = 12;

// The power cuts swept: whatever of a write had reached the disk, the names
// as at the last sync, or every name with only the data synced so far. The
// store's logic is the same in both builds; under Wine, where a file
// operation costs a thousand times more, the sweeps take the second only
// (the one that loses data a rewrite did not sync).
#ifdef _WIN32
constexpr PowerCut kPowerCuts[] = {PowerCut::kKeepNames};
#else
constexpr PowerCut kPowerCuts[] = {PowerCut::kDropUnsynced, PowerCut::kKeepNames};
#endif

std::map<std::string, std::string> InitialEntries() {
  std::map<std::string, std::string> entries;
  for (int i = 0; i < kEntries; ++i) {
    entries["key" + std::to_string(i)] = "value " + std::to_string(i * 7919);
  }
  entries["k"] = "ab";
  return entries;
}

std::string InitialText() {
  std::string text = "foreign line\r\n";
  for (const auto& [key, value] : InitialEntries()) text += key + "=" + value + "\r\n";
  return text;
}

// One write to replay.
struct Write {
  const char* what;
  const char* key;
  const char* value;
};

const Write kWrites[] = {
    {"rewrite", "k", "a value longer than the room"},
    {"removal", "k", ""},
    {"inscription", "k", "xy"},
    {"append", "new", "1"},
};

class InterruptedWriteTest : public ::testing::Test {
 protected:
  void Reset() {
    sandbox_.Remove(kBank);
    sandbox_.Remove(kSwap);
    sandbox_.Write(kBank, InitialText());
  }

  // Every entry answers its value as it was, `write`'s key its old or new
  // value.
  void ExpectEveryEntry(DatabankStore& store, const Write& write, const std::string& context) {
    for (const auto& [key, value] : InitialEntries()) {
      std::string answer = store.Query(kBank, key);
      if (key == write.key) {
        EXPECT_TRUE(answer == value || answer == write.value)
            << context << ": " << key << "=" << answer;
      } else {
        EXPECT_EQ(answer, value) << context << ": " << key;
      }
    }
  }

  // What a dead writer leaves: every entry as ExpectEveryEntry says, for a
  // reader at once and for one after the next writer, whose value is there.
  void ExpectEveryEntryBeforeAndAfterTheNextWriter(const Write& write, const std::string& context) {
    OurProcess reader(sandbox_);
    ExpectEveryEntry(reader.store, write, context + ", read at once");
    OurProcess next_writer(sandbox_);
    next_writer.store.Set(kBank, "next", "writer");
    OurProcess later_reader(sandbox_);
    ExpectEveryEntry(later_reader.store, write, context + ", read after the next writer");
    EXPECT_EQ(later_reader.store.Query(kBank, "next"), "writer") << context;
  }

  // Replays each write once per file operation n = 1, 2, ... until it runs
  // to its end before its nth: `interrupt` makes the writer stop at its nth
  // file operation, and `check` looks at what is left after each stop.
  void SweepEveryWrite(
      const char* how,
      const std::function<void(OurProcess&, int, const Write&, const std::string&)>& interrupt,
      const std::function<void(const Write&, const std::string&)>& check) {
    sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    for (const Write& write : kWrites) {
      int points = 0;
      for (int n = 1;; ++n) {
        Reset();
        const std::string context =
            std::string(write.what) + " " + how + " at file operation " + std::to_string(n);
        OurProcess writer(sandbox_);
        writer.store.ResolveDatabankPath(kBank);  // the set-up is done
        writer.platform.ResetCalls();
        interrupt(writer, n, write, context);
        writer.store.Set(kBank, write.key, write.value);
        if (writer.platform.file_operations() < n) break;  // the write ran to its end
        ++points;
        check(write, context);
        EXPECT_NE(sandbox_.Read(kBank).find("foreign line\r\n"), std::string::npos) << context;
        EXPECT_FALSE(sandbox_.Exists(kSwap)) << context;
      }
      EXPECT_GT(points, 3) << write.what;
    }
  }

  BankSandbox sandbox_;
};

TEST_F(InterruptedWriteTest, AWriterKilledAtAnyFileOperationLosesNothing) {
  SweepEveryWrite(
      "killed",
      [](OurProcess& writer, int n, const Write&, const std::string&) {
        writer.platform.DieAtFileOperation(n);
      },
      [&](const Write& write, const std::string& context) {
        ExpectEveryEntryBeforeAndAfterTheNextWriter(write, context);
        OurProcess reader(sandbox_);
        EXPECT_EQ(reader.store.Query(kBank, "foreign line"), "") << context;
      });
}

TEST_F(InterruptedWriteTest, AWriterStalledPastTheTimeOutAtAnyFileOperationLosesNothing) {
  SweepEveryWrite(
      "stalled",
      [&](OurProcess& writer, int n, const Write& write, const std::string& context) {
        writer.platform.on_file_operation = [this, n, &write, context](int operation, PlatformOp,
                                                                       const std::string&) {
          if (operation != n) return;
          // While it stands still, others read, and another writer waits out
          // the lock's time-out and writes.
          OurProcess reader(sandbox_);
          ExpectEveryEntry(reader.store, write, context + ", read during the stall");
          OurProcess other(sandbox_);
          other.store.Set(kBank, "other", "writer");
        };
      },
      [&](const Write& write, const std::string& context) {
        OurProcess reader(sandbox_);
        ExpectEveryEntry(reader.store, write, context + ", read afterwards");
        EXPECT_EQ(reader.store.Query(kBank, "other"), "writer") << context;
      });
}

TEST_F(InterruptedWriteTest, APowerCutAtAnyFileOperationLosesNoDatabank) {
  for (PowerCut mode : kPowerCuts) {
    const std::string how =
        mode == PowerCut::kDropUnsynced ? "cut, unsynced names lost" : "cut, names kept";
    OurProcess* cut_writer = nullptr;
    SweepEveryWrite(
        how.c_str(),
        [&](OurProcess& writer, int n, const Write&, const std::string&) {
          writer.platform.TrackDurability(sandbox_, {"C:\\", "C:\\Cluster", "C:\\Temp"});
          writer.platform.DieAtFileOperation(n);
          cut_writer = &writer;
        },
        [&](const Write& write, const std::string& context) {
          cut_writer->platform.CutPower(mode);
          ExpectEveryEntryBeforeAndAfterTheNextWriter(write, context);
        });
  }
}

TEST_F(InterruptedWriteTest, ARecoveryCutShortByAPowerCutLosesNothing) {
  // A rewrite of ours died with the new databank in place but lacking an
  // entry, its swap file (marked) holding the whole databank; the next
  // writer merges it back, and the power goes at one of its file operations.
  sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
  for (PowerCut mode : kPowerCuts) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("cut at file operation " + std::to_string(n));
      Reset();
      for (const std::string& name : sandbox_.platform().ListFolder("C:\\Temp")) {
        sandbox_.Remove("C:\\Temp\\" + name);
      }
      std::string without_k;
      for (const auto& [key, value] : InitialEntries()) {
        if (key != "k") without_k += key + "=" + value + "\r\n";
      }
      sandbox_.WriteSwapOf(kBank, kSwap, InitialText());
      sandbox_.Write(kBank, without_k);
      OurProcess writer(sandbox_);
      writer.store.ResolveDatabankPath(kBank);
      writer.platform.ResetCalls();
      writer.platform.TrackDurability(sandbox_, {"C:\\", "C:\\Cluster", "C:\\Temp"});
      writer.platform.DieAtFileOperation(n);
      // The swap file has stood long enough by the first pause.
      writer.platform.on_sleep = [&writer] { writer.platform.AdvanceMs(kSwapTimeoutMs); };
      writer.store.Set(kBank, "next", "writer");
      if (writer.platform.file_operations() < n) break;
      writer.platform.CutPower(mode);
      OurProcess next_writer(sandbox_);
      next_writer.store.Set(kBank, "after", "cut");
      OurProcess reader(sandbox_);
      for (const auto& [key, value] : InitialEntries()) {
        EXPECT_EQ(reader.store.Query(kBank, key), value) << key;
      }
    }
  }
}

}  // namespace
}  // namespace zel
