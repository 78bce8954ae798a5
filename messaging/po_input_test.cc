#include "messaging/po_input.h"

#include <gtest/gtest.h>

#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kPOInput[] = "C:\\Cluster\\PO.in";
constexpr char kHeader[] = "--- Entry by VEZ Default on 12-07-2026 14:54:55.5\r\n";

// The cluster the tests start from: the PO input named, the local ID
// 10.0.0.9, the clock at 12-07-2026 14:54:55.5.
void SetUpCluster(TestCluster& cluster) {
  cluster.WriteFile("C:\\FileLoc",
                    "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n"
                    "ZELC PO Input=C:\\Cluster\\PO.in\r\n");
  cluster.WriteFile("C:\\Cluster\\STATUS", "Local ID=10.0.0.9\r\n");
  cluster.platform().SetTime(LocalTime{2026, 12, 7, 14, 54, 55, 500000000});
}

class SendToPOInputTest : public ::testing::Test {
 protected:
  SendToPOInputTest() { SetUpCluster(cluster_); }
  void Send(std::string& source, const std::string& to, const std::string& text) {
    EXPECT_EQ(SendToPOInput(&source, to, text, cluster_.store(), files_, cluster_.registry()),
              POInputOutcome::kWritten);
  }
  std::string POInput() const { return cluster_.ReadFile(kPOInput); }

  TestCluster cluster_;
  InterfaceFiles files_{cluster_.platform(), cluster_.store()};
};

// One entry per call: the header, "SET SOURCE = " with the source (the local
// ID when none is given, which it then becomes), and a DO for this computer
// (no target, or "0.0.0.0") or a SENDTO for any other target, compared as
// given.
TEST_F(SendToPOInputTest, EachCallAppendsOneEntryOfTheRightForm) {
  struct Case {
    const char* source;
    const char* to;
    const char* text;
    const char* source_after;  // the source, as the caller's variable holds it after the call
    const char* command;       // the entry's last line(s)
  };
  const Case cases[] = {
      {"", "", "abc", "10.0.0.9", "DO abc"},
      {"", "0.0.0.0", "abc", "10.0.0.9", "DO abc"},
      {"   ", "", "abc", "10.0.0.9", "DO abc"},
      {"10.1.2.3", "", "abc", "10.1.2.3", "DO abc"},
      {"", "", "", "10.0.0.9", "DO "},
      {"", "", " open x ", "10.0.0.9", "DO  open x "},
      {"", " ", "abc", "10.0.0.9", "SENDTO [ ] abc"},
      {"", " 0.0.0.0", "abc", "10.0.0.9", "SENDTO [ 0.0.0.0] abc"},  // no trimming
      {"", "10.4.4.4", "open x", "10.0.0.9", "SENDTO [10.4.4.4] open x"},
      {"", "", "a\r\nb", "10.0.0.9", "DO a\r\nb"},
      {"", "host", "a\r\nb", "10.0.0.9", "SENDTO [host] a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + "|" + c.to + "|" + c.text);
    EXPECT_EQ(ComposePOMessage(c.to, c.text), c.command);
    TestCluster cluster;
    SetUpCluster(cluster);
    InterfaceFiles files(cluster.platform(), cluster.store());
    std::string source = c.source;
    EXPECT_EQ(SendToPOInput(&source, c.to, c.text, cluster.store(), files, cluster.registry()),
              POInputOutcome::kWritten);
    EXPECT_EQ(cluster.ReadFile(kPOInput), std::string(kHeader) + "SET SOURCE = " + c.source_after +
                                              "\r\n" + c.command + "\r\n");
    EXPECT_EQ(source, c.source_after);
    // A source given needs no local ID: the registry is never asked.
    EXPECT_EQ(cluster.registry().StatusDatabank().empty(), std::string(c.source) == "10.1.2.3");
  }
}

TEST_F(SendToPOInputTest, TwoCallsAppendTwoEntriesAndKeepWhatWasThere) {
  cluster_.WriteFile(kPOInput, "--- Entry by VEZ Default on 01-01-2026 00:00:01\r\nDO old\r\n");
  std::string source;
  Send(source, "", "one");
  Send(source, "", "two");
  EXPECT_EQ(POInput(),
            std::string("--- Entry by VEZ Default on 01-01-2026 00:00:01\r\nDO old\r\n") + kHeader +
                "SET SOURCE = 10.0.0.9\r\nDO one\r\n" + kHeader +
                "SET SOURCE = 10.0.0.9\r\nDO two\r\n");
}

TEST_F(SendToPOInputTest, NoPOInputPathWritesNothing) {
  cluster_.WriteFile("C:\\FileLoc", "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n");
  cluster_.NewProcess();
  InterfaceFiles files(cluster_.platform(), cluster_.store());
  std::string source;
  EXPECT_EQ(SendToPOInput(&source, "", "abc", cluster_.store(), files, cluster_.registry()),
            POInputOutcome::kNoPOInput);
  EXPECT_FALSE(cluster_.Exists(kPOInput));
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kAppend), 0);
}

}  // namespace
}  // namespace zel
