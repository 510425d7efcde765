// The player's cameras per split-screen slot, their viewports, the start
// field of view, the rewind bound and the exposure curve.
#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/player/exposure.hpp"
#include "game/player/fov_override.hpp"
#include "game/models/viewer.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/player.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/world/world.hpp"

namespace player {
namespace {

// What a spawn left in the world, gathered so that the tests can compare plain values.
// slot2_layers stays 0 with fewer than three players, and `ao` holds the occlusion of the last
// world camera that has one.
struct Spawned {
  std::vector<int> world_orders, vm_orders;
  std::vector<std::uint64_t> vm_layers;
  std::size_t suns = 0, overlays = 0, with_ao = 0, mains = 0, vm_mains = 0;
  std::uint64_t slot2_layers = 0;
  std::optional<eng::ScreenSpaceAmbientOcclusion> ao;
};

// Spawns the cameras in a new world with only the player count set, then tallies them by their
// slot markers. The checks inside run for every player count: each view-model camera must have
// automatic exposure, and an overlay camera must have order 100.
Spawned spawn_for(std::uint32_t players) {
  eng::World world;
  world.insert_resource(splitscreen::LocalPlayerCount{players});
  spawn_player_cameras(world);
  // Applies queued commands before the queries count anything.
  world.apply_commands();
  Spawned s;
  for (auto [e, sc, cam] : world.query<const splitscreen::SlotCamera, const eng::Camera>()) {
    s.world_orders.push_back(cam.order);
    if (const auto* ao = world.get<eng::ScreenSpaceAmbientOcclusion>(e)) {
      ++s.with_ao;
      s.ao = *ao;
    }
    if (world.has<MainCamera>(e)) ++s.mains;
    // Slot 2 is a middle slot, so its mask shows both the lower and the higher slots' layers.
    if (sc.slot == 2) s.slot2_layers = world.get<eng::RenderLayers>(e)->mask;
  }
  for (auto [e, vc, cam, layers] :
       world.query<const splitscreen::SlotViewModelCamera, const eng::Camera, const eng::RenderLayers>()) {
    s.vm_orders.push_back(cam.order);
    s.vm_layers.push_back(layers.mask);
    if (world.has<ViewModelCamera>(e)) ++s.vm_mains;
    EXPECT_TRUE(world.has<eng::AutoExposure>(e));
  }
  s.suns += world.query<const player::ViewModelSun>().count();
  for (auto [e, o, cam] : world.query<const splitscreen::OverlayCamera, const eng::Camera>()) {
    ++s.overlays;
    EXPECT_EQ(cam.order, 100);
  }
  // Sorted so that the tests do not depend on the query's order. This also drops the pairing: the
  // lists show which orders and layers are in use, not which slot has which.
  std::sort(s.world_orders.begin(), s.world_orders.end());
  std::sort(s.vm_orders.begin(), s.vm_orders.end());
  std::sort(s.vm_layers.begin(), s.vm_layers.end());
  return s;
}

TEST(PlayerCameras, OneLocalPlayer) {
  const Spawned s = spawn_for(1);
  EXPECT_EQ(s.world_orders, std::vector<int>{0});
  EXPECT_EQ(s.vm_orders, std::vector<int>{1});
  EXPECT_EQ(s.vm_layers, std::vector<std::uint64_t>{1ull << 1});
  // Ambient occlusion is for the single view; with four players no world camera has it.
  EXPECT_EQ(s.with_ao, 1u);
  EXPECT_EQ(s.suns, 1u);
  EXPECT_EQ(s.overlays, 0u);
  EXPECT_EQ(s.mains, 1u);
  EXPECT_EQ(s.vm_mains, 1u);
}

TEST(PlayerCameras, FourLocalPlayers) {
  const Spawned s = spawn_for(4);
  // World cameras take the even orders and view-model cameras the odd ones, so each gun is drawn
  // straight after a world view and before the next slot's.
  EXPECT_EQ(s.world_orders, (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(s.vm_orders, (std::vector<int>{1, 3, 5, 7}));
  // The first view-model layer is the same as in single player; the other three are 28 to 30.
  EXPECT_EQ(s.vm_layers, (std::vector<std::uint64_t>{1ull << 1, 1ull << 28, 1ull << 29, 1ull << 30}));
  EXPECT_EQ(s.with_ao, 0u);
  EXPECT_EQ(s.mains, 1u);  // slot 0 only
  EXPECT_EQ(s.vm_mains, 1u);
  // One overlay for the whole window, and its order of 100 puts it after all eight slot cameras.
  EXPECT_EQ(s.overlays, 1u);
  // For slot 2 of four: layer 0, then 35 + 2 = 37, 40 + 2 = 42, and 31 + j for the others, j = 0,
  // 1 and 3. Its own 33 must be absent.
  EXPECT_EQ(s.slot2_layers, (1ull << 0) | (1ull << 37) | (1ull << 42) | (1ull << 31) | (1ull << 32) | (1ull << 34));
}

// Every world camera turns its sky a quarter turn about x, into the cube's own
// axes (z up): looking up meets the cube's top face, looking north (-z) its
// +y face. The water and the ocean read this rotation from the camera.
TEST(PlayerCameras, TheSkyIsTurnedIntoTheCubesAxes) {
  // One player and split screen, so that both set-ups are covered.
  for (std::uint32_t players : {1u, 3u}) {
    eng::World world;
    world.insert_resource(splitscreen::LocalPlayerCount{players});
    spawn_player_cameras(world);
    world.apply_commands();
    std::size_t skies = 0;
    for (auto [e, sc, sky] : world.query<const splitscreen::SlotCamera, const eng::Skybox>()) {
      ++skies;
      EXPECT_FLOAT_EQ(sky.brightness, 800.0f);
      const struct {
        glm::vec3 view, cube;
      } turns[] = {{{0, 1, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {1, 0, 0}}};
      // Three directions fix the whole rotation: x is the axis and stays, up goes to +z and north
      // to +y. A quarter turn the wrong way would send up to -z.
      for (const auto& t : turns) {
        const glm::vec3 got = sky.rotation * t.view;
        EXPECT_NEAR(glm::length(got - t.cube), 0.0f, 1e-3f)
            << "slot " << sc.slot << ": " << got.x << "," << got.y << "," << got.z;
      }
    }
    // Without this count the test would pass if no camera had a sky.
    EXPECT_EQ(skies, players);
  }
}

TEST(PlayerCameras, AMapCameraGivesWay) {
  eng::World world;
  // Stands in for a main camera that was there before the match's own cameras.
  const eng::Entity old = world.spawn(eng::Camera{}, MainCamera{});
  spawn_player_cameras(world);
  world.apply_commands();
  EXPECT_FALSE(world.is_alive(old));
  // The old one is gone, so the one left is the new camera; two would leave the audio's listener
  // without a single place.
  EXPECT_EQ(world.query<>(eng::With<MainCamera>{}).count(), 1u);
}

// The markers the lower layers look for come with the player's components:
// the thinning's camera and viewers, and the world's map camera becoming a
// main camera (with its marker too) once the plugin asked for it.
TEST(PlayerCameras, TheLowerLayersMarkersComeWithThePlayersComponents) {
  // No update is run: the markers are checked right after the spawns, so they must come with the
  // components themselves and not from a system.
  eng::App app;
  app.add_plugin<PlayerPlugin>();
  eng::World& world = app.world();
  const eng::Entity cam = world.spawn(eng::Camera{}, MainCamera{});
  const eng::Entity pawn = world.spawn(movement::LocalPlayer{});
  const eng::Entity map = world.spawn(eng::Camera{}, world::MapCamera{});
  EXPECT_TRUE(world.has<models::ViewCamera>(cam));
  EXPECT_TRUE(world.has<models::LocalViewer>(pawn));
  EXPECT_FALSE(world.has<models::ViewCamera>(pawn));
  // A chain of two steps: the map camera's marker brings MainCamera, which in turn brings
  // ViewCamera.
  EXPECT_TRUE(world.has<MainCamera>(map));
  EXPECT_TRUE(world.has<models::ViewCamera>(map));
}

TEST(SlotViewports, SlotsInPixels) {
  struct Case {
    std::uint32_t players;
    std::uint64_t slot;
    glm::uvec2 window, position, size;
  };
  // Three players share a full-width top half and two bottom quarters, and a slot past the last
  // gets the last one's rectangle. In a window of one pixel, half a pixel still gives a size of 1.
  // Seven players have no layout, so the slot gets the whole window.
  const Case cases[] = {
      {3, 0, {1920, 1080}, {0, 0}, {1920, 540}},    {3, 1, {1920, 1080}, {0, 540}, {960, 540}},
      {3, 2, {1920, 1080}, {960, 540}, {960, 540}}, {3, 3, {1920, 1080}, {960, 540}, {960, 540}},
      {4, 3, {1920, 1080}, {960, 540}, {960, 540}}, {4, 1, {1920, 1080}, {960, 0}, {960, 540}},
      {2, 1, {1280, 720}, {0, 360}, {1280, 360}},   {2, 0, {1, 1}, {0, 0}, {1, 1}},
      {2, 1, {1, 1}, {0, 1}, {1, 1}},               {7, 5, {800, 600}, {0, 0}, {800, 600}},
  };
  for (const Case& c : cases) {
    const auto v = slot_viewport(slot_rect(c.players, c.slot), c.window);
    EXPECT_EQ(v.position, c.position) << c.players << " players, slot " << c.slot;
    EXPECT_EQ(v.size, c.size) << c.players << " players, slot " << c.slot;
  }
}

TEST(PlayerCameras, StartFieldOfViewAndRewindBound) {
  EXPECT_FLOAT_EQ(start_fov_degrees(200.0f, 65.0f), 120.0f);
  EXPECT_FLOAT_EQ(start_fov_degrees(5.0f, 65.0f), 10.0f);
  EXPECT_FLOAT_EQ(start_fov_degrees(0.0f, 80.0f), 80.0f);
  EXPECT_FLOAT_EQ(start_fov_degrees(-3.0f, 80.0f), 80.0f);
  // Infinity counts as unset and falls back to the applied value; it is not clamped to 120.
  EXPECT_FLOAT_EQ(start_fov_degrees(std::numeric_limits<float>::infinity(), 70.0f), 70.0f);
  // With a limit of 120 the window is 105 to 120: tick 100 is raised, 118 is kept and 130 is
  // lowered.
  EXPECT_FLOAT_EQ(clamp_within_15_below(100, 120.0f), 105.0f);
  EXPECT_FLOAT_EQ(clamp_within_15_below(118, 120.0f), 118.0f);
  EXPECT_FLOAT_EQ(clamp_within_15_below(130, 120.0f), 120.0f);
}

// The field-of-view override is each world's own resource: set in one, the
// other keeps its applied setting; clamped while set, gone when cleared.
TEST(PlayerCameras, TheFieldOfViewOverrideIsTheWorldsOwn) {
  eng::World scripted, other;
  // Read from the untouched world, not written as a number, so the test holds whatever the default
  // setting is.
  const float applied = player_fov(other);
  set_fov_override(scripted, 90.0f);
  EXPECT_FLOAT_EQ(fov_override(scripted), 90.0f);
  EXPECT_FLOAT_EQ(player_fov(scripted), 90.0f);
  EXPECT_FLOAT_EQ(player_fov(other), applied);
  EXPECT_FLOAT_EQ(fov_override(other), 0.0f);
  set_fov_override(scripted, 300.0f);
  EXPECT_FLOAT_EQ(player_fov(scripted), 120.0f);
  set_fov_override(scripted, 0.0f);
  EXPECT_FLOAT_EQ(player_fov(scripted), applied);
}

// The slope moves only the first four points: the two darkest sit at -2.5 - 0.5 * slope and the
// next two at -2.5 - 1.5 * slope. Slope 2 gives -3.5 and -5.5; slope 0 makes the curve flat.
TEST(Exposure, CompensationCurve) {
  struct Case {
    float slope;
    float darkest, dim;
  };
  for (const Case& c : {Case{1, -3.0f, -4.0f}, Case{0, -2.5f, -2.5f}, Case{2, -3.5f, -5.5f}}) {
    const auto curve = exposure_compensation_curve(c.slope);
    // An assertion that stops the test, because the lines below index all seven points.
    ASSERT_EQ(curve.size(), 7u);
    EXPECT_FLOAT_EQ(curve[0].y, c.darkest);
    EXPECT_FLOAT_EQ(curve[1].y, c.darkest);
    EXPECT_FLOAT_EQ(curve[2].y, c.dim);
    EXPECT_FLOAT_EQ(curve[3].y, c.dim);
    for (std::size_t i = 4; i < 7; ++i) EXPECT_FLOAT_EQ(curve[i].y, -2.5f);
    // Scene EV must rise strictly; two equal values would leave a segment of no width to
    // interpolate over.
    for (std::size_t i = 1; i < 7; ++i) EXPECT_LT(curve[i - 1].x, curve[i].x);
  }
  const auto exposure = view_model_auto_exposure(exposure_compensation_curve(1));
  // The range and the upper metered fraction come from the tunables at their defaults, so a
  // changed default has to be changed here too.
  EXPECT_EQ(exposure.range, glm::vec2(-4.5f, 3.0f));
  EXPECT_EQ(exposure.filter, glm::vec2(0.05f, 0.85f));
  EXPECT_EQ(exposure.speed_brighten, 3.0f);
  EXPECT_EQ(exposure.speed_darken, 1.0f);
}

// Quality and thickness pass through unchanged. The power and the floor work together: half
// unhidden darkens to 0.5^1.8, about 0.29, while a tenth would fall to about 0.016 and is held at
// 0.03.
TEST(Exposure, TheWorldCamerasOcclusionReachesFartherAndDarkensMore) {
  const auto ao = ambient_occlusion(eng::SsaoQuality::Medium, 0.4f);
  EXPECT_EQ(ao.quality_level, eng::SsaoQuality::Medium);
  EXPECT_EQ(ao.constant_object_thickness, 0.4f);
  EXPECT_EQ(ao.radius, 1.6f);
  EXPECT_EQ(ao.power, 1.8f);
  EXPECT_EQ(ao.min_visibility, 0.03f);
  // Also fails if the camera has no occlusion, as an empty optional equals no value.
  EXPECT_EQ(spawn_for(1).ao, ambient_occlusion(eng::SsaoQuality::High, 0.25f)) << "the single player's world camera";
}

}  // namespace
}  // namespace player
