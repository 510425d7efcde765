/*
 * Checks the sparks in three layers: picking emitters from a list of fires, packing them with
 * strength, rain and wind into a material, and the system that makes and hides two draws. The
 * first two are plain functions fed with hand-made fires. The system runs on a bare world whose
 * fires are registered by effect name, so the current map has to be set before a fire is added.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/fire/embers.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/tune/store.hpp"
#include "game/weather/storm.hpp"

namespace fire {
namespace {

// Nearness is 1 up to 3 s metres from a fire and falls to 0 at 15 + 3 s, s being the fire's class.
// A small fire at 10.5 m gives (18 - 10.5) / 15 = 0.5.
TEST(Embers, TheFiresWithinReachAndTheEyesNearness) {
  struct Case {
    const char* what;
    std::vector<FirePoint> fires;
    std::size_t kept;
    std::uint32_t count;
    float nearness;
  } cases[] = {
      {"none within 120 m", {{{121, 0, 0}, 3, 0}}, 0, 0, 0.0f},
      {"a large fire 9 m away: within 3 s", {{{9, 0, 0}, 3, 0}}, 1, 1, 1.0f},
      {"a small fire 10.5 m away: half way", {{{10.5f, 0, 0}, 1, 0}}, 1, 1, 0.5f},
      {"a small fire at 18 m: the eye is not near", {{{18, 0, 0}, 1, 0}, {{100, 0, 0}, 3, 0}}, 2, 2, 0.0f},
  };
  for (const Case& c : cases) {
    const EmberFires f = ember_fires(c.fires, {0, 0, 0});
    EXPECT_EQ(f.kept, c.kept) << c.what;
    EXPECT_EQ(f.count, c.count) << c.what;
    EXPECT_NEAR(f.nearness, c.nearness, 1e-5f) << c.what;
    EXPECT_EQ(ember_draw_shown(f, 1.0f, false), c.kept > 0) << c.what;
    // The draw around the eye needs some nearness as well as a kept fire.
    EXPECT_EQ(ember_draw_shown(f, 1.0f, true), c.kept > 0 && c.nearness > 0) << c.what;
    EXPECT_FALSE(ember_draw_shown(f, 0.0f, false)) << c.what;
  }
  // Twenty fires: the sixteen nearest, nearest first, the rest zero.
  std::vector<FirePoint> many;
  // Added farthest first, so only sorting by distance can bring the fire at 1 m into slot 0. kept
  // counts all 20 within reach, while count stops at 16.
  for (int i = 20; i >= 1; --i) many.push_back({{static_cast<float>(i), 0, 0}, 2, 0});
  const EmberFires f = ember_fires(many, {0, 0, 0});
  EXPECT_EQ(f.kept, 20u);
  EXPECT_EQ(f.count, 16u);
  EXPECT_EQ(f.emitters[0], glm::vec4(1, 0, 0, 2));
  EXPECT_EQ(f.emitters[15], glm::vec4(16, 0, 0, 2));
}

TEST(Embers, RainThinsTheSparksAndTheUniformsSayWhichDraw) {
  EmberFires f;
  f.kept = 1;
  f.count = 1;
  f.nearness = 0.25f;
  f.emitters[0] = {1, 2, 3, 3};
  const EmberMaterial dry = ember_material_for(f, 0.5f, 12.0f, 0.0f, {1, 2}, false);
  EXPECT_EQ(dry.params, glm::vec4(12, 0.5f, 1, 0.25f));
  EXPECT_EQ(dry.air, glm::vec4(1, 2, 0, 0));
  EXPECT_EQ(dry.emitters[0], glm::vec4(1, 2, 3, 3));
  // Full rain leaves 0.4 of the strength, where the dry material keeps its 0.5 whole. air.w is 1
  // for the draw around the eye.
  const EmberMaterial wet = ember_material_for(f, 1.0f, 12.0f, 1.0f, {0, 0}, true);
  EXPECT_FLOAT_EQ(wet.params.y, 0.4f);
  EXPECT_EQ(wet.air.w, 1.0f);
}

// Each quad has four vertices, with the corner in x and y and the quad's index in z: position 6 is
// corner 2 of quad 1, hence (1, 1, 1).
TEST(Embers, QuadMeshesCarryCornerAndIndex) {
  const eng::Mesh m = clock_quads_mesh(3);
  ASSERT_EQ(m.positions.size(), 12u);
  EXPECT_EQ(m.positions[0], glm::vec3(-1, -1, 0));
  EXPECT_EQ(m.positions[6], glm::vec3(1, 1, 1));
  EXPECT_EQ(m.positions[11], glm::vec3(-1, 1, 2));
  const auto& idx = std::get<std::vector<std::uint32_t>>(m.indices);
  ASSERT_EQ(idx.size(), 18u);
  // The third quad starts at vertex 2 * 4 = 8, and its two triangles share the diagonal from 8 to
  // 10.
  EXPECT_EQ(std::vector<std::uint32_t>(idx.begin() + 12, idx.end()), (std::vector<std::uint32_t>{8, 9, 10, 8, 10, 11}));
  EXPECT_TRUE(m.validate().has_value());
}

struct EmberScene {
  eng::World world;
  eng::Entity camera;
  EmberScene() {
    // The map comes before any fire, because an entry carries the map change counter of its
    // registration and fires of another map are not collected.
    state::set_current_map("mp_embers");
    world.init_resource<FireList>();
    eng::Time time;
    world.insert_resource(time);
    world.init_resource<eng::Assets<eng::CustomMaterial>>();
    camera = world.spawn(player::MainCamera{}, eng::GlobalTransform{});
  }
  void add_fire(std::string_view effect, const FireSource& at) {
    fire_effect_light_class(world.resource_mut<FireList>(), effect, at);
  }
  std::vector<std::pair<std::uint8_t, eng::Visibility>> draws() {
    std::vector<std::pair<std::uint8_t, eng::Visibility>> out;
    for (auto [e, d, v] : world.query<const EmberDraw, const eng::Visibility>()) out.emplace_back(d.around_eye, v);
    // Sorted so that the comparisons do not depend on the query's order: 0 is the fires' own draw,
    // 1 the one around the eye.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  }
};

TEST(Embers, DrawsAppearWithTheFirstFireNearAndHideWhenItIsLeft) {
  using V = eng::Visibility;
  EmberScene s;
  fire_embers(s.world);
  EXPECT_TRUE(s.draws().empty()) << "no fire: nothing is made";
  s.add_fire("fire/firelp_lg_pm", At{{5, 0, 0}});
  fire_embers(s.world);
  ASSERT_EQ(s.draws().size(), 2u);
  // Another run must reuse the two draws instead of adding more.
  fire_embers(s.world);
  EXPECT_EQ(s.draws(), (std::vector<std::pair<std::uint8_t, V>>{{0, V::Visible}, {1, V::Visible}}));
  // Farther than 15 + 3 s metres: only the fire's own sparks.
  *s.world.get_mut<eng::GlobalTransform>(s.camera) = eng::GlobalTransform::from(eng::Transform::from_xyz(40, 0, 0));
  // The eye is now 35 m from the large fire: past 15 + 9 = 24 m but within 120 m.
  fire_embers(s.world);
  EXPECT_EQ(s.draws(), (std::vector<std::pair<std::uint8_t, V>>{{0, V::Visible}, {1, V::Hidden}}));
  // Beyond 120 m: both hidden, never despawned.
  *s.world.get_mut<eng::GlobalTransform>(s.camera) = eng::GlobalTransform::from(eng::Transform::from_xyz(200, 0, 0));
  fire_embers(s.world);
  EXPECT_EQ(s.draws(), (std::vector<std::pair<std::uint8_t, V>>{{0, V::Hidden}, {1, V::Hidden}}));
}

}  // namespace
}  // namespace fire
