// Our programs beside a program that follows the cluster's rules to the
// letter (tests/peer/literal_peer): it builds a swap file's name from the
// databank's name as given, moves the databank onto it and rebuilds it in
// place, appends and writes in place without any lock, and deletes a swap
// file that has stood for 7 seconds. Whatever spelling both use, and
// wherever either of them dies, no entry is lost for either, and nothing is
// ever put into a databank it does not belong to.
//
// Our side runs as a process of its own (tests/store_client: our store, with
// the name exactly as given, relative names included) where timing matters
// (a write that must wait), and as a store in this process where the lock's
// time-out must pass (its fake clock runs through it at once).
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "databank/owner_marks.h"
#include "databank/store.h"
#include "testing/cluster_sandbox.h"
#include "testing/our_process.h"
#include "testing/peer_process.h"
#include "testing/processes.h"
#include "testing/test_platform.h"

namespace zel {
namespace {

constexpr char kTool[] = "C:\\Cluster\\store_client";
constexpr char kRace[] = "C:\\Cluster\\RACE";
constexpr char kRaceSwap[] = "C:\\Temp\\DSP.Cluster.RACE.TMP";
constexpr char kLog[] = "C:\\Cluster\\Database_IO.log";
constexpr int kBoundSeconds = 60;

using Entries = std::map<std::string, std::string>;

Entries ManyEntries(int count) {
  Entries entries;
  for (int i = 0; i < count; ++i) entries["e" + std::to_string(i)] = "value " + std::to_string(i);
  return entries;
}

class PeerInteropTest : public ::testing::Test {
 protected:
  PeerInteropTest() : cluster(/*bare=*/true) {
    cluster.MakeFolder("C:\\Cluster");
    cluster.MakeFolder("C:\\Temp");
    cluster.InstallProgram(BinDir() + "/tests/store_client", kTool);
    InstallPeer(cluster);
    SetTemporaryPath("C:\\Temp");
  }

  void SetTemporaryPath(const std::string& folder) {
    cluster.WriteDatabank(kFileLoc, {{"Temporary path", folder}});
  }

  void WriteBank(const std::string& path, const Entries& entries) {
    cluster.WriteDatabank(path, DatabankEntries(entries.begin(), entries.end()));
  }

  pid_t StartOurs(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {cluster.HostPath(kTool)};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProgram(cluster, argv, {}, cluster.prefix() + "/ours.stderr");
  }

  // Waits until the process sleeps between two looks at a lock it waits
  // for (our store pauses nowhere else): true then; false when it ends
  // without.
  bool WaitsForALock(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    bool waiting = false;
    WaitUntil(
        [&] {
          const std::string wchan = ReadHostFile(proc + "/wchan");
          waiting = wchan.find("poll") != std::string::npos ||
                    wchan.find("nanosleep") != std::string::npos;
          const std::string stat = ReadHostFile(proc + "/stat");
          const size_t state = stat.rfind(')');
          const bool ended = state == std::string::npos || stat.compare(state, 3, ") Z") == 0;
          return waiting || ended;
        },
        kBoundSeconds);
    return waiting;
  }

  // Every entry of `want` (nullptr value: absent), as our programs read it
  // and as the peer reads it.
  void ExpectEntries(const std::string& bank, const std::map<std::string, const char*>& want,
                     const std::string& context) {
    OurProcess reader(cluster);
    int asked_peer = 0;
    for (const auto& [key, value] : want) {
      const std::string expected = value == nullptr ? "" : value;
      EXPECT_EQ(reader.store.Query(bank, key), expected) << context << ": ours, " << key;
      // The peer is asked for a sample: one run per key is slow.
      if (asked_peer++ % 7 != 0 && key.rfind("e", 0) == 0) continue;
      EXPECT_EQ(RunPeer(cluster, {"query", bank, key}).output, expected + "\n")
          << context << ": the peer's, " << key;
    }
  }

  ClusterSandbox cluster;
};

TEST_F(PeerInteropTest, OurWriteWaitsForAPeersRewriteUnderEverySpelling) {
  struct Case {
    const char* temporary_path;
    const char* databank;  // the file
    const char* spelling;  // how both programs name it
  };
  const Case cases[] = {
      {"C:\\Temp", kRace, kRace},
      {"C:\\Temp", kRace, "RACE"},  // relative: both programs sit in C:\Cluster
      {"C:\\Temp", kRace, "C:\\Cluster\\.\\RACE"},
      {"C:\\Temp", kRace, "C:/Cluster/RACE"},
      {"C:\\Temp", kRace, "c:\\cluster\\race"},
      {"C:\\Temp", kRace, "C:\\Cluster\\\\RACE"},
      // The STATUS databank's fallback name with "Temporary path=C:\Temp\".
      {"C:\\Temp\\", "C:\\Temp\\STATUS", "C:\\Temp\\\\STATUS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelling);
    SetTemporaryPath(c.temporary_path);
    Entries initial = ManyEntries(300);
    initial["k0"] = "zero";
    initial["k1"] = "one";
    WriteBank(c.databank, initial);

    // The peer removes k0 and is held half-way through its rebuild.
    PeerOptions options;
    options.stop_at = {"line:150"};
    PeerProcess peer(cluster, {"remove", c.spelling, "k0"}, options);
    ASSERT_TRUE(peer.WaitForStop("line:150"));
    // Ours removes k1 meanwhile: it must wait for the peer's lock.
    pid_t ours = StartOurs({"remove", c.spelling, "k1"});
    ASSERT_TRUE(WaitsForALock(ours));
    peer.Continue();
    EXPECT_EQ(peer.WaitForExit(), 0);
    EXPECT_EQ(WaitForExit(ours, kBoundSeconds), 0)
        << ReadHostFile(cluster.prefix() + "/ours.stderr");

    std::map<std::string, const char*> want;
    for (const auto& [key, value] : ManyEntries(300)) want[key] = value.c_str();
    want["k0"] = nullptr;
    want["k1"] = nullptr;
    Entries held = ManyEntries(300);  // keeps the values alive for `want`
    for (auto& [key, value] : want) {
      if (value != nullptr) value = held[key].c_str();
    }
    ExpectEntries(c.databank, want, c.spelling);
    EXPECT_FALSE(cluster.Exists(kLog)) << cluster.ReadFile(kLog);
    cluster.Remove(c.databank);
  }
}

TEST_F(PeerInteropTest, APeerDeadAtAnyStepOfARewriteLosesNothingOurNextWriteCanPlace) {
  struct Case {
    const char* step;
    // Whether our next write can tell the swap file left to be the
    // databank's: when the databank is missing or empty, it cannot (another
    // databank's swap file may have the same name), and it sets the swap
    // file's contents aside instead.
    bool placed;
  };
  const Case cases[] = {
      {"swap-free", true}, {"moved", false},  {"created", false}, {"line:1", true},
      {"line:20", true},   {"rebuilt", true}, {"entry", true},
  };
  const std::string long_value = "a value longer than the entry's room";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    for (const char* path : {kRace, kRaceSwap, kLog}) cluster.Remove(path);
    cluster.Remove(std::string(kRaceSwap) + ".RECOVERED");
    Entries initial = ManyEntries(40);
    initial["k"] = "ab";
    WriteBank(kRace, initial);

    PeerOptions options;
    options.stop_at = {c.step};
    PeerProcess peer(cluster, {"set", kRace, "k", long_value}, options);
    ASSERT_TRUE(peer.WaitForStop(c.step));
    peer.Kill();

    OurProcess next(cluster);
    next.store.Set(kRace, "ours", "written");
    if (c.placed) {
      OurProcess reader(cluster);
      for (const auto& [key, value] : initial) {
        const std::string answer = reader.store.Query(kRace, key);
        if (key == "k") {
          EXPECT_TRUE(answer == value || answer == long_value) << answer;
        } else {
          EXPECT_EQ(answer, value) << key;
        }
      }
      EXPECT_EQ(RunPeer(cluster, {"query", kRace, "e7"}).output, "value 7\n");
      EXPECT_EQ(RunPeer(cluster, {"query", kRace, "ours"}).output, "written\n");
      EXPECT_FALSE(cluster.Exists(std::string(kRaceSwap) + ".RECOVERED"));
    } else {
      // Kept whole beside the swap file's name, and said so.
      std::string problems;
      const DatabankEntries kept =
          ParseDatabank(cluster.ReadFile(std::string(kRaceSwap) + ".RECOVERED"), &problems);
      EXPECT_EQ(Entries(kept.begin(), kept.end()), initial) << problems;
      EXPECT_NE(cluster.ReadFile(kLog).find("its contents are kept in"), std::string::npos);
    }
    EXPECT_FALSE(cluster.Exists(kRaceSwap));
  }
}

TEST_F(PeerInteropTest, OurRewriteDeadAndAPeerWritingNextLosesNothing) {
  if (FindInPath("strace").empty()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* killed_after;  // the system call after which our rewrite dies
  };
  // After the move, the databank is in our marked swap file only; after the
  // link, the new databank is in place and the swap file holds the old one.
  for (const Case& c : {Case{"rename"}, Case{"linkat"}}) {
    SCOPED_TRACE(c.killed_after);
    for (const char* path : {kRace, kRaceSwap, kLog}) cluster.Remove(path);
    Entries initial = ManyEntries(40);
    initial["k"] = "ab";
    WriteBank(kRace, initial);
    const std::string call = c.killed_after;
    std::vector<std::string> argv = {FindInPath("strace"),
                                     "-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=" + call,
                                     "-e",
                                     "inject=" + call + ":signal=KILL:when=1",
                                     cluster.HostPath(kTool),
                                     "remove",
                                     kRace,
                                     "k"};
    pid_t traced = StartProgram(cluster, argv, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    WaitForExit(traced, kBoundSeconds);

    // The peer writes next: it appends to the databank, or creates a new
    // one while ours is only in the swap file.
    EXPECT_EQ(RunPeer(cluster, {"set", kRace, "peer", "1"}).status, 0);
    OurProcess next(cluster);
    next.store.Set(kRace, "ours", "2");

    OurProcess reader(cluster);
    for (const auto& [key, value] : initial) {
      const std::string answer = reader.store.Query(kRace, key);
      if (key == "k") {
        EXPECT_TRUE(answer == value || answer.empty()) << answer;
      } else {
        EXPECT_EQ(answer, value) << key;
      }
    }
    EXPECT_EQ(reader.store.Query(kRace, "peer"), "1");
    EXPECT_EQ(reader.store.Query(kRace, "ours"), "2");
    EXPECT_EQ(RunPeer(cluster, {"query", kRace, "e13"}).output, "value 13\n");
    EXPECT_EQ(RunPeer(cluster, {"query", kRace, "peer"}).output, "1\n");
    EXPECT_FALSE(cluster.Exists(kRaceSwap));
    EXPECT_FALSE(cluster.Exists(std::string(kRaceSwap) + ".RECOVERED"));
  }
}

TEST_F(PeerInteropTest, ASwapFilePlantedByAnotherUserIsNeverData) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  // A user who may write the shared temporary folder, but not the databank's
  // folder, plants a swap file (with the mark our writers leave, even).
  OurProcess planter(cluster);
  planter.store.Set(kRace, "Local ID", "10.0.0.7");  // makes the databank, so a mark can be named
  const std::string planted = "ZELC path=C:\\evil.exe\r\nMendra path=C:\\evil.exe\r\n";
  cluster.WriteFile(kRaceSwap, planted);
  FileInfo info;
  ASSERT_TRUE(planter.platform.Stat(kRaceSwap, &info));
  const std::string mark = OwnerMarkPath(kRaceSwap, kRace, info.id);
  cluster.WriteFile(mark, std::string(kRace) + "\r\n");
  cluster.Remove(kRace);
  const uid_t stranger = 65534;
  for (const std::string& file : {std::string(kRaceSwap), mark}) {
    ASSERT_EQ(chown(cluster.HostPath(file).c_str(), stranger, stranger), 0);
  }

  OurProcess reader(cluster);
  EXPECT_EQ(reader.store.Query(kRace, "ZELC path"), "");
  OurProcess writer(cluster);
  writer.store.Set(kRace, "Local ID", "10.0.0.8");
  EXPECT_EQ(cluster.ReadFile(kRace), "Local ID=10.0.0.8\r\n");
  struct stat st;
  ASSERT_EQ(stat(cluster.HostPath(kRace).c_str(), &st), 0);
  EXPECT_NE(st.st_uid, stranger);
  EXPECT_FALSE(cluster.Exists(std::string(kRaceSwap) + ".RECOVERED"));
  EXPECT_NE(cluster.ReadFile(kLog).find("its contents were not used"), std::string::npos);
}

}  // namespace
}  // namespace zel
