// Reading the map's effect scripts: ids, one-shot entries, fog names, transforms.
#include "game/mapfx/mapfx.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/world.hpp"
#include "game/atmos/climate.hpp"
#include "game/content/content.hpp"
#include "game/fire/fire.hpp"
#include "game/settings/settings.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/tune/map_look.hpp"
#include "testing/scoped_env.hpp"

namespace mapfx {
namespace {

constexpr std::string_view kIds =
    "main()\n{\n  level._effect[ \"fire\" ] = loadfx( \"fire/small\" );\n"
    "  level._effect[ \"fire\" ] = loadfx( \"fire/large\" );\n"
    "  level._effect[ \"noload\" ] = something( \"x\" );\n"
    "  level._effect[ \"dust\" ]\t= loadfx( \"fx/Amb_Dust_Large\" );\n}\n";

constexpr std::string_view kCreatefx =
    "main()\n{\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"fire\" );\n"
    "  ent.v[ \"origin\" ] = ( 100, 200, 50 );\n  ent.v[ \"angles\" ] = ( 0, 90, 0 );\n"
    "  ent.v[ \"fxid\" ] = \"fire\";\n  ent.v[ \"delay\" ] = -10;\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"dust\" );\n"
    "  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n  ent.v[ \"angles\" ] = ( 1, 2, 3, 4 );\n"
    "  ent.v[ \"fxid\" ] = \"dust\";\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"noload\" );\n"
    "  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n  ent.v[ \"fxid\" ] = \"noload\";\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"fire\" );\n  ent.v[ \"fxid\" ] = \"fire\";\n}\n";

TEST(MapFx, IdsEntriesAndFog) {
  const EffectIds ids = parse_map_fx_ids(kIds);
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.at("fire"), "fire/large");  // the later line wins
  const auto entries = parse_createfx_entries(kCreatefx, ids);
  // The id without loadfx and the entry without an origin are dropped.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "fire/large");
  EXPECT_EQ(entries[0].delay, -10.0f);
  EXPECT_EQ(entries[0].origin, (std::array<float, 3>{100, 200, 50}));
  EXPECT_EQ(entries[1].angles, (std::array<float, 3>{0, 0, 0}));  // four numbers give none
  EXPECT_TRUE(is_fog_effect_name("fx/amb_dust_large"));
  EXPECT_FALSE(is_fog_effect_name("fire/large"));
}

TEST(MapFx, TransformInEngineUnits) {
  CreatefxEntry e;
  e.origin = {100, 200, 50};
  eng::Transform tf = createfx_transform(e);
  EXPECT_NEAR(tf.translation.x, 2.54f, 1e-5f);
  EXPECT_NEAR(tf.translation.y, 1.27f, 1e-5f);
  EXPECT_NEAR(tf.translation.z, -5.08f, 1e-5f);
  // Angles (0, 0, 0): forward +x, left -z, up +y.
  const glm::vec3 x = tf.rotation * glm::vec3(1, 0, 0), y = tf.rotation * glm::vec3(0, 1, 0);
  EXPECT_NEAR(x.x, 1.0f, 1e-5f);
  EXPECT_NEAR(y.z, -1.0f, 1e-5f);
}

// The map's effects are placed once a match, and not at all when the
// environment switches them off or the player's "Map Effects" setting is off.
// The zones of a map "mp_fx" whose effect scripts are the texts given.
std::shared_ptr<std::vector<drelk::Zone>> map_fx_zones(std::string_view ids, std::string_view createfx) {
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  auto raw = [](const char* name, std::string_view text) {
    drelk::ZoneAsset a;
    a.value = drelk::RawFileAsset{name, std::vector<std::uint8_t>(text.begin(), text.end())};
    return a;
  };
  (*zones)[0].assets.push_back(raw("maps/mp/mp_fx_fx.lsc", ids));
  (*zones)[0].assets.push_back(raw("maps/createfx/mp_fx_fx.lsc", createfx));
  return zones;
}

// A world with the match's content, ready for the placement.
void fill_match_world(eng::World& world, std::shared_ptr<std::vector<drelk::Zone>> zones, bool setting_on) {
  content::Content content;
  content.zones = std::move(zones);
  world.insert_resource(std::move(content));
  world.insert_resource(state::SelectedMap{"mp_fx"});
  world.insert_resource(Started{});
  world.init_resource<fire::FireList>();
  settings::Settings applied;
  applied.map_effects = setting_on;
  world.insert_resource(applied);
}

TEST(MapFx, PlacedUnlessTheSwitchOrThePlayersSettingSaysNone) {
  const auto zones = map_fx_zones(kIds, kCreatefx);
  struct Case {
    const char* switch_off;  // TARNWICK_NOMAPFX, nullptr: unset
    bool setting_on;
    bool placed;
  };
  const Case cases[] = {{nullptr, true, true}, {"0", true, true}, {nullptr, false, false}, {"1", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.switch_off ? c.switch_off : "(unset)") << ", setting " << c.setting_on);
    testing::ScopedEnv off("TARNWICK_NOMAPFX", c.switch_off);
    eng::World world;
    fill_match_world(world, zones, c.setting_on);
    map_fx_place(world);
    world.apply_commands();
    EXPECT_TRUE(world.resource<Started>().value);
    const auto* placed = world.try_resource<MapEffects>();
    ASSERT_EQ(placed != nullptr, c.placed);
    if (placed) {  // the dust is fog-like and left out
      ASSERT_EQ(placed->effects.size(), 1u);
      EXPECT_EQ(placed->effects[0].name, "fire/large");
    }
  }
}

// The scripts of a map with a rain, a snow and a fire effect.
constexpr std::string_view kWeatherIds =
    "  level._effect[ \"r\" ] = loadfx( \"weather/rain_heavy\" );\n"
    "  level._effect[ \"s\" ] = loadfx( \"weather/snow_light\" );\n"
    "  level._effect[ \"f\" ] = loadfx( \"fire/small\" );\n";
constexpr std::string_view kWeatherCreatefx =
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"r\" );\n  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n"
    "  ent.v[ \"fxid\" ] = \"r\";\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"s\" );\n  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n"
    "  ent.v[ \"fxid\" ] = \"s\";\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"f\" );\n  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n"
    "  ent.v[ \"fxid\" ] = \"f\";\n";

// Places the map's effects in `world` and names them in order of placing.
std::vector<std::string> placed_effect_names(eng::World& world) {
  map_fx_place(world);
  world.apply_commands();
  const auto* placed = world.try_resource<MapEffects>();
  EXPECT_NE(placed, nullptr);
  std::vector<std::string> names;
  if (placed)
    for (const auto& e : placed->effects) names.push_back(e.name);
  return names;
}

// A showcase climate brings its own rain, and its own snow when it snows:
// the map's rain effects are left out under any preset, its snow effects
// under a snowing one.
TEST(MapFx, AShowcaseClimateLeavesOutTheMapsOwnRainAndSnow) {
  struct Case {
    const char* label;
    std::optional<tune::ShowcasePreset> preset;
    std::vector<std::string> placed;
  };
  const Case cases[] = {
      {"no preset", std::nullopt, {"weather/rain_heavy", "weather/snow_light", "fire/small"}},
      {"a rainy preset", tune::ShowcasePreset{"mp_fx", 0, 0.5f, false}, {"weather/snow_light", "fire/small"}},
      {"a snowing preset", tune::ShowcasePreset{"mp_fx", 0, 0.5f, true}, {"fire/small"}},
  };
  const auto zones = map_fx_zones(kWeatherIds, kWeatherCreatefx);
  testing::ScopedEnv off("TARNWICK_NOMAPFX", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eng::World world;
    fill_match_world(world, zones, true);
    world.insert_resource(tune::ShowcasePresetInForce{c.preset});
    EXPECT_EQ(placed_effect_names(world), c.placed);
  }
}

// Two apps in one process: the first plays a showcase map whose climate
// rains, the second has no match yet. Each app's map effects follow its own
// climate: the rain the first one's climate brings is not the second's.
TEST(RecordsPerApp, EachAppsMapEffectsFollowItsOwnClimate) {
  using state::GameState;
  const auto zones = map_fx_zones(kWeatherIds, kWeatherCreatefx);
  testing::ScopedEnv off("TARNWICK_NOMAPFX", nullptr);
  testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  testing::ScopedEnv rain("TARNWICK_RAIN", nullptr);
  // The first showcase map's row applies by itself and rains.
  state::set_current_map("mp_saltmarsh");
  eng::App rainy;
  rainy.init_state<GameState>(GameState::Frontend);
  rainy.add_plugin<atmos::climate::ClimatePlugin>();
  rainy.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  for (int i = 0; i < 3; ++i) rainy.update();
  ASSERT_TRUE(rainy.world().resource<atmos::climate::Weather>().active);
  eng::App dry;
  dry.init_state<GameState>(GameState::Frontend);
  dry.add_plugin<atmos::climate::ClimatePlugin>();
  dry.update();

  struct Case {
    const char* app;
    eng::App& of;
    std::vector<std::string> placed;
  };
  const Case cases[] = {
      {"the rainy app", rainy, {"weather/snow_light", "fire/small"}},
      {"the app with no match", dry, {"weather/rain_heavy", "weather/snow_light", "fire/small"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    eng::World& world = c.of.world();
    fill_match_world(world, zones, true);
    EXPECT_EQ(placed_effect_names(world), c.placed);
  }
  state::set_current_map("");
}

}  // namespace
}  // namespace mapfx
