#pragma once
// The performance switches and reports (TARNWICK_PERF) and the held view
// for timed runs (TARNWICK_HOLDVIEW); the timed setting changes are
// harness/perf/. Without those variables the plugin adds nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "game/perf/present.hpp"
#include "game/perf/report.hpp"
#include "game/taa/taa.hpp"

namespace eng {
struct RenderDiagnostics;
struct GpuSpanTimes;
}  // namespace eng

namespace perf {

struct PerfPlugin : eng::Plugin {
  void build(eng::App& app) override;
  void finish(eng::App& app) override;
};

// Frame times of the report (milliseconds).
struct FrameTimes {
  std::vector<float> frames;  // since the last report
  std::vector<float> run;     // every frame after the warm-up
  bool started = false;
  float start = 0;
  float next_report = 0;
};
// Per-frame counts of what was redone.
struct Redone {
  std::uint32_t frames = 0, ui_nodes = 0, images = 0, materials = 0, meshes = 0;
  std::uint64_t fx_draws = 0, fx_sprites = 0;  // effect batches drawn and their sprites
};

// What the report took of the GPU span series at its last window: each
// series' count and total then, and the span frames then.
struct GpuSeen {
  std::map<std::string, std::pair<std::uint64_t, double>, std::less<>> series;
  std::uint64_t frames = 0;
};
// The GPU time spans the renderer published since `seen` (which is brought
// up to now): one pass for every "render/<name>/elapsed_gpu" series with a
// measurement in the window, its average over the window's measurements. A
// camera that stopped drawing keeps its series but drops out here.
GpuWindow gpu_window(const eng::RenderDiagnostics& diagnostics, const eng::GpuSpanTimes& times, GpuSeen& seen);

// Resource: "nohud" in TARNWICK_PERF, read when the plugin is built: the
// HUD is not drawn.
struct HudHidden {
  bool hidden = false;
};
// The world's switch; false in a world without it.
bool perf_hide_hud(const eng::World& world);

// TARNWICK_PERFOLD's list: dev::perf_old_paths.
// TARNWICK_HITCH: the slow-frame threshold in milliseconds (100 by default).
float perf_hitch_ms();

// TARNWICK_HOLDVIEW: x, y, z (base-game inches), yaw, pitch (degrees) and
// an optional yaw rate (degrees a second).
struct HoldView {
  float x = 0, y = 0, z = 0, yaw = 0, pitch = 0, yaw_rate = 0;
};
std::optional<HoldView> parse_holdview(std::string_view text);
// TARNWICK_SHADOWTRY: cascade count, distance (m), shadow-map size.
struct ShadowTry {
  std::uint32_t cascades = 0;
  float distance = 0;
  std::uint32_t map_size = 0;
};
std::optional<ShadowTry> parse_shadowtry(std::string_view text);
// TARNWICK_GPUCLUSTER: the engine's GPU light clustering stays on only for exactly "1".
bool gpu_clustering_kept(std::optional<std::string_view> text);
// TARNWICK_SHADOWFILTER: exactly "hardware", "gaussian" or "temporal", else none.
std::optional<taa::ShadowFiltering> shadow_filter_from(std::optional<std::string_view> text);

// Resource: the switches the perf systems apply each frame, read as the
// plugin is built; one inserted before is kept.
struct PerfSwitches {
  std::optional<ShadowTry> shadow_try;                // TARNWICK_SHADOWTRY
  PresentSwitches present;                            // TARNWICK_FRAMELATENCY, TARNWICK_PRESENT
  std::optional<taa::ShadowFiltering> shadow_filter;  // TARNWICK_SHADOWFILTER
  static PerfSwitches from_env();
};

}  // namespace perf
