/*
 * Takes the night look from its decision to its effect and back to day. The switch and the change
 * to a surface's parameters are tested as plain functions; the other tests run night_look on a
 * world with cameras and materials and read the components afterwards. Night is turned on and off
 * through the tune store or the forced-off resource. night_look saves the first day values it
 * meets in a world, so a scene has to hold them before the first run.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/night.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/player.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/tune/store.hpp"
#include "game/world/world_material.hpp"

namespace fire {
namespace {

// Sets tune values for one scope and unsets each of them at its end, so that a test does not leave
// night switched on for the next.
struct Tunes {
  std::vector<std::string> keys;
  void set(std::string key, std::optional<float> v) {
    // The key is used here before it is moved into the list below; the other way round an emptied
    // key would be set.
    tune::look_value_set(key, v);
    keys.push_back(std::move(key));
  }
  ~Tunes() {
    for (const auto& k : keys) tune::look_value_set(k, std::nullopt);
  }
};

// A map value of 0 or more decides alone, so 0.4 means day even with the global switch at 1. A
// negative one counts as unset: with -1 the global 1 makes it night.
TEST(NightLook, TheMapsSwitchBeatsTheGlobalOne) {
  state::set_current_map("mp_dusk");
  struct Case {
    std::optional<float> per_map, global;
    bool night;
  } cases[] = {{std::nullopt, std::nullopt, false}, {std::nullopt, 1, true}, {1, 0, true},
               {0, 1, false},                      {-1, 1, true},           {0.4f, 1, false}, {std::nullopt, 0.5f, true}};
  for (const Case& c : cases) {
    // Made anew for each case, so an unset value in one case does not inherit the value of the
    // case before.
    Tunes t;
    t.set("look.night.mp_dusk", c.per_map);
    t.set("look.night", c.global);
    EXPECT_EQ(night_wanted("mp_dusk"), c.night) << c.per_map.value_or(-9) << " " << c.global.value_or(-9);
    // Without a map only the global switch counts.
    EXPECT_EQ(night_wanted(std::nullopt), c.global.value_or(0) >= 0.5f);
  }
}

TEST(NightLook, WorldSurfacesPrimaryLightsAndLightmaps) {
  struct Case {
    float plight_inv_radius, has_lightmap;
    bool night;
    float on, exposure;
    bool changed;
  } cases[] = {{0.1f, 1, true, 1, 105, true}, {0.1f, 1, false, 0, 3000, true}, {0, 1, true, 7, 105, true},
               {0.1f, 0, true, 1, 42, true},   {0, 0, true, 7, 42, false}};
  for (const Case& c : cases) {
    world::WorldParams p;
    p.plight_pos.w = c.plight_inv_radius;
    // 7 and 42 are markers: where they survive, the surface had no primary light or no lightmap
    // and the field was left alone.
    p.plight_color.w = 7;
    p.flags = {0, 0, c.has_lightmap, 42};
    // Night gives 3000 * 0.035 = 105 with the default ambient, day the plain 3000.
    const NightLevels l = night_levels(c.night);
    EXPECT_EQ(apply_night_to_world_params(p, c.night, l.lightmap_exposure), c.changed);
    EXPECT_EQ(p.plight_color.w, c.on);
    EXPECT_NEAR(p.flags.w, c.exposure, 1e-3f);
  }
}

// A day scene with one camera and two surfaces: lit has a primary light and a lightmap, plain is
// given neither. The exposure range of -8 to 8 and the sky brightness of 1000 are the day values
// that must come back.
struct NightScene {
  eng::World world;
  eng::Entity camera;
  eng::AssetId lit, plain;
  Tunes tunes;
  NightScene() {
    state::set_current_map("mp_dusk");
    world.init_resource<NightAmbient>();
    eng::Time time;
    time.set_max_delta(std::chrono::hours(1));
    world.insert_resource(time);
    eng::AutoExposure ae;
    ae.range = {-8, 8};
    eng::Skybox sky;
    sky.brightness = 1000;
    camera = world.spawn(eng::Camera{}, player::MainCamera{}, ae, sky, eng::ColorGrading{});
    eng::Assets<world::WorldMaterial> mats;
    world::WorldLighting a;
    a.params.plight_pos.w = 0.2f;
    a.params.flags = {0, 0, 1, 3000};
    lit = mats.add(world::make_world_material(eng::StandardMaterial{}, a)).id();
    world::WorldLighting b;
    b.params.flags.w = 3000;
    plain = mats.add(world::make_world_material(eng::StandardMaterial{}, b)).id();
    world.insert_resource(std::move(mats));
  }
  // Reads the material from the store on each call, so a check sees what the last run wrote.
  world::WorldParams params(eng::AssetId id) {
    return world::world_params_of(*world.resource<eng::Assets<world::WorldMaterial>>().get(id));
  }
};

TEST(NightLook, NightIsAppliedAndTheDayPutBack) {
  NightScene s;
  s.tunes.set("look.night", 1);
  night_look(s.world);
  // Equal ends of the range leave the automatic exposure no room to move, which is how it is
  // pinned.
  EXPECT_EQ(s.world.get<eng::AutoExposure>(s.camera)->range, glm::vec2(1, 1));
  // The default night sky share is 0.12: 1000 * 0.12 = 120.
  EXPECT_NEAR(s.world.get<eng::Skybox>(s.camera)->brightness, 120.0f, 1e-3f);
  EXPECT_NEAR(night_ambient_factor(s.world), 0.035f, 1e-6f);
  EXPECT_EQ(s.params(s.lit).plight_color.w, 1.0f);
  EXPECT_NEAR(s.params(s.lit).flags.w, 105.0f, 1e-3f);
  EXPECT_EQ(s.params(s.plain).flags.w, 3000.0f) << "no lightmap: untouched";
  const auto* g = s.world.get<eng::ColorGrading>(s.camera);
  EXPECT_EQ(g->shadows.gamma, 1.45f);
  EXPECT_EQ(g->highlights.gain, 1.12f);
  ASSERT_NE(s.world.get<eng::ChromaticAberration>(s.camera), nullptr);
  // The intensity is 0.01 times the fringe share, here 0.4.
  EXPECT_NEAR(s.world.get<eng::ChromaticAberration>(s.camera)->intensity, 0.004f, 1e-6f);

  // The tunables are read again only when night or the map changes.
  s.tunes.set("look.night_sky", 0.5f);
  night_look(s.world);
  // Reading the new share would give 500; the run returns early because neither the map counter
  // nor the night flag differs from the last one applied.
  EXPECT_NEAR(s.world.get<eng::Skybox>(s.camera)->brightness, 120.0f, 1e-3f);

  s.tunes.set("look.night", 0);
  night_look(s.world);
  EXPECT_EQ(s.world.get<eng::AutoExposure>(s.camera)->range, glm::vec2(-8, 8));
  // The sky is computed from the saved 1000 and not from the present 120, so the day value comes
  // back exactly.
  EXPECT_EQ(s.world.get<eng::Skybox>(s.camera)->brightness, 1000.0f);
  EXPECT_EQ(night_ambient_factor(s.world), 1.0f);
  EXPECT_EQ(s.params(s.lit).plight_color.w, 0.0f);
  EXPECT_EQ(s.params(s.lit).flags.w, 3000.0f);
  EXPECT_EQ(s.world.get<eng::ColorGrading>(s.camera)->shadows.gamma, 1.0f);
  EXPECT_EQ(s.world.get<eng::ChromaticAberration>(s.camera), nullptr);
}

// Split screen: the cameras every slot spawns with take the night grade, and
// every slot's world camera the fringe, not only the first slot's.
TEST(NightLook, EverySplitScreenSlotTakesTheGradeAndTheFringe) {
  NightScene s;
  // The scene's own camera would otherwise be counted among the graded ones below.
  s.world.despawn(s.camera);
  s.world.insert_resource(splitscreen::LocalPlayerCount{3});
  player::spawn_player_cameras(s.world);
  // Applies queued commands first, so that night_look finds the cameras: it will not run its work
  // again while map and night stay the same.
  s.world.apply_commands();
  s.tunes.set("look.night", 1);
  night_look(s.world);
  std::size_t world_cams = 0, graded = 0;
  // The pointer makes the fringe optional in the query, so a slot camera without it is still
  // visited and fails the check instead of being skipped.
  for (auto [e, slot, ca] : s.world.query<const splitscreen::SlotCamera, const eng::ChromaticAberration*>()) {
    ++world_cams;
    EXPECT_NE(ca, nullptr) << "slot " << slot.slot;
  }
  for (auto [e, g] : s.world.query<const eng::ColorGrading>()) {
    ++graded;
    EXPECT_EQ(g.shadows.gamma, 1.45f);
  }
  EXPECT_EQ(world_cams, 3u);
  EXPECT_EQ(graded, 6u) << "each slot's world and gun camera";
}

TEST(NightLook, TheDayWhileTheFiresAreForcedOff) {
  NightScene s;
  s.tunes.set("look.night", 1);
  std::vector<bool> nights;
  // The switch stays at night throughout and only the forced-off flag flips, so each pass changes
  // the night flag and does the work again. The first pass is a day, which saves the day range
  // before anything is pinned; the third has to restore it.
  for (bool off : {true, false, true, false}) {
    s.world.insert_resource(FiresForcedOff{off});
    night_look(s.world);
    nights.push_back(s.world.get<eng::AutoExposure>(s.camera)->range == glm::vec2(1, 1));
  }
  EXPECT_EQ(nights, (std::vector<bool>{false, true, false, true}));
}

}  // namespace
}  // namespace fire
