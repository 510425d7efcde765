// The movement step on the sample map's own collision: the box's mantle
// ledge and the ladder of mp_drillyard.
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "drelk/xanim/anim.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/movement.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace movement {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Builds a world from the sample map's clip map and walks a bare Mover through it by calling the
// step directly, so no pawn entity or movement plugin is needed.
class SampleCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
    ASSERT_TRUE(zone);
    for (const auto& a : zone->assets)
      if (const auto* clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) {
        auto commands = app.world().commands();
        collision::build_brush_collision(commands, *clip);
      }
    // The brushes are queued as commands; they must be applied before the update so that physics
    // sees them in it.
    app.world().apply_commands();
    app.update();
    for (const MantleRowName& n : kMantleRows) table.rows.push_back({root(20, n.height), root(31, -18), n.height});
  }
  // A straight root motion with two keys, at frames 0 and 24: at 30 frames per second it lasts 0.8
  // s.
  static std::shared_ptr<const drelk::DecodedAnim> root(float forward, float up) {
    auto a = std::make_shared<drelk::DecodedAnim>();
    a->framerate = 30;
    a->numframes = 24;
    a->delta_trans = drelk::KeyTrack<drelk::AnimVec3>{{0, 24}, {{0, 0, 0}, {forward, 0, up}}};
    return a;
  }
  // Walks from a point (inches, outside axes) facing along the engine yaw
  // for some seconds; the end height in inches.
  float walk(glm::vec3 from, float yaw, float seconds, bool jump = false, float pitch = 0.0f) {
    MoveContext ctx = move_context(app.world());
    ctx.mantle_table = &table;
    // The outside axes have z up, so (40, 144, 0) becomes x 40, height 0, z -144 inches.
    glm::vec3 pos(from.x * kInch, from.z * kInch, -from.y * kInch);
    mover = Mover{};
    MoveInput in;
    // 0.2 s without input lets the mover settle on the ground before it walks.
    for (int i = 0; i < 25; ++i) pawn_move_step(ctx, pos, mover, in, yaw, pitch, 0.008f);
    in.forward = 1.0f;
    in.jump = jump;
    // The step count is truncated: 1.5 s gives 187 steps, not 187.5.
    for (int i = 0; i < int(seconds / 0.008f); ++i) pawn_move_step(ctx, pos, mover, in, yaw, pitch, 0.008f);
    end = pos;
    return pos.y / kInch;
  }
  eng::App app;
  MantleAnims table;
  Mover mover;
  glm::vec3 end{0.0f};
};

// Yaw -pi/2 faces +x and pi/2 faces -x. The first walk must end on top of the box and past x = 96
// inches; the second, without jumping, must still hold the ladder above 20 inches.
TEST_F(SampleCourse, TheBoxIsMantledAndTheLadderClimbed) {
  EXPECT_NEAR(walk({40, 144, 0}, -kPi / 2, 2.0f, true), 40.0f, 1.0f);
  EXPECT_GT(end.x, 96 * kInch);
  EXPECT_GT(walk({-440, 0, 0}, kPi / 2, 1.5f), 20.0f);
  EXPECT_TRUE(mover.ladder.has_value());
}

}  // namespace
}  // namespace movement
