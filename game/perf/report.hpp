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
// The two GPU lines from the timed passes (name, ms), in any order.
std::pair<std::string, std::string> gpu_lines(std::vector<std::pair<std::string, double>> passes);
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
// kinematic, static, standalone) its proxies and those moved this step.
struct ColliderTreeStep {
  std::array<std::uint64_t, 4> total{};
  std::array<std::uint64_t, 4> moved{};
};
struct ColliderTreeSums {
  std::array<std::uint64_t, 4> moved{};
  std::uint32_t steps = 0;
  // The rebuilds of the report period begun at `rebuilds_since` (seconds;
  // none before the first step): per tree the steps that rebuilt it and the
  // most proxies moved in one of them, with that step's total.
  std::optional<double> rebuilds_since;
  std::uint64_t rebuild_period_steps = 0;
  std::array<std::uint64_t, 4> rebuilds{}, most_moved{}, most_moved_of{};
};
// The report period of the rebuild summary, as the report's (seconds).
inline constexpr double kColliderRebuildPeriod = 5.0;
// Adds one step, made `now` seconds into the run, to the sums and gives its
// lines. A tree of more than 50 proxies with more than 15% of them moved
// rebuilds; once a report period has passed, one line sums up its rebuilds
// (none when nothing rebuilt). Every 300th step the summary of the averages
// (the sums then start again).
std::vector<std::string> collider_tree_lines(ColliderTreeSums& sums, const ColliderTreeStep& step, double now);

}  // namespace perf
