// The beam and dot of a lit laser seen through night vision: their shape
// from the ray, and the pairs drawn on a small collision world.
#include "game/laser/beams.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/content/content.hpp"
#include "game/laser/sights.hpp"
#include "game/laser/units.hpp"
#include "game/models/skeleton.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/night_vision.hpp"

namespace laser {
namespace {

constexpr float kInch = 0.0254f;

// Half the distance between the two vertices of ring i.
float half_width(const BeamShape& s, std::size_t i) { return glm::distance(s.positions[2 * i], s.positions[2 * i + 1]) / 2; }

TEST(LaserBeam, LengthBrightnessAndDot) {
  const BeamTunables t;
  const glm::vec3 o(0), d(1, 0, 0), eye(0, 0, 5);
  struct Case {
    float length, far_brightness;
    glm::vec3 end;
  };
  const Case cases[] = {
      {0.5f, 1.0f - 0.5f / 38.1f, {0.5f - 0.0127f, 0, 0}},  // half an inch short of the surface
      {30.0f, 0.5f, {30.0f - 0.0127f, 0, 0}},
      {38.1f, 0.5f, {38.1f - 0.0127f, 0, 0}},               // nothing hit: the full range
      {0.01f, 1.0f - 0.01f / 38.1f, {0, 0, 0}},             // a surface nearer than half an inch
  };
  for (const Case& c : cases) {
    const BeamShape s = beam_shape(o, d, c.length, eye, t);
    ASSERT_EQ(s.positions.size(), 26u);
    EXPECT_NEAR(glm::distance(s.end, c.end), 0.0f, 1e-5f) << c.length;
    const glm::vec3 last_centre = (s.positions[24] + s.positions[25]) / 2.0f;
    EXPECT_NEAR(glm::distance(last_centre, c.end), 0.0f, 1e-5f) << c.length;
    EXPECT_FLOAT_EQ(s.colors[0].x, 1.0f);
    EXPECT_NEAR(s.colors[25].x, c.far_brightness, 1e-5f) << c.length;
    // The dot one inch back along the ray, its square square-on to the eye (drawn double-sided).
    EXPECT_NEAR(glm::distance(s.dot.translation, c.end - d * kInch), 0.0f, 1e-5f) << c.length;
    const glm::vec3 facing = s.dot.rotation * glm::vec3(0, 0, 1);
    EXPECT_NEAR(std::abs(glm::dot(facing, glm::normalize(eye - s.dot.translation))), 1.0f, 1e-4f) << c.length;
  }
}

TEST(LaserBeam, WidthBetweenTheEyeAngles) {
  // The emitter ring at distance D from the eye: the 0.8-inch radius while
  // it lies between the two angles, capped near the eye, widened far away.
  struct Case {
    float eye_distance, max_angle, width;
  };
  const Case cases[] = {
      {20.0f, 0.0015f, 0.8f * kInch}, {10.0f, 0.0015f, 0.015f}, {1.0f, 0.0015f, 0.0015f},
      {50.0f, 0.0015f, 0.03f},        {10.0f, 0.0f, 0.006f},  // a maximum below the minimum: the minimum
  };
  for (const Case& c : cases) {
    BeamTunables t;
    t.max_angle = c.max_angle;
    const BeamShape s = beam_shape({0, 0, 0}, {1, 0, 0}, 5.0f, {0, 0, c.eye_distance}, t);
    EXPECT_NEAR(half_width(s, 0), c.width, 1e-5f) << c.eye_distance << " " << c.max_angle;
  }
  // An eye on the beam's axis: the side vector falls back to up.
  const BeamShape s = beam_shape({0, 0, 0}, {1, 0, 0}, 5.0f, {-3, 0, 0}, BeamTunables{});
  EXPECT_NEAR(s.positions[1].y - s.positions[0].y, 2 * half_width(s, 0), 1e-6f);
}

TEST(LaserBeam, DiagnosticsEveryHalfSecondAndGameUnits) {
  EXPECT_TRUE(laser_diagnostics_due(6.51f, 0.016f));
  EXPECT_FALSE(laser_diagnostics_due(6.6f, 0.016f));
  EXPECT_TRUE(laser_diagnostics_due(7.005f, 0.016f));
  EXPECT_EQ(game_inches_text({0.0254f, 0.0508f, -0.0762f}), "[1, 3, 2]");
}

// A pawn with a lit laser whose gun points down +x at a wall 3 m ahead,
// seen by slot 0 through night vision.
class LaserBeamWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::physics::SpatialQuery spatial;
    eng::physics::BodyDesc wall;
    wall.shape = eng::physics::Shape::box({0.1f, 2, 2});
    wall.pose.position = {3.1f, 1, 0};
    wall.layers.memberships = 2;
    ASSERT_TRUE(spatial.world().add(w_.spawn(), wall));
    w_.insert_resource(std::move(spatial));
    w_.insert_resource(content::Content{});
    w_.init_resource<eng::Assets<eng::Image>>();
    w_.init_resource<eng::Assets<eng::Mesh>>();
    w_.init_resource<eng::Assets<eng::StandardMaterial>>();
    w_.init_resource<Beams>();
    vision::NightVisions nv;
    nv.slots[0] = {0.0f, true};
    w_.insert_resource(nv);
    w_.spawn(splitscreen::SlotCamera{0}, eng::GlobalTransform::from(eng::Transform::from_xyz(0, 1.6f, 0.5f)));
    flash_ = w_.spawn(eng::GlobalTransform::from(eng::Transform::from_xyz(0, 1, 0)));
    models::Skeleton sk;
    sk.bones.push_back({eng::Transform{}, flash_, "tag_flash"});
    sk.by_name["tag_flash"] = 0;
    body_ = w_.spawn(sk);
    pawn_ = w_.spawn(LaserSight{}, thirdperson::Body{body_});
  }
  void frame(float now) {
    eng::Time time;
    time.advance_virtual(eng::from_secs(now));
    time.view_virtual();
    w_.insert_resource(time);
    draw_laser_beams(w_);
    w_.apply_commands();
  }
  std::size_t count_named(std::string_view name) {
    std::size_t n = 0;
    for (auto [e, nm] : w_.query<eng::Name>()) n += nm.value == name ? 1 : 0;
    return n;
  }

  eng::World w_;
  eng::Entity flash_, body_, pawn_;
};

TEST_F(LaserBeamWorld, TheBeamEndsAtTheWallWithTheDotOnIt) {
  frame(1.0f);
  const Beams& beams = w_.resource<Beams>();
  ASSERT_EQ(beams.drawn.size(), 1u);
  EXPECT_NEAR(glm::distance(beams.hit_points.at(pawn_), glm::vec3(3.0f, 1, 0)), 0.0f, 1e-3f);
  const Beams::Drawn& d = beams.drawn.begin()->second;
  const eng::Mesh* mesh = w_.resource<eng::Assets<eng::Mesh>>().get(d.mesh);
  ASSERT_TRUE(mesh);
  EXPECT_NEAR(mesh->positions.front().x, 0.0f, 0.02f);
  EXPECT_NEAR((mesh->positions[24].x + mesh->positions[25].x) / 2, 3.0f - 0.0127f, 1e-3f);
  const auto* dot = w_.get<eng::Transform>(d.dot);
  ASSERT_TRUE(dot);
  EXPECT_NEAR(dot->translation.x, 3.0f - 0.0127f - kInch, 1e-3f);
  EXPECT_EQ(*w_.get<eng::Visibility>(d.dot), eng::Visibility::Inherited);
  EXPECT_EQ(*w_.get<eng::RenderLayers>(d.beam), eng::RenderLayers{});  // one local player: layer 0
  // Turned away from the wall nothing is hit: the dot hides, the beam reaches 38.1 m.
  *w_.get_mut<eng::GlobalTransform>(flash_) = eng::GlobalTransform::from(
      eng::Transform{{0, 1, 0}, glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)), glm::vec3(1)});
  frame(1.1f);
  EXPECT_EQ(*w_.get<eng::Visibility>(d.dot), eng::Visibility::Hidden);
  EXPECT_NEAR(glm::distance(w_.resource<Beams>().hit_points.at(pawn_), glm::vec3(-38.1f, 1, 0)), 0.0f, 1e-3f);
  EXPECT_EQ(count_named("laser"), 1u);  // the same pair keeps its entities
}

TEST_F(LaserBeamWorld, NightVisionDeathAndTheMatchsEndRemoveThePair) {
  // Switched on at 0: nothing shows for the first tenth of a second.
  frame(0.05f);
  EXPECT_TRUE(w_.resource<Beams>().drawn.empty());
  frame(0.1f);
  EXPECT_EQ(w_.resource<Beams>().drawn.size(), 1u);
  w_.insert(pawn_, movement::Dead{});
  frame(0.2f);
  EXPECT_TRUE(w_.resource<Beams>().drawn.empty());
  EXPECT_EQ(count_named("laser") + count_named("laser dot"), 0u);
  w_.remove<movement::Dead>(pawn_);
  frame(0.3f);
  ASSERT_EQ(w_.resource<Beams>().drawn.size(), 1u);
  clear_laser_beams(w_);
  w_.apply_commands();
  EXPECT_TRUE(w_.resource<Beams>().drawn.empty());
  EXPECT_FALSE(w_.resource<Beams>().assets);
  EXPECT_EQ(count_named("laser") + count_named("laser dot"), 0u);
}

TEST_F(LaserBeamWorld, TheOwnLaserComesFromTheViewModelInFirstPerson) {
  // The pawn is slot 0's: without a view model there is no beam of its own.
  w_.insert(pawn_, splitscreen::LocalSlot{0});
  frame(1.0f);
  EXPECT_TRUE(w_.resource<Beams>().drawn.empty());
  // The view model's muzzle, with a mounted unit's emitter beside it.
  const eng::Entity vm_flash = w_.spawn(eng::GlobalTransform::from(eng::Transform::from_xyz(0, 1.5f, 0)));
  const eng::Entity emitter = w_.spawn(eng::GlobalTransform::from(eng::Transform::from_xyz(0, 1.45f, 0)));
  models::Skeleton sk;
  sk.bones.push_back({eng::Transform{}, vm_flash, "tag_flash"});
  sk.by_name["tag_flash"] = 0;
  const eng::Entity root = w_.spawn(viewmodel::ViewModelRoot{}, viewmodel::ViewModelSlot{0}, sk,
                                    Mounted{vm_flash, w_.spawn(), emitter});
  auto pose = laser_emitter_pose(w_, root, *w_.get<models::Skeleton>(root));
  ASSERT_TRUE(pose);
  EXPECT_EQ(pose->first, glm::vec3(0, 1.45f, 0));
  EXPECT_EQ(pose->second, glm::vec3(1, 0, 0));
  frame(1.1f);
  EXPECT_NEAR(glm::distance(w_.resource<Beams>().hit_points.at(pawn_), glm::vec3(3.0f, 1.45f, 0)), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace laser

#include "game/laser/unit_source.hpp"

namespace laser {
namespace {

TEST(LaserUnitPlacement, SizeMountPointAndHand) {
  UnitSource src;
  src.behind = 6, src.side = 0.4f, src.drop = 1.2f;
  src.min_x = -2, src.max_x = 1.5f, src.min_y = -1.0f;
  src.emitter = {0.1f, 0.02f, -0.01f};
  struct Case {
    const char* name;
    UnitPlacementInputs in;
    float x, size;
    bool right;
  };
  auto with = [](float fx, std::optional<float> clip, std::optional<float> wrist) {
    UnitPlacementInputs in;
    in.fx = fx, in.fz = 1;
    in.tag_clip = clip;
    in.wrist = wrist;
    return in;
  };
  UnitPlacementInputs own_tag = with(20, 4.0f, std::nullopt);
  own_tag.tag_laser = std::pair{15.5f, 2.0f};
  const Case cases[] = {
      {"behind the muzzle, half size", with(8, std::nullopt, std::nullopt), 2.4f, 0.5f, false},  // 0.3 x fx
      {"behind the muzzle", with(12, std::nullopt, std::nullopt), 6, 0.75f, false},
      {"ahead of the clip, 3 in short of the muzzle", with(20, 10.0f, std::nullopt), 17, 1, false},
      {"its own tag", own_tag, 15.5f, 1, false},
      {"moved ahead of the wrist", with(30, 10.0f, 19.0f), 23.5f, 1, false},
      {"no room ahead of the wrist: the right side", with(20, 4.0f, 14.0f), 14, 1, true},
  };
  for (const Case& c : cases) {
    auto p = laser_unit_placement(c.in, src);
    ASSERT_TRUE(p) << c.name;
    EXPECT_NEAR(p->x, c.x, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(p->size, c.size) << c.name;
    EXPECT_EQ(p->right, c.right) << c.name;
    EXPECT_FLOAT_EQ(p->scale.z, c.right ? -c.size : c.size) << c.name;
    // The emitter lands on the mount point.
    const glm::vec3 emitter = p->translation + p->scale * src.emitter;
    EXPECT_NEAR(emitter.x, p->x * 0.0254f, 1e-5f) << c.name;
    EXPECT_NEAR(emitter.z, -p->y * 0.0254f, 1e-5f) << c.name;
  }
  EXPECT_FALSE(laser_unit_placement(with(1.5f, std::nullopt, std::nullopt), src));  // not posed yet
}

// The unit's inner face sits 0.03 inch off the gun's outline: the leftmost
// (or, mirrored, the rightmost) shape point over the unit's length and height.
TEST(LaserUnitPlacement, LateralPlaceFromTheGunsOutline) {
  UnitSource src;
  src.behind = 6, src.side = 0.4f, src.drop = 1.2f;
  src.min_x = -2, src.max_x = 1.5f, src.min_y = -1.0f, src.min_z = -0.5f, src.max_z = 0.5f;
  // Game inches (x forward, y left, z up) to engine metres.
  auto point = [](float x, float y, float z) { return glm::vec3(x, z, -y) * 0.0254f; };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Left side: x 17, mz -0.2, so the box is 14.5 <= X < 19 and -0.7 <= Z < 0.3.
  const std::vector<glm::vec3> beside = {point(16, 0.6f, 0), point(18, -0.7f, -0.5f), point(16, 0.9f, 2),
                                         point(25, 3, 0), point(17, nan, 0)};
  const std::vector<glm::vec3> away = {point(25, 3, 0), point(16, 0.9f, 2), point(13, 2, 0)};
  const std::vector<glm::vec3> only_nan = {point(17, nan, 0)};
  // Right side (the wrist in the way): x 14, the box 11.5 <= X < 16.
  const std::vector<glm::vec3> right = {point(12, 0.6f, 0), point(15, -0.7f, -0.5f), point(16, -3, 0)};
  struct Case {
    const char* name;
    const std::vector<glm::vec3>* shape;
    std::optional<float> wrist;
    float clip, y;
    bool right;
  };
  const Case cases[] = {
      {"no shape: the source's offset", nullptr, std::nullopt, 10, 0.4f + 0.03f, false},
      {"the left edge of the outline", &beside, std::nullopt, 10, 0.6f + 0.03f + 1, false},
      {"no point beside the unit", &away, std::nullopt, 10, 0.4f + 0.03f, false},
      {"points without a side", &only_nan, std::nullopt, 10, 0.4f + 0.03f, false},
      {"the right edge, mirrored", &right, 14.0f, 4, -0.7f - 0.03f - 1, true},
      {"no shape, mirrored", nullptr, 14.0f, 4, -0.4f - 0.03f, true},
  };
  for (const Case& c : cases) {
    UnitPlacementInputs in;
    in.fx = 20, in.fz = 1;
    in.tag_clip = c.clip;
    in.wrist = c.wrist;
    in.shape = c.shape;
    auto p = laser_unit_placement(in, src);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->right, c.right) << c.name;
    EXPECT_NEAR(p->y, c.y, 1e-4f) << c.name;
    EXPECT_NEAR(p->translation.z, -p->y * 0.0254f - (c.right ? -1.0f : 1.0f) * src.emitter.z, 1e-6f) << c.name;
  }
}

}  // namespace
}  // namespace laser
