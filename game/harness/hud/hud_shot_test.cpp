// The HUD photograph's steps: it waits for a player standing in a settled
// match and a pawn to kill, photographs once the kill's own feed line has
// faded in (not an older line), ends when the renderer says the file is
// written (an error when it failed, however long that takes), and gives up
// when no line comes.
#include "game/harness/hud/hud_shot.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace harness::hud {
namespace {

using A = HudShotAction;

TEST(HudShot, StepsFollowTheMatch) {
  struct Frame {
    HudShotSeen seen;
    A want;
  };
  const std::vector<Frame> frames = {
      {{1, false, true, std::nullopt}, A::None},  // still settling
      {{2, true, false, std::nullopt}, A::None},  // nobody to kill
      {{3, true, true, 4.0f}, A::Kill},           // an older line is there
      {{3.3f, true, true, 4.3f}, A::None},        // ... and is not the kill's
      {{3.4f, true, true, 0.1f}, A::None},        // the kill's line, fading in
      {{3.9f, true, true, 0.6f}, A::Photograph},
      {{4.5f, true, true, 1.2f}, A::None},        // not written yet
      {{30, true, true, 26.7f}, A::None},         // a slow machine: still waiting
      {{31, true, true, 27.7f, true}, A::Exit},   // written
      {{32, true, true, 28.7f, true}, A::None},
  };
  HudShotState st;
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(hud_shot_next(st, frames[i].seen), frames[i].want) << i;

  HudShotState none;
  EXPECT_EQ(hud_shot_next(none, {5, true, true, std::nullopt}), A::Kill);
  EXPECT_EQ(hud_shot_next(none, {14, true, true, std::nullopt}), A::None);
  EXPECT_EQ(hud_shot_next(none, {15.5f, true, true, std::nullopt}), A::GiveUp);
  EXPECT_EQ(hud_shot_next(none, {16, true, true, 0.6f}), A::None);

  HudShotState failed;
  EXPECT_EQ(hud_shot_next(failed, {1, true, true, std::nullopt}), A::Kill);
  EXPECT_EQ(hud_shot_next(failed, {1.1f, true, true, 0.0f, false}), A::None);  // a failure before the photograph is not ours
  EXPECT_EQ(hud_shot_next(failed, {1.6f, true, true, 0.5f}), A::Photograph);
  EXPECT_EQ(hud_shot_next(failed, {1.7f, true, true, 0.6f, false}), A::Failed);
  EXPECT_EQ(hud_shot_next(failed, {1.8f, true, true, 0.7f, true}), A::None);
}

}  // namespace
}  // namespace harness::hud
