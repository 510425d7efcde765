/*
 * Carries the player's settings into the engine every frame. Set messages first go into the
 * Settings resource, and the appliers then act on it: mixer levels, colour grading, camera
 * components, shadows, draw distance and the window. Many of them wait for the resource's changed
 * mark or for a newly added camera or light, and compare before they write, so an unchanged frame
 * costs little. Helpers such as shadow_plan, monitor_selection and frame_cap_wait work out a
 * decision without touching the world. The plugin's build fixes the order of the systems, with the
 * frame rate cap in Last.
 */
#include "game/dev/dev.hpp"
#include "game/settings_engine/settings_engine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/bindings/keys.hpp"
#include "game/perf/present.hpp"
#include "game/player/exposure.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings_engine/apply_set.hpp"
#include "game/settings/order_set.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings/read.hpp"
#include "game/settings_engine/tunables.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/phase.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/world/build_world.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace settings_engine {
namespace {

using settings::Settings;

// The local players' views: with two or more, split screen keeps its own
// shadows and ambient occlusion and the settings leave them alone.
std::uint32_t split_view_count(const eng::World& world) { return splitscreen::local_player_count(world); }

// Rounded to the nearest whole number, halves away from zero.
float round_half_away(float v) { return std::round(v); }

// The one applier of set messages: every set sent this frame, whoever sent
// it, goes into the setting store and its typed fields are read again; the
// store is written (and marked changed) only when something differs. A store
// written directly (a start-up's, a test's) has its typed fields read in the
// next frame. Once, right after the first sets read from the player's file,
// the environment's lighting and film-tint overrides are put over them (the
// menus take them in from the store and save them with the profile).
void apply_setting_sets(eng::World& world) {
  struct Local {
    // Latched at the first batch of sets from the file, whether or not an override is set, so a
    // later choice by the player is not overridden again.
    bool overrides_done = false;
    bool read = false;
  };
  Local& local = world.local<Local>();
  std::vector<settings::Set> sets;
  // Copied out in the order sent, so that the overrides can be added at the end and the later of
  // two sets for one name wins.
  for (const settings::Set& set : world.read<settings::Set>()) sets.push_back(set);
  // Without sets there is still work on the first run and after a direct write to the store, whose
  // typed fields are then stale.
  if (sets.empty() && local.read && !world.resource_changed<Settings>()) return;
  local.read = true;
  const bool from_file =
      std::any_of(sets.begin(), sets.end(), [](const settings::Set& s) { return s.from == settings::SetFrom::File; });
  if (from_file && !local.overrides_done) {
    local.overrides_done = true;
    const SettingsEngineSwitches& switches = world.resource<SettingsEngineSwitches>();
    // Added behind the file's own sets, so the environment's text replaces the one the file gave
    // for the same name.
    if (switches.film_tint) sets.push_back({"r_filmtint", *switches.film_tint, settings::SetFrom::Run});
    if (switches.lighting) sets.push_back({"r_lighting", *switches.lighting, settings::SetFrom::Run});
  }
  const Settings& now = world.resource<Settings>();
  // The changes are made on a copy: the old record is needed for the comparison below and tells
  // read_typed which unreadable volumes were there before.
  Settings next = now;
  for (const settings::Set& set : sets) settings::apply_set(next, set);
  settings::read_typed(next, &now);
  // Compared before the revision grows, because the revision is part of the equality. At revision
  // 0 the record is written even when nothing differs, so that the first read takes it to 1 and
  // readers can tell it has happened.
  if (next == now && now.revision != 0) return;
  ++next.revision;
  world.resource_mut<Settings>() = std::move(next);
}

// Acts on the frame's settings when they changed (and on its first run): the
// mixer's levels and the log line of the PlayStation pads' switch.
void apply_settings(eng::World& world) {
  struct Local {
    // Empty until the first run, so it also serves as the first-run flag in the test below.
    std::optional<bool> last_ps;
  };
  Local& local = world.local<Local>();
  if (!world.resource_changed<Settings>() && local.last_ps) return;
  const Settings& s = world.resource<Settings>();
  ++world.resource_mut<SettingsApplications>().count;
  const bool ps = s.playstation_pads;
  if (!local.last_ps || *local.last_ps != ps)
    spdlog::info("playstation pads: HID {}", ps ? "on" : "off (PlayStation pads read like any pad)");
  local.last_ps = ps;
  // Sets the group levels only; the master level belongs to mute_when_unfocused, and copying the
  // whole mixer keeps it as it is.
  if (const auto* mixer = world.try_resource<audio::Mixer>()) {
    audio::Mixer mix = *mixer;
    mix.effects = s.volume_effects;
    mix.music = s.volume_music;
    mix.voice = s.volume_voice;
    world.set_resource_if_changed(mix);
  }
}

// Silences the game while its window is in the background, when asked to.
void mute_when_unfocused(eng::World& world) {
  struct Local {
    audio::MasterState state = audio::MasterState::NotSet;
  };
  Local& local = world.local<Local>();
  const Settings& s = world.resource<Settings>();
  // A world without a primary window counts as focused, so it is not muted for being in the
  // background.
  bool focused = true;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) focused = w.focused;
  const bool changed = world.resource_changed<Settings>();
  // The stored factor goes in as a percentage, 0.9 as 90. The step keeps its own state between
  // frames and gives no level when there is nothing to set.
  auto level = audio::master_volume_step(local.state, s.mute_unfocused, focused, s.volume_master * 100.0f, changed);
  if (!level || !std::isfinite(*level)) return;
  if (const auto* mixer = world.try_resource<audio::Mixer>(); mixer && mixer->master != *level) {
    audio::Mixer mix = *mixer;
    mix.master = *level;
    world.set_resource_if_changed(mix);
  }
}

}  // namespace

// Runs in full each frame instead of waiting for a settings change, because the preset in force
// and the hub's exposure offset can move without one.
void apply_color_grading(eng::World& world) {
  struct Local {
    bool in_force = false;
  };
  Local& local = world.local<Local>();
  const Settings& s = world.resource<Settings>();
  // In the headquarters hub the exposure follows open sky or cover.
  const auto* offset = world.try_resource<ExposureOffset>();
  const tune::ShowcasePreset* preset = tune::preset_in_force(world);
  const float exposure = grading_exposure(s, preset) + (offset ? offset->stops : 0.0f);
  const float warmth = tune::map_tune_warmth(preset, settings_engine::tunable::kWarmth);
  const float tint = tune::map_tune_tint(preset, settings_engine::tunable::kTint);
  const float contrast = tune::map_tune_unset(preset, settings_engine::tunable::kContrast);
  const float saturation = tune::map_tune_unset(preset, settings_engine::tunable::kSaturation);
  // A negative contrast or saturation means unset and gives the neutral 1; NaN fails the test and
  // ends there too. A contrast of 5 becomes 3 and one of 0 becomes 0.2, while a saturation of 0 is
  // allowed.
  const float contrast_value = contrast >= 0 ? std::min(std::max(contrast, 0.2f), 3.0f) : 1.0f;
  const float saturation_value = saturation >= 0 ? std::min(saturation, 3.0f) : 1.0f;
  const bool in_force = contrast >= 0 || saturation >= 0;
  // Contrast and saturation are also written in the first frame after an override ends. With a
  // contrast of 1.4 that is then unset, that frame puts 1 back, and from the next one on the
  // cameras' own values are left alone.
  const bool touch_cs = in_force || local.in_force;
  std::vector<eng::Entity> graded;
  for (auto [e, g] : world.query<const eng::ColorGrading>()) graded.push_back(e);
  for (eng::Entity e : graded) {
    const eng::ColorGrading& g = *world.get<eng::ColorGrading>(e);
    eng::ColorGrading next = g;
    // Compared with the value stored on the camera, not with last frame's target, so a slow drift
    // adds up until it passes the tolerance and is written.
    auto moved = [](float a, float b) { return std::fabs(a - b) > 0.0001f; };
    if (moved(g.global.exposure, exposure)) next.global.exposure = exposure;
    if (moved(g.global.temperature, warmth)) next.global.temperature = warmth;
    if (moved(g.global.tint, tint)) next.global.tint = tint;
    if (touch_cs) {
      if (g.midtones.contrast != contrast_value) next.midtones.contrast = contrast_value;
      if (g.global.post_saturation != saturation_value) next.global.post_saturation = saturation_value;
    }
    // Write access is taken only for a camera whose grading differs, so the others are not
    // touched.
    if (!(next == g)) *world.get_mut<eng::ColorGrading>(e) = next;
  }
  local.in_force = in_force;
}

namespace {

void apply_shadows(eng::World& world) {
  struct Local {
    // The cascade count and shadow distance last put on the lights; empty before the first time.
    std::optional<std::pair<std::uint32_t, float>> applied;
  };
  Local& local = world.local<Local>();
  if (split_view_count(world) >= 2) return;
  const Settings& s = world.resource<Settings>();
  const bool changed = world.resource_changed<Settings>();
  const ShadowPlan plan = shadow_plan(s.shadows);
  if (changed)
    if (const auto* map = world.try_resource<eng::DirectionalLightShadowMap>(); map && map->size != plan.map_size)
      world.resource_mut<eng::DirectionalLightShadowMap>().size = plan.map_size;
  // Off and low share one cascade and a distance of 30, so switching between them only flips
  // shadows_enabled and leaves the lights' cascades in place.
  const bool is_new = !local.applied || local.applied->first != plan.cascades || local.applied->second != plan.max_distance;
  eng::render::CascadeSettings cascades;
  cascades.count = plan.cascades;
  cascades.min_distance = 0.1f;
  cascades.max_distance = plan.max_distance;
  cascades.first_cascade_far_bound = plan.first_far_bound;
  cascades.overlap_proportion = 0.2f;
  bool visited = false, configured = false;
  std::vector<eng::Entity> lights;
  for (auto [e, light] : world.query<const eng::DirectionalLight>()) lights.push_back(e);
  for (eng::Entity e : lights) {
    // These two lights are passed over by name, so neither their shadow switch nor their cascades
    // follow the setting.
    if (const auto* name = world.get<eng::Name>(e); name && (name->value == "gun preview light" || name->value == "lightning"))
      continue;
    // A light that appears between settings changes must be set up too, or it would keep the
    // shadows it was spawned with.
    const bool added = world.is_added<eng::DirectionalLight>(e);
    if (!changed && !added) continue;
    visited = visited || changed;
    if (world.get<eng::DirectionalLight>(e)->shadows_enabled != plan.on)
      world.get_mut<eng::DirectionalLight>(e)->shadows_enabled = plan.on;
    if (added || is_new) {
      world.commands().insert(e, eng::CascadeShadowConfig{cascades});
      configured = true;
    }
  }
  // Noted only when a light was dealt with. After a change in a world without such lights the plan
  // still counts as new, so the next pass that finds one gives it the cascades.
  if (visited || configured) local.applied = std::pair{plan.cascades, plan.max_distance};
}

void apply_camera_effects(eng::World& world) {
  const Settings& s = world.resource<Settings>();
  const bool changed = world.resource_changed<Settings>();
  const AntiAliasing aa = s.anti_aliasing;
  // The curve comes from the start-up switches, not from a setting, so it stays the same for the
  // whole run unless that resource is replaced.
  const eng::Tonemapping curve = tonemapper_from_env(world.resource<SettingsEngineSwitches>().tonemapper);
  const bool bloom_on = s.bloom;
  auto cmds = world.commands();
  // The gun cameras: the first player's (the one marked for the whole game)
  // and those of split screen's further slots.
  std::vector<eng::Entity> gun_cameras;
  for (auto [e, marker] : world.query<const player::ViewModelCamera>())
    if (changed || world.is_added<player::ViewModelCamera>(e)) gun_cameras.push_back(e);
  // A camera with both markers was taken by the loop above; leaving it out here keeps it from
  // being handled twice.
  for (auto [e, slot] : world.query<const splitscreen::SlotViewModelCamera>(eng::Without<player::ViewModelCamera>{}))
    if (changed || world.is_added<splitscreen::SlotViewModelCamera>(e)) gun_cameras.push_back(e);
  for (eng::Entity e : gun_cameras) {
    const auto* msaa = world.get<eng::Msaa>(e);
    const bool fxaa = world.has<eng::Fxaa>(e);
    // Each case compares what the camera has with what it should have, and queues changes only on
    // a difference. FXAA and multisampling exclude each other: going from 2 samples to FXAA
    // removes Msaa and then inserts Fxaa.
    switch (aa) {
      case AntiAliasing::Off:
        if (msaa || fxaa) cmds.remove<eng::Msaa, eng::Fxaa>(e);
        break;
      case AntiAliasing::Fxaa:
        if (msaa || !fxaa) {
          cmds.remove<eng::Msaa>(e);
          cmds.insert(e, eng::Fxaa{});
        }
        break;
      case AntiAliasing::MsaaOff:
        // Unlike Off, which takes the component away, this keeps an explicit Msaa with one sample
        // on the camera.
        if (!msaa || msaa->samples != 1 || fxaa) {
          cmds.remove<eng::Fxaa>(e);
          cmds.insert(e, eng::Msaa{1});
        }
        break;
      case AntiAliasing::Msaa2:
        if (!msaa || msaa->samples != 2 || fxaa) {
          cmds.remove<eng::Fxaa>(e);
          cmds.insert(e, eng::Msaa{2});
        }
        break;
    }
    const auto* tm = world.get<eng::Tonemapping>(e);
    if (!tm || *tm != curve) cmds.insert(e, curve);
    const bool has_bloom = world.has<eng::Bloom>(e);
    // Bloom is added only where it is missing, so a camera that already has it keeps its values.
    if (bloom_on && !has_bloom) cmds.insert(e, settings_bloom());
    if (!bloom_on && has_bloom) cmds.remove<eng::Bloom>(e);
  }
  if (split_view_count(world) > 1) return;
  // The screen-space effect is for baked lighting only: with ray-traced lighting on it is removed
  // even if the setting asks for it.
  const bool ssao_on = s.rt_lighting == settings::RtLighting::Off && s.ambient_occlusion;
  for (auto [e, marker] : world.query<const player::MainCamera>()) {
    if (!changed && !world.is_added<player::MainCamera>(e)) continue;
    const bool has = world.has<eng::ScreenSpaceAmbientOcclusion>(e);
    // A camera that already has the effect keeps the quality and thickness it was given; new
    // tunables count when it is next inserted.
    if (ssao_on && !has) {
      const float q = round_half_away(tune::get(settings_engine::tunable::kSsaoQuality));
      // Converting a float that int cannot hold is undefined in C++, so NaN and both ends are
      // handled before the cast. 2.6 was rounded to 3 and stays, NaN gives 0, and 7 falls outside
      // the four levels and becomes 2 on the next line.
      int level = std::isnan(q) ? 0 : q >= 2147483647.0f ? 2147483647 : q <= -2147483648.0f ? -2147483647 - 1 : int(q);
      if (level < 0 || level > 3) level = 2;
      cmds.insert(e, player::ambient_occlusion(static_cast<eng::SsaoQuality>(level), tune::get(settings_engine::tunable::kSsaoThickness)));
    } else if (!ssao_on && has) {
      cmds.remove<eng::ScreenSpaceAmbientOcclusion>(e);
    }
  }
}

void apply_prop_shadows_and_draw_distance(eng::World& world) {
  struct Local {
    float due = 0.0f;
  };
  Local& local = world.local<Local>();
  // Paced on the real clock: the static models of a match arrive while the
  // settle gate holds the game clock, and get their settings under the hold.
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  // At most about one pass a second, since walking all the static models is costly, but a settings
  // change goes through at once. The zero start lets the first run pass.
  if (now < local.due && !world.resource_changed<Settings>()) return;
  // Set before the search for the root, so a world without static models is also searched only
  // once a second.
  local.due = now + 1.0f;
  std::optional<eng::Entity> root;
  for (auto [e, name] : world.query<const eng::Name>())
    if (name.value == "static models") {
      root = e;
      break;
    }
  if (!root) return;
  const Settings& s = world.resource<Settings>();
  // With two or more views the props are marked as casting no shadows whatever the setting says.
  const bool shadows = s.prop_shadows && split_view_count(world) < 2;
  const float factor = s.draw_distance;
  auto cmds = world.commands();
  for (eng::Entity e : eng::descendants_of(world, *root)) {
    if (!world.is_alive(e)) continue;
    // An entity whose shadow is cast by a proxy keeps its mark as it is; its draw distance below
    // still follows the setting.
    if (!world.has<::world::ShadowViaProxy>(e)) {
      const bool marked = world.has<eng::NotShadowCaster>(e);
      if (shadows && marked) cmds.remove<eng::NotShadowCaster>(e);
      if (!shadows && !marked) cmds.insert(e, eng::NotShadowCaster{});
    }
    const auto* range = world.get<eng::VisibilityRange>(e);
    if (!range) continue;
    const auto* kept = world.get<BaseRange>(e);
    // The unscaled range is kept beside the scaled one. With an end of 100 and a factor of 0.5 the
    // end becomes 50 and stays there; scaling the current range instead would give 25 on the next
    // pass, and a factor of 1 could not bring 100 back.
    const BaseRange base = kept ? *kept : BaseRange{range->start_margin, range->end_margin, range->use_aabb};
    const eng::VisibilityRange wanted{base.start_margin, base.end_margin * factor, base.use_aabb};
    if (wanted != *range) cmds.insert(e, wanted, base);
  }
}

void apply_window_settings(eng::World& world) {
  struct Local {
    // The monitor text last acted on; empty before the first pass.
    std::optional<std::string> monitor;
  };
  Local& local = world.local<Local>();
  if (!world.resource_changed<Settings>()) return;
  const SettingsEngineSwitches& switches = world.resource<SettingsEngineSwitches>();
  // The start-up has fixed the window itself, so no setting may change its mode, size or present
  // mode.
  if (switches.start_up_window) return;
  std::optional<eng::Entity> primary;
  for (auto [e] : world.query<>(eng::With<eng::Window, eng::PrimaryWindow>{})) primary = e;
  if (!primary) return;
  const Settings& s = world.resource<Settings>();
  // Without a monitor list the count is 0, and a monitor chosen by number falls back to the
  // current one.
  const std::size_t monitors = world.try_resource<eng::Monitors>() ? world.resource<eng::Monitors>().list.size() : 0;
  const eng::WindowMode wanted = wanted_window_mode(s, monitors);
  std::optional<glm::uvec2> size;
  if (s.resolution) size = glm::uvec2{s.resolution->first, s.resolution->second};
  const std::string_view r_monitor = s.monitor;
  const eng::MonitorSelection selection = monitor_selection(r_monitor, monitors);
  eng::Window& w = *world.get_mut<eng::Window>(*primary);
  if (!(w.mode == wanted)) w.mode = wanted;
  // The window is moved only when the monitor setting itself changes, or on the first pass.
  // Centring it on every change would undo the player's own placing whenever some other setting is
  // touched.
  if (!local.monitor || *local.monitor != r_monitor) {
    local.monitor = std::string(r_monitor);
    if (wanted.kind == eng::WindowMode::Kind::Windowed && !switches.window_position &&
        selection.kind != eng::MonitorSelection::Kind::Current)
      w.position = eng::WindowPosition::centered(selection);
  }
  // Only a windowed window takes its size from here; in fullscreen the resolution travels inside
  // the mode that wanted_window_mode builds.
  if (wanted.kind == eng::WindowMode::Kind::Windowed && size && w.size != *size) w.size = *size;
  if (!switches.perf_novsync) {
    const eng::PresentMode mode = s.vsync ? eng::PresentMode::AutoVsync : eng::PresentMode::AutoNoVsync;
    if (w.present_mode != mode) w.present_mode = mode;
  }
  // Comes after the vsync choice, so whatever it writes to the window stands.
  perf::present_settings_apply(switches.present, w);
}

void frame_rate_cap(eng::World& world) {
  struct Local {
    std::optional<std::chrono::steady_clock::time_point> last;
  };
  Local& local = world.local<Local>();
  // The steady clock never runs backwards, so a change of the system time cannot stretch or skip a
  // wait.
  auto now = std::chrono::steady_clock::now();
  const float max_fps = settings::settings_of(world).max_fps;
  const bool allowed = !world.resource<SettingsEngineSwitches>().start_up_window;
  // The first frame has nothing to measure from and is not held back.
  if (local.last) {
    const double elapsed = std::chrono::duration<double>(now - *local.last).count();
    const double wait = frame_cap_wait(max_fps, elapsed, allowed);
    if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      // Read again after the sleep, so the next frame is measured from the end of the wait. With
      // the old time the sleep would count as part of the next frame's work, and that frame would
      // wait too little.
      now = std::chrono::steady_clock::now();
    }
  }
  local.last = now;
}

}  // namespace

eng::render::Tonemapping tonemapper_from_env(std::optional<std::string_view> value) {
  // An unset variable equals neither text and so ends at AgX, as does any unknown or differently
  // cased name.
  if (value == "tony") return eng::render::Tonemapping::TonyMcMapface;
  if (value == "aces") return eng::render::Tonemapping::AcesFitted;
  return eng::render::Tonemapping::AgX;
}

eng::render::Bloom settings_bloom() {
  eng::render::Bloom b;
  b.intensity = 0.15f;
  b.low_frequency_boost = 0.7f;
  b.low_frequency_boost_curvature = 0.95f;
  b.high_pass_frequency = 1.0f;
  b.prefilter = {0.0f, 0.0f};
  b.composite_mode = eng::render::BloomCompositeMode::EnergyConserving;
  b.max_mip_dimension = 512;
  b.scale = {1.0f, 1.0f};
  return b;
}

// High matches no branch and keeps ShadowPlan's own defaults; ultra starts from the same defaults
// and replaces the cascade count and the distance by tunables.
ShadowPlan shadow_plan(settings::ShadowQuality shadows) {
  using Q = settings::ShadowQuality;
  ShadowPlan p;
  if (shadows == Q::Off) p = {1024, 1, 30.0f, false, 12.0f};
  else if (shadows == Q::Low) p = {1024, 1, 30.0f, true, 12.0f};
  else if (shadows == Q::Medium) p = {1024, 2, 60.0f, true, 12.0f};
  if (shadows == Q::Ultra) {
    const float c = round_half_away(tune::get(settings_engine::tunable::kShadowsUltraCascades));
    // Clamped before the cast, because a negative or huge float has no valid unsigned value. 2.5
    // rounds to 3, 9 becomes 4, and NaN becomes 1.
    p.cascades = std::isnan(c) ? 1u : static_cast<std::uint32_t>(std::min(std::max(c, 1.0f), 4.0f));
    const float d = tune::get(settings_engine::tunable::kShadowsUltraDistance);
    p.max_distance = std::isnan(d) ? 20.0f : std::min(std::max(d, 20.0f), 300.0f);
  }
  const float first = tune::get_live(settings_engine::tunable::kShadowsFirst, shadows == Q::Ultra ? 10.0f : 12.0f);
  // Has to follow the ultra branch, as the upper limit is the final shadow distance: with low's
  // distance of 30, a first bound of 50 becomes 30. The distance is never below 20 for ultra, so
  // the range from 2 is not empty there.
  p.first_far_bound = std::isnan(first) ? 2.0f : std::min(std::max(first, 2.0f), p.max_distance);
  return p;
}

// Reads "primary" or a zero-based number with an optional "+". With two monitors "1" picks the
// second one, while "2", "+", "++1" and an empty text all give the current monitor.
eng::MonitorSelection monitor_selection(std::string_view r_monitor, std::size_t monitor_count) {
  if (r_monitor == "primary") return eng::MonitorSelection::primary();
  std::string_view digits = r_monitor;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return eng::MonitorSelection::current();
  std::uint64_t n = 0;
  for (char c : digits) {
    // Stops before the next step could overflow: up to this limit n * 10 + 9 still fits in 64
    // bits. Without it a very long number could wrap round to a small, valid index.
    if (n > (UINT64_MAX - 9) / 10) return eng::MonitorSelection::current();
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n < monitor_count ? eng::MonitorSelection::at(static_cast<std::size_t>(n)) : eng::MonitorSelection::current();
}

// Borderless takes no resolution, fullscreen asks for a video mode only when one was parsed, and
// any other display mode gives a plain window.
eng::WindowMode wanted_window_mode(const settings::Settings& s, std::size_t monitor_count) {
  const eng::MonitorSelection sel = monitor_selection(s.monitor, monitor_count);
  if (s.display_mode == settings::DisplayMode::Borderless) return eng::WindowMode::borderless(sel);
  if (s.display_mode == settings::DisplayMode::Fullscreen) {
    std::optional<eng::VideoMode> video;
    if (s.resolution) video = eng::VideoMode{glm::uvec2{s.resolution->first, s.resolution->second}, 32, 0};
    return eng::WindowMode::fullscreen(sel, video);
  }
  return eng::WindowMode::windowed();
}

float grading_exposure(const settings::Settings& s, const tune::ShowcasePreset* preset) {
  float gamma = s.gamma;
  // The lower limit keeps the logarithm finite, since log2 of 0 is minus infinity and that of a
  // negative number is NaN. A gamma of 1 adds no exposure, 2 adds one stop and 0.3 takes away
  // about 1.74.
  gamma = std::isnan(gamma) ? 0.3f : std::min(std::max(gamma, 0.3f), 3.0f);
  return std::log2(gamma) + tune::map_exposure(preset);
}

double frame_cap_wait(float max_fps, double elapsed_seconds, bool capped_allowed) {
  // Written as a negated comparison so that NaN, too, means no cap, like 0 and anything else below
  // 1.
  if (!(max_fps >= 1.0f) || !capped_allowed) return 0.0;
  const double frame = 1.0 / static_cast<double>(max_fps);
  // At 60 frames a second a frame lasts about 16.7 ms, so after 10 ms the wait is about 6.7 ms; a
  // frame that is already late waits for nothing and is not made up for later.
  return elapsed_seconds < frame ? frame - elapsed_seconds : 0.0;
}

SettingsEngineSwitches SettingsEngineSwitches::from_env() {
  SettingsEngineSwitches s;
  // For the window's size and position only the presence of the variable counts here; the last
  // three switches keep the text itself, or none when unset.
  s.start_up_window = base::env_present("TARNWICK_RES");
  s.window_position = base::env_present("TARNWICK_WINPOS");
  s.perf_novsync = perf::perf_option_set_env("novsync");
  s.present = perf::PresentSwitches::from_env();
  s.tonemapper = base::env_text("TARNWICK_TONEMAPPER");
  s.film_tint = base::env_text("TARNWICK_FILMTINT");
  s.lighting = base::env_text("TARNWICK_LIGHTING");
  return s;
}

void SettingsEnginePlugin::build(eng::App& app) {
  // Switches already in the world are kept as they are, so a caller can fix them before the plugin
  // is built and the environment is then not read.
  if (!app.world().has_resource<SettingsEngineSwitches>()) {
    SettingsEngineSwitches switches = SettingsEngineSwitches::from_env();
    // A simulated run is treated like a start-up window, which turns off both the window settings
    // and the frame rate cap.
    switches.start_up_window = switches.start_up_window || dev::sim_run(app.world()).on;
    app.insert_resource(std::move(switches));
  }
  app.world().init_resource<Settings>();
  app.init_resource<SettingsApplications>();
  app.add_message<settings::Set>();
  // The frame's sets are applied once the menus have taken the frame's input
  // (the menus order themselves before the set), and before the settings'
  // appliers act on them: a click on a settings page is applied, and acts,
  // in the frame of the click.
  app.add_systems(eng::Update, {apply_setting_sets, settings_watch})
      .chain()
      .in_set(MenuSyncSet::Sync)
      .in_set(state::Step::Settings)
      .reads<eng::Messages<settings::Set>>()
      .reads<settings_engine::SettingsEngineSwitches>()
      .writes<settings::Settings>()
      .writes<settings_engine::SettingsSnapshot, settings_engine::WatchFlags>();
  app.add_systems(eng::Update, apply_settings)
      .in_set(ApplySet::Frame)
      .writes<SettingsApplications, audio::Mixer>()
      .in_set(state::Step::Settings)
      .reads<settings::Settings>();
  app.init_resource<ExposureOffset>();
  app.add_systems(eng::Update, apply_color_grading)
      .in_set(ApplySet::Frame)
      .in_set(state::Step::Settings)
      .reads<ExposureOffset, tune::ShowcasePresetInForce>()
      .reads<settings::Settings>()
      .writes<eng::render::ColorGrading>();
  // Chained in the order the tie-break by name ran them: the shadows and the
  // camera effects both write the cascades. The water's copies, which name
  // entities and read the sun these touch, follow them.
  app.add_systems(eng::Update, {apply_camera_effects, apply_prop_shadows_and_draw_distance, apply_shadows})
      .in_set(ApplySet::Frame)
      .chain()
      .in_set(state::Step::Settings)
      .in_set(ApplySet::CameraEffects)
      .reads<eng::Children, eng::DirectionalLightShadowMap, eng::Name, eng::RealTime, eng::VisibilityRange,
             eng::render::Tonemapping, player::MainCamera, player::ViewModelCamera, splitscreen::SlotViewModelCamera,
             settings::Settings,
             settings_engine::BaseRange>()
      .writes<eng::CascadeShadowConfig, eng::DirectionalLight, eng::NotShadowCaster, eng::render::Fxaa,
              eng::render::Msaa, eng::render::ScreenSpaceAmbientOcclusion>()
      .reads<settings_engine::SettingsEngineSwitches, splitscreen::LocalPlayerCount>()
      // The cameras and lights by the names the last frame gave; the
      // water's copies named after them are none of them.
      .reads_previous<eng::Name>();
  // The window's mode, place, size and present settings follow the settings,
  // after the shadows.
  app.add_systems(eng::Update, apply_window_settings)
      .in_set(ApplySet::Frame)
      .in_set(settings::SettingsSet::Window)
      .in_set(state::Step::Settings)
      .reads<eng::Monitors, settings::Settings>()
      .reads<settings_engine::SettingsEngineSwitches>()
      .writes<eng::Window>();
  // Both this system and apply_settings put back a whole copy of the mixer, so they must not
  // overlap: the group levels go in first and the master level is set on top of them.
  app.add_systems(eng::Update, mute_when_unfocused)
      .in_set(ApplySet::Frame)
      .after(apply_settings)
      .writes<audio::Mixer>()
      .in_set(state::Step::Settings)
      .reads<eng::Window, settings::Settings>();
  // Waits in Last, so the time measured takes in the work the frame has done before it.
  app.add_systems(eng::Last, frame_rate_cap)
      .reads<settings::Settings, SettingsEngineSwitches>()
      .in_set(state::Step::Draw);
}

}  // namespace settings_engine
