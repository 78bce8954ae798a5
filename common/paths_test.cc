#include "common/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

// Each case as GetFullPathName gives it under Wine 8 (the part after "C:\").
TEST(WindowsNamesTest, NormaliseAsWindowsDoes) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
    bool folder;
  } cases[] = {
      {"Cluster\\STATUS", {"Cluster", "STATUS"}, false},
      {"Cluster/STATUS", {"Cluster", "STATUS"}, false},
      {"Cluster\\\\.\\STATUS", {"Cluster", "STATUS"}, false},
      {"Cluster\\STATUS.", {"Cluster", "STATUS"}, false},
      {"Cluster\\STATUS ", {"Cluster", "STATUS"}, false},
      {"Cluster\\STATUS. .", {"Cluster", "STATUS"}, false},
      {"Cluster\\x. \\.", {"Cluster", "x"}, false},  // the last name left is trimmed
      {"Clu ster \\x", {"Clu ster ", "x"}, false},   // a folder keeps its spaces
      {"Cluster\\x.\\y", {"Cluster", "x", "y"}, false},
      {"Cluster\\x..\\y", {"Cluster", "x.", "y"}, false},  // one dot only
      {"Cluster\\x .\\y", {"Cluster", "x ", "y"}, false},
      {"Cluster\\x. \\y", {"Cluster", "x. ", "y"}, false},
      {"Cluster\\....\\x", {"Cluster", "...", "x"}, false},
      {"Cluster\\...", {"Cluster"}, true},  // nothing left of the name: the folder
      {"Cluster\\ .", {"Cluster"}, true},
      {"Cluster\\", {"Cluster"}, true},
      {"Cluster\\STATUS. \\", {"Cluster", "STATUS. "}, true},
      {"Cluster/STATUS./", {"Cluster", "STATUS"}, true},
      {"Cluster\\con\\.", {"Cluster", "con"}, false},
      {"Cluster\\a.\\..\\b", {"Cluster", "b"}, false},
      {"", {}, false},
      {"...", {}, true},
  };
  for (const Case& c : cases) {
    const WindowsNames split = SplitWindowsNames(c.text);
    EXPECT_EQ(split.names, c.names) << c.text;
    EXPECT_EQ(split.folder, c.folder) << c.text;
    EXPECT_TRUE(split.valid) << c.text;
    EXPECT_EQ(split.climbs_above, 0) << c.text;
  }
}

TEST(WindowsNamesTest, ClimbsAboveTheStartAreCountedAndDotDotLeftIsInvalid) {
  EXPECT_EQ(SplitWindowsNames("..\\..\\x").climbs_above, 2);
  EXPECT_EQ(SplitWindowsNames("a\\..\\..\\x").climbs_above, 1);
  EXPECT_EQ(SplitWindowsNames("a\\..\\..\\x").names, std::vector<std::string>{"x"});
  // "..." before a separator loses one dot and leaves "..": Windows refuses
  // such a name (ERROR_INVALID_NAME).
  EXPECT_FALSE(SplitWindowsNames("Cluster\\...\\x").valid);
}

TEST(ReservedDeviceTest, DeviceNamesInEveryFolderAndSpelling) {
  struct Case {
    const char* path;
    bool device;
  } cases[] = {
      {"CON", true},
      {"con", true},
      {"nul.txt", true},
      {"COM1", true},
      {"LPT1.log", true},
      {"C:\\Cluster\\con", true},
      {"C:/Cluster/Aux", true},
      {"AUX .txt", true},
      {"aux .", true},
      {"NUL ", true},
      {"Com9..", true},
      {"PRN.a.b", true},
      {"NUL:", true},
      {"CON:.txt", true},
      {"C:LPT1.log", true},
      {"C:\\Cluster\\com\xB9", true},  // "COM¹": a superscript counts as a digit
      {"lpt\xB3.x", true},
      {"CONIN$", true},
      {"C:\\x\\conout$.txt", true},
      {"C:\\Cluster\\con\\.", true},  // normalised, "con" ends the path
      {"C:\\Cluster\\con .", true},
      {"\\\\.\\COM1", true},  // the device namespace
      {"\\\\.\\C:\\x", true},
      {"C:\\Cluster\\STATUS", false},
      {"C:\\Cluster\\STATUS.", false},
      {"C:\\con\\x", false},          // a folder's name is not the file's
      {"C:\\Cluster\\con\\", false},  // a folder
      {"C:\\Cluster\\con\\..", false},
      {"COM0", false},
      {"LPT10", false},
      {"COM", false},
      {"CONSOLE", false},
      {"CON1", false},
      {" nul", false},
      {"nul_x", false},
      {"xnul", false},
      {"CLOCK$", false},
      {"C:", false},
      {"", false},
      {"\\\\server\\share\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesReservedDevice(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace zel
