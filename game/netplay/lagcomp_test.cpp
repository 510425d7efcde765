/*
 * Pins the bounds of the view tick and how a pose history is kept, blended and broken.
 */
#include "game/netplay/lagcomp.hpp"

#include <gtest/gtest.h>

namespace netplay::lagcomp {
namespace {

TEST(LagCompensation, ViewTicksAreClampedToFifteenBack) {
  EXPECT_EQ(rewind_tick(560, 600), 585.0f);
  EXPECT_EQ(rewind_tick(595, 600), 595.0f);
  EXPECT_EQ(rewind_tick(700, 600), 600.0f);
  EXPECT_EQ(rewind_tick(560, 600, false), 600.0f);
}

TEST(PoseHistory, KeepsOneSecondAndTreatsAJumpAsABreak) {
  PoseHistory h;
  record(h, {10, {0, 0, 0}, 0, 0, 0});
  record(h, {10, {5, 0, 0}, 0, 0, 0});  // clock not advanced: no sample
  EXPECT_EQ(h.samples.size(), 1u);
  // Ticks 40 to 100 remain: the window reaches 60 ticks back from the newest sample, and times
  // outside it read as the nearest end.
  for (int t = 11; t <= 100; ++t) record(h, {float(t), {0, 0, 0}, 0, 0, 1});
  EXPECT_EQ(h.samples.front().time, 40.0f);
  EXPECT_EQ(history_at(h, 0).time, 40.0f);
  EXPECT_EQ(history_at(h, 500).time, 100.0f);

  PoseHistory jump;
  // Yaw goes from 3.0 to -3.0 across the half turn, so plain averaging would give 0. The 39-unit
  // move between ticks 1 and 2 is not blended.
  record(jump, {0, {0, 0, 0}, 3.0f, 0.0f, 0});
  record(jump, {1, {1, 0, 0}, -3.0f, 1.0f, 1});
  record(jump, {2, {40, 0, 0}, 0, 0, 0});
  const PoseSample mid = history_at(jump, 0.5f);
  EXPECT_NEAR(mid.position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(mid.lean, 0.5f, 1e-5f);
  EXPECT_GT(std::abs(mid.yaw), 3.0f);  // the short way round
  EXPECT_EQ(history_at(jump, 1.4f).position.x, 1.0f);  // nearer the death place
  EXPECT_EQ(history_at(jump, 1.6f).position.x, 40.0f);  // nearer the spawn
  EXPECT_EQ(history_at(PoseHistory{}, 3).stance, 255);
}

}  // namespace
}  // namespace netplay::lagcomp
