/*
 * Checks when the controls hint is shown. Each case starts from default facts, under which the
 * hint is visible, and changes one of them, so a failure names the single fact that was misjudged.
 */
#include "game/hud/hint.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace hud {
namespace {

TEST(HintHud, ControlsHintOnlyWhileTheMouseIsFree) {
  struct Case {
    const char* name;
    void (*change)(ControlsHintFacts&);
    bool shown;
  };
  const std::vector<Case> cases = {
      {"mouse free", [](ControlsHintFacts&) {}, true},
      {"clicked into the game", [](ControlsHintFacts& f) { f.cursor_grabbed = true; }, false},
      {"a menu open", [](ControlsHintFacts& f) { f.menu_open = true; }, false},
      {"a pad in use", [](ControlsHintFacts& f) { f.pad_active = true; }, false},
      {"choosing an airstrike", [](ControlsHintFacts& f) { f.selecting_airstrike = true; }, false},
      {"split screen", [](ControlsHintFacts& f) { f.local_players = 2; }, false},
      {"the hub", [](ControlsHintFacts& f) { f.hub = true; }, false},
      {"a campaign mission", [](ControlsHintFacts& f) { f.campaign = true; }, false},
      {"a screenshot run", [](ControlsHintFacts& f) { f.shot_run = true; }, false},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so a flag set by one can't carry over and hide the hint in the
    // next.
    ControlsHintFacts f;
    c.change(f);
    EXPECT_EQ(controls_hint_shown(f), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace hud
