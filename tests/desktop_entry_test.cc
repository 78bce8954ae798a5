// The desktop entry as the desktop uses it: xdg-open hands a zel: link to
// kesta through the x-scheme-handler/zel default, in a sandboxed home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/cluster_sandbox.h"
#include "testing/processes.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

constexpr int kRunBoundSeconds = 120;

// The installed desktop entry with its Exec line pointing at `program`.
std::string DesktopEntryFor(const std::string& program) {
  std::string entry = ReadHostFile(std::string(ZEL_SOURCE_DIR) + "/packaging/kesta.desktop");
  const std::string exec = "Exec=kesta %u";
  size_t at = entry.find(exec);
  if (at != std::string::npos) entry.replace(at, exec.size(), "Exec=" + program + " %u");
  return entry;
}

TEST(DesktopEntryTest, XdgOpenHandsAZelLinkToKesta) {
  if (FindInPath("xdg-open").empty() || FindInPath("xdg-mime").empty()) {
    GTEST_SKIP() << "xdg-open is not installed (package xdg-utils)";
  }
  ClusterSandbox cluster;
  const fs::path home = fs::path(cluster.prefix()) / "home";
  const fs::path data_home = home / ".local" / "share";
  fs::create_directories(data_home / "applications");
  fs::create_directories(home / ".config");
  fs::create_directories(home / "system-data");
  {
    std::ofstream desktop(data_home / "applications" / "kesta.desktop");
    desktop << DesktopEntryFor(BinDir() + "/kesta");
  }
  // Only what the sandbox says: no desktop environment, a display that no
  // server answers (xdg-open asks for a scheme handler only with a display).
  EnvChanges env = {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", data_home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_DATA_DIRS", (home / "system-data").string()},
      {"DISPLAY", ":99"},
      {"WAYLAND_DISPLAY", kUnset},
      {"XDG_CURRENT_DESKTOP", kUnset},
      {"DESKTOP_SESSION", kUnset},
      {"KDE_FULL_SESSION", kUnset},
      {"GNOME_DESKTOP_SESSION_ID", kUnset},
      {"BROWSER", kUnset},
      {"ZEL", kUnset},
  };
  ASSERT_EQ(WaitForExit(StartProgram(cluster,
                                     {FindInPath("xdg-mime"), "default", "kesta.desktop",
                                      "x-scheme-handler/zel"},
                                     env),
                        kRunBoundSeconds),
            0);

  EXPECT_EQ(WaitForExit(StartProgram(cluster, {FindInPath("xdg-open"), "zel://open%20y"}, env),
                        kRunBoundSeconds),
            0);

  std::vector<VezEntry> entries;
  auto forwarded = [&] {
    std::string problems;
    entries = ParseVezEntries(cluster.ReadFile(kPoInput), &problems);
    return !entries.empty();
  };
  ASSERT_TRUE(WaitUntil(forwarded, kRunBoundSeconds));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines,
            (std::vector<std::string>{std::string("SET SOURCE = ") + kLocalId, "DO open%20y"}));
  EXPECT_TRUE(WaitUntil([&] { return cluster.Value(kStatusDatabank, "Kesta running") == "No"; },
                        kRunBoundSeconds));
}

}  // namespace
}  // namespace zel
