/*
 * Follows a fire from effect name to light: the name gives a class, registration stores the source
 * with a phase, collecting yields the current map's points, and the nearest of them get a
 * flickering look. The later tests run fire_lights on a small world and check the pool of lights
 * and the smoke lights it leaves. The current map and the tune values outlive a world, so a scene
 * sets its map first and clears its tune value at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/fire.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/tune/store.hpp"

namespace fire {
namespace {

// A fire word alone is not enough: fireworks, flame_muzzle and extinguisher contain one and still
// give none. Size words pick the class, as lg, big and xl give 3 while sm and tiny give 1, and
// capitals make no difference.
TEST(FireNames, ClassByTheWordsOfTheName) {
  struct Case {
    const char* name;
    std::optional<float> cls;
  } cases[] = {
      {"fire/firelp_med_pm", 2.0f},   {"fire/firelp_lg_pm", 3.0f},      {"fire/flame_candle", 1.0f},
      {"fire/big_torch", 3.0f},       {"FIRE/Building_Burn", 3.0f},     {"fire/tiny_embers", 1.0f},
      {"misc/fireworks_a", std::nullopt}, {"muzzleflashes/flame_muzzle", std::nullopt},
      {"fire/extinguisher", std::nullopt}, {"misc/paper_burn", std::nullopt}, {"smoke/thin_light_smoke_m", std::nullopt},
      {"fire/fire_xl", 3.0f},         {"fire/car_burn_sm", 1.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(fire_class_of(c.name), c.cls) << c.name;
}

TEST(FireList, AMapChangeDropsTheOldMapsFires) {
  eng::World world;
  FireList& list = world.init_resource<FireList>();
  state::set_current_map("mp_one");
  fire_effect_light_class(list, "fire/firelp_med_pm", At{{1, 0, 0}});
  fire_effect_light_class(list, "smoke/thin", At{{2, 0, 0}});  // no fire
  // The smoke effect before this one must not use up a phase step: as the second fire this gets
  // one step, 61.8, and not two steps wrapped at 100, which would be 23.6.
  fire_effect_light_class(list, "fire/firelp_lg_pm", At{{3, 0, 0}});
  auto fires = fire_list_collect(world);
  ASSERT_EQ(fires.size(), 2u);
  EXPECT_EQ(fires[0].phase, 0.0f);
  EXPECT_NEAR(fires[1].phase, 61.8034f, 1e-3f);  // golden-ratio steps spread the phases
  EXPECT_EQ(fires[1].fire_class, 3.0f);

  state::set_current_map("mp_two");
  // Nothing is registered for the new map yet, so the old entries have not been dropped;
  // collecting has to leave them out by their map counter.
  EXPECT_TRUE(fire_list_collect(world).empty()) << "the old map's fires are not this map's";
  const eng::Entity burning = world.spawn(eng::GlobalTransform::from(eng::Transform::from_xyz(5, 6, 7)));
  fire_effect_light_class(list, "fire/flame_candle", Entity{burning});
  fires = fire_list_collect(world);
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_EQ(fires[0].position, glm::vec3(5, 6, 7));
  // The phases start again at 0 with the new map's first fire.
  EXPECT_EQ(fires[0].phase, 0.0f);
  world.despawn(burning);
  EXPECT_TRUE(fire_list_collect(world).empty()) << "a fire whose entity is gone is skipped";
}

TEST(FireLook, FlickerIsAFunctionOfPhaseAndClock) {
  const FirePoint medium{{0, 0, 0}, 2, 30};
  // With n_shadow 0 even rank 0 is an unshadowed light, so this look sways. Equal arguments must
  // give equal looks, since the flicker depends on nothing else.
  const FireLightLook a = fire_light_look(medium, 0, 0, 1, 12.5);
  const FireLightLook b = fire_light_look(medium, 0, 0, 1, 12.5);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.intensity, b.intensity);
  EXPECT_FLOAT_EQ(a.range, 12.0f);
  EXPECT_FLOAT_EQ(a.radius, 0.6f);
  EXPECT_FLOAT_EQ(a.position.y, 1.0f);
  // The flicker factor stays within its bounds (0.6 .. 1.35) at every moment.
  for (double t = 0; t < 20; t += 0.37) {
    const FireLightLook l = fire_light_look(medium, 0, 0, 1, t);
    // At strength 1 the intensity is 8000 times the squared range, 12 * 12 = 144, times the
    // flicker, so this division leaves the flicker alone.
    const float f = l.intensity / (8000.0f * 144.0f);
    EXPECT_GE(f, 0.6f);
    EXPECT_LE(f, 1.35f);
  }
  // Another phase flickers differently at the same moment.
  EXPECT_NE(fire_light_look({{0, 0, 0}, 2, 70}, 0, 0, 1, 12.5).intensity, a.intensity);
  // Shadowed lights hold still; the others sway by up to 0.12 s metres.
  const FireLightLook held = fire_light_look(medium, 1, 2, 1, 12.5);
  EXPECT_TRUE(held.shadows);
  EXPECT_EQ(held.position.x, 0.0f);
  EXPECT_EQ(held.position.z, 0.0f);
  EXPECT_FALSE(a.shadows);
  // For a medium fire s is 2, so the sway is at most 0.12 * 2 = 0.24 m.
  EXPECT_LE(std::abs(a.position.x), 0.24f);
  EXPECT_NE(a.position.x, 0.0f);
  // Strength scales the intensity linearly and leaves the flicker as it was.
  EXPECT_FLOAT_EQ(fire_light_look(medium, 0, 0, 3, 12.5).intensity, 3 * a.intensity);
}

TEST(FireLook, TheNearestFiresWithinSixtyMetres) {
  const std::vector<FirePoint> fires = {{{61, 0, 0}, 2, 0}, {{59, 0, 0}, 2, 1}, {{3, 0, 0}, 2, 2},
                                        {{0, 0, 3}, 2, 3},  {{1, 0, 0}, 2, 4}};
  // The phase only serves as a tag here, naming each fire by its place in the list.
  auto phases = [](const std::vector<FirePoint>& f) {
    std::vector<float> p;
    for (const auto& x : f) p.push_back(x.phase);
    return p;
  };
  // Fires 2 and 3 are both 3 m away and keep their list order; fire 0 at 61 m falls out.
  EXPECT_EQ(phases(nearest_fires(fires, {0, 0, 0}, 60, 10)), (std::vector<float>{4, 2, 3, 1}));
  // The cut comes after the sort, so of the two fires at 3 m the earlier one in the list gets the
  // last place.
  EXPECT_EQ(phases(nearest_fires(fires, {0, 0, 0}, 60, 2)), (std::vector<float>{4, 2}));
  EXPECT_TRUE(nearest_fires(fires, {0, 0, 0}, 60, 0).empty());
}

struct Scene {
  eng::World world;
  Scene() {
    state::set_current_map("mp_fires");
    world.init_resource<SmokeLights>();
    FireList& list = world.init_resource<FireList>();
    eng::Time time;
    time.set_max_delta(std::chrono::hours(1));
    world.insert_resource(time);
    world.spawn(player::MainCamera{}, eng::GlobalTransform::from(eng::Transform::from_xyz(0, 0, 0)));
    // Three of these fires lie within the 60 m reach of the camera at the origin; the one at 70 m
    // does not.
    for (float x : {10.0f, 20.0f, 30.0f, 70.0f}) fire_effect_light_class(list, "fire/firelp_med_pm", At{{x, 0, 0}});
  }
  // The tune store is shared by the whole process, so a value left here would change the number of
  // lights in later tests.
  ~Scene() {
    tune::look_value_set("fire.lights", std::nullopt);
  }
  // Returns hidden lights too, so the size is that of the pool and not the number of lights
  // burning.
  std::vector<std::pair<glm::vec3, eng::Visibility>> lights() {
    std::vector<std::pair<glm::vec3, eng::Visibility>> out;
    for (auto [e, m, tf, v] : world.query<const FireLight, const eng::Transform, const eng::Visibility>())
      out.emplace_back(tf.translation, v);
    return out;
  }
};

TEST(FireLights, APoolOfLightsForTheNearestFires) {
  Scene s;
  tune::look_value_set("fire.lights", 2.0f);
  fire_lights(s.world);
  auto l = s.lights();
  ASSERT_EQ(l.size(), 2u);
  for (const auto& [pos, vis] : l) EXPECT_EQ(vis, eng::Visibility::Visible);
  // The tolerance covers the sway of up to 0.24 m. The first light of the pool belongs to the
  // nearest fire.
  EXPECT_NEAR(l[0].first.x, 10.0f, 0.25f);
  EXPECT_NEAR(l[1].first.x, 20.0f, 0.25f);
  for (auto [e, m, n, pl] : s.world.query<const FireLight, const eng::Name, const eng::PointLight>()) {
    EXPECT_EQ(n.value, "fire light");
    EXPECT_FLOAT_EQ(pl.range, 12.0f);
    EXPECT_FLOAT_EQ(pl.radius, 0.6f) << "a fire's light is a sphere of its flames' size";
    EXPECT_FLOAT_EQ(pl.shadow_depth_bias, 0.08f);
    EXPECT_FLOAT_EQ(pl.shadow_normal_bias, 0.6f);
    EXPECT_FLOAT_EQ(pl.shadow_map_near_z, 0.1f);
  }
  // Plain auto copies the list, so these checks do not depend on the resource, which later runs
  // replace.
  const auto smoke = fire_smoke_lights(s.world);
  ASSERT_EQ(smoke.size(), 2u);
  EXPECT_FLOAT_EQ(smoke[0].range, 12.0f);

  // Fewer lights: the pool stays and the spare one is hidden; none: all hidden, no smoke lights.
  tune::look_value_set("fire.lights", 1.0f);
  fire_lights(s.world);
  l = s.lights();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const auto& x) { return x.second == eng::Visibility::Hidden; }), 1);
  tune::look_value_set("fire.lights", 0.0f);
  fire_lights(s.world);
  for (const auto& [pos, vis] : s.lights()) EXPECT_EQ(vis, eng::Visibility::Hidden);
  EXPECT_TRUE(fire_smoke_lights(s.world).empty());
}

// Forced off before the first run, no pool is made. Forced off again once it exists, the pool
// stays and is hidden, and the smoke lights have to be emptied with it or smoke would stay lit by
// fires that do not show.
TEST(FireLights, ForcedOffHidesThePoolAndItsSmokeLightsUntilLifted) {
  Scene s;
  tune::look_value_set("fire.lights", 2.0f);
  s.world.insert_resource(FiresForcedOff{true});
  fire_lights(s.world);
  EXPECT_TRUE(s.lights().empty()) << "no lights spawned while forced off";
  EXPECT_FALSE(fires_shown(s.world));
  s.world.insert_resource(FiresForcedOff{false});
  fire_lights(s.world);
  ASSERT_EQ(s.lights().size(), 2u);
  s.world.insert_resource(FiresForcedOff{true});
  fire_lights(s.world);
  for (const auto& [pos, vis] : s.lights()) EXPECT_EQ(vis, eng::Visibility::Hidden);
  EXPECT_TRUE(fire_smoke_lights(s.world).empty());
}

// The scene already has one main camera. With a second there is no single eye to measure distances
// from, so the run ends before a pool is made.
TEST(FireLights, TwoMainCamerasSkipTheFrame) {
  Scene s;
  s.world.spawn(player::MainCamera{}, eng::GlobalTransform{});
  fire_lights(s.world);
  EXPECT_TRUE(s.lights().empty());
}

}  // namespace
}  // namespace fire
