// Rule expressions of the Sorrel schema: grammar, operators, name forms and errors.
#include <gtest/gtest.h>

#include "tosvik/zone/schema.hpp"

namespace tosvik {
namespace {

// With no frames given, just literals and schema constants can be resolved.
base::Result<std::int64_t> eval(std::string_view text, std::span<const EvalFrame> frames = {}, std::size_t current = 0) {
  return tosvik_eval_rule_expr(text, frames, current);
}

TEST(SorrelRuleExpr, Arithmetic) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // Precedence follows C: 1 << 2 + 1 shifts by 3, and 4 & 5 == 5 is 4 & 1. Division and remainder
  // by zero give 0 instead of failing, and a shift count wraps at 64, so 1 << 65 equals 1 << 1.
  for (const Case& c : {Case{"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"8 - 3 - 2", 3}, {"1 << 2 + 1", 8},
                        {"4 & 5 == 5", 0}, {"!0", 1}, {"-~0", 1}, {"!5", 0}, {"7 / 0", 0}, {"7 % 0", 0},
                        {"-7 / 2", -3}, {"-7 % 2", -1}, {"-8 >> 1", -4}, {"1 << 65", 2}, {"256u", 256},
                        {"0x2000", 0x2000}, {"SURF_TYPE_NUM", 31}, {"3 > 2 && 1 || 0", 1}}) {
    auto r = eval(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.value) << c.text;
  }
}

TEST(SorrelRuleExpr, Errors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The u suffix is accepted on decimal numbers but not on hexadecimal ones. The last case shows
  // that the right side of || is resolved even when the left side has already settled the result.
  for (const Case& c : {Case{"(1 + 2", "missing )"}, {"1 +", "unexpected end of expression"},
                        {"1 2", "trailing tokens in expression \"1 2\""},
                        {"0x10u", "invalid digit found in string"}, {"0x", "cannot parse integer from empty string"},
                        {"12ab", "invalid digit found in string"},
                        {"1 || missingname", "cannot resolve \"missingname\" in []"}}) {
    auto r = eval(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message(), c.message) << c.text;
  }
}

TEST(SorrelRuleExpr, NamesInFrames) {
  // A SoundFile of type 1 (loaded) and an XAnimParts with 300 frames.
  std::vector<std::uint8_t> sound(8, 0);
  sound[0] = 1;
  std::vector<std::uint8_t> anim(88, 0);
  auto at = zs::schema_member_offset(tosvik_schema(), "XAnimParts", "numframes");
  ASSERT_TRUE(at);
  // Little-endian: 300 is stored as 44 and 1, since 44 + 256 = 300.
  anim[at->offset] = 300 & 0xFF;
  anim[at->offset + 1] = 300 >> 8;
  std::vector<EvalFrame> frames = {{"XAnimParts", anim}, {"SoundFile", sound}};
  // The current frame is the SoundFile at index 1, so a bare type reads its first byte.
  EXPECT_EQ(eval("type == SAT_LOADED", frames, 1).value(), 1);
  // The type prefix picks the outer frame; 300 < 256 is false, hence 0.
  EXPECT_EQ(eval("XAnimParts::numframes < 256", frames, 1).value(), 0);
  // SoundFile has no such member, so the bare name is found in the enclosing XAnimParts frame.
  EXPECT_EQ(eval("numframes", frames, 1).value(), 300);
  // The message lists the types of the frames searched, here the single one passed in.
  auto miss = eval("numfarmes", std::span(frames).first(1), 0);
  ASSERT_FALSE(miss);
  EXPECT_EQ(miss.error().message(), "cannot resolve \"numfarmes\" in [\"XAnimParts\"]");

  // "dpvsPlanes::cellCount" with no frame of that type reads the inline member.
  std::vector<std::uint8_t> world(628, 0);
  auto cells = zs::schema_member_offset(tosvik_schema(), "GfxWorld", "dpvsPlanes");
  ASSERT_TRUE(cells);
  // cellCount is the first member of the inline struct, so the member's own offset is where its
  // low byte goes.
  world[cells->offset] = 9;
  std::vector<EvalFrame> wf = {{"GfxWorld", world}};
  EXPECT_EQ(eval("dpvsPlanes::cellCount", wf, 0).value(), 9);
}

TEST(SorrelRuleExpr, BracketsRecentArraysAndElementCursors) {
  // Recent arrays and cursors outlive a single evaluation on this thread, so the test starts from
  // none.
  thread_records::clear();
  // maxs[rowAxis] with rowAxis 2 reads maxs[2].
  std::vector<std::uint8_t> grid(56, 0);
  auto put16 = [&](const char* path, std::uint16_t v) {
    auto at = zs::schema_member_offset(tosvik_schema(), "GfxLightGrid", path);
    ASSERT_TRUE(at);
    grid[at->offset] = static_cast<std::uint8_t>(v);
    grid[at->offset + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16("rowAxis", 2);
  auto maxs = zs::schema_member_offset(tosvik_schema(), "GfxLightGrid", "maxs")->offset;
  auto mins = zs::schema_member_offset(tosvik_schema(), "GfxLightGrid", "mins")->offset;
  // The elements are two bytes wide, so index 2 lies 4 bytes in. The expression then gives 10 - 3
  // + 1 = 8.
  grid[maxs + 4] = 10;
  grid[mins + 4] = 3;
  std::vector<EvalFrame> gf = {{"GfxLightGrid", grid}};
  EXPECT_EQ(eval("maxs[rowAxis] - mins[rowAxis] + 1", gf, 0).value(), 8);
  auto unclosed = eval("maxs[rowAxis", gf, 0);
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().message(), "unclosed [ in \"maxs[rowAxis\"");

  // The element of a cell tree array being read indexes the recorded counts.
  std::vector<std::uint8_t> counts = {5, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
  // Three 4-byte counts, 5, 7 and 9, stored as the reader does after reading such an array.
  thread_records::record_recent_array("aabbTreeCounts", counts, 4);
  // The subtraction in the index yields this cursor, so 1 selects the second count, 7.
  thread_records::set_element_cursor("GfxCellTree", 1);
  std::vector<std::uint8_t> world(628, 0), tree(4, 0);
  std::vector<EvalFrame> wf = {{"GfxWorld", world}, {"GfxCellTree", tree}};
  EXPECT_EQ(eval("GfxWorld::aabbTreeCounts[GfxCellTree - GfxWorld::aabbTrees]", wf, 1).value(), 7);
  // Only indexes 0 to 2 were recorded. The world frame is all zeros, so its own member gives 0.
  thread_records::set_element_cursor("GfxCellTree", 3);
  // Past the recorded counts the text falls through to the frame's own member path.
  EXPECT_EQ(eval("GfxWorld::aabbTreeCounts[GfxCellTree - GfxWorld::aabbTrees]", wf, 1).value(), 0);
  // Leaves nothing behind for later tests on this thread.
  thread_records::clear();
  EXPECT_FALSE(thread_records::element_cursor("GfxCellTree"));
}

}  // namespace
}  // namespace tosvik
