/*
 * Checks which undo plan PlanUndo chooses for contiguous, interleaved, overtaken, shortened and
 * unknown pieces, and the blank lines that BlankFor builds.
 */
#include "platform/append_undo.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(AppendUndoTest, OnlyOurOwnBytesAreCutAndOnlyWhenNothingFollowsThem) {
  struct Case {
    const char* what;
    std::vector<AppendPiece> pieces;
    int64_t file_size;
    UndoPlan plan;
  };
  // Cutting back needs pieces that follow each other and a file ending at the last one:
  // {100,7},{107,3} end at 110, but a 100-byte file is shorter than 107.
  const Case cases[] = {
      {"nothing written", {}, 100, UndoPlan::kNothing},
      {"one piece, at the end", {{100, 7}}, 107, UndoPlan::kCutBack},
      {"two pieces in a row, at the end", {{100, 7}, {107, 3}}, 110, UndoPlan::kCutBack},
      {"another program appended after ours", {{100, 7}}, 130, UndoPlan::kBlankOut},
      {"another program's bytes between ours", {{100, 7}, {120, 3}}, 123, UndoPlan::kBlankOut},
      {"the file was cut back meanwhile", {{100, 7}}, 100, UndoPlan::kBlankOut},
      {"a piece whose place is unknown", {{100, 7}, {-1, 3}}, 110, UndoPlan::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanUndo(c.pieces, c.file_size), c.plan) << c.what;
  }
  // Two bytes of the length go to CR LF, and a single byte gets only a space.
  EXPECT_EQ(BlankFor(7), "     \r\n");
  EXPECT_EQ(BlankFor(2), "\r\n");
  EXPECT_EQ(BlankFor(1), " ");
}

}  // namespace
}  // namespace zel
