// The scope overlay's rules (style, per-slot picture, gun and lens, the
// lens fade and camera field of view, split-screen placement) and, in a
// small match, the lens camera following aim and weapon switches.
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/scope/scope.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/shader.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/player/aim.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/scope_style.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/weapons/state.hpp"

namespace ui::scope {
namespace {

// The settings record the game starts with (the table's defaults) and its
// applier, which takes the menus' sets: the scope reads its style there.
void add_settings_record(eng::App& app) {
  app.insert_resource(settings::Settings{perf::settings_defaults_map()});
  app.add_plugin<settings_engine::SettingsEnginePlugin>();
}

// The lens's fragment stage composes with the overlay pass's module it
// includes and compiles.
TEST(ScopeLens, TheLensShaderCompiles) {
  eng::render::ShaderRegistry reg;
  eng::render::register_builtin_shaders(reg);
  eng::render::register_overlay_shaders(reg);
  ASSERT_TRUE(reg.add(std::string(kScopeLensShaderPath), std::string(scope_lens_shader_source())));
  auto src = reg.compose(kScopeLensShaderPath);
  ASSERT_TRUE(src) << src.error().to_string();
  auto spirv = eng::render::compile_glsl(*src, eng::render::ShaderStage::Fragment, kScopeLensShaderPath);
  EXPECT_TRUE(spirv) << (spirv ? "" : spirv.error().to_string());
}

// The record's typed style from the setting's text, TARNWICK_SCOPE over it.
TEST(ScopeStyle, SettingText) {
  struct Case {
    std::optional<std::string_view> text;
    const char* env;  // TARNWICK_SCOPE; null: unset
    ScopeStyle want;
  };
  const Case cases[] = {
      {"lens", nullptr, ScopeStyle::Lens},       {"LENS", nullptr, ScopeStyle::Lens},
      {"lens ", nullptr, ScopeStyle::Classic},   {"3d", nullptr, ScopeStyle::ThreeD},
      {"3D", nullptr, ScopeStyle::ThreeD},       {"classic", nullptr, ScopeStyle::Classic},
      {"", nullptr, ScopeStyle::Classic},        {std::nullopt, nullptr, ScopeStyle::Classic},
      {" 3d", nullptr, ScopeStyle::Classic},     {"classic", "3d", ScopeStyle::ThreeD},
      {std::nullopt, "lens", ScopeStyle::Lens},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv env("TARNWICK_SCOPE", c.env);
    settings::Settings record;
    if (c.text) record.values["cg_scopestyle"] = std::string(*c.text);
    settings::read_typed(record);
    EXPECT_EQ(record.scope_style, c.want) << (c.text ? *c.text : "(none)") << " " << (c.env ? c.env : "-");
  }
}

TEST(ScopeOverlay, SlotDecisions) {
  struct Case {
    const char* what;
    std::uint64_t slot;
    std::optional<SlotWeapon> weapon;
    bool picture_off, lens_style, resolved, fly;
    SlotDecision want;
  };
  const SlotWeapon sniper{true, false, 1.0f};
  const Case cases[] = {
      {"classic at full aim", 0, sniper, false, false, true, false, {true, true, false}},
      {"classic just short of full aim", 0, SlotWeapon{true, false, 0.9989f}, false, false, true, false, {}},
      {"classic at 0.999", 0, SlotWeapon{true, false, 0.999f}, false, false, true, false, {true, true, false}},
      {"picture that does not resolve", 0, sniper, false, false, false, false, {true, false, false}},
      {"lens style at full aim", 0, sniper, true, true, false, false, {false, true, true}},
      {"lens at exactly 0.6 is hidden", 0, SlotWeapon{true, false, 0.6f}, true, true, false, false, {}},
      {"lens just above 0.6", 0, SlotWeapon{true, false, 0.61f}, true, true, false, false, {false, false, true}},
      {"foreign gun keeps the gun in the lens", 0, SlotWeapon{true, true, 1.0f}, true, true, false, false,
       {false, false, true}},
      {"3d style shows no picture", 0, sniper, true, false, true, false, {}},
      {"no overlay never hides", 0, SlotWeapon{false, false, 1.0f}, false, true, true, false, {}},
      {"lens only for slot 0", 1, sniper, true, true, false, false, {false, true, false}},
      {"fly camera hides slot 0's gun", 0, SlotWeapon{false, false, 0.0f}, false, false, false, true, {false, true, false}},
      {"no pawn, fly camera", 0, std::nullopt, false, false, false, true, {false, true, false}},
      {"no pawn", 1, std::nullopt, false, false, false, true, {}},
  };
  for (const Case& c : cases) {
    const SlotDecision d = decide_slot(c.slot, c.weapon, c.picture_off, c.lens_style, c.resolved, c.fly);
    EXPECT_EQ(d.picture_wanted, c.want.picture_wanted) << c.what;
    EXPECT_EQ(d.hide_gun, c.want.hide_gun) << c.what;
    EXPECT_EQ(d.lens, c.want.lens) << c.what;
  }
}

TEST(ScopeOverlay, LensFadePictureAndCamera) {
  struct Fade {
    bool picture;
    float aim;
    glm::vec4 want;
  };
  const Fade fades[] = {{true, 0.6f, {1, 0, 0, 0}}, {true, 0.8f, {1, 0.5f, 0, 0}}, {false, 1.0f, {0, 1, 0, 0}},
                        {true, 1.2f, {1, 1, 0, 0}}, {false, 0.0f, {0, 0, 0, 0}}};
  for (const Fade& f : fades) {
    const glm::vec4 p = lens_params(f.picture, f.aim);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], f.want[i], 1e-5f) << f.aim;
  }
  struct Zoom {
    float zoom, want_degrees;
  };
  // 2 atan(0.42 tan(zoom / 2)); a zoom of 0 counts as 1 degree.
  const Zoom zooms[] = {{0.0f, 0.42001f}, {1.0f, 0.42001f}, {20.0f, 8.47088f}, {65.0f, 29.9594f}};
  for (const Zoom& z : zooms) EXPECT_NEAR(lens_camera_fov(z.zoom) * 57.29578f, z.want_degrees, 2e-3f) << z.zoom;
  struct Size {
    float w, h, pct, aspect;
  };
  const Size sizes[] = {{640, 480, 100, 4.0f / 3.0f}, {480, 480, 100, 1}, {320, 240, 50, 4.0f / 3.0f}, {100, 0, 0, 100}};
  for (const Size& s : sizes) {
    const auto [pct, aspect] = picture_size(s.w, s.h);
    EXPECT_NEAR(pct, s.pct, 1e-4f);
    EXPECT_NEAR(aspect, s.aspect, 1e-4f);
  }
}

TEST(ScopeOverlay, SplitScreenPlaces) {
  using R = std::array<float, 4>;
  struct Case {
    std::uint32_t players;
    std::uint64_t slot;
    std::optional<R> want;
  };
  const Case cases[] = {
      {1, 0, std::nullopt},         {2, 0, R{0, 0, 1, 0.5f}},       {2, 1, R{0, 0.5f, 1, 1}},
      {2, 2, std::nullopt},         {3, 1, R{0, 0.5f, 0.5f, 1}},    {3, 2, R{0.5f, 0.5f, 1, 1}},
      {4, 1, R{0.5f, 0, 1, 0.5f}},  {4, 2, R{0, 0.5f, 0.5f, 1}},    {4, 3, R{0.5f, 0.5f, 1, 1}},
      {4, 4, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(split_scope_rect(c.players, c.slot), c.want) << c.players << " " << c.slot;
}

TEST(ScopeOverlay, ForeignNames) {
  EXPECT_TRUE(foreign_weapon("tosvik_m4_mp"));
  EXPECT_TRUE(foreign_weapon("peskar_kar98_mp"));
  EXPECT_TRUE(foreign_weapon("ulkor_svt_mp"));
  EXPECT_FALSE(foreign_weapon("m40a3_mp"));
  EXPECT_FALSE(foreign_weapon("xtosvik_mp"));
}

// One local player in a match with a main camera, a view-model camera and
// the scope's systems; time moves by 0.1 s a frame.
struct LensMatch {
  eng::App app;
  eng::Entity pawn, main, vm_camera;
  std::shared_ptr<weapons::WeaponStats> sniper = std::make_shared<weapons::WeaponStats>();
  std::shared_ptr<weapons::WeaponStats> rifle = std::make_shared<weapons::WeaponStats>();
  LensMatch() {
    ::unsetenv("TARNWICK_SCOPE");
    sniper->name = "sample_sniper_mp";
    sniper->overlay = weapons::AdsOverlay{"scope_overlay_sample", 640, 480};
    sniper->ads_zoom_fov = 20;
    rifle->name = "ak47_mp";
    rifle->ads_zoom_fov = 50;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.init_state<GameState>(GameState::InGame);
    add_settings_record(app);
    UiRecords ui = ui_records_new(std::make_shared<UiContent>(), {}, {});
    dvar_set(ui.core, ui.stats, "cg_scopestyle", "lens");
    ui_records_insert(app.world(), std::move(ui));
    scope_lens_register(app);
    eng::World& w = app.world();
    main = w.spawn(player::MainCamera{}, eng::Camera{}, eng::Transform{}, eng::Skybox{});
    vm_camera = w.spawn(splitscreen::SlotViewModelCamera{0}, eng::Camera{}, eng::RenderLayers::layer(1));
    pawn = w.spawn(movement::LocalPlayer{}, splitscreen::LocalSlot{0}, weapons::weapon_state_for(sniper));
  }
  void aim(float ads) {
    app.world().get_mut<weapons::WeaponState>(pawn)->ads = ads;
    app.update();
  }
  std::vector<eng::Entity> cameras() {
    std::vector<eng::Entity> out;
    for (auto [e] : app.world().query<>(eng::With<ScopeCamera>{})) out.push_back(e);
    return out;
  }
  bool lens_camera_active() {
    auto c = cameras();
    return c.size() == 1 && app.world().get<eng::Camera>(c[0])->is_active;
  }
  eng::RenderLayers vm_layers() { return *app.world().get<eng::RenderLayers>(vm_camera); }
};

// One default for the style: a menu state built from the settings table and
// a match that has no menu state both take the table's "3d"; the stats
// file's value, or TARNWICK_SCOPE, still wins.
// The style is the settings record's, with the menus (the player's file
// sent to it) or without them.
TEST(ScopeOverlay, TheStyleDefaultsToTheSettingsTables) {
  struct Case {
    const char* what;
    bool menus;
    const char* stored;  // in the stats file
    const char* env;     // TARNWICK_SCOPE
    bool lens, three_d;
  };
  for (const Case& c : {Case{"menus, nothing stored", true, nullptr, nullptr, false, true},
                        Case{"menus, classic stored", true, "classic", nullptr, false, false},
                        Case{"no menus", false, nullptr, nullptr, false, true},
                        Case{"no menus, TARNWICK_SCOPE lens", false, nullptr, "LENS", true, false}}) {
    if (c.env) ::setenv("TARNWICK_SCOPE", c.env, 1);
    else ::unsetenv("TARNWICK_SCOPE");
    eng::App app;
    player::set_scope_style(app.world(), {!c.lens, !c.three_d});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.init_state<GameState>(GameState::InGame);
    add_settings_record(app);
    if (c.menus) {
      StatsStore stats;
      if (c.stored) stats.dvars["cg_scopestyle"] = c.stored;
      ui_records_insert(app.world(),
                        ui_records_new(std::make_shared<UiContent>(), default_setting_pages(), std::move(stats)));
    }
    scope_lens_register(app);
    app.update();
    app.update();
    EXPECT_EQ(player::scope_lens_on(app.world()), c.lens) << c.what;
    EXPECT_EQ(player::scope_3d_on(app.world()), c.three_d) << c.what;
  }
  ::unsetenv("TARNWICK_SCOPE");
}

TEST(ScopeLensCamera, FollowsAimAndWeaponSwitches) {
  LensMatch m;
  // The flags are written after the camera's system looks at them: the camera follows a frame later.
  m.app.update();
  EXPECT_TRUE(m.cameras().empty());
  m.app.update();
  EXPECT_TRUE(player::scope_lens_on(m.app.world()));
  EXPECT_FALSE(player::scope_3d_on(m.app.world()));
  // Made once the lens style applies, under the main camera, rendering first into the lens target.
  auto cams = m.cameras();
  ASSERT_EQ(cams.size(), 1u);
  const eng::World& w = m.app.world();
  EXPECT_EQ(w.get<eng::ChildOf>(cams[0])->parent, m.main);
  EXPECT_EQ(w.get<eng::Camera>(cams[0])->order, -1);
  EXPECT_FALSE(w.get<eng::Camera>(cams[0])->target.window);
  EXPECT_EQ(w.get<eng::Name>(cams[0])->value, "scope camera");
  EXPECT_TRUE(w.get<eng::Skybox>(cams[0]));
  EXPECT_NEAR(w.get<eng::PerspectiveProjection>(cams[0])->fov_y, 10.0f * 0.017453292f, 1e-6f);
  // Hip fire: the warm-up keeps it rendering for 1.5 s, then it stops.
  EXPECT_TRUE(m.lens_camera_active());
  for (int i = 0; i < 16; ++i) m.aim(0.0f);
  EXPECT_FALSE(m.lens_camera_active());
  EXPECT_EQ(m.vm_layers(), eng::RenderLayers::layer(1));
  // Aiming: the lens comes on above 0.6, the camera narrows to the weapon's zoom.
  m.aim(0.6f);
  EXPECT_FALSE(m.lens_camera_active());
  m.aim(0.7f);
  EXPECT_TRUE(m.lens_camera_active());
  EXPECT_NEAR(w.get<eng::PerspectiveProjection>(m.cameras()[0])->fov_y, lens_camera_fov(20), 1e-6f);
  EXPECT_EQ(m.vm_layers(), eng::RenderLayers::layer(1));
  m.aim(1.0f);
  EXPECT_EQ(m.vm_layers(), eng::RenderLayers::none());  // the gun hides at full aim
  // A switch to a gun without a scope: the lens goes, the gun comes back; still one camera.
  m.app.world().get_mut<weapons::WeaponState>(m.pawn)->stats = m.rifle;
  m.aim(1.0f);
  EXPECT_FALSE(m.lens_camera_active());
  EXPECT_EQ(m.vm_layers(), eng::RenderLayers::layer(1));
  m.app.world().get_mut<weapons::WeaponState>(m.pawn)->stats = m.sniper;
  m.aim(1.0f);
  EXPECT_TRUE(m.lens_camera_active());
  EXPECT_EQ(m.cameras().size(), 1u);
  // An open menu suppresses the slot.
  menu_records_mut(m.app.world()).core.open.push_back({});
  m.aim(1.0f);
  EXPECT_FALSE(m.lens_camera_active());
  EXPECT_EQ(m.vm_layers(), eng::RenderLayers::layer(1));
  menu_records_mut(m.app.world()).core.open.clear();
  // The main camera goes (the match ends): the lens camera goes with it.
  m.app.world().despawn(m.main);
  EXPECT_TRUE(m.cameras().empty());
}

// Under the settle gate's held game clock the lens camera's warm-up ends
// after 1.5 s of real time, inside the hold.
TEST(ScopeLensCamera, TheWarmUpEndsWhileTheGameClockIsHeld) {
  LensMatch m;
  m.app.world().resource_mut<eng::TimePauses>().hold("settle");
  m.app.update();
  m.app.update();
  ASSERT_EQ(m.cameras().size(), 1u);
  EXPECT_TRUE(m.lens_camera_active());
  for (int i = 0; i < 16; ++i) m.aim(0.0f);
  EXPECT_EQ(m.app.world().resource<eng::Time>().elapsed_secs(), 0.0f);
  EXPECT_FALSE(m.lens_camera_active());
}

TEST(ScopeLensCamera, ClassicStyleMakesNoCamera) {
  LensMatch m;
  auto menus = menu_records_mut(m.app.world());
  dvar_set(menus.core, menus.stats, "cg_scopestyle", "classic");
  m.aim(1.0f);
  EXPECT_TRUE(m.cameras().empty());
  EXPECT_FALSE(player::scope_lens_on(m.app.world()));
  // Without a picture that resolves the classic root stays hidden and the gun shows.
  for (auto [e, root, vis] : m.app.world().query<Scope, eng::Visibility>()) EXPECT_EQ(vis, eng::Visibility::Hidden);
  EXPECT_EQ(m.vm_layers(), eng::RenderLayers::layer(1));
}

// Every local slot aiming a scoped gun at full aim, its picture found: a slot
// in third person gets no classic picture and no lens and keeps its gun, in
// every style and with one to four local players, and its lens camera stays
// off; the other slots are not affected.
TEST(ScopeOverlay, ASlotInThirdPersonGetsNoScope) {
  struct Case {
    const char* style;
    std::uint32_t players;
    std::array<bool, 4> third;
  };
  const Case cases[] = {
      {"classic", 1, {false}},          {"classic", 1, {true}},
      {"lens", 1, {false}},             {"lens", 1, {true}},
      {"3d", 1, {true}},                {"classic", 2, {false, true}},
      {"lens", 2, {true, false}},       {"classic", 3, {false, false, true}},
      {"lens", 4, {false, true, false, true}}, {"classic", 4, {true, true, true, true}},
  };
  ::unsetenv("TARNWICK_SCOPE");
  auto sniper = std::make_shared<weapons::WeaponStats>();
  sniper->name = "sample_sniper_mp";
  sniper->overlay = weapons::AdsOverlay{"scope_overlay_sample", 640, 480};
  sniper->ads_zoom_fov = 20;
  for (const Case& c : cases) {
    const std::string what = std::string(c.style) + " with " + std::to_string(c.players) + " players";
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.init_state<GameState>(GameState::InGame);
    add_settings_record(app);
    UiRecords ui = ui_records_new(std::make_shared<UiContent>(), {}, {});
    dvar_set(ui.core, ui.stats, "cg_scopestyle", c.style);
    ui_records_insert(app.world(), std::move(ui));
    UiImageCaches caches;
    assets::ui_image_insert(caches.cache, "scope_overlay_sample", assets::UiImage{eng::render::ImageId{7}, 640, 480});
    app.insert_resource(std::move(caches));
    app.insert_resource(splitscreen::LocalPlayerCount{c.players});
    app.insert_resource(thirdperson::ThirdPersonView{c.third});
    scope_lens_register(app);
    eng::World& w = app.world();
    w.spawn(player::MainCamera{}, eng::Camera{}, eng::Transform{});
    std::array<eng::Entity, 4> cams{};
    for (std::uint32_t s = 0; s < c.players; ++s) {
      cams[s] = w.spawn(splitscreen::SlotViewModelCamera{s}, eng::Camera{}, eng::RenderLayers::none());
      weapons::WeaponState ws = weapons::weapon_state_for(sniper);
      ws.ads = 1.0f;
      w.spawn(splitscreen::LocalSlot{s}, std::move(ws));
    }
    // Past the lens camera's warm-up.
    for (int i = 0; i < 20; ++i) app.update();
    const bool single = c.players < 2;
    const bool lens_style = single && std::string_view(c.style) == "lens";
    const bool picture_style = !single || std::string_view(c.style) == "classic";
    for (std::uint32_t s = 0; s < c.players; ++s) {
      const bool scoped = !c.third[s];
      std::size_t roots = 0;
      for (auto [e, root, vis] : w.query<Scope, eng::Visibility>()) {
        if (root.slot != s) continue;
        ++roots;
        EXPECT_EQ(vis, scoped && picture_style ? eng::Visibility::Inherited : eng::Visibility::Hidden)
            << what << ", slot " << s;
      }
      EXPECT_EQ(roots, 1u) << what << ", slot " << s;
      const bool hidden = scoped && (picture_style || lens_style);
      EXPECT_EQ(*w.get<eng::RenderLayers>(cams[s]),
                hidden ? eng::RenderLayers::none() : eng::RenderLayers::layer(s == 0 ? 1 : 27 + s))
          << what << ", slot " << s;
    }
    const bool lens = lens_style && !c.third[0];
    for (auto [e, vis] : w.query<eng::Visibility>(eng::With<Lens>{}))
      EXPECT_EQ(vis, lens ? eng::Visibility::Inherited : eng::Visibility::Hidden) << what;
    bool camera_on = false;
    for (auto [e, cam] : w.query<eng::Camera>(eng::With<ScopeCamera>{})) camera_on = camera_on || cam.is_active;
    EXPECT_EQ(camera_on, lens) << what;
  }
}

}  // namespace
}  // namespace ui::scope
