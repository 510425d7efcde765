/*
 * Checks the shadow rules in two ways: tables of inputs and expected results for the plain
 * functions (gate, lamp count, lamp list, choice, fade, power), then whole apps with the plugin
 * added and stepped one update at a time. The app tests build a small world with a camera, a body,
 * skinned meshes or suns, call update, and read the components the plugin wrote back. The current
 * map and the tunables are set through free functions and not through an app, so these tests clear
 * them at their end to keep one test's map or switches from reaching the next.
 */
#include "game/showcase_shadows/showcase_shadows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/plugin.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/tune/store.hpp"
#include "testing/scoped_env.hpp"

namespace showcase_shadows {
namespace {

// The lamps column is true in one row only: the map's own row with one player and at least medium
// quality, even with all_maps at 0. Elsewhere the bar is higher: quality must reach high, and an
// all_maps of 0.5 already counts as off. A second local player overrules the own row and the
// quality alike.
TEST(ShadowGate, UpgradesAndLampsByRowSettingAndPlayers) {
  struct Case {
    bool own_row;
    const char* r_shadows;  // the setting's text, as its typed field reads it
    float all_maps;
    std::uint32_t players;
    bool upgrades, lamps;
  } cases[] = {
      {false, "high", 1, 1, true, false},     // all maps, high
      {false, "ultra", 1, 1, true, false},
      {false, "medium", 1, 1, false, false},  // medium is off outside a showcase row
      {false, "high", 0.5f, 1, false, false},
      {true, "medium", 0, 1, true, true},     // the map's own row keeps them on
      {true, "low", 1, 1, false, false},
      {true, "off", 1, 1, false, false},
      {true, "high", 1, 2, false, false},     // two local players: nothing
      {false, "high", 1, 2, false, false},
  };
  for (const Case& c : cases) {
    Gate g;
    g.own_row = c.own_row;
    g.shadows = settings::shadow_quality_of(c.r_shadows);
    g.all_maps = c.all_maps;
    g.local_players = c.players;
    EXPECT_EQ(shadow_upgrades_enabled(g), c.upgrades) << c.own_row << " " << c.r_shadows;
    EXPECT_EQ(lamps_wanted(g), c.lamps) << c.own_row << " " << c.r_shadows;
  }
}

TEST(ShadowGate, LampCountIsClampedAndCut) {
  // Fractions are cut, not rounded, so 2.9 gives 2 and 0.5 gives 0. Converting a negative or NaN
  // float straight to an unsigned integer is undefined in C++, so such input has to become 0
  // before the cast; NaN also slips through an ordinary clamp, because its comparisons are false.
  const std::pair<float, std::uint32_t> cases[] = {{12, 8}, {8, 8}, {2.9f, 2}, {4, 4}, {1, 1}, {0.5f, 0}, {-3, 0},
                                                   {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [in, want] : cases) EXPECT_EQ(lamp_count(in), want) << in;
}

// Builds a light record in the map's own units and axes. The cone cosines keep their defaults, so
// a test that needs a real cone sets them afterwards.
drelk::ComPrimaryLight light(std::uint8_t type, float radius, glm::vec3 origin, glm::vec3 colour, glm::vec3 dir) {
  drelk::ComPrimaryLight l;
  l.type = type;
  l.radius = radius;
  for (int i = 0; i < 3; ++i) {
    l.origin[i] = origin[i];
    l.color[i] = colour[i];
    l.dir[i] = dir[i];
  }
  return l;
}

TEST(LampList, KindsUnitsColourAndAngles) {
  auto spot = light(2, 100, {100, 200, 50}, {2, 1, 0.5f}, {0, 0, -2});
  spot.cos_half_fov_outer = 0.5f;   // 60 degrees
  spot.cos_half_fov_inner = 0.25f;  // wider than the outer: taken as the outer
  // Two of the four records survive. A black light still counts as a lamp; only the kind and the
  // radius decide, and the survivors keep their order, so index 0 is the spot and 1 the omni.
  const drelk::ComPrimaryLight lights[] = {
      spot,
      light(3, 50, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}),  // black, no direction
      light(1, 100, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}),  // kind 1: not a lamp
      light(3, 0, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}),    // no radius
  };
  const auto lamps = lamp_list(lights);
  ASSERT_EQ(lamps.size(), 2u);
  const Lamp& s = lamps[0];
  EXPECT_TRUE(s.spot);
  EXPECT_NEAR(s.outer_angle, std::acos(0.5f), 1e-6f);
  // A cosine of 0.25 is about 75.5 degrees, outside the 60 degree outer cone, so the inner angle
  // is held to the outer one.
  EXPECT_NEAR(s.inner_angle, std::acos(0.5f), 1e-6f);
  // Map axes (x, y, z) become (x, z, -y), and units are scaled by 0.0254 to metres: (100, 200, 50)
  // ends at (2.54, 1.27, -5.08).
  EXPECT_NEAR(glm::distance(s.position, glm::vec3(100, 50, -200) * 0.0254f), 0, 1e-5f);
  // The record's direction runs against the way the lamp shines. (0, 0, -2) becomes (0, -2, 0) in
  // engine axes, then unit length, then is turned round to (0, 1, 0).
  EXPECT_NEAR(glm::distance(s.direction, glm::vec3(0, 1, 0)), 0, 1e-6f) << "pointing down in the outside axes";
  EXPECT_FLOAT_EQ(s.peak, 2);
  // Colour (2, 1, 0.5) is divided by its peak of 2, so colour times peak gives back the record's
  // value.
  EXPECT_EQ(s.colour, glm::vec3(1, 0.5f, 0.25f));
  EXPECT_NEAR(s.range, 2.54f, 1e-5f);
  const Lamp& o = lamps[1];
  EXPECT_FALSE(o.spot);
  EXPECT_EQ(o.outer_angle, 0);
  EXPECT_EQ(o.direction, glm::vec3(0, -1, 0)) << "no usable direction: straight down";
  // With a peak of 0 there is nothing to divide by; the colour must stay zero and not turn into
  // NaN.
  EXPECT_EQ(o.colour, glm::vec3(0));
  EXPECT_EQ(o.peak, 0);
}

Lamp lamp_at(glm::vec3 p, float range, float peak = 1) {
  Lamp l;
  l.position = p;
  l.range = range;
  l.peak = peak;
  return l;
}

TEST(LampChoice, ReachOfCharacterAndCameraThenScore) {
  // The character 5 m from the lamp, the camera 6.5 m from it.
  const glm::vec3 character{5, 0, 0}, camera{0, 0, 6.5f};
  const glm::vec3 who[] = {character};
  {
    // Range 4 gives the camera a limit of 6 m, and it stands at 6.5 m, so the camera alone rules
    // the lamp out. Range 5 below raises the limits to 6 m for the character and 7 m for the
    // camera, and both pass.
    const Lamp lamps[] = {lamp_at({0, 0, 0}, 4)};
    EXPECT_TRUE(choose_lamps(lamps, camera, who, 8).empty()) << "range 4: out of reach";
  }
  {
    const Lamp lamps[] = {lamp_at({0, 0, 0}, 5)};
    EXPECT_EQ(choose_lamps(lamps, camera, who, 8), std::vector<std::size_t>{0});
    EXPECT_TRUE(choose_lamps(lamps, camera, {}, 8).empty()) << "no character near";
  }
  // Score peak x range^2 / (d^2 + 1): the bright far lamp beats the dim near one;
  // equal scores keep list order; the count cuts the list.
  const Lamp lamps[] = {lamp_at({0, 0, 1}, 10, 1), lamp_at({0, 0, 3}, 10, 100), lamp_at({0, 0, 1}, 10, 1),
                        lamp_at({0, 0, 40}, 10, 100)};
  // Camera and character share the origin, so d is the same from either. Lamps 0 and 2 score 1 x
  // 100 / 2 = 50, and lamp 1 scores 100 x 100 / 10 = 1000. Lamp 3 is 40 m away against limits of
  // 11 and 12 m, so it drops out before its score matters. With a count of 2 the tie goes to lamp
  // 0, the earlier one.
  const glm::vec3 here[] = {glm::vec3(0, 0, 0)};
  EXPECT_EQ(choose_lamps(lamps, {0, 0, 0}, here, 8), (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(choose_lamps(lamps, {0, 0, 0}, here, 2), (std::vector<std::size_t>{1, 0}));
  EXPECT_TRUE(choose_lamps(lamps, {0, 0, 0}, here, 0).empty());
}

TEST(LampFade, InOverHalfASecondHoldsThenOut) {
  float f = 0;
  // Each step moves the fade by 2 / 64 = 1 / 32, so 32 steps add up to exactly 1 and the
  // comparisons can be exact.
  const float dt = 1.0f / 64;  // exact in binary
  for (int i = 0; i < 32; ++i) f = fade_toward(f, 1, dt);
  EXPECT_EQ(f, 1.0f) << "full 0.5 s after being placed";
  for (int i = 0; i < 100; ++i) f = fade_toward(f, 1, dt);
  EXPECT_EQ(f, 1.0f) << "and held";
  for (int i = 0; i < 16; ++i) f = fade_toward(f, 0, dt);
  EXPECT_EQ(f, 0.5f);
  // Sixteen steps would bring 0.5 down to 0; the four extra ones show that it stops there and does
  // not go negative.
  for (int i = 0; i < 20; ++i) f = fade_toward(f, 0, dt);
  EXPECT_EQ(f, 0.0f);
  // One long frame would carry 0.25 to 2.25, so the step must stop at the target and not swing
  // past it.
  EXPECT_EQ(fade_toward(0.25f, 1, 1), 1.0f);
}

TEST(LampFade, PowerMarkDebugAndVisible) {
  EXPECT_FLOAT_EQ(lamp_power(1, 0.7f, 4, false, false), LAMP_MARK * 0.7f);
  EXPECT_FLOAT_EQ(lamp_power(0.5f, 1, 4, false, false), LAMP_MARK * 0.5f);
  // Fade and strength count only in the ordinary case. The debug mark is a fixed 0.02, and the
  // visible power is 400 times the range squared, here 400 x 16 = 6400, with neither scaled by the
  // half fade.
  EXPECT_FLOAT_EQ(lamp_power(0.5f, 1, 4, false, true), 0.02f);
  EXPECT_FLOAT_EQ(lamp_power(0.5f, 1, 4, true, true), 400 * 16) << "the visible power wins";
}

// The plugin in an app on a showcase map whose own row applies: a lamp
// near a character gets a shadow light that fades in, the camera and the
// skinned meshes share its layer, contact shadows go on; with two local
// players everything fades out and hides.
TEST(LampShadowsApp, PlacesFadesAndHides) {
  testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  testing::ScopedEnv vis("TARNWICK_LAMPVIS", nullptr);
  testing::ScopedEnv debug("TARNWICK_LAMPDEBUG", nullptr);
  state::set_current_map("mp_saltmarsh");
  eng::App app;
  // At 125 ms an update moves the fade by 0.25, so a full fade in or out takes four updates, and
  // the sums are exact in binary.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<settings::SettingsRecordPlugin>();
  app.add_plugin<ShowcaseShadowsPlugin>();
  auto& w = app.world();
  drelk::Zone zone;
  drelk::ComWorldAsset com;
  // Both lamps hang 100 units (2.54 m) up with a range of 200 units (5.08 m). The first is about
  // 2.7 m from the body and 2.2 m from the camera, well in reach; the second lies 4000 units
  // (101.6 m) away, so it can never be chosen here.
  com.lights = {light(3, 200, {0, 0, 100}, {1, 1, 1}, {0, 0, -1}), light(3, 200, {4000, 0, 100}, {1, 1, 1}, {0, 0, -1})};
  zone.assets.push_back({0, com});
  content::Content c;
  c.zones = std::make_shared<std::vector<drelk::Zone>>(std::vector<drelk::Zone>{zone});
  w.insert_resource(std::move(c));
  const eng::Entity cam = w.spawn(eng::Transform::from_xyz(0, 1.7f, 2), player::MainCamera{});
  w.spawn(eng::Transform::from_xyz(1, 0, 0), thirdperson::Body{});
  // Spawned without render layers, as is the camera, so the layers found on them later were added
  // by the plugin.
  const eng::Entity skinned = w.spawn(eng::Transform{}, eng::SkinnedMesh{});

  // Copies the components out, so a result stays valid after later updates change the world.
  auto lamp_lights = [&] {
    std::vector<std::pair<LampShadow, eng::Visibility>> out;
    for (auto [e, ls, v] : w.query<const LampShadow, const eng::Visibility>()) out.push_back({ls, v});
    return out;
  };
  app.update();
  app.update();
  auto lights = lamp_lights();
  ASSERT_EQ(lights.size(), 1u) << "only the lamp near the character";
  EXPECT_EQ(lights[0].first.lamp, std::optional<std::uint32_t>(0));
  EXPECT_EQ(lights[0].second, eng::Visibility::Visible);
  for (auto [e, p, layers, tf] : w.query<const eng::PointLight, const eng::RenderLayers, const eng::Transform>()) {
    EXPECT_TRUE(p.shadows_enabled);
    EXPECT_FLOAT_EQ(p.shadow_depth_bias, 0.08f);
    EXPECT_FLOAT_EQ(p.shadow_normal_bias, 0.6f);
    EXPECT_FLOAT_EQ(p.shadow_map_near_z, 0.1f);
    // The light sits on layer 40 alone, so it shares no layer with meshes left on layer 0. The
    // camera and the skinned meshes hold both layers: 0 keeps them in the ordinary scene, 40 joins
    // them to the lamps.
    EXPECT_EQ(layers, eng::RenderLayers::layer(40));
    EXPECT_NEAR(glm::distance(tf.translation, glm::vec3(0, 2.54f, 0)), 0, 1e-5f);
  }
  // Eight updates have now run, more than the four a full fade needs. At fade 1 the power is the
  // mark times 0.7, the strength used when no tunable is set.
  for (int i = 0; i < 6; ++i) app.update();
  lights = lamp_lights();
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].first.fade, 1.0f);
  for (auto [e, p] : w.query<const eng::PointLight>()) EXPECT_FLOAT_EQ(p.intensity, LAMP_MARK * 0.7f);
  const eng::RenderLayers shared = eng::RenderLayers::layer(0).with(40);
  ASSERT_NE(w.get<eng::RenderLayers>(cam), nullptr);
  EXPECT_EQ(*w.get<eng::RenderLayers>(cam), shared);
  ASSERT_NE(w.get<eng::RenderLayers>(skinned), nullptr);
  EXPECT_EQ(*w.get<eng::RenderLayers>(skinned), shared);
  ASSERT_NE(w.get<eng::ContactShadows>(cam), nullptr);
  EXPECT_FLOAT_EQ(w.get<eng::ContactShadows>(cam)->length, 0.35f);

  // A second player closes the gate, but the light still fades out before it lets go of its lamp.
  // Four updates take it from 1 to 0 and the fifth is to spare. The entity stays, hidden and
  // without a lamp index, while the camera loses its contact shadows component altogether.
  w.insert_resource(splitscreen::LocalPlayerCount{2});
  for (int i = 0; i < 5; ++i) app.update();
  lights = lamp_lights();
  ASSERT_EQ(lights.size(), 1u) << "kept for reuse";
  EXPECT_FALSE(lights[0].first.lamp);
  EXPECT_EQ(lights[0].second, eng::Visibility::Hidden);
  EXPECT_EQ(w.get<eng::ContactShadows>(cam), nullptr);
  state::set_current_map("");
}

// Two apps on one map: one whose map has a lamp beside the character, one
// whose map has none. The map without lamps gives nothing the lamps' layer,
// and building its empty list does not take the layer from the other app's
// new skinned meshes.
TEST(RecordsPerApp, EachAppsLampLayersFollowItsOwnLampList) {
  testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  testing::ScopedEnv vis("TARNWICK_LAMPVIS", nullptr);
  testing::ScopedEnv debug("TARNWICK_LAMPDEBUG", nullptr);
  state::set_current_map("mp_saltmarsh");
  // Makes an app with its own world, content and lamp list. Map, camera, body and time step are
  // the same for each, so the lights passed in are the only difference.
  auto lamp_app = [](std::vector<drelk::ComPrimaryLight> lights) {
    auto app = std::make_unique<eng::App>();
    app->insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app->add_plugin<eng::TransformPlugin>();
    app->add_plugin<settings::SettingsRecordPlugin>();
    app->add_plugin<ShowcaseShadowsPlugin>();
    drelk::Zone zone;
    drelk::ComWorldAsset com;
    com.lights = std::move(lights);
    zone.assets.push_back({0, com});
    content::Content c;
    c.zones = std::make_shared<std::vector<drelk::Zone>>(std::vector<drelk::Zone>{zone});
    app->world().insert_resource(std::move(c));
    app->world().spawn(eng::Transform::from_xyz(0, 1.7f, 2), player::MainCamera{});
    app->world().spawn(eng::Transform::from_xyz(1, 0, 0), thirdperson::Body{});
    return app;
  };
  std::unique_ptr<eng::App> lit = lamp_app({light(3, 200, {0, 0, 100}, {1, 1, 1}, {0, 0, -1})});
  std::unique_ptr<eng::App> dark = lamp_app({});
  // The order matters. The dark app builds its empty list after the lit app has built its own, and
  // the meshes are spawned only afterwards. If the two apps shared one record of the lamp list,
  // the empty one would be in force by the time the lit mesh is given its layers.
  lit->update();
  dark->update();
  const eng::Entity lit_mesh = lit->world().spawn(eng::Transform{}, eng::SkinnedMesh{});
  const eng::Entity dark_mesh = dark->world().spawn(eng::Transform{}, eng::SkinnedMesh{});
  lit->update();
  dark->update();
  const eng::RenderLayers shared = eng::RenderLayers::layer(0).with(40);
  ASSERT_NE(lit->world().get<eng::RenderLayers>(lit_mesh), nullptr) << "the lit map's mesh joins the lamps' layer";
  EXPECT_EQ(*lit->world().get<eng::RenderLayers>(lit_mesh), shared);
  EXPECT_EQ(dark->world().get<eng::RenderLayers>(dark_mesh), nullptr) << "a map without lamps has no lamps' layer";
  state::set_current_map("");
}

// The sun's soft size and contact flag on an ordinary map follow r_shadows
// and the tunables' off switches; a view-model sun takes the contact flag
// but never the soft size, and other directional lights neither.
TEST(SunUpgradesApp, SoftSizeAndContactFlagFollowTheSwitches) {
  testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  state::set_current_map("mp_nowhere");  // no showcase row
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<settings::SettingsRecordPlugin>();
  app.add_plugin<ShowcaseShadowsPlugin>();
  auto& w = app.world();
  // The first and the third light differ only in their name, so the name is what picks out the
  // sun. The second has the sun's name as well, and its extra component is what denies it the soft
  // size.
  const eng::Entity sun = w.spawn(eng::Name{"sun"}, eng::DirectionalLight{});
  const eng::Entity vm_sun = w.spawn(eng::Name{"sun"}, eng::DirectionalLight{}, player::ViewModelSun{1});
  const eng::Entity other = w.spawn(eng::Name{"moon"}, eng::DirectionalLight{});
  struct Case {
    const char* r_shadows;
    std::optional<float> soft, contact;  // the tunables; none: unset
    std::optional<float> want_soft;
    bool want_contact;
  } cases[] = {
      {"high", {}, {}, 0.6f, true},
      {"ultra", 1.5f, 0.2f, 1.5f, true},
      {"high", 0.0f, {}, std::nullopt, true},    // 0 or less turns soft edges off, contact stays
      {"high", -1.0f, 0.0f, std::nullopt, false},
      {"high", {}, -0.5f, 0.6f, false},           // no contact, soft edges stay
      {"medium", {}, {}, std::nullopt, false},    // off outside a showcase row
      {"high", {}, {}, 0.6f, true},               // and back on
  };
  // The cases run in order in one app, so each must also undo what the last one set; the final row
  // repeats the first to show that the upgrades return after being off.
  for (const Case& c : cases) {
    settings::Settings& record = w.resource_mut<settings::Settings>();
    record.values["r_shadows"] = c.r_shadows;
    // The new text only reaches the typed quality field when the record is read again, so this has
    // to come before the update.
    settings::read_typed(record);
    // An empty optional unsets the tunable, and the default size of 0.6 applies. A positive soft
    // value is used as the size itself, as 1.5 is; for the contact tunable only its sign side
    // matters to the flag, so 0.2 simply leaves it on.
    tune::look_value_set("shadows.soft", c.soft);
    tune::look_value_set("shadows.contact", c.contact);
    app.update();
    const std::string at = std::string(c.r_shadows) + " soft " + (c.soft ? std::to_string(*c.soft) : "-") +
                           " contact " + (c.contact ? std::to_string(*c.contact) : "-");
    EXPECT_EQ(w.get<eng::DirectionalLight>(sun)->soft_shadow_size, c.want_soft) << at;
    EXPECT_EQ(w.get<eng::DirectionalLight>(sun)->contact_shadows, c.want_contact) << at;
    EXPECT_EQ(w.get<eng::DirectionalLight>(vm_sun)->soft_shadow_size, std::nullopt) << at;
    EXPECT_EQ(w.get<eng::DirectionalLight>(vm_sun)->contact_shadows, c.want_contact) << at;
    EXPECT_EQ(w.get<eng::DirectionalLight>(other)->soft_shadow_size, std::nullopt) << at;
    EXPECT_FALSE(w.get<eng::DirectionalLight>(other)->contact_shadows) << at;
  }
  tune::look_value_set("shadows.soft", std::nullopt);
  tune::look_value_set("shadows.contact", std::nullopt);
  state::set_current_map("");
}

}  // namespace
}  // namespace showcase_shadows
