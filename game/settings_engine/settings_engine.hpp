#pragma once
// The player's settings put onto the engine: the parsed values others read
// (applied.hpp), the cameras' anti-aliasing, tone mapping, bloom and ambient
// occlusion, the colour grading, the sun's shadows, the static models'
// shadows and draw distance, the primary window and the frame-rate cap. Each system acts in
// the frames in which the setting store changed (and on its first run);
// cameras and lights that appear later are set up in their first frame.
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/render/post/effects.hpp"
#include "engine/window/window.hpp"
#include "game/perf/present.hpp"
#include "game/settings/settings.hpp"
#include "game/tune/map_look.hpp"

namespace settings_engine {

struct SettingsEnginePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Resource: how many times the settings' applier has acted (on its first
// run and in every frame the setting store changed).
struct SettingsApplications {
  std::uint64_t count = 0;
};

// The environment switches the settings' systems honour, read as the plugin
// is built (a resource inserted before it is kept).
struct SettingsEngineSwitches {
  // TARNWICK_RES present, or a simulation run (dev::SimRun, added by the
  // plugin): the window start-up made stands and the frame rate is not capped.
  bool start_up_window = false;
  bool window_position = false;  // TARNWICK_WINPOS present: the window is not centred on its monitor
  bool perf_novsync = false;     // TARNWICK_PERF names "novsync": the present mode is left to it
  perf::PresentSwitches present;
  std::optional<std::string> tonemapper;  // TARNWICK_TONEMAPPER
  // TARNWICK_FILMTINT and TARNWICK_LIGHTING: r_filmtint and r_lighting, set
  // once over the first values read from the player's file.
  std::optional<std::string> film_tint;
  std::optional<std::string> lighting;
  static SettingsEngineSwitches from_env();
};

// The colour grading's system: the settings' exposure plus ExposureOffset,
// the map's warmth and tint; the hub's exposure runs after it.
void apply_color_grading(eng::World& world);

// The visibility range a static model had before the draw distance scaled
// it, so that every scaling starts from the unscaled range.
struct BaseRange {
  glm::vec2 start_margin{0.0f, 0.0f};
  glm::vec2 end_margin{0.0f, 0.0f};
  bool use_aabb = false;
  friend bool operator==(const BaseRange&, const BaseRange&) = default;
};

// The tone-mapping curve TARNWICK_TONEMAPPER selects: "tony", "aces", else AgX.
eng::render::Tonemapping tonemapper_from_env(std::optional<std::string_view> value);
using settings::AntiAliasing;
// The bloom the settings insert.
eng::render::Bloom settings_bloom();

// The sun's shadows the shadow setting asks for.
struct ShadowPlan {
  std::uint32_t map_size = 2048;
  std::uint32_t cascades = 2;
  float max_distance = 80.0f;
  bool on = true;
  float first_far_bound = 12.0f;
};
ShadowPlan shadow_plan(settings::ShadowQuality shadows);

// Window: the monitor r_monitor selects among `monitor_count`, the mode the
// display mode asks for.
eng::MonitorSelection monitor_selection(std::string_view r_monitor, std::size_t monitor_count);
eng::WindowMode wanted_window_mode(const settings::Settings& s, std::size_t monitor_count);

// The exposure of the colour grading from the gamma (0.3 to 3, in stops) and
// the per-map exposure with `preset` in force (null: none).
float grading_exposure(const settings::Settings& s, const tune::ShowcasePreset* preset);

// The frame-rate cap's wait: how long to sleep after `elapsed` seconds of a
// frame under `max_fps` (0 when uncapped or late).
double frame_cap_wait(float max_fps, double elapsed_seconds, bool capped_allowed);

}  // namespace settings_engine
