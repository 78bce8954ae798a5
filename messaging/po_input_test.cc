#include "messaging/po_input.h"

#include <gtest/gtest.h>

#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kPOInput[] = "C:\\Cluster\\PO.in";
constexpr char kHeader[] = "--- Entry by VEZ Default on 12-07-2026 14:54:55.5\r\n";

TEST(ComposePOMessageTest, DoOrSendTo) {
  struct Case {
    const char* to;
    const char* text;
    const char* message;
  } cases[] = {
      {"", "abc", "DO abc"},
      {"0.0.0.0", "abc", "DO abc"},
      {"", "", "DO "},
      {"", " open x ", "DO  open x "},
      {" ", "abc", "SENDTO [ ] abc"},
      {" 0.0.0.0", "abc", "SENDTO [ 0.0.0.0] abc"},  // exact comparison, no trimming
      {"10.1.2.3", "open x", "SENDTO [10.1.2.3] open x"},
      {"host", "a\r\nb", "SENDTO [host] a\r\nb"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ComposePOMessage(test.to, test.text), test.message) << test.to << "|" << test.text;
  }
}

class SendToPOInputTest : public ::testing::Test {
 protected:
  SendToPOInputTest() {
    cluster_.WriteFile("C:\\FileLoc",
                       "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n"
                       "ZELC PO Input=C:\\Cluster\\PO.in\r\n");
    cluster_.WriteFile("C:\\Cluster\\STATUS", "Local ID=10.0.0.9\r\n");
    cluster_.platform().SetTime(LocalTime{2026, 12, 7, 14, 54, 55, 500000000});
  }
  void Send(std::string& source, const std::string& to, const std::string& text) {
    EXPECT_EQ(SendToPOInput(&source, to, text, cluster_.store(), files_, cluster_.registry()),
              POInputOutcome::kWritten);
  }
  std::string POInput() const { return cluster_.ReadFile(kPOInput); }

  TestCluster cluster_;
  InterfaceFiles files_{cluster_.platform(), cluster_.store()};
};

TEST_F(SendToPOInputTest, EmptySourceAndTargetSendADoWithTheLocalId) {
  std::string source;
  Send(source, "", "abc");
  EXPECT_EQ(POInput(), std::string(kHeader) + "SET SOURCE = 10.0.0.9\r\nDO abc\r\n");
  EXPECT_EQ(source, "10.0.0.9");
}

TEST_F(SendToPOInputTest, EntryForms) {
  struct Case {
    const char* source;
    const char* to;
    const char* text;
    const char* lines;
  } cases[] = {
      {"", "0.0.0.0", "abc", "SET SOURCE = 10.0.0.9\r\nDO abc\r\n"},
      {"   ", "", "abc", "SET SOURCE = 10.0.0.9\r\nDO abc\r\n"},
      {"10.1.2.3", "", "abc", "SET SOURCE = 10.1.2.3\r\nDO abc\r\n"},
      {"", " ", "abc", "SET SOURCE = 10.0.0.9\r\nSENDTO [ ] abc\r\n"},
      {"", "10.4.4.4", "open x", "SET SOURCE = 10.0.0.9\r\nSENDTO [10.4.4.4] open x\r\n"},
      {"", "", "", "SET SOURCE = 10.0.0.9\r\nDO \r\n"},
      {"", "", "a\r\nb", "SET SOURCE = 10.0.0.9\r\nDO a\r\nb\r\n"},
  };
  for (const auto& test : cases) {
    cluster_.WriteFile(kPOInput, "");
    std::string source = test.source;
    Send(source, test.to, test.text);
    EXPECT_EQ(POInput(), std::string(kHeader) + test.lines) << test.source << "|" << test.to;
  }
}

TEST_F(SendToPOInputTest, GivenSourceNeedsNoLocalId) {
  std::string source = "10.1.2.3";
  Send(source, "", "abc");
  EXPECT_EQ(source, "10.1.2.3");
  EXPECT_EQ(cluster_.registry().StatusDatabank(), "");  // the registry was never asked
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
