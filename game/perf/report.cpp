/*
 * Turns switch words, frame times, pass timings and mesh and collider tallies into values and
 * finished log lines. The functions return their text and leave the logging to the caller.
 * frame_stats does the sorting and averaging behind run_lines, and its result is also what
 * frame_line prints. Only collider_tree_lines carries state from call to call, in sums its caller
 * owns, so it needs the same object passed in for each step.
 */
#include "game/perf/report.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <map>

#include <fmt/format.h>

#include "game/perf/present.hpp"

namespace perf {
namespace {

// Ascending in IEEE 754 total order (NaNs of either sign at the ends).
std::vector<float> sorted_copy(std::span<const float> values) {
  std::vector<float> v(values.begin(), values.end());
  // Plain < gives no consistent order once a NaN is present, which std::sort requires. The total
  // order puts a positive NaN last, so it surfaces as the worst value.
  std::sort(v.begin(), v.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
  return v;
}

}  // namespace

// Each flag scans the whole list again, so word order and repeats do not matter, and unknown words
// are ignored.
Without without_from(std::string_view list) {
  Without w;
  w.vsync = perf_option_set(list, "novsync");
  w.shadows = perf_option_set(list, "noshadows");
  w.ssao = perf_option_set(list, "nossao");
  // "vmpost" sets this flag as well as vm_post, so vm_post is never true here without viewmodel.
  w.viewmodel = perf_option_set(list, "noviewmodel") || perf_option_set(list, "vmpost");
  w.vm_post = perf_option_set(list, "vmpost");
  w.offscreen = perf_option_set(list, "offscreen");
  w.clutter_shadows = perf_option_set(list, "noclutshadows");
  w.fx = perf_option_set(list, "nofx");
  w.cascades2 = perf_option_set(list, "cascades2");
  w.prop_shadows = perf_option_set(list, "nopropshadows");
  w.props = perf_option_set(list, "noprops");
  w.ads = perf_option_set(list, "ads");
  return w;
}

std::string without_debug(const Without& w) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return fmt::format(
      "Without {{ vsync: {}, shadows: {}, ssao: {}, viewmodel: {}, vm_post: {}, offscreen: {}, clutter_shadows: {}, "
      "fx: {}, cascades2: {}, prop_shadows: {}, props: {}, ads: {} }}",
      b(w.vsync), b(w.shadows), b(w.ssao), b(w.viewmodel), b(w.vm_post), b(w.offscreen), b(w.clutter_shadows), b(w.fx),
      b(w.cascades2), b(w.prop_shadows), b(w.props), b(w.ads));
}

// The list must not be empty: n - 1 is unsigned and would wrap, and the average would divide by
// zero.
FrameStats frame_stats(std::span<const float> values) {
  const std::vector<float> v = sorted_copy(values);
  const std::size_t n = v.size();
  float sum = 0;
  for (float x : v) sum += x;
  FrameStats s;
  s.avg = sum / static_cast<float>(n);
  // Both indexes are cut down to a whole number, with no averaging between neighbours. With 4
  // values the median index is 1.5, cut to 1, the second smallest; with 100 values p95 reads index
  // 94.
  s.median = v[static_cast<std::size_t>(0.5f * static_cast<float>(n - 1))];
  s.p95 = v[static_cast<std::size_t>(0.95f * static_cast<float>(n - 1))];
  s.worst = v[n - 1];
  return s;
}

float frame_p99(std::span<const float> values) {
  const std::vector<float> v = sorted_copy(values);
  // Whole-number arithmetic keeps the index exact for long runs, where a float product could
  // round. For 200 values it is (19800 - 99) / 100 = 197; for one value it is 0. An empty list is
  // not allowed here either.
  return v[(99 * v.size() - 99) / 100];
}

std::string frame_line(const FrameStats& s, const SceneCounts& c) {
  return fmt::format(
      "perf: frame {:.2f} ms avg ({:.0f} fps), median {:.2f}, p95 {:.2f}, worst {:.2f}; {} entities ({} meshes, {} not "
      "casting shadows, {} UI nodes, {} colliders, {} sounds), {} pawns",
      s.avg, 1000.0f / s.avg, s.median, s.p95, s.worst, c.entities, c.meshes, c.not_casting, c.ui_nodes, c.colliders,
      c.sounds, c.pawns);
}

std::string hitch_line(float ms, float since_start) {
  return fmt::format("perf: {:.0f} ms frame at {:.1f} s into the match", ms, since_start);
}

std::string changes_line(std::uint32_t frames, std::uint32_t ui_nodes, std::uint32_t images, std::uint32_t materials,
                         std::uint32_t meshes) {
  // At least 1, so a report with no frames prints the plain counts instead of dividing by zero.
  const float f = static_cast<float>(std::max<std::uint32_t>(frames, 1));
  return fmt::format("perf: per frame {:.0f} UI nodes changed, {:.1f} images, {:.1f} materials, {:.1f} meshes added or modified",
                     static_cast<float>(ui_nodes) / f, static_cast<float>(images) / f, static_cast<float>(materials) / f,
                     static_cast<float>(meshes) / f);
}

std::string effects_line(std::uint32_t frames, std::uint64_t draws, std::uint64_t sprites) {
  // Double rather than float, since the counts are 64-bit sums.
  const double f = static_cast<double>(std::max<std::uint32_t>(frames, 1));
  return fmt::format("perf: effect draws per frame {:.1f}, {:.1f} sprites", static_cast<double>(draws) / f,
                     static_cast<double>(sprites) / f);
}

std::pair<std::string, std::string> cpu_lines(double main_ms, double render_ms, double all_mcycles, double main_mcycles,
                                              double render_mcycles) {
  return {fmt::format("perf: cpu {:.2f} ms main update, {:.2f} ms render schedule (waits included), {:.1f} Mcycles all "
                      "threads (per frame)",
                      main_ms, render_ms, all_mcycles),
          fmt::format("perf: thread Mcycles per frame: main {:.1f}, render {:.1f}", main_mcycles, render_mcycles)};
}

// Takes the window by value, so the sorting below works on this function's own copy.
std::pair<std::string, std::string> gpu_lines(GpuWindow window) {
  auto& passes = window.passes;
  // Largest average first, with the arguments swapped for descending order. Passes with equal
  // times keep the order they came in.
  std::stable_sort(passes.begin(), passes.end(), [](const GpuPass& a, const GpuPass& b) {
    return std::strong_order(b.ms, a.ms) < 0;
  });
  // One pass whose name starts with "cam" switches the total to count camera passes only.
  const bool cams = std::any_of(passes.begin(), passes.end(), [](const GpuPass& p) { return p.name.starts_with("cam"); });
  double sum = 0;
  for (const GpuPass& p : passes) {
    // A "/" in the name marks a nested span, whose time its parent already holds. Given "cam0",
    // "cam0/sky" and "blur", only "cam0" is summed; without any camera pass, "blur" would count.
    if (p.name.find('/') != std::string::npos) continue;
    if (cams && !p.name.starts_with("cam")) continue;
    // Each average covers only the frames the pass was measured in, so it is weighted back to a
    // sum before the division by the window's frames. A pass of 4 ms in 50 of 100 frames adds 2 ms
    // a frame to the total.
    sum += p.ms * static_cast<double>(p.frames);
  }
  const double total = window.frames > 0 ? sum / static_cast<double>(window.frames) : 0.0;
  std::string list;
  // Only the list stops at 24 passes; the total above and the timed count below cover all of them.
  for (std::size_t i = 0; i < passes.size() && i < 24; ++i) {
    if (i) list += ", ";
    list += fmt::format("{} {:.2f}", passes[i].name, passes[i].ms);
    if (passes[i].frames < window.frames) list += fmt::format(" ({} of {} frames)", passes[i].frames, window.frames);
  }
  return {fmt::format("perf: gpu {:.2f} ms a frame in timed passes, average of this report's {} frames ({} timed)",
                      total, window.frames, passes.size()),
          fmt::format("perf: gpu ms by pass, average of the frames it was drawn in this report: {}", list)};
}

// The run must not be empty, as frame_stats and frame_p99 both index into it.
std::pair<std::string, std::string> run_lines(std::span<const float> run) {
  const FrameStats s = frame_stats(run);
  std::string summary =
      fmt::format("perf: run {:.2f} ms avg ({:.0f} fps), median {:.2f}, p95 {:.2f}, p99 {:.2f}, worst {:.2f} over {} frames",
                  s.avg, 1000.0f / s.avg, s.median, s.p95, frame_p99(run), s.worst, run.size());
  // One bucket per whole millisecond, the last one open-ended.
  std::array<std::uint64_t, 40> buckets{};
  for (float ms : run) {
    std::size_t b = 0;
    // Checked before the cast, so a huge value cannot index past the array. 16.7 ms lands in
    // bucket 16 and 250 ms in 39, while zero, negative and NaN times stay in bucket 0.
    if (ms >= 39.0f) b = 39;
    else if (ms > 0.0f) b = static_cast<std::size_t>(ms);
    buckets[b] += 1;
  }
  std::string hist;
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    // Empty buckets are left out, so the labels in the line can skip numbers.
    if (!buckets[b]) continue;
    if (!hist.empty()) hist += ' ';
    hist += fmt::format("{}:{}", b, buckets[b]);
  }
  return {std::move(summary), fmt::format("perf: frame ms histogram {}", hist)};
}

std::vector<std::string> mesh_owner_lines(std::span<const MeshSighting> meshes) {
  struct Counts {
    std::uint64_t meshes = 0, skinned = 0, blended = 0;
  };
  // The map's name order matters: the stable sort below keeps it among owners with equal mesh
  // counts.
  std::map<std::string, Counts> owners;
  for (const MeshSighting& m : meshes) {
    Counts& c = owners[m.owner];
    c.meshes += 1;
    c.skinned += m.skinned ? 1 : 0;
    c.blended += m.blended_visible ? 1 : 0;
  }
  std::vector<std::pair<std::string, Counts>> list(owners.begin(), owners.end());
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.meshes > b.second.meshes; });
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < list.size() && i < 16; ++i)
    lines.push_back(fmt::format("perf: meshes under {}: {} ({} skinned, {} blended and visible)", list[i].first,
                                list[i].second.meshes, list[i].second.skinned, list[i].second.blended));
  std::vector<std::string> blended;
  // Walks all owners, not just the 16 printed above, so a small owner with blended meshes can
  // still appear. The order is by total meshes, not by blended count, and the first 12 that
  // qualify are kept.
  for (const auto& [name, c] : list)
    if (c.blended > 0 && blended.size() < 12) blended.push_back(fmt::format("{} {}", name, c.blended));
  // Added even when no owner qualifies, so the result has at least this line.
  lines.push_back(fmt::format("perf: blended meshes by owner: {}", fmt::join(blended, ", ")));
  return lines;
}

std::vector<std::string> collider_tree_lines(ColliderTreeSums& sums, const ColliderTreeStep& step, double now) {
  static constexpr const char* kLabels[4] = {"dynamic", "kinematic", "static", "standalone"};
  std::vector<std::string> lines;
  // The first step only sets the baseline: upkeep already counted by then, this step's included,
  // is not reported.
  if (!sums.period_since) {
    sums.period_since = now;
    sums.rebuilds_before = step.rebuilds;
    sums.reinsertions_before = step.reinsertions;
  }
  // The step is added before either limit is checked, so the step that ends a period still belongs
  // to it.
  sums.period_steps += 1;
  for (std::size_t i = 0; i < 4; ++i) {
    sums.moved[i] += step.moved[i];
    // The strict comparison keeps the earliest step on a tie. The total is saved along with it, so
    // "40 of 900" describes one and the same step.
    if (step.moved[i] > sums.most_moved[i]) {
      sums.most_moved[i] = step.moved[i];
      sums.most_moved_of[i] = step.total[i];
    }
  }
  if (now - *sums.period_since >= kColliderRebuildPeriod) {
    // The counters run on from step to step, so the period's share is a difference. The min turns
    // a counter that has dropped, say from 7 to 3, into 0 instead of a wrapped huge number.
    const std::uint64_t rebuilds = step.rebuilds - std::min(step.rebuilds, sums.rebuilds_before);
    const std::uint64_t reinsertions = step.reinsertions - std::min(step.reinsertions, sums.reinsertions_before);
    if (rebuilds > 0 || reinsertions > 0) {
      std::vector<std::string> trees;
      for (std::size_t i = 0; i < 4; ++i)
        if (sums.most_moved[i] > 0)
          trees.push_back(fmt::format("{} {} of {}", kLabels[i], sums.most_moved[i], sums.most_moved_of[i]));
      lines.push_back(fmt::format(
          "perf: collider tree upkeep in {} steps over {:.1f} s: {} rebuilt whole (changes at {:.0f}% of the leaves "
          "or more), {} partly reinserted (at {:.0f}% or more); most proxies moved in a step: {}",
          sums.period_steps, now - *sums.period_since, rebuilds, 100.0f * step.rebuild_share, reinsertions,
          100.0f * step.reinsert_share, trees.empty() ? std::string("none") : fmt::format("{}", fmt::join(trees, ", "))));
    }
    // Restarts even when no line was written, so a quiet period is not carried into the next. The
    // moved and steps sums are left alone, because they follow the 300-step cycle below.
    sums.period_since = now;
    sums.period_steps = 0;
    sums.rebuilds_before = step.rebuilds;
    sums.reinsertions_before = step.reinsertions;
    sums.most_moved = sums.most_moved_of = {};
  }
  sums.steps += 1;
  // Counts steps, not seconds, so this summary and the period above come due independently and one
  // call can return both lines.
  if (sums.steps > 299) {
    const float n = static_cast<float>(sums.steps);
    auto avg = [&](std::size_t i) { return static_cast<float>(sums.moved[i]) / n; };
    // The number before each slash is an average over the cycle; the one after it is the tree's
    // total at this last step.
    lines.push_back(fmt::format(
        "perf: collider trees moved per step: dynamic {:.1f}/{}, kinematic {:.1f}/{}, static {:.1f}/{}, standalone "
        "{:.1f}/{}",
        avg(0), step.total[0], avg(1), step.total[1], avg(2), step.total[2], avg(3), step.total[3]));
    sums.moved = {};
    sums.steps = 0;
  }
  return lines;
}

}  // namespace perf
