/*
 * Checks AddSourceLine on a test cluster whose STATUS databank gives the local ID 10.0.0.9. The
 * tests cover which sources are replaced and that blank text returns nothing, touching neither the
 * source nor the registry. They also check that a filled-in source is kept for later calls.
 */
#include "interface/source_line.h"

#include <gtest/gtest.h>

#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kStatus[] = "C:\\Cluster\\STATUS";

class SourceLineTest : public ::testing::Test {
 protected:
  // FileLoc names the STATUS databank, where the registry finds the local ID.
  SourceLineTest() {
    cluster_.WriteFile("C:\\FileLoc",
                       "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n");
    cluster_.WriteFile(kStatus, "Local ID=10.0.0.9\r\n");
  }
  StatusRegistry& registry() { return cluster_.registry(); }

  TestCluster cluster_;
};

TEST_F(SourceLineTest, SourceLineGoesInFrontOfTheText) {
  struct Case {
    const char* source;
    const char* text;
    const char* result;
    const char* source_after;
  } cases[] = {
      {"0.0.0.0", "DO abc", "SET SOURCE = 10.0.0.9\r\nDO abc", "10.0.0.9"},
      {" 0.0.0.0  ", "DO abc", "SET SOURCE = 10.0.0.9\r\nDO abc", "10.0.0.9"},
      {"", "DO abc", "SET SOURCE = 10.0.0.9\r\nDO abc", "10.0.0.9"},
      {"   ", "DO abc", "SET SOURCE = 10.0.0.9\r\nDO abc", "10.0.0.9"},
      {" 10.0.0.7", "DO abc", "SET SOURCE =  10.0.0.7\r\nDO abc", " 10.0.0.7"},
      {"10.1.2.3", " DO x\r\nmore ", "SET SOURCE = 10.1.2.3\r\n DO x\r\nmore ", "10.1.2.3"},
      {"0.0.0.1", "DO", "SET SOURCE = 0.0.0.1\r\nDO", "0.0.0.1"},
  };
  for (const auto& test : cases) {
    std::string source = test.source;
    EXPECT_EQ(AddSourceLine(&source, test.text, registry()), test.result) << test.source;
    EXPECT_EQ(source, test.source_after);
  }
}

TEST_F(SourceLineTest, BlankTextGivesNothingAndLeavesTheSourceAlone) {
  for (const char* text : {"", "    "}) {
    std::string source = "0.0.0.0";
    EXPECT_EQ(AddSourceLine(&source, text, registry()), "");
    EXPECT_EQ(source, "0.0.0.0");
  }
  EXPECT_EQ(registry().StatusDatabank(), "");  // the local ID was never asked for
}

TEST_F(SourceLineTest, NoLocalIdGivesAnEmptySource) {
  // Without a Local ID key the registry gives an empty ID, so the source stays empty and the
  // prefix ends the first line.
  cluster_.WriteFile(kStatus, "ZELC path=x\r\n");
  std::string source;
  EXPECT_EQ(AddSourceLine(&source, "DO abc", registry()), "SET SOURCE = \r\nDO abc");
  EXPECT_EQ(source, "");
}

TEST_F(SourceLineTest, FilledInSourceIsKeptForTheNextCall) {
  std::string source = "0.0.0.0";
  AddSourceLine(&source, "DO a", registry());
  cluster_.WriteFile(kStatus, "Local ID=172.16.0.1\r\n");
  EXPECT_EQ(AddSourceLine(&source, "DO b", registry()), "SET SOURCE = 10.0.0.9\r\nDO b");
}

}  // namespace
}  // namespace zel
