// The in-match pad hints: which show when, and their parts.
#include <vector>

#include <gtest/gtest.h>

#include "game/gamepad/prompts/panels.hpp"

namespace gamepad::prompts {
namespace {

// Cases are edits of a baseline in which the overview shows, apart from the all-default one; the
// index printed on a failure identifies the case.
TEST(PadHints, WhenEachShows) {
  struct Case {
    HintFacts facts;
    HintsShown want;
  };
  HintFacts pad;
  pad.pad_play = true;
  pad.local_player = true;
  // Edits a copy, so one case's facts never reach the next.
  auto with = [&](auto fn) {
    HintFacts f = pad;
    fn(f);
    return f;
  };
  // The wanted flags run overview, mantle, cover. Grabbing the cursor turns the overview off but
  // leaves the other two alone, while the last case keeps the cursor free and so still expects the
  // overview, although being in cover removes the cover hint.
  const std::vector<Case> cases{
      {pad, {true, false, false}},
      {HintFacts{}, {false, false, false}},
      {with([](HintFacts& f) { f.cursor_grabbed = true; }), {false, false, false}},
      {with([](HintFacts& f) { f.menu_open = true; }), {false, false, false}},
      {with([](HintFacts& f) { f.hub = true; }), {false, false, false}},
      {with([](HintFacts& f) { f.cursor_grabbed = true, f.can_mantle = true; }), {false, true, false}},
      {with([](HintFacts& f) { f.pad_play = false, f.can_mantle = true; }), {false, false, false}},
      {with([](HintFacts& f) { f.cursor_grabbed = true, f.cover_play = true, f.cover_available = true; }),
       {false, false, true}},
      {with([](HintFacts& f) { f.cover_play = true, f.cover_available = true, f.in_cover = true; }),
       {true, false, false}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(pad_hints_shown(cases[i].facts), cases[i].want) << i;
}

TEST(PadHints, TheirParts) {
  const auto rows = pad_hint_rows();
  // Stops here on a wrong count, since the lines below index rows 0 and 2.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].button, PadButton::South);
  EXPECT_EQ(rows[0][1].text, "Play   |  ");
  EXPECT_EQ(rows[2].back().text, "Third person");
  EXPECT_EQ(pad_mantle_parts()[1].button, PadButton::South);
  EXPECT_EQ(pad_cover_parts()[2].text, "to take cover");
  EXPECT_EQ(glyph_image_name(PadButton::Start, PadFamily::PlayStation), "next:buttons2/playstation_options");
  EXPECT_EQ(glyph_image_name(PadButton::LeftStickClick, PadFamily::Xbox),
            glyph_image_name(PadButton::LeftStick, PadFamily::Xbox));
}

}  // namespace
}  // namespace gamepad::prompts
