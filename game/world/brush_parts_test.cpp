/*
 * Checks the posing of brush parts through a small world without a running app loop. Three parts
 * start alike and a lookup gives each a different kind of pose, so that every optional field is
 * seen both set and unset. Two passes run, each followed by applying the queued commands, since
 * visibility and collider changes are not visible before that.
 */
#include "game/world/brush_parts.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/physics/plugin.hpp"
#include "game/world/build_world.hpp"

namespace world {
namespace {

// Three parts: model 1 moved, model 2 hidden and its collider off then on
// again, model 3 given no pose and left alone.
TEST(BrushParts, PosesOnlyWhatTheLookupGives) {
  eng::App app;
  eng::World& w = app.world();
  eng::Transform start;
  start.translation = {5, 0, 0};
  // A scale other than 1 lets the test tell a moved part, reset to 1, from an untouched one, still
  // at 2.
  start.scale = glm::vec3(2);
  auto spawn = [&](std::uint64_t model) {
    return w.spawn(ScriptBrushPart{model}, start, eng::Visibility::Inherited, eng::physics::Collider{});
  };
  const eng::Entity moved = spawn(1), hidden = spawn(2), left = spawn(3);
  const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  bool solid = false;
  // Captures the flag by reference, so changing it later changes model 2's pose without a new
  // lookup.
  auto lookup = [&](std::uint64_t model) -> std::optional<BrushPartPose> {
    if (model == 1) return BrushPartPose{std::pair{glm::vec3(1, 2, 3), turn}, std::nullopt, std::nullopt};
    if (model == 2) return BrushPartPose{std::nullopt, solid ? eng::Visibility::Inherited : eng::Visibility::Hidden, solid};
    return std::nullopt;
  };
  pose_brush_parts(w, lookup);
  w.apply_commands();
  EXPECT_EQ(w.get<eng::Transform>(moved)->translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(w.get<eng::Transform>(moved)->rotation, turn);
  EXPECT_EQ(w.get<eng::Transform>(moved)->scale, glm::vec3(1));
  EXPECT_EQ(*w.get<eng::Visibility>(moved), eng::Visibility::Inherited);
  EXPECT_FALSE(w.has<eng::physics::ColliderDisabled>(moved));
  EXPECT_EQ(*w.get<eng::Visibility>(hidden), eng::Visibility::Hidden);
  EXPECT_TRUE(w.has<eng::physics::ColliderDisabled>(hidden));
  EXPECT_EQ(w.get<eng::Transform>(hidden)->translation, start.translation) << "no place given: not moved";
  EXPECT_EQ(w.get<eng::Transform>(left)->scale, glm::vec3(2));
  EXPECT_EQ(*w.get<eng::Visibility>(left), eng::Visibility::Inherited);
  // The second pass proves the way back: the disabling component is removed again and the part is
  // shown.
  solid = true;
  pose_brush_parts(w, lookup);
  w.apply_commands();
  EXPECT_EQ(*w.get<eng::Visibility>(hidden), eng::Visibility::Inherited);
  EXPECT_FALSE(w.has<eng::physics::ColliderDisabled>(hidden));
}

}  // namespace
}  // namespace world
