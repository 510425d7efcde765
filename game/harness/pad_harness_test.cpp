#include "game/harness/pad_harness.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.hpp"
#include "game/combat/pawn.hpp"
#include "game/settle/settle.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"

namespace pads::device::test {
namespace {

// A wait step takes a decimal number of seconds; a time that would hold the
// steps for ever (infinite, NaN) or lies in the past is no wait, and the step
// falls through to the stick rule as any other "name:value" step.
TEST(PadSteps, WaitsTakeDecimalSecondsOnly) {
  const struct {
    const char* step;
    std::optional<float> wait;
  } cases[] = {
      {"wait:2", 2.0f},       {"wait:0.5", 0.5f},    {"wait:0", 0.0f},      {"wait:inf", std::nullopt},
      {"wait:-inf", std::nullopt}, {"wait:nan", std::nullopt}, {"wait:-1", std::nullopt},
      {"wait:1e40", std::nullopt}, {"wait:x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const harness::Step step = harness::parse_pad_step(c.step);
    if (c.wait) {
      ASSERT_TRUE(std::holds_alternative<harness::StepWait>(step));
      EXPECT_EQ(std::get<harness::StepWait>(step).seconds, *c.wait);
    } else {
      EXPECT_TRUE(std::holds_alternative<harness::StepStick>(step));
    }
  }
}

// A wait for the match lasts the match's own two minutes however slowly a
// loaded machine runs it, and no longer than the real bound when its clock
// stands still.
TEST(PadSteps, WaitsForTheMatchRunOnTheMatchsClock) {
  const struct {
    const char* what;
    float match, real;
    bool given_up;
  } cases[] = {
      {"early", 30, 30, false},
      {"a loaded machine: the match's clock at a third of the real one", 100, 300, false},
      {"the match's two minutes", harness::kUntilLimit, harness::kUntilLimit, true},
      {"the match's two minutes on a loaded machine", harness::kUntilLimit, 3 * harness::kUntilLimit, true},
      {"a match clock that stands still", 0, harness::kUntilRealLimit, true},
  };
  for (const auto& c : cases) EXPECT_EQ(harness::until_given_up(c.match, c.real), c.given_up) << c.what;
}

// The match waits name what they wait for; another name after "until:" is
// no wait for the match (it falls through to the stick rule).
TEST(PadSteps, WaitsForTheMatchByName) {
  for (const char* what : {"late", "watching", "next", "class", "hit", "kill", "planted", "defused", "captured"}) {
    const harness::Step step = harness::parse_pad_step(std::string("until:") + what);
    ASSERT_TRUE(std::holds_alternative<harness::StepUntil>(step)) << what;
    EXPECT_EQ(std::get<harness::StepUntil>(step).what, what);
  }
  EXPECT_FALSE(std::holds_alternative<harness::StepUntil>(harness::parse_pad_step("until:dawn")));
}

// The wait for the spawn's class menu ends once the menu is open over the
// shown match: while the loading card still covers it (a slow machine draws
// its match for many seconds before it settles) the pad's presses would
// answer a menu nobody sees.
TEST(PadSteps, TheClassMenuIsAnsweredOnceTheMatchIsShown) {
  eng::World world;
  world.spawn(splitscreen::LocalSlot{0}, combat::Pawn{});
  ui::MenuCore core;
  ui::OpenMenu menu;
  menu.name = std::string(ui::ingame::kClassMenu);
  core.open.push_back(menu);
  world.insert_resource(std::move(core));
  world.insert_resource(settle::SettleGate{.closed = true});
  EXPECT_FALSE(harness::until_met(world, "class")) << "under the loading card";
  world.insert_resource(settle::SettleGate{});
  EXPECT_TRUE(harness::until_met(world, "class"));
  world.resource_mut<ui::MenuCore>().open.clear();
  EXPECT_FALSE(harness::until_met(world, "class")) << "no class menu open";
}

}  // namespace
}  // namespace pads::device::test
