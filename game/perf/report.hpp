#pragma once
// The performance report's switches, numbers and log lines (each text here
// is a whole line, "perf: " included).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace perf {

// Which parts of the scene or the rendering a run leaves out.
struct Without {
  bool vsync = false, shadows = false, ssao = false, viewmodel = false, vm_post = false, offscreen = false,
       clutter_shadows = false, fx = false, cascades2 = false, prop_shadows = false, props = false, ads = false;
  friend bool operator==(const Without&, const Without&) = default;
};
// From the words of TARNWICK_PERF.
Without without_from(std::string_view list);
// "Without { vsync: false, ... }".
std::string without_debug(const Without& w);

struct FrameStats {
  float avg = 0, median = 0, p95 = 0, worst = 0;
};
// For a non-empty list.
FrameStats frame_stats(std::span<const float> values);
// The value at floor((99n - 99) / 100) of the sorted list.
float frame_p99(std::span<const float> values);

struct SceneCounts {
  std::uint64_t entities = 0, meshes = 0, not_casting = 0, ui_nodes = 0, colliders = 0, sounds = 0, pawns = 0;
};
std::string frame_line(const FrameStats& s, const SceneCounts& c);
std::string hitch_line(float ms, float since_start);
std::string changes_line(std::uint32_t frames, std::uint32_t ui_nodes, std::uint32_t images, std::uint32_t materials,
                         std::uint32_t meshes);
// "perf: effect draws per frame 3.0, 41.5 sprites": the effect-sprite
// batches drawn (shown and holding sprites) and their sprites, per frame.
std::string effects_line(std::uint32_t frames, std::uint64_t draws, std::uint64_t sprites);
// The two CPU lines: main and render ms, all-threads Mcycles; thread Mcycles.
std::pair<std::string, std::string> cpu_lines(double main_ms, double render_ms, double all_mcycles, double main_mcycles,
                                              double render_mcycles);
// The GPU time spans of one report window: each span's average over the
// frames it was measured in (`frames` of them), and the frames the window
// had (frames drawn with spans published).
struct GpuPass {
  std::string name;
  double ms = 0;
  std::uint64_t frames = 0;
};
struct GpuWindow {
  std::vector<GpuPass> passes;  // in any order
  std::uint64_t frames = 0;
};
// The two GPU lines of a window: the GPU time a frame of the window spent in
// its timed passes (the top-level spans: the per-camera ones when there are
// any, their nested spans not counted twice), and every span's average over
// the frames it was measured in, largest first, with how many of the
// window's frames those were when not all of them.
std::pair<std::string, std::string> gpu_lines(GpuWindow window);
// The run summary and the histogram of its frame times.
std::pair<std::string, std::string> run_lines(std::span<const float> run);

// The mesh census: one entry per mesh entity, under the name of its
// top-level owner; the lines of the 16 owners with the most meshes (ties in
// name order) and of the owners with blended meshes in view.
struct MeshSighting {
  std::string owner;
  bool skinned = false;
  bool blended_visible = false;
};
std::vector<std::string> mesh_owner_lines(std::span<const MeshSighting> meshes);

// The collider trees' report, one step at a time: per tree (dynamic,
// kinematic, static, standalone) its proxies and those moved this step, and
// the engine's upkeep of the trees so far (whole rebuilds and partial
// reinsertions since the world was made) with the shares of changed leaves
// that start each.
struct ColliderTreeStep {
  std::array<std::uint64_t, 4> total{};
  std::array<std::uint64_t, 4> moved{};
  std::uint64_t rebuilds = 0, reinsertions = 0;
  float rebuild_share = 0.45f, reinsert_share = 0.15f;
};
struct ColliderTreeSums {
  std::array<std::uint64_t, 4> moved{};
  std::uint32_t steps = 0;
  // The report period begun at `period_since` (seconds; none before the
  // first step): its steps, the upkeep counts at its start, and per tree the
  // most proxies moved in one of its steps, with that step's total.
  std::optional<double> period_since;
  std::uint64_t period_steps = 0;
  std::uint64_t rebuilds_before = 0, reinsertions_before = 0;
  std::array<std::uint64_t, 4> most_moved{}, most_moved_of{};
};
// The report period of the upkeep summary, as the report's (seconds).
inline constexpr double kColliderRebuildPeriod = 5.0;
// Adds one step, made `now` seconds into the run, to the sums and gives its
// lines: once a report period has passed, one line sums up the trees'
// upkeep in it (none when the engine neither rebuilt nor reinserted), with
// the most moved in one step of each tree that moved; every 300th step the
// summary of the averages (the sums then start again).
std::vector<std::string> collider_tree_lines(ColliderTreeSums& sums, const ColliderTreeStep& step, double now);

}  // namespace perf
