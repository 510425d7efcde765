// The lighting upgrades in a match: the whole game app on the sample map,
// headless, run until the map's sun and the player's cameras exist; then the
// sun's soft edges and contact flag and the cameras' contact shadows are read
// off the components the renderer takes them from.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/startup/game_app.hpp"
#include "game/taa/taa.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/world/records.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;
using Env = ::testing::ScopedEnv;

struct SunSeen {
  std::optional<float> soft;
  bool contact = false;
};

std::optional<SunSeen> map_sun(eng::World& world) {
  for (auto [e, light, name] : world.query<const eng::DirectionalLight, const eng::Name>())
    if (name.value == "sun") return SunSeen{light.soft_shadow_size, light.contact_shadows};
  return std::nullopt;
}

std::size_t main_cameras(eng::World& world) { return world.query<>(eng::With<player::MainCamera>{}).count(); }

// A match on the sample map with one bot, run until the map's sun and the
// player's camera are there (the bound only stops a broken load).
void start_match(eng::App& app, std::vector<std::string> extra = {}) {
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  std::vector<std::string> args{"--map", "mp_drillyard", "--bots", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  auto in = read_startup_inputs(args);
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::World& world = app.world();
  for (int frame = 0; frame < 20000 && !(map_sun(world) && main_cameras(world) > 0); ++frame) app.update();
  ASSERT_TRUE(map_sun(world)) << "the map's sun never came";
  ASSERT_GT(main_cameras(world), 0u);
}

TEST(LightingInMatch, SunAndCamerasTakeTheShadowUpgradesBySetting) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  ASSERT_NO_FATAL_FAILURE(start_match(app));
  eng::World& world = app.world();

  // The settings' default ("high") turns the upgrades on outside a showcase
  // map; "medium" turns them off there.
  struct Case {
    const char* r_shadows;
    bool on;
  } cases[] = {{nullptr, true}, {"medium", false}, {"ultra", true}};
  for (const Case& c : cases) {
    // Through the menus' store, as the settings page writes it.
    if (c.r_shadows) {
      auto menus = ui::menu_records_mut(world);
      ui::dvar_set(menus.core, menus.stats, "r_shadows", c.r_shadows);
    }
    for (int frame = 0; frame < 3; ++frame) app.update();
    const std::string label = c.r_shadows ? c.r_shadows : "default";
    const auto sun = map_sun(world);
    ASSERT_TRUE(sun) << label;
    EXPECT_EQ(sun->soft, c.on ? std::optional<float>(0.6f) : std::nullopt) << label;
    EXPECT_EQ(sun->contact, c.on) << label;
    for (auto [e, contact, filtering] :
         world.query<const eng::ContactShadows*, const taa::ShadowFiltering*>(eng::With<player::MainCamera>{})) {
      ASSERT_EQ(contact != nullptr, c.on) << label;
      if (!c.on) continue;
      EXPECT_EQ(contact->linear_steps, 8u) << label;
      EXPECT_FLOAT_EQ(contact->thickness, 0.15f) << label;
      EXPECT_FLOAT_EQ(contact->length, 0.35f) << label;
      ASSERT_NE(filtering, nullptr) << label;
      EXPECT_EQ(*filtering, taa::ShadowFiltering::Gaussian) << label;
    }
  }
}

// The soldiers' look materials carry the probe nearest the camera and its
// shine: on this map by day, dry and without a showcase, the exposure is the
// plain 3000 and the open air is the light grid's.
TEST(LightingInMatch, SoldiersLooksTakeTheNearestProbeAndTheOpenAir) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  ASSERT_NO_FATAL_FAILURE(start_match(app));
  eng::World& world = app.world();
  for (int frame = 0; frame < 3; ++frame) app.update();
  const auto& probes = world.resource<world::MapProbes>().probes;
  ASSERT_EQ(probes.size(), 1u);
  const float open_air = world.resource<model_lighting::LightGrid>().reference;
  ASSERT_GT(open_air, 0.0f);
  const glm::vec4 want(1.0f, static_cast<float>(probes[0].last_mip), 3000.0f, open_air);
  const auto& store = world.resource<eng::Assets<eng::ExtendedMaterial>>();
  std::size_t looks = 0;
  for (const auto& [id, look] : world.resource<character_look::Looks>().cache) {
    if (!look) continue;
    const eng::ExtendedMaterial* m = store.get(*look);
    ASSERT_NE(m, nullptr);
    character_look::LookBlock b{};
    ASSERT_EQ(m->uniform_data.size(), sizeof b);
    std::memcpy(&b, m->uniform_data.data(), sizeof b);
    EXPECT_EQ(b.shine, want);
    ASSERT_EQ(m->textures.size(), 2u);
    EXPECT_EQ(m->textures[1].image.asset.id(), probes[0].texture.id());
    ++looks;
  }
  EXPECT_GT(looks, 0u) << "no soldier got a look";
}

// Two local players: the sun keeps hard edges and no contact flag, and no
// world camera draws contact shadows, whatever the shadow setting says.
TEST(LightingInMatch, SplitScreenHasNoShadowUpgrades) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  ASSERT_NO_FATAL_FAILURE(start_match(app, {"--splitscreen", "kbm,pad"}));
  eng::World& world = app.world();
  for (int frame = 0; frame < 3; ++frame) app.update();
  ASSERT_EQ(splitscreen::local_player_count(world), 2u);
  const auto sun = map_sun(world);
  ASSERT_TRUE(sun);
  EXPECT_EQ(sun->soft, std::nullopt);
  EXPECT_FALSE(sun->contact);
  std::size_t cameras = 0;
  for (auto [e, contact] : world.query<const eng::ContactShadows*>(eng::With<splitscreen::SlotCamera>{})) {
    EXPECT_EQ(contact, nullptr);
    ++cameras;
  }
  EXPECT_EQ(cameras, 2u);
  // Each player's view-model arms wear the soldiers' look.
  for (std::uint64_t slot = 0; slot < 2; ++slot) {
    const std::uint64_t mask = eng::RenderLayers::layer(player::view_model_layer(slot)).mask;
    std::size_t looks = 0, waiting = 0;
    for (auto [e, layers, worn] :
         world.query<const eng::RenderLayers, const character_look::Worn*>(eng::With<eng::ExtendedMaterial3d>{}))
      if (layers.mask == mask) ++looks, waiting += worn != nullptr;
    EXPECT_GT(looks, 0u) << "slot " << slot;
    EXPECT_EQ(waiting, 0u) << "slot " << slot;
  }
}

}  // namespace
}  // namespace startup
