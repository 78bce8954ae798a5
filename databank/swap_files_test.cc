/*
 * Tests how swap files are recognised and listed. ParseSwapFileName splits a name into its folder
 * and file parts, and FindSwapFiles scans a temp folder through a sandboxed fake platform. Each
 * FindSwapFiles test writes files into a BankSandbox, sets or fails the TestPlatform's clock and
 * operations, then checks each entry's kind, parts, size, age and time-out, and checks that a
 * missing folder or failed listing gives an empty result.
 */
#include "databank/swap_files.h"

#include <gtest/gtest.h>

#include "testing/bank_sandbox.h"

namespace zel {
namespace {

TEST(SwapFileNameTest, SplitsFolderAndFileParts) {
  struct Case {
    const char* name;
    bool is_swap;
    const char* folder;
    const char* file;
  };
  // Only the first dot after "DSP." separates the folder: later dots belong to the file part. Case
  // is ignored in the "DSP" and "TMP" tags, and an empty folder or file part rejects the name.
  const Case cases[] = {
      {"DSP.Root.FileLoc.TMP", true, "Root", "FileLoc"},
      {"DSP.Cluster.STATUS.TMP", true, "Cluster", "STATUS"},
      {"dsp.cluster.status.tmp", true, "cluster", "status"},
      {"DSP.Cluster.PO.in.TMP", true, "Cluster", "PO.in"},  // dots stay in the file part
      {"DSP.D:.Bank.TMP", true, "D:", "Bank"},              // a databank in a drive's root
      {"DSP.Root.TMP", false, "", ""},
      {"DSP..Bank.TMP", false, "", ""},
      {"DSP.Root..TMP", false, "", ""},
      {"XSP.Root.FileLoc.TMP", false, "", ""},
      {"DSP.Root.FileLoc.TXT", false, "", ""},
      {"Database_IO.log", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string folder, file;
    EXPECT_EQ(ParseSwapFileName(c.name, &folder, &file), c.is_swap) << c.name;
    // The parts of a rejected name are left unchecked, since nothing is promised about them.
    if (!c.is_swap) continue;
    EXPECT_EQ(folder, c.folder) << c.name;
    EXPECT_EQ(file, c.file) << c.name;
  }
}

TEST(FindSwapFilesTest, ReportsSizeAgeAndTimeOutByThePlatformClock) {
  BankSandbox sandbox;
  TestPlatform& platform = sandbox.platform();
  sandbox.Write("C:\\Temp\\DSP.Cluster.STATUS.TMP", "");
  sandbox.Write("C:\\Temp\\DSP.Root.FileLoc.TMP", "Temporary path=C:\\Temp\r\n");
  sandbox.Write("C:\\Temp\\notes.txt", "not a lock");
  sandbox.MakeFolder("C:\\Temp\\DSP.Folder.Bank.TMP");  // a folder is no lock
  FileInfo info;
  ASSERT_TRUE(platform.Stat("C:\\Temp\\DSP.Cluster.STATUS.TMP", &info));
  // The files were written within the last second or so: put the fake clock
  // a few seconds past their stamp.
  platform.SetTime(LocalTimeOfStamp(info.modified_seconds));
  // The fake clock is 3 s past the stamp, within the 7-second time-out, so neither file has timed
  // out yet.
  platform.AdvanceMs(3000);

  std::vector<SwapFile> swaps = FindSwapFiles(platform, "C:\\Temp");
  ASSERT_EQ(swaps.size(), 2u);
  EXPECT_EQ(swaps[0].name, "DSP.Cluster.STATUS.TMP");
  EXPECT_EQ(swaps[0].folder_part, "Cluster");
  EXPECT_EQ(swaps[0].file_part, "STATUS");
  EXPECT_EQ(swaps[0].size, 0);
  EXPECT_EQ(swaps[1].name, "DSP.Root.FileLoc.TMP");
  // "Temporary path=C:\Temp" is 22 characters, and CR LF adds 2, giving 24 bytes.
  EXPECT_EQ(swaps[1].size, 24);
  for (const SwapFile& swap : swaps) {
    // Stamps are rounded to whole seconds, so 3 s of clock can read as 2 to 4 s of age.
    EXPECT_GE(swap.age_seconds, 2) << swap.name;  // stamps are whole seconds
    EXPECT_LE(swap.age_seconds, 4) << swap.name;
    EXPECT_FALSE(swap.timed_out) << swap.name;
  }

  // Now 9 s have passed since the stamp, past the 7-second time-out, and the age reads at least 8.
  platform.AdvanceMs(6000);
  // A trailing backslash on the folder must find the same files.
  swaps = FindSwapFiles(platform, "C:\\Temp\\");
  ASSERT_EQ(swaps.size(), 2u);
  EXPECT_TRUE(swaps[0].timed_out);
  EXPECT_GE(swaps[0].age_seconds, 8);

  EXPECT_TRUE(FindSwapFiles(platform, "C:\\Missing").empty());
  // A failed listing gives an empty result, the same as a missing folder.
  platform.Fail(PlatformOp::kListFolder);
  EXPECT_TRUE(FindSwapFiles(platform, "C:\\Temp").empty());
}

TEST(FindSwapFilesTest, ListsMarksAndSetAsideContentsBesideTheirSwapFiles) {
  BankSandbox sandbox;
  sandbox.WriteSwapOf("C:\\Cluster\\STATUS", "C:\\Temp\\DSP.Cluster.STATUS.TMP", "a=1\r\n");
  sandbox.Write("C:\\Temp\\DSP.Cluster.RACE.TMP.RECOVERED", "b=2\r\n");
  sandbox.Write("C:\\Temp\\DSP.Cluster.RACE.TMP.12072026-145502.RECOVERED", "c=3\r\n");
  sandbox.Write("C:\\Temp\\DSP.Cluster.RACE.TMP.notes", "neither");
  const std::vector<SwapFile> found = FindSwapFiles(sandbox.platform(), "C:\\Temp");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].kind, SwapFileKind::kSetAside);
  EXPECT_EQ(found[0].file_part, "RACE");
  EXPECT_EQ(found[0].size, 5);
  EXPECT_EQ(found[1].kind, SwapFileKind::kSetAside);
  EXPECT_EQ(found[2].kind, SwapFileKind::kLock);
  EXPECT_EQ(found[2].name, "DSP.Cluster.STATUS.TMP");
  EXPECT_EQ(found[3].kind, SwapFileKind::kMark);
  EXPECT_EQ(found[3].databank, "C:\\Cluster\\STATUS");
  EXPECT_EQ(found[3].file_part, "STATUS");
}

TEST(FindSwapFilesTest, LeavesOutALockReleasedWhileLooking) {
  BankSandbox sandbox;
  sandbox.Write("C:\\Temp\\DSP.Cluster.STATUS.TMP", "");
  // The stat fails once, right after the listing, so the file counts as gone and is left out.
  sandbox.platform().Fail(PlatformOp::kStat, 1);  // as if it went between the listing and the look
  EXPECT_TRUE(FindSwapFiles(sandbox.platform(), "C:\\Temp").empty());
}

}  // namespace
}  // namespace zel
