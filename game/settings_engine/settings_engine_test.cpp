// The settings as the engine sees them: the reading helpers, the parsed
// values, and the cameras, lights and window the appliers change.
#include "game/settings_engine/settings_engine.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/player/exposure.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/settings/read.hpp"
#include "game/textures/textures.hpp"
#include "game/bindings/keys.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/world/build_world.hpp"
#include "testing/log_capture.hpp"
#include "testing/scoped_env.hpp"

namespace settings_engine {
namespace {

using settings::Settings;

// A store of these texts with its typed fields read.
Settings store(std::initializer_list<std::pair<const char*, const char*>> values) {
  // The values container has unique keys and emplace leaves an existing one alone, so of two pairs
  // with the same name the first stands.
  Settings s;
  for (auto [k, v] : values) s.values.emplace(k, v);
  // The typed fields are derived from the texts, so they match the store only after this read; a
  // test that changes a text later has to read again.
  settings::read_typed(s);
  return s;
}

// Sets a variable for the scope of a test.
class EnvVar {
 public:
  // The last argument of 1 replaces a value already present. The destructor removes the variable
  // and does not put an earlier value back. Only the name's pointer is kept, so the name has to
  // outlive the object, as the literals used here do.
  EnvVar(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~EnvVar() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// The three ways a raw text is read. A switch is off when it is missing, empty, "0" or "off" in
// whatever case, and on for other texts, even "no" or "false". The comparison is exact, without
// trimming, which is why "off " and " 0" count as on.
TEST(SettingsRead, EnabledNumberAndText) {
  struct Case {
    const char* text;  // nullptr: missing
    bool enabled;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"off", false}, {"OFF", false}, {"Off", false},
                        {"off ", true},   {"00", true}, {"no", true},  {"false", true}, {" 0", true}, {"1", true}};
  for (const Case& c : cases) {
    // A null text gives a store without the key, which is a different case from the key with an
    // empty text; both read as off.
    Settings s = c.text ? store({{"x", c.text}}) : Settings{};
    EXPECT_EQ(settings::setting_enabled(s, "x"), c.enabled) << (c.text ? c.text : "(missing)");
  }
  // Unlike the switch, a number is trimmed of spaces and tabs before it is read.
  EXPECT_EQ(settings::setting_f32(store({{"x", "  2.5\t"}}), "x"), 2.5f);
  EXPECT_EQ(settings::setting_f32(store({{"x", "-1e2"}}), "x"), -100.0f);
  // The whole text has to be a number: "2.5 apples" gives 0 and not 2.5, the same value as a
  // missing setting.
  EXPECT_EQ(settings::setting_f32(store({{"x", "2.5 apples"}}), "x"), 0.0f);
  EXPECT_EQ(settings::setting_f32(Settings{}, "x"), 0.0f);
  // Infinity passes through this reader, so a field that can't take it has to refuse it or limit
  // it itself, as the volumes do below.
  EXPECT_TRUE(std::isinf(settings::setting_f32(store({{"x", "inf"}}), "x")));
  // Text comes back as stored, with its outer spaces and its capitals.
  EXPECT_EQ(settings::setting_text(store({{"x", " Mixed "}}), "x"), " Mixed ");
  EXPECT_EQ(settings::setting_text(Settings{}, "x"), "");
}

// One setting in, one applied field out.
TEST(TypedSettings, EachRuleOnItsField) {
  struct Case {
    const char* name;
    const char* value;
    // The fields are floats, switches and whole numbers, so each accessor turns its own into a
    // double and one table can hold them all.
    std::function<double(const settings::Settings&)> field;
    double expected;
  };
  // Takes a pointer to a float member and returns an accessor for it; the pointer is captured by
  // value, as the parameter is gone when the accessor runs.
  auto f = [](float settings::Settings::*m) {
    return [m](const settings::Settings& a) { return double(a.*m); };
  };
  auto b = [](bool settings::Settings::*m) {
    return [m](const settings::Settings& a) { return a.*m ? 1.0 : 0.0; };
  };
  auto tex = [](const settings::Settings& a) { return double(a.texture_filter); };
  auto gun = [](const settings::Settings& a) { return double(a.gun_position); };
  // Numbers out of range go to the nearest bound: a cg_fov of 200 becomes 120, and both 10 and
  // "nan" become 50. Volumes are percentages without a cap at 100, so 250 gives 2.5. Words are
  // matched with their case, so "Low" is not "low" and gives the full density of 1.0. A texture
  // filter takes a leading plus, but a minus sign, a number as large as 65536 or an unknown word
  // falls back to 16.
  const Case cases[] = {
      {"cg_fov", "200", f(&settings::Settings::fov), 120},
      {"cg_fov", "10", f(&settings::Settings::fov), 50},
      {"cg_fov", "nan", f(&settings::Settings::fov), 50},
      {"cg_fov", "90", f(&settings::Settings::fov), 90},
      {"sensitivity", "5", f(&settings::Settings::mouse_sensitivity), 1.0},
      {"sensitivity", "0", f(&settings::Settings::mouse_sensitivity), 0.02f},
      {"sensitivity", "100", f(&settings::Settings::mouse_sensitivity), 10},
      {"cg_ads_sens", "9", f(&settings::Settings::ads_sensitivity), 4},
      {"snd_volume", "50", f(&settings::Settings::volume_master), 0.5},
      {"snd_volume", "250", f(&settings::Settings::volume_master), 2.5},
      {"snd_music", "20", f(&settings::Settings::volume_music), 0.2f},
      {"com_maxfps", "-5", f(&settings::Settings::max_fps), 0},
      {"r_corpses", "0", f(&settings::Settings::corpse_limit), 1},
      {"r_corpses", "16", f(&settings::Settings::corpse_limit), 16},
      {"r_corpses", "junk", f(&settings::Settings::corpse_limit), 1},
      {"fx_density", "low", f(&settings::Settings::effect_density), 0.35f},
      {"fx_density", "medium", f(&settings::Settings::effect_density), 0.65f},
      {"fx_density", "Low", f(&settings::Settings::effect_density), 1.0},
      {"cg_adsfov", "independent", b(&settings::Settings::ads_fov_scaled), 0},
      {"cg_adsfov", "Independent", b(&settings::Settings::ads_fov_scaled), 1},
      {"cg_autolean", "0", b(&settings::Settings::auto_lean), 0},
      {"cg_autolean", "1", b(&settings::Settings::auto_lean_high), 1},
      {"cg_autolean", "low", b(&settings::Settings::auto_lean_high), 0},
      {"cg_hudstyle", "classic", b(&settings::Settings::hud_modern), 0},
      {"r_lightmaps", "live", b(&settings::Settings::live_lightmaps), 1},
      {"r_lightmaps", "rebaked", b(&settings::Settings::rebaked_lightmaps), 1},
      {"r_tonemap", "aces", b(&settings::Settings::aces_tonemap), 1},
      {"m_invert", "1", b(&settings::Settings::invert_mouse), 1},
      {"cg_gunposition", "standard", gun, 1},
      {"cg_gunposition", "close", gun, 2},
      {"cg_gunposition", "far", gun, 0},
      {"r_texfilter", "8", tex, 8},
      {"r_texfilter", "+4", tex, 4},
      {"r_texfilter", "-4", tex, 16},
      {"r_texfilter", "65536", tex, 16},
      {"r_texfilter", "trilinear", tex, 1},
      {"r_texfilter", "Bilinear", tex, 16},
  };
  for (const Case& c : cases) {
    settings::Settings a = store({{c.name, c.value}});
    settings::read_typed(a);
    // Both sides are narrowed to float before they are compared, since the fields hold 0.35f and
    // not the double 0.35.
    EXPECT_FLOAT_EQ(float(c.field(a)), float(c.expected)) << c.name << " = " << c.value;
  }
}

// TARNWICK_TONEMAP acts on the aces_tonemap field inside read_typed, whatever r_tonemap says:
// "filmic" turns an "aces" setting off, and "aces" turns it on with an empty store. It is a
// separate variable from TARNWICK_TONEMAPPER, which picks the cameras' curve.
TEST(TypedSettings, ToneMapVariableWinsOverTheSetting) {
  {
    EnvVar v("TARNWICK_TONEMAP", "filmic");
    settings::Settings a = store({{"r_tonemap", "aces"}});
    settings::read_typed(a);
    EXPECT_FALSE(a.aces_tonemap);
  }
  {
    EnvVar v("TARNWICK_TONEMAP", "aces");
    settings::Settings a;
    settings::read_typed(a);
    EXPECT_TRUE(a.aces_tonemap);
  }
}

// An empty store gives each rule's "missing" value; the store the program
// starts with (the settings pages' defaults) gives the normal game.
TEST(TypedSettings, EmptyStoreAndDefaultStore) {
  settings::Settings empty = Settings{};
  settings::read_typed(empty);
  // A missing number reads as 0 and is then raised to the lowest value allowed, so an empty store
  // gives a field of view of 50 and not the default store's 65.
  EXPECT_EQ(empty.fov, 50.0f);
  EXPECT_EQ(empty.mouse_sensitivity, 0.02f);
  EXPECT_FLOAT_EQ(empty.volume_master, 0.9f) << "a missing volume does not silence the game";
  EXPECT_TRUE(empty.ads_fov_scaled);
  EXPECT_EQ(empty.texture_filter, 16);
  EXPECT_EQ(settings::bound_key_name(Settings{}, "bind_activate"), "F") << "a missing binding is its default";
  EXPECT_EQ(settings::bound_key_name(Settings{}, "bind_leanleft"), "UNBOUND") << "an action without a row";

  const Settings defaults{perf::settings_defaults_with_env()};
  settings::Settings d = defaults;
  settings::read_typed(d);
  EXPECT_EQ(d.fov, 65.0f);
  EXPECT_EQ(d.mouse_sensitivity, 1.0f);
  EXPECT_FLOAT_EQ(d.volume_master, 0.9f);
  EXPECT_EQ(d.volume_effects, 1.0f);
  EXPECT_EQ(d.ads_sensitivity, 1.0f);
  EXPECT_EQ(d.texture_filter, 16);
  EXPECT_EQ(d.corpse_limit, 8.0f);
  EXPECT_EQ(settings::bound_key_name(defaults, "bind_frag"), "G");
  EXPECT_EQ(settings::bound_key_name(defaults, "bind_activate"), "F");
  // An empty binding is a choice and means unbound, whereas a missing one falls back to its
  // default key. Code that clears a binding therefore has to store the empty text and not erase
  // the entry.
  EXPECT_EQ(settings::bound_key_name(store({{"bind_frag", ""}}), "bind_frag"), "UNBOUND");
  EXPECT_EQ(d.activate_key, "F");
  const settings::PadSettings& pad = d.pad;
  EXPECT_EQ(pad.glyphs, "auto");
  EXPECT_FLOAT_EQ(pad.deadzone_left, 0.15f);
  EXPECT_TRUE(pad.rumble);
  EXPECT_FALSE(pad.tactical_layout);
}

// A volume whose text is not a number (or is missing) must not silence the
// game: each of the five keeps its last good value, and a text that is new
// is logged once as a warning.
TEST(TypedSettings, AVolumeThatIsNotANumberKeepsItsLastGoodValue) {
  using M = float settings::Settings::*;
  // Pointers to members let the same steps run over each volume, so that a volume left out of the
  // rule fails under its own key.
  const std::pair<const char*, M> volumes[] = {{"snd_volume", &Settings::volume_master},
                                               {"snd_effects", &Settings::volume_effects},
                                               {"snd_music", &Settings::volume_music},
                                               {"snd_voice", &Settings::volume_voice},
                                               {"snd_ui", &Settings::volume_ui}};
  struct Step {
    const char* text;  // nullptr: removed from the store
    float want;
    bool warned;
  };
  // The steps build on each other. "40" sets 0.4, which then survives each text that is not a
  // finite number; "1e39" is refused as well, being beyond a float's largest value of about
  // 3.4e38. The second "loud" and the missing entry bring no warning, as neither is a new text.
  // "0" is a number, so it does silence the game.
  const Step steps[] = {{"40", 0.4f, false},  {"loud", 0.4f, true}, {"loud", 0.4f, false}, {"nan", 0.4f, true},
                        {"inf", 0.4f, true},  {"", 0.4f, true},     {nullptr, 0.4f, false}, {" 70 ", 0.7f, false},
                        {"1e39", 0.7f, true}, {"0", 0.0f, false}};
  for (const auto& [key, field] : volumes) {
    SCOPED_TRACE(key);
    testing::LogCapture log;
    // Log and store are made afresh for each key, so no level or warning carries over from the
    // volume before.
    Settings s;
    std::size_t warnings = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.text ? step.text : "(missing)");
      // Copied before the text changes, so that read_typed gets the texts and levels of the
      // previous step. On the second "loud" this copy already holds "loud", and that step expects
      // no new warning.
      const Settings before = s;
      if (step.text) s.values.insert_or_assign(key, step.text);
      else s.values.erase(key);
      settings::read_typed(s, &before);
      EXPECT_FLOAT_EQ(s.*field, step.want);
      // The log keeps growing over the steps, so a step's own warnings are the difference from the
      // last count. The space and quote after the key pick out the message that names the refused
      // text.
      const std::size_t now = log.matching(std::string(key) + " \"").size();
      EXPECT_EQ(now - warnings, step.warned ? 1u : 0u);
      warnings = now;
    }
    // The message gives the kept level in the setting's own percent: the field's 0.4 is shown as
    // 40.
    if (std::string_view(key) == "snd_volume")
      EXPECT_EQ(log.find("settings: snd_volume \"loud\" is not a number; the volume stays at 40").has_value(), true);
  }
}

// ---- the appliers in an app --------------------------------------------------

struct Rig {
  eng::App app;
  Rig() {
    // Each update moves real time on by exactly 16 ms however fast the test runs, so a test can
    // count updates to reach a given time.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.insert_resource(Settings{perf::settings_defaults_map()});
    // The environment switches are read while the plugin is built, which happens in this
    // constructor. A test that sets such a variable has to do so before it makes its Rig; a later
    // change does not reach the app.
    app.add_plugin<SettingsEnginePlugin>();
  }
  eng::World& w() { return app.world(); }
  // Writes straight into the store, past the Set messages, so the name has to be spelled as it is
  // stored. Access through resource_mut counts as a change of the store even when the text stays
  // the same, which makes the systems act in the next update.
  void set(const char* k, const char* v) { w().resource_mut<Settings>().values.insert_or_assign(k, v); }
};

TEST(CameraEffects, AntiAliasingToneMappingAndBloomOnTheGunCamera) {
  struct Case {
    const char* r_aa;
    bool fxaa;
    std::optional<std::uint32_t> samples;
  };
  // The order matters, as one camera goes through all the cases. Ending on "fxaa" after "taa"
  // shows that the samples are taken away again, and "smaa" after "fxaa" that Fxaa is. A sample
  // count of 1 is not the same as no Msaa component.
  const Case cases[] = {{"off", false, std::nullopt}, {"fxaa", true, std::nullopt}, {"smaa", false, 1u},
                        {"smaa_high", false, 2u},     {"taa", false, 2u},           {"fxaa", true, std::nullopt}};
  Rig rig;
  // The camera starts with four samples, so the first case, "off", has something to remove.
  const eng::Entity cam = rig.w().spawn(player::ViewModelCamera{}, eng::Msaa{4});
  for (const Case& c : cases) {
    rig.set("r_aa", c.r_aa);
    rig.app.update();
    EXPECT_EQ(rig.w().has<eng::Fxaa>(cam), c.fxaa) << c.r_aa;
    const auto* msaa = rig.w().get<eng::Msaa>(cam);
    EXPECT_EQ(msaa ? std::optional(msaa->samples) : std::nullopt, c.samples) << c.r_aa;
    ASSERT_TRUE(rig.w().get<eng::Tonemapping>(cam));
    EXPECT_EQ(*rig.w().get<eng::Tonemapping>(cam), eng::Tonemapping::AgX);
    ASSERT_TRUE(rig.w().get<eng::Bloom>(cam));
    EXPECT_EQ(*rig.w().get<eng::Bloom>(cam), settings_bloom());
  }
  // Switching bloom off removes the component and does not leave one with zero strength.
  rig.set("r_bloom", "0");
  rig.app.update();
  EXPECT_FALSE(rig.w().has<eng::Bloom>(cam));
  // The main camera is not the gun camera: no anti-aliasing or tone mapping here.
  const eng::Entity main = rig.w().spawn(player::MainCamera{});
  rig.app.update();
  EXPECT_FALSE(rig.w().has<eng::Tonemapping>(main));
}

// Split screen's further players have gun cameras of their own: the
// anti-aliasing, tone mapping and bloom settings reach them as they reach
// the first player's.
TEST(CameraEffects, EverySplitSlotsGunCameraFollowsTheSettings) {
  Rig rig;
  // The first player's gun camera carries both markers, the further ones only the slot's. A system
  // that looked for ViewModelCamera alone would miss the others.
  const eng::Entity first = rig.w().spawn(player::ViewModelCamera{}, splitscreen::SlotViewModelCamera{0});
  // Both start with multisampling and bloom, so the expectations below fail if the settings never
  // reach them. Slots 1 and 3 leave a gap, so nothing may rely on the slots being consecutive.
  const eng::Entity others[] = {rig.w().spawn(splitscreen::SlotViewModelCamera{1}, eng::Msaa{4}, settings_bloom()),
                                rig.w().spawn(splitscreen::SlotViewModelCamera{3}, eng::Msaa{4}, settings_bloom())};
  rig.set("r_aa", "fxaa");
  rig.set("r_bloom", "0");
  rig.app.update();
  for (eng::Entity cam : {first, others[0], others[1]}) {
    EXPECT_TRUE(rig.w().has<eng::Fxaa>(cam));
    EXPECT_FALSE(rig.w().has<eng::Msaa>(cam));
    EXPECT_FALSE(rig.w().has<eng::Bloom>(cam));
    ASSERT_TRUE(rig.w().get<eng::Tonemapping>(cam));
    EXPECT_EQ(*rig.w().get<eng::Tonemapping>(cam), eng::Tonemapping::AgX);
  }
  // A slot's gun camera that appears later gets the settings in its first frame.
  const eng::Entity late = rig.w().spawn(splitscreen::SlotViewModelCamera{2}, eng::Msaa{4});
  // The store has not changed since the last update, so the new camera by itself has to bring
  // about its set-up.
  rig.app.update();
  EXPECT_TRUE(rig.w().has<eng::Fxaa>(late));
  EXPECT_FALSE(rig.w().has<eng::Msaa>(late));
}

TEST(CameraEffects, ToneMapperFromTheEnvironmentOnly) {
  // No value and an unknown one both give AgX, and the names are matched with their case, so
  // "ACES" is unknown.
  EXPECT_EQ(tonemapper_from_env(std::nullopt), eng::Tonemapping::AgX);
  EXPECT_EQ(tonemapper_from_env("tony"), eng::Tonemapping::TonyMcMapface);
  EXPECT_EQ(tonemapper_from_env("aces"), eng::Tonemapping::AcesFitted);
  EXPECT_EQ(tonemapper_from_env("ACES"), eng::Tonemapping::AgX);
  // Set before the Rig is made, because the switches are read in its constructor.
  EnvVar v("TARNWICK_TONEMAPPER", "tony");
  Rig rig;
  rig.set("r_tonemap", "aces");  // the setting is not consulted
  const eng::Entity cam = rig.w().spawn(player::ViewModelCamera{});
  rig.app.update();
  ASSERT_TRUE(rig.w().get<eng::Tonemapping>(cam));
  EXPECT_EQ(*rig.w().get<eng::Tonemapping>(cam), eng::Tonemapping::TonyMcMapface);
}

TEST(CameraEffects, AmbientOcclusionOnTheMainCameraFollowsTheSetting) {
  Rig rig;
  // Uses up the systems' first run, so the camera spawned next can get its effects only by being
  // new.
  rig.app.update();
  // A camera that appears later gets its effects in its first frame.
  const eng::Entity cam = rig.w().spawn(player::MainCamera{});
  rig.app.update();
  ASSERT_TRUE(rig.w().get<eng::ScreenSpaceAmbientOcclusion>(cam));
  EXPECT_EQ(rig.w().get<eng::ScreenSpaceAmbientOcclusion>(cam)->quality_level, eng::SsaoQuality::High);
  EXPECT_EQ(rig.w().get<eng::ScreenSpaceAmbientOcclusion>(cam)->constant_object_thickness, 3.0f);
  // Compares the whole component, so the fields not checked one by one above are covered too.
  EXPECT_EQ(*rig.w().get<eng::ScreenSpaceAmbientOcclusion>(cam), player::ambient_occlusion(eng::SsaoQuality::High, 3.0f))
      << "the game's reach and darkening, as the spawned world camera has";
  rig.set("r_ssao", "0");
  rig.app.update();
  EXPECT_FALSE(rig.w().has<eng::ScreenSpaceAmbientOcclusion>(cam));
}

// Two apps in one process, one with ray-traced lighting: a main camera that
// appears later gets ambient occlusion by its own app's lighting mode,
// whichever app applied its settings last.
TEST(RecordsPerApp, EachAppsAmbientOcclusionFollowsItsOwnLightingMode) {
  testing::ScopedEnv unset("TARNWICK_LIGHTING", nullptr);
  const char* lighting[] = {"baked", "rt_high"};
  // Both apps exist at the same time, since the test is about state that one could leave for the
  // other.
  std::array<Rig, 2> rigs;
  for (std::size_t i = 0; i < 2; ++i) rigs[i].set("r_lighting", lighting[i]);
  // The ray-traced app applies its settings last. Were the lighting mode kept once for the
  // process, the baked app would find "rt_high" when its new camera appears and give it no ambient
  // occlusion.
  for (Rig& rig : rigs) rig.app.update();
  std::array<eng::Entity, 2> cams{};
  for (std::size_t i = 0; i < 2; ++i) cams[i] = rigs[i].w().spawn(player::MainCamera{});
  for (Rig& rig : rigs) rig.app.update();
  EXPECT_TRUE(rigs[0].w().has<eng::ScreenSpaceAmbientOcclusion>(cams[0])) << "baked lighting";
  EXPECT_FALSE(rigs[1].w().has<eng::ScreenSpaceAmbientOcclusion>(cams[1])) << "ray-traced lighting";
}

TEST(SunShadows, TableOfShadowSettings) {
  struct Case {
    const char* r_shadows;
    std::uint32_t map, cascades;
    float distance;
    bool on;
  };
  // "off" uses the same map, cascade and distance as "low" and differs only in the light's switch.
  // Names are matched with their case: "Ultra" is unknown and gets the values of "high", which
  // shows as the distance going from 90 back to 80.
  const Case cases[] = {{"off", 1024, 1, 30, false}, {"low", 1024, 1, 30, true},    {"medium", 1024, 2, 60, true},
                        {"high", 2048, 2, 80, true}, {"ultra", 2048, 2, 90, true},  {"Ultra", 2048, 2, 80, true}};
  Rig rig;
  // The Rig adds only the settings' plugin, so the test puts in the shadow map resource that the
  // setting writes to.
  rig.w().insert_resource(eng::DirectionalLightShadowMap{});
  const eng::Entity sun = rig.w().spawn(eng::DirectionalLight{});
  eng::DirectionalLight storm;
  // The lightning's light casts shadows from the start and is told from the sun by its name. If
  // the settings took it for a sun, the "off" case would switch its shadows off and add a cascade
  // configuration.
  storm.shadows_enabled = true;
  const eng::Entity lightning = rig.w().spawn(storm, eng::Name{"lightning"});
  for (const Case& c : cases) {
    rig.set("r_shadows", c.r_shadows);
    rig.app.update();
    EXPECT_EQ(rig.w().resource<eng::DirectionalLightShadowMap>().size, c.map) << c.r_shadows;
    EXPECT_EQ(rig.w().get<eng::DirectionalLight>(sun)->shadows_enabled, c.on) << c.r_shadows;
    // The configuration is expected for "off" as well, so its presence does not say that shadows
    // are on; that is the light's own switch.
    ASSERT_TRUE(rig.w().get<eng::CascadeShadowConfig>(sun)) << c.r_shadows;
    const auto& cfg = rig.w().get<eng::CascadeShadowConfig>(sun)->settings;
    EXPECT_EQ(cfg.count, c.cascades) << c.r_shadows;
    EXPECT_EQ(cfg.max_distance, c.distance) << c.r_shadows;
    EXPECT_EQ(cfg.min_distance, 0.1f);
    EXPECT_EQ(cfg.overlap_proportion, 0.2f);
    EXPECT_TRUE(rig.w().get<eng::DirectionalLight>(lightning)->shadows_enabled);
    EXPECT_FALSE(rig.w().has<eng::CascadeShadowConfig>(lightning));
  }
}

// The static models' shadows and draw distance: the end margins scale from
// the unscaled range, and far gives that range back exactly.
TEST(StaticModels, PropShadowsAndDrawDistance) {
  Rig rig;
  auto& w = rig.w();
  // The settings find the static models as the descendants of the entity with this name, so a
  // renamed root would leave them unscaled and their shadows unchanged.
  const eng::Entity root = w.spawn(eng::Name{"static models"});
  const eng::VisibilityRange original{{0.0f, 0.0f}, {16.0f, 32.0f}, true};
  const eng::Entity ranged = w.spawn(eng::ChildOf{root}, original);
  const eng::Entity plain = w.spawn(eng::ChildOf{root});
  // This marker belongs to the proxy's shadow and not to the setting. Removing it when
  // r_propshadows is 1 would make the model cast a shadow besides its proxy's.
  const eng::Entity proxied = w.spawn(eng::ChildOf{plain}, ::world::ShadowViaProxy{}, eng::NotShadowCaster{});
  // Has the same range but no parent, so only its place outside the root keeps it from being
  // scaled.
  const eng::Entity outside = w.spawn(original);
  struct Case {
    const char* drawdistance;
    const char* propshadows;
    glm::vec2 end;
    bool casts;
  };
  // "near" takes half of the end margins and "medium" three quarters: 16 and 32 become 8 and 16,
  // or 12 and 24. "near" comes straight after "medium" to show that scaling starts from the
  // unscaled range; half of the medium range would be 6 and 12. An unknown word counts as "far".
  const Case cases[] = {
      {"far", "1", {16.0f, 32.0f}, true},     {"near", "1", {8.0f, 16.0f}, true}, {"medium", "0", {12.0f, 24.0f}, false},
      {"near", "0", {8.0f, 16.0f}, false},    {"far", "1", {16.0f, 32.0f}, true}, {"something", "1", {16.0f, 32.0f}, true},
  };
  for (const Case& c : cases) {
    rig.set("r_drawdistance", c.drawdistance);
    rig.set("r_propshadows", c.propshadows);
    rig.app.update();
    const auto* range = w.get<eng::VisibilityRange>(ranged);
    ASSERT_TRUE(range) << c.drawdistance;
    EXPECT_EQ(range->end_margin, c.end) << c.drawdistance;
    EXPECT_EQ(range->start_margin, original.start_margin) << c.drawdistance;
    EXPECT_TRUE(range->use_aabb) << c.drawdistance;
    EXPECT_EQ(!w.has<eng::NotShadowCaster>(ranged), c.casts) << c.propshadows;
    EXPECT_EQ(!w.has<eng::NotShadowCaster>(plain), c.casts) << c.propshadows;
    EXPECT_TRUE(w.has<eng::NotShadowCaster>(proxied)) << "a model shadowed by its proxy keeps its marker";
    EXPECT_FALSE(w.has<eng::VisibilityRange>(plain));
    EXPECT_EQ(*w.get<eng::VisibilityRange>(outside), original) << "not a static model";
  }
  // The unscaled range is kept on the model itself. If it were overwritten with a scaled one,
  // "far" could no longer restore the original.
  ASSERT_TRUE(w.get<BaseRange>(ranged));
  EXPECT_EQ(w.get<BaseRange>(ranged)->end_margin, glm::vec2(16.0f, 32.0f));
}

// The map's static models come while the settle gate holds the game clock,
// after the pacing's last run: they get the settings within a second of
// real time, under the hold.
TEST(StaticModels, ModelsLoadedUnderAHeldClockGetTheSettingsWithinASecond) {
  Rig rig;
  auto& w = rig.w();
  rig.set("r_propshadows", "0");
  rig.app.update();  // nothing loaded yet: the next run is due a second on
  // The hold stops the game clock but not real time. Pacing counted on the game clock would never
  // come due here.
  w.resource_mut<eng::TimePauses>().hold("settle");
  rig.app.update();
  const eng::Entity root = w.spawn(eng::Name{"static models"});
  const eng::Entity model = w.spawn(eng::ChildOf{root});
  // 70 updates of 16 ms make 1.12 s, just over the second after which the next run is due. With a
  // shorter step in the Rig this count has to grow.
  for (int i = 0; i < 70; ++i) rig.app.update();  // 1.12 s of real time
  // The clock still shows the single 16 ms step from before the hold, which proves that the model
  // was reached on real time.
  EXPECT_EQ(w.resource<eng::Time>().elapsed_secs(), 0.016f);
  EXPECT_TRUE(w.has<eng::NotShadowCaster>(model));
}

// With two or more local players split screen keeps its own sun shadows,
// ambient occlusion and prop shadows: no setting changes them, and with one
// view the settings apply again.
TEST(SplitViews, SettingsLeaveShadowsOcclusionAndPropShadowsAlone) {
  Rig rig;
  auto& w = rig.w();
  w.insert_resource(eng::DirectionalLightShadowMap{});
  // Inserted before the first update, since the systems also act on their first run and would
  // otherwise apply the settings for a single view.
  w.insert_resource(splitscreen::LocalPlayerCount{2});
  eng::DirectionalLight light;
  light.shadows_enabled = true;
  const eng::Entity sun = w.spawn(light);
  const eng::Entity cam = w.spawn(player::MainCamera{});
  const eng::Entity root = w.spawn(eng::Name{"static models"});
  // Starts with the marker that r_propshadows 1 would remove, just as the sun starts with the
  // shadows that "off" would end, so a setting that got through would show.
  const eng::Entity model = w.spawn(eng::ChildOf{root}, eng::NotShadowCaster{});
  rig.set("r_shadows", "off");
  rig.set("r_ssao", "1");
  rig.set("r_propshadows", "1");
  rig.app.update();
  EXPECT_TRUE(w.get<eng::DirectionalLight>(sun)->shadows_enabled);
  EXPECT_FALSE(w.has<eng::CascadeShadowConfig>(sun));
  EXPECT_FALSE(w.has<eng::ScreenSpaceAmbientOcclusion>(cam));
  EXPECT_TRUE(w.has<eng::NotShadowCaster>(model));
  w.resource_mut<splitscreen::LocalPlayerCount>().count = 1;
  rig.set("r_shadows", "off");  // a change of the store
  rig.app.update();
  EXPECT_FALSE(w.get<eng::DirectionalLight>(sun)->shadows_enabled);
  EXPECT_TRUE(w.has<eng::ScreenSpaceAmbientOcclusion>(cam));
  EXPECT_FALSE(w.has<eng::NotShadowCaster>(model));
}

TEST(ColorGrading, ExposureFromBrightness) {
  // The exposure is the base-2 logarithm of the gamma after it is held between 0.3 and 3. Gamma 1
  // gives 0 stops, 4 is cut to 3 and gives about 1.58, and a missing gamma reads as 0, is raised
  // to 0.3 and gives about -1.74.
  EXPECT_FLOAT_EQ(grading_exposure(store({{"r_gamma", "1"}}), nullptr), 0.0f);
  EXPECT_FLOAT_EQ(grading_exposure(store({{"r_gamma", "4"}}), nullptr), std::log2(3.0f));
  EXPECT_FLOAT_EQ(grading_exposure(store({}), nullptr), std::log2(0.3f));
  Rig rig;
  rig.set("r_gamma", "2");
  const eng::Entity cam = rig.w().spawn(eng::ColorGrading{});
  rig.app.update();
  // A gamma of 2 is one stop. The app has no map look and no exposure offset to add to it, so the
  // sum is exactly the gamma's part.
  EXPECT_FLOAT_EQ(rig.w().get<eng::ColorGrading>(cam)->global.exposure, 1.0f);
  EXPECT_EQ(rig.w().get<eng::ColorGrading>(cam)->midtones.contrast, 1.0f);
}

TEST(WindowSettings, ModeSizeMonitorAndPresentMode) {
  // A number is used as a monitor's index only if it is below the count: with two monitors "1" is
  // taken and "3" is not. That case, "current" and a number too long to hold all give the current
  // monitor, so a display that was unplugged does not leave an invalid index.
  EXPECT_EQ(monitor_selection("primary", 2), eng::MonitorSelection::primary());
  EXPECT_EQ(monitor_selection("1", 2), eng::MonitorSelection::at(1));
  EXPECT_EQ(monitor_selection("+1", 2), eng::MonitorSelection::at(1));
  EXPECT_EQ(monitor_selection("3", 2), eng::MonitorSelection::current());
  EXPECT_EQ(monitor_selection("current", 2), eng::MonitorSelection::current());
  EXPECT_EQ(monitor_selection("99999999999999999999", 2), eng::MonitorSelection::current());
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(settings::parse_resolution("1920x1080"), Size(1920, 1080));
  EXPECT_EQ(settings::parse_resolution("+1920x+1080"), Size(1920, 1080));
  // Without a size the result is empty, and spaces around the x are refused; callers have to
  // handle having no resolution.
  EXPECT_FALSE(settings::parse_resolution("desktop"));
  EXPECT_FALSE(settings::parse_resolution("1920 x 1080"));

  struct Case {
    // An initializer_list does not own its elements. These live as long as the table because they
    // are written in its initializer; a Case built elsewhere and copied in would not keep them
    // alive.
    std::initializer_list<std::pair<const char*, const char*>> settings;
    eng::WindowMode mode;
    glm::uvec2 size;
    eng::PresentMode present;
  };
  const eng::WindowMode windowed = eng::WindowMode::windowed();
  // The resolution changes the window's size only in windowed mode. In fullscreen it goes into the
  // video mode and the size stays at 1280 by 720. A resolution that can't be read, such as "big",
  // gives fullscreen without a video mode.
  const Case cases[] = {
      {{{"r_resolution", "1600x900"}}, windowed, {1600, 900}, eng::PresentMode::AutoVsync},
      {{{"r_vsync", "0"}}, windowed, {1280, 720}, eng::PresentMode::AutoNoVsync},
      {{{"r_displaymode", "borderless"}, {"r_monitor", "primary"}},
       eng::WindowMode::borderless(eng::MonitorSelection::primary()), {1280, 720}, eng::PresentMode::AutoVsync},
      {{{"r_displaymode", "fullscreen"}, {"r_resolution", "1920x1080"}},
       eng::WindowMode::fullscreen(eng::MonitorSelection::current(), eng::VideoMode{{1920, 1080}, 32, 0}),
       {1280, 720}, eng::PresentMode::AutoVsync},
      {{{"r_displaymode", "fullscreen"}, {"r_resolution", "big"}},
       eng::WindowMode::fullscreen(eng::MonitorSelection::current()), {1280, 720}, eng::PresentMode::AutoVsync},
  };
  for (const Case& c : cases) {
    // A new app and window for each case, so that the mode and size one case sets are not the
    // starting point of the next.
    Rig rig;
    const eng::Entity win = rig.w().spawn(eng::Window{}, eng::PrimaryWindow{});
    for (auto [k, v] : c.settings) rig.set(k, v);
    rig.app.update();
    const eng::Window& w = *rig.w().get<eng::Window>(win);
    EXPECT_EQ(w.mode, c.mode) << c.settings.begin()->first << "=" << c.settings.begin()->second;
    EXPECT_EQ(w.size, c.size) << c.settings.begin()->first;
    EXPECT_EQ(w.present_mode, c.present) << c.settings.begin()->first;
  }
}

TEST(WindowSettings, PerfNoVsyncFreezesThePresentModeAndPresentVariableWins) {
  {
    // The variable holds a list divided by commas, and the spaces around a name are ignored. With
    // "novsync" in it the present mode is not touched, so r_vsync 0 does not give AutoNoVsync and
    // the window keeps its initial AutoVsync.
    EnvVar v("TARNWICK_PERF", "nossao, novsync ");
    Rig rig;
    const eng::Entity win = rig.w().spawn(eng::Window{}, eng::PrimaryWindow{});
    rig.set("r_vsync", "0");
    rig.app.update();
    EXPECT_EQ(rig.w().get<eng::Window>(win)->present_mode, eng::PresentMode::AutoVsync);
  }
  {
    // With the default settings the mode would be AutoVsync, so Immediate can come only from this
    // variable. The latency takes a leading plus as the numeric settings do.
    EnvVar v("TARNWICK_PRESENT", "immediate");
    EnvVar l("TARNWICK_FRAMELATENCY", "+3");
    Rig rig;
    const eng::Entity win = rig.w().spawn(eng::Window{}, eng::PrimaryWindow{});
    rig.app.update();
    EXPECT_EQ(rig.w().get<eng::Window>(win)->present_mode, eng::PresentMode::Immediate);
    EXPECT_EQ(rig.w().get<eng::Window>(win)->desired_maximum_frame_latency, 3u);
  }
  {
    // The switch is each app's own, read as it is built: an app built
    // without it beside one built with it resizes its window.
    std::optional<EnvVar> v(std::in_place, "TARNWICK_SIM", "");
    Rig sim;
    // Ends the variable between the two constructors and before either app has updated, so the
    // first app can know of it only from its own build. The optional builds the EnvVar in place,
    // since the destructor of a temporary would unset the variable too early. The empty value is
    // enough, because presence alone counts.
    v.reset();
    Rig plain;
    for (Rig* rig : {&sim, &plain}) {
      rig->w().spawn(eng::Window{}, eng::PrimaryWindow{});
      rig->set("r_resolution", "640x480");
      rig->app.update();
    }
    for (auto [e, w] : sim.w().query<const eng::Window>())
      EXPECT_EQ(w.size, glm::uvec2(1280, 720)) << "the start-up's window stands";
    for (auto [e, w] : plain.w().query<const eng::Window>()) EXPECT_EQ(w.size, glm::uvec2(640, 480));
  }
}

TEST(AudioAndTextures, VolumesReachTheMixerAndTheFilterTheRecord) {
  Rig rig;
  // No audio plugin runs in this app, so the test provides the mixer that the volumes are written
  // to.
  rig.w().init_resource<audio::Mixer>();
  rig.set("snd_volume", "50");
  rig.set("snd_music", "25");
  rig.set("r_texfilter", "4");
  rig.app.update();
  EXPECT_FLOAT_EQ(rig.w().resource<audio::Mixer>().master, 0.5f);
  EXPECT_FLOAT_EQ(rig.w().resource<audio::Mixer>().music, 0.25f);
  EXPECT_EQ(settings::settings_of(rig.app.world()).texture_filter, 4) << "the loaders take it from the record";
  EXPECT_FLOAT_EQ(settings::settings_of(rig.app.world()).volume_master, 0.5f);
  // Muted while the window is in the background, when asked to.
  const eng::Entity win = rig.w().spawn(eng::Window{}, eng::PrimaryWindow{});
  // The focus is lost in the same frame as the muting is switched on, and the mixer's master goes
  // to 0.
  rig.w().get_mut<eng::Window>(win)->focused = false;
  rig.set("snd_mute_unfocused", "1");
  rig.app.update();
  EXPECT_EQ(rig.w().resource<audio::Mixer>().master, 0.0f);
  rig.w().get_mut<eng::Window>(win)->focused = true;
  // Only the focus has changed here and not the store, so the mute has to follow the window as
  // well as the settings. The master returns to the 0.5 of snd_volume, which the muting left as it
  // was.
  rig.app.update();
  EXPECT_FLOAT_EQ(rig.w().resource<audio::Mixer>().master, 0.5f);
  // A master volume that is not a number leaves the mixer's level as it was.
  rig.set("snd_volume", "loud");
  rig.app.update();
  EXPECT_FLOAT_EQ(rig.w().resource<audio::Mixer>().master, 0.5f);
  EXPECT_FLOAT_EQ(rig.w().resource<audio::Mixer>().music, 0.25f);
  rig.set("snd_volume", "90");
  rig.set("snd_music", "100");
  rig.set("r_texfilter", "16");
  rig.set("snd_mute_unfocused", "0");
  rig.app.update();
}

// Set messages: the frame's sets applied together, in the order sent, by
// one run of the applier; a set that changes nothing applies nothing; the
// environment's overrides go over the first sets read from the file only.
TEST(SettingSets, AppliedOnceInTheirFrame) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", "on");
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  Rig rig;
  auto& w = rig.w();
  // Spends the applier's first run, which counts as an application, so that the counts below come
  // from the sets alone.
  rig.app.update();
  const auto applications = [&] { return w.resource<SettingsApplications>().count; };
  struct Step {
    const char* what;
    std::vector<settings::Set> sets;
    const char* fov;
    const char* tint;
    std::uint64_t applied;  // runs of the applier in that frame
  };
  using F = settings::SetFrom;
  // Each step starts from the store the last one left. "CG_Fov" reaches cg_fov, so a set's name is
  // matched without regard to case, unlike a direct write. The override is spent on the first sets
  // that come from the file: "off" is stored as "on" there, while the same set two steps later
  // stays "off".
  const Step steps[] = {
      {"two sets of one setting: the later stands", {{"cg_fov", "80", F::Menus}, {"CG_Fov", "90", F::Console}}, "90",
       "off", 1},
      {"the same text again", {{"cg_fov", "90", F::Menus}}, "90", "off", 0},
      {"the file's first sets: the override goes over them", {{"r_filmtint", "off", F::File}}, "90", "on", 1},
      {"the player's later choice stands", {{"r_filmtint", "off", F::Menus}}, "90", "off", 1},
      {"the file again: no second override", {{"r_filmtint", "off", F::File}, {"cg_fov", "75", F::File}}, "75",
       "off", 1},
      {"nothing sent", {}, "75", "off", 0},
  };
  for (const Step& step : steps) {
    const std::uint64_t before = applications();
    // All the sets go out before the one update, so two of them still count as a single
    // application.
    for (const settings::Set& set : step.sets) w.send(set);
    rig.app.update();
    EXPECT_EQ(applications() - before, step.applied) << step.what;
    EXPECT_EQ(*w.resource<Settings>().find("cg_fov"), step.fov) << step.what;
    EXPECT_EQ(*w.resource<Settings>().find("r_filmtint"), step.tint) << step.what;
    // The typed field has to agree with the stored text by the end of the same frame.
    EXPECT_EQ(settings::settings_of(w).fov, std::stof(step.fov)) << step.what;
  }
}

TEST(FrameRateCap, WaitsOutTheRestOfTheFrame) {
  // 50 frames a second allow 0.02 s each, so after 0.015 s there are 0.005 s left to wait. At
  // 0.025 s the frame is already late and the wait is 0, never negative.
  EXPECT_DOUBLE_EQ(frame_cap_wait(50, 0.015, true), 0.005);
  EXPECT_EQ(frame_cap_wait(50, 0.025, true), 0.0);
  EXPECT_EQ(frame_cap_wait(0, 0.0, true), 0.0);
  // A cap below one frame a second would ask for a wait of 2 s here; it counts as no cap.
  EXPECT_EQ(frame_cap_wait(0.5f, 0.0, true), 0.0);
  EXPECT_EQ(frame_cap_wait(60, 0.0, false), 0.0) << "TARNWICK_SIM or TARNWICK_RES run uncapped";
  // A cap that is not a number must give 0 as well, since a wait computed from it would not be a
  // number either.
  EXPECT_EQ(frame_cap_wait(std::nanf(""), 0.0, true), 0.0);
}

}  // namespace
}  // namespace settings_engine
