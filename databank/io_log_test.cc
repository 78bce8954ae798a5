/*
 * Checks that IOLogLine builds each line from the date, time, fraction, bar and message, and that
 * WriteIOLog appends one line per call to the log in the program folder.
 */
#include "databank/io_log.h"

#include <gtest/gtest.h>

#include "testing/bank_sandbox.h"

namespace zel {
namespace {

TEST(IOLogTest, LineHoldsDateTimeFractionBarAndMessage) {
  struct Case {
    LocalTime time;
    const char* message;
    const char* line;
  };
  // Nanoseconds give the fraction with trailing zeros dropped: 500000000 gives ".5", 539062500
  // gives ".5390625", and 0 gives none. A CR LF inside the message is kept as it is.
  const Case cases[] = {
      {{2026, 12, 7, 14, 54, 55, 0}, "m", "12-07-2026 14:54:55| m\r\n"},
      {{2026, 12, 7, 14, 54, 55, 500000000}, "m", "12-07-2026 14:54:55.5| m\r\n"},
      {{2026, 1, 2, 3, 4, 5, 0}, "", "01-02-2026 03:04:05| \r\n"},
      {{2026, 1, 2, 0, 0, 0, 539062500}, "x", "01-02-2026 00:00:00.5390625| x\r\n"},
      {{2026, 1, 2, 23, 0, 0, 0}, "a\r\nb", "01-02-2026 23:00:00| a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IOLogLine(c.time, c.message), c.line);
  }
}

TEST(IOLogTest, AppendsOneLineInTheProgramFolder) {
  BankSandbox sandbox;
  sandbox.platform().SetTime(LocalTime{2026, 12, 7, 14, 54, 55, 0});
  WriteIOLog(sandbox.platform(), "first");
  // Half a second later the second line carries ".5" after the same whole second.
  sandbox.platform().AdvanceMs(500);
  WriteIOLog(sandbox.platform(), "second");
  EXPECT_EQ(sandbox.Read("C:\\Cluster\\Database_IO.log"),
            "12-07-2026 14:54:55| first\r\n12-07-2026 14:54:55.5| second\r\n");
  // One append per line written.
  EXPECT_EQ(sandbox.platform().Calls(PlatformOp::kAppend), 2);
}

}  // namespace
}  // namespace zel
