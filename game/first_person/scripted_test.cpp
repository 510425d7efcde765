/*
 * Checks the scripted input used for unattended runs: which keys and mouse buttons a script text
 * holds down at a given time, and how the comma-separated strip plan and tilde-prefixed numbers
 * are parsed. Held inputs are sampled at single moments, so a tap is proved by one time inside its
 * window and one just after.
 */
#include "game/first_person/scripted.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace first_person {
namespace {

bool holds(const HeldInputs& h, eng::KeyCode k) { return std::find(h.keys.begin(), h.keys.end(), k) != h.keys.end(); }

TEST(ScriptedKeys, ScriptsAndWords) {
  // "adscourse" never falls through to "course".
  EXPECT_TRUE(scripted_inputs("adscourse", 6.0f, 2.5f).right_mouse);
  // The same moment holds KeyD under "course", so this catches a match on part of the word.
  EXPECT_FALSE(holds(scripted_inputs("adscourse", 4.5f, 2.5f), eng::KeyCode::KeyD));
  EXPECT_TRUE(holds(scripted_inputs("course", 4.5f, 2.5f), eng::KeyCode::KeyD));
  EXPECT_TRUE(holds(scripted_inputs("third", 2.02f, 2.5f), eng::KeyCode::F5));
  EXPECT_FALSE(holds(scripted_inputs("third", 2.1f, 2.5f), eng::KeyCode::F5));
  // Aims and fires from 2.5 s without moving.
  const HeldInputs still = scripted_inputs("ads fire still", 3.0f, 2.5f);
  EXPECT_TRUE(still.right_mouse);
  EXPECT_TRUE(still.left_mouse);
  EXPECT_FALSE(holds(still, eng::KeyCode::KeyW));
  EXPECT_FALSE(scripted_inputs("ads", 2.4f, 2.5f).right_mouse);
  // Nothing named: walks forward from 2.6 s; jumps every 2 s with "jump".
  EXPECT_TRUE(holds(scripted_inputs("", 2.7f, 2.5f), eng::KeyCode::KeyW));
  // A jump is a brief tap: down 0.02 s after the 4 s mark and up again by 0.1 s after it.
  EXPECT_TRUE(holds(scripted_inputs("jump", 4.02f, 2.5f), eng::KeyCode::Space));
  EXPECT_FALSE(holds(scripted_inputs("jump", 4.1f, 2.5f), eng::KeyCode::Space));
}

TEST(ScriptedRuns, StripFieldsAndTildes) {
  const StripPlan only = parse_strip("shots");
  EXPECT_EQ(only.folder, "shots");
  EXPECT_FLOAT_EQ(only.start, 3.0f);
  EXPECT_EQ(only.count, 24u);
  EXPECT_FLOAT_EQ(only.interval, 0.05f);
  // Each field fails on its own: 1.5 is taken, -3 becomes a count of 0 rather than the default 24,
  // and the unreadable interval falls back to 0.05.
  const StripPlan full = parse_strip("out,1.5,-3,x");
  EXPECT_FLOAT_EQ(full.start, 1.5f);
  EXPECT_EQ(full.count, 0u);
  EXPECT_FLOAT_EQ(full.interval, 0.05f);
  EXPECT_EQ(f32_skip_tilde("~~90"), std::optional<float>(90.0f));
  EXPECT_EQ(f32_skip_tilde("-12.5"), std::optional<float>(-12.5f));
  // Tildes are skipped, but a number must follow them.
  EXPECT_FALSE(f32_skip_tilde("~"));
  EXPECT_FALSE(f32_skip_tilde("fast"));
}

}  // namespace
}  // namespace first_person
