#include "databank/swap_names.h"

#include <gtest/gtest.h>

#include "testing/bank_sandbox.h"

namespace zel {
namespace {

TEST(SwapNamesTest, NamesTheSwapFileAfterFolderAndFile) {
  struct Case {
    const char* name;
    const char* file_part;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\FileLoc", "FileLoc", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      {"C:\\Temp\\STATUS", "STATUS", "C:\\Temp\\DSP.Temp.STATUS.TMP"},
      {"D:\\Data\\Sub\\Bank", "Bank", "C:\\Temp\\DSP.Sub.Bank.TMP"},
      {"STATUS", "STATUS", "C:\\Temp\\DSP.Root.STATUS.TMP"},
      {"\\STATUS", "STATUS", "C:\\Temp\\DSP.Root.STATUS.TMP"},
      {"c:\\FILELOC", "FILELOC", "C:\\Temp\\DSP.Root.FILELOC.TMP"},  // letter case aside
      {"C:\\Temp\\STATUS", "", "C:\\Temp\\DSP.Temp..TMP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwapPath("C:\\Temp", c.name, c.file_part), c.path) << c.name;
  }
}

TEST(SwapNamesTest, EverySpellingOfADatabankMeetsAtOneSwapFile) {
  BankSandbox sandbox;
  sandbox.Write("C:\\Cluster\\RACE", "a=1\r\n");
  sandbox.Write("C:\\FileLoc", "a=1\r\n");
  struct Case {
    const char* name;
    const char* swap;
  };
  const Case cases[] = {
      {"C:\\Cluster\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:/Cluster/RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\Cluster\\.\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\Cluster\\\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\Temp\\..\\Cluster\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"c:\\cluster\\race", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\FileLoc", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      {"c:\\FILELOC", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      // A databank that does not exist (being rewritten right now, say)
      // still meets its rewriter's swap file.
      {"C:\\Cluster\\Missing", "C:\\Temp\\DSP.Cluster.Missing.TMP"},
      {"c:\\cluster\\Missing", "C:\\Temp\\DSP.Cluster.Missing.TMP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatabankSwapPath("C:\\Temp", StoredDatabankPath(sandbox.platform(), c.name)), c.swap)
        << c.name;
  }
}

TEST(SwapNamesTest, AnOddSpellingAlsoLocksTheNameTheRestOfTheClusterGivesIt) {
  struct Case {
    const char* given;   // the name as given
    const char* stored;  // the databank's stored path
    const char* theirs;  // the other programs' swap file; "" when it is ours
  };
  const Case cases[] = {
      {"C:\\Cluster\\RACE", "C:\\Cluster\\RACE", ""},
      {"c:\\cluster\\race", "C:\\Cluster\\RACE", ""},  // letter case aside
      {"C:\\Cluster\\..\\Cluster\\RACE", "C:\\Cluster\\RACE", ""},
      {"RACE", "C:\\Cluster\\RACE", "C:\\Temp\\DSP.Root.RACE.TMP"},
      {"C:\\Cluster\\.\\RACE", "C:\\Cluster\\RACE", "C:\\Temp\\DSP...RACE.TMP"},
      {"C:\\Cluster\\Sub\\..\\RACE", "C:\\Cluster\\RACE", "C:\\Temp\\DSP....RACE.TMP"},
      {"C:\\Cluster\\\\RACE", "C:\\Cluster\\RACE", "C:\\Temp\\DSP.Root.RACE.TMP"},
      {"C:/Cluster/RACE", "C:\\Cluster\\RACE", "C:\\Temp\\DSP.Root.RACE.TMP"},
      // The STATUS databank's own fallback name, from "Temporary path=C:\Temp\".
      {"C:\\Temp\\\\STATUS", "C:\\Temp\\STATUS", "C:\\Temp\\DSP.Root.STATUS.TMP"},
      // No file can be named with the folder part "C:": nobody can hold it.
      {"C:\\Cluster/RACE", "C:\\Cluster\\RACE", ""},
      {"c:\\fileloc", "C:\\FileLoc", ""},
      {"C:\\FileLoc", "C:\\FileLoc", ""},
  };
  for (const Case& c : cases) {
    const SwapNames names = SwapNamesOf("C:\\Temp", c.given, c.stored);
    EXPECT_EQ(names.ours, DatabankSwapPath("C:\\Temp", c.stored)) << c.given;
    EXPECT_EQ(names.theirs, c.theirs) << c.given;
  }
}

}  // namespace
}  // namespace zel
