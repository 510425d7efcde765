// The performance switches and reports, the settings defaults and the
// timed-run parsers.
#include "game/perf/perf.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/gpu_span_times.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/fx/records/request.hpp"
#include "game/movement/mover.hpp"
#include "game/perf/draws.hpp"
#include "game/perf/present.hpp"
#include "game/perf/report.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/perf/spans.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/state/state.hpp"
#include "game/weapons/state.hpp"
#include "testing/log_capture.hpp"

namespace perf {
namespace {

class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~EnvVar() { ::unsetenv(name_); }

 private:
  const char* name_;
};

TEST(SettingsDefaults, PagesGiveEveryDefault) {
  std::size_t entries = 0;
  for (const auto& page : settings::settings_pages()) entries += page.entries.size();
  EXPECT_EQ(settings::settings_pages().size(), 10u);
  EXPECT_EQ(entries, 101u);
  const auto map = settings_defaults_map();
  EXPECT_EQ(map.at("bind_frag"), "KeyG");
  EXPECT_EQ(map.at("bind_attack"), "Mouse1");
  EXPECT_EQ(map.at("bind_thirdperson"), "F5");
  EXPECT_FALSE(map.contains("bind_leanleft"));
  EXPECT_EQ(map.at("gamefolder_sorrel"), "");
  EXPECT_EQ(map.at("cg_fov"), "65");
  EXPECT_EQ(map.at("sensitivity"), "5");
  EXPECT_EQ(map.at("snd_volume"), "90");
  EXPECT_EQ(map.at("r_aa"), "smaa_high");
  settings::SettingMap lower{{"BIND_FRAG", "x"}};
  settings_defaults_lowercase(lower);
  EXPECT_EQ(lower.at("bind_frag"), "KeyG");
}

TEST(SettingsDefaults, ThreeVariablesPresetTheirSettings) {
  EnvVar a("TARNWICK_SHADOWS", "enormous");
  EnvVar b("TARNWICK_LIGHTING", "rt_high");
  const auto map = settings_defaults_with_env();
  EXPECT_EQ(map.at("r_shadows"), "enormous") << "stored unchanged, not checked against the choices";
  EXPECT_EQ(map.at("r_lighting"), "rt_high");
  EXPECT_EQ(map.at("r_filmtint"), "off");
}

TEST(SettingsDefaults, SetOneWritesOnlyWhatDiffers) {
  const auto defaults = settings_defaults_map();
  auto live = defaults;
  EXPECT_FALSE(settings_set_one(live, "r_shadows", std::string_view("high"), defaults));
  EXPECT_TRUE(settings_set_one(live, "r_shadows", std::string_view("low"), defaults));
  EXPECT_EQ(live.at("r_shadows"), "low");
  EXPECT_TRUE(settings_set_one(live, "r_shadows", std::nullopt, defaults));
  EXPECT_EQ(live.at("r_shadows"), "high");
  EXPECT_FALSE(settings_set_one(live, "no_such_key", std::string_view("1"), defaults));
  EXPECT_FALSE(live.contains("no_such_key"));
  // A snapshot missing a page key writes that key as the empty text.
  auto snapshot = defaults;
  snapshot.erase("cg_fov");
  EXPECT_TRUE(settings_set_one(live, "no_such_key", std::string_view("1"), snapshot));
  EXPECT_EQ(live.at("cg_fov"), "");
}

TEST(PerfSwitches, WordsAreTrimmedAndCaseSensitive) {
  EXPECT_TRUE(perf_option_set(" noshadows , nossao", "nossao"));
  EXPECT_TRUE(perf_option_set("noshadows", "noshadows"));
  EXPECT_FALSE(perf_option_set("NOSHADOWS", "noshadows"));
  EXPECT_TRUE(perf_option_set("", ""));
  EXPECT_FALSE(perf_option_set("", "nofx"));
  const Without vm = without_from("vmpost");
  EXPECT_TRUE(vm.viewmodel && vm.vm_post);
  const Without nvm = without_from("noviewmodel");
  EXPECT_TRUE(nvm.viewmodel && !nvm.vm_post);
  EXPECT_EQ(without_from("") , Without{});
  EXPECT_EQ(without_debug(without_from("noshadows")),
            "Without { vsync: false, shadows: true, ssao: false, viewmodel: false, vm_post: false, offscreen: false, "
            "clutter_shadows: false, fx: false, cascades2: false, prop_shadows: false, props: false, ads: false }");
}

TEST(PerfReport, FrameStatisticsAndRunSummary) {
  const std::vector<float> frames = {100, 2, 3, 1};
  const FrameStats s = frame_stats(frames);
  EXPECT_FLOAT_EQ(s.avg, 26.5f);
  EXPECT_EQ(s.median, 2.0f);
  EXPECT_EQ(s.p95, 3.0f);
  EXPECT_EQ(s.worst, 100.0f);
  const std::vector<float> one = {7.5f};
  EXPECT_EQ(frame_stats(one).median, 7.5f);
  EXPECT_EQ(frame_p99(one), 7.5f);
  std::vector<float> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(float(i));
  EXPECT_EQ(frame_p99(hundred), 99.0f);
  const std::vector<float> run = {5.9f, 6.2f, 250.0f};
  auto [summary, hist] = run_lines(run);
  EXPECT_EQ(hist, "perf: frame ms histogram 5:1 6:1 39:1");
  EXPECT_EQ(summary, "perf: run 87.37 ms avg (11 fps), median 6.20, p95 6.20, p99 6.20, worst 250.00 over 3 frames");
}

TEST(PerfReport, LineFormats) {
  SceneCounts c{120, 40, 3, 12, 30, 2, 4};
  EXPECT_EQ(frame_line(frame_stats(std::vector<float>{16.0f, 17.0f}), c),
            "perf: frame 16.50 ms avg (61 fps), median 16.00, p95 16.00, worst 17.00; 120 entities (40 meshes, 3 not "
            "casting shadows, 12 UI nodes, 30 colliders, 2 sounds), 4 pawns");
  EXPECT_EQ(hitch_line(150.4f, 12.34f), "perf: 150 ms frame at 12.3 s into the match");
  EXPECT_EQ(changes_line(0, 5, 1, 0, 3),
            "perf: per frame 5 UI nodes changed, 1.0 images, 0.0 materials, 3.0 meshes added or modified");
  EXPECT_EQ(effects_line(4, 6, 22), "perf: effect draws per frame 1.5, 5.5 sprites");
  EXPECT_EQ(effects_line(0, 0, 0), "perf: effect draws per frame 0.0, 0.0 sprites");
  auto [cpu1, cpu2] = cpu_lines(17.0, 4.25, 30.04, 12.0, 3.0);
  EXPECT_EQ(cpu1, "perf: cpu 17.00 ms main update, 4.25 ms render schedule (waits included), 30.0 Mcycles all threads (per frame)");
  EXPECT_EQ(cpu2, "perf: thread Mcycles per frame: main 12.0, render 3.0");
}

TEST(PerfReport, GpuTotalsCountTopLevelSpans) {
  // Every span measured in each of the window's 4 frames.
  auto [a1, a2] = gpu_lines({{{"cam1", 2.0, 4}, {"cam0/shadows", 3.0, 4}, {"cam0", 10.0, 4}}, 4});
  EXPECT_EQ(a1, "perf: gpu 12.00 ms a frame in timed passes, average of this report's 4 frames (3 timed)");
  EXPECT_EQ(a2, "perf: gpu ms by pass, average of the frames it was drawn in this report: cam0 10.00, cam0/shadows 3.00, "
                "cam1 2.00");
  auto [b1, b2] = gpu_lines({{{"shadows", 3.0, 2}, {"main", 5.0, 2}}, 2});
  EXPECT_EQ(b1, "perf: gpu 8.00 ms a frame in timed passes, average of this report's 2 frames (2 timed)");
  auto [c1, c2] = gpu_lines({});
  EXPECT_EQ(c1, "perf: gpu 0.00 ms a frame in timed passes, average of this report's 0 frames (0 timed)");
  EXPECT_EQ(c2, "perf: gpu ms by pass, average of the frames it was drawn in this report: ");
  // A camera drawn in 1 of 4 frames adds a quarter of its time to a frame's.
  auto [d1, d2] = gpu_lines({{{"cam0", 4.0, 4}, {"cam-2", 400.0, 1}}, 4});
  EXPECT_EQ(d1, "perf: gpu 104.00 ms a frame in timed passes, average of this report's 4 frames (2 timed)");
  EXPECT_EQ(d2, "perf: gpu ms by pass, average of the frames it was drawn in this report: cam-2 400.00 (1 of 4 frames), "
                "cam0 4.00");
}

// Each report takes the measurements made since the one before it: a camera
// that drew slowly once (the 3-D scope's warm-up) weighs on the report of its
// frames only, and drops out of the next; a span that was never measured, or
// not in a window, is not listed.
TEST(PerfReport, GpuReportsTakeTheirOwnWindow) {
  eng::RenderDiagnostics diag;
  eng::GpuSpanTimes times;
  auto frame = [&](std::initializer_list<std::pair<const char*, double>> spans) {
    times.frames += 1;
    for (const auto& [span, ms] : spans) diag.series[std::string("render/") + span + "/elapsed_gpu"].add(ms);
  };
  diag.series["render/empty/elapsed_gpu"];
  diag.series["frame_time"].add(16.0);
  for (int i = 0; i < 200; ++i) frame({{"cam0", 900.0}, {"cam0/shadows", 100.0}, {"cam-2", 800.0}});
  GpuSeen seen;
  (void)gpu_window(diag, times, seen);  // the warm-up, left out
  for (int i = 0; i < 3; ++i) frame({{"cam0", 4.0}, {"cam0/shadows", 1.0}, {"cam-2", 446.0}});
  for (int i = 0; i < 7; ++i) frame({{"cam0", 6.0}, {"cam0/shadows", 1.0}});
  auto [total, list] = gpu_lines(gpu_window(diag, times, seen));
  // 0.3 x 4 + 0.7 x 6 for the main camera, 3 x 446 / 10 for the scope's.
  EXPECT_EQ(total, "perf: gpu 139.20 ms a frame in timed passes, average of this report's 10 frames (3 timed)");
  EXPECT_EQ(list, "perf: gpu ms by pass, average of the frames it was drawn in this report: cam-2 446.00 (3 of 10 frames), "
                  "cam0 5.40, cam0/shadows 1.00");
  for (int i = 0; i < 5; ++i) frame({{"cam0", 5.0}, {"cam0/shadows", 2.0}});
  std::tie(total, list) = gpu_lines(gpu_window(diag, times, seen));
  EXPECT_EQ(total, "perf: gpu 5.00 ms a frame in timed passes, average of this report's 5 frames (2 timed)");
  EXPECT_EQ(list, "perf: gpu ms by pass, average of the frames it was drawn in this report: cam0 5.00, cam0/shadows 2.00");
  // Nothing drawn since: nothing to report.
  std::tie(total, list) = gpu_lines(gpu_window(diag, times, seen));
  EXPECT_EQ(total, "perf: gpu 0.00 ms a frame in timed passes, average of this report's 0 frames (0 timed)");
}

// A step rebuilds a tree of more than 50 proxies with more than 15% of them
// moved; no line is written for the step itself, and the report period's one
// line counts the rebuilds.
// The upkeep line counts what the engine did in the period, from its own
// counts (whole rebuilds at 45% of the leaves changed, partial reinsertions
// at 15%), not a guess from the moves of one tree in one step: a period in
// which the engine did nothing has no line, however much moved.
TEST(ColliderTrees, OneUpkeepLinePerReportPeriodFromTheEnginesCounts) {
  struct Case {
    std::uint64_t rebuilds, reinsertions;  // in the engine during the period
    std::array<std::uint64_t, 4> most;     // moved in the period's busiest step, per tree
    const char* line;                      // none: no line
  };
  const Case cases[] = {
      {0, 0, {0, 0, 200, 170}, nullptr},
      {0, 3, {0, 0, 0, 16},
       "perf: collider tree upkeep in 1281 steps over 5.0 s: 0 rebuilt whole (changes at 45% of the leaves or more), 3 "
       "partly reinserted (at 15% or more); most proxies moved in a step: kinematic 1 of 12, static 1 of 900, standalone "
       "16 of 170"},
      {13, 1268, {0, 4, 200, 170},
       "perf: collider tree upkeep in 1281 steps over 5.0 s: 13 rebuilt whole (changes at 45% of the leaves or more), "
       "1268 partly reinserted (at 15% or more); most proxies moved in a step: kinematic 4 of 12, static 200 of 900, "
       "standalone 170 of 170"},
      {1, 0, {0, 0, 0, 0},
       "perf: collider tree upkeep in 1281 steps over 5.0 s: 1 rebuilt whole (changes at 45% of the leaves or more), 0 "
       "partly reinserted (at 15% or more); most proxies moved in a step: none"},
  };
  for (const Case& c : cases) {
    ColliderTreeSums sums;
    ColliderTreeStep step;
    step.total = {0, 12, 900, 170};
    step.rebuilds = 7;  // before the report started
    step.reinsertions = 40;
    std::vector<std::string> lines;
    const int steps = 4000;  // 256 steps a second: three periods
    for (int i = 0; i < steps; ++i) {
      step.moved = {};
      if (i < 1281) {
        if (i == 600) step.moved = c.most;
        if (i == 700 && c.most != std::array<std::uint64_t, 4>{}) step.moved = {0, 1, 1, 1};  // less: kept the most
        if (i == 1000) step.rebuilds += c.rebuilds, step.reinsertions += c.reinsertions;
      }
      for (auto& line : collider_tree_lines(sums, step, 3.0 + i / 256.0))
        if (line.starts_with("perf: collider tree upkeep")) lines.push_back(line);
    }
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    // The later periods, with no upkeep, have no line.
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
}

TEST(ColliderTrees, SummaryEveryThreeHundredSteps) {
  ColliderTreeSums sums;
  ColliderTreeStep step;
  step.total = {10, 4, 900, 30};
  std::vector<std::string> summaries;
  for (int i = 1; i <= 600; ++i) {
    // Steps 1 to 300: 3 dynamic moves each and 1 static on odd steps; then
    // one kinematic move per step.
    step.moved = i <= 300 ? std::array<std::uint64_t, 4>{3, 0, std::uint64_t(i % 2), 0}
                          : std::array<std::uint64_t, 4>{0, 1, 0, 0};
    if (i == 600) step.total[3] = 31;
    for (auto& line : collider_tree_lines(sums, step, i / 60.0))
      if (line.starts_with("perf: collider trees moved per step")) summaries.push_back(line + " @" + std::to_string(i));
  }
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0],
            "perf: collider trees moved per step: dynamic 3.0/10, kinematic 0.0/4, static 0.5/900, standalone 0.0/30 @300");
  EXPECT_EQ(summaries[1],
            "perf: collider trees moved per step: dynamic 0.0/10, kinematic 1.0/4, static 0.0/900, standalone 0.0/31 @600");
  EXPECT_EQ(sums.steps, 0u);
  EXPECT_EQ(sums.moved, (std::array<std::uint64_t, 4>{0, 0, 0, 0}));
}

TEST(DrawReport, ViewsPassesAndTheBusiestOpaqueSplit) {
  using eng::render::DrawPass;
  using eng::render::PassDraws;
  using eng::render::ViewDraws;
  auto camera = [](std::uint32_t index, int order, PassDraws opaque, std::uint32_t materials) {
    ViewDraws v;
    v.camera = index;
    v.camera_order = order;
    v.size = {1280, 720};
    v.format = "Rgba16Float";
    v.passes[std::size_t(DrawPass::Opaque)] = opaque;
    v.passes[std::size_t(DrawPass::Alpha)] = PassDraws{1, 2, 0};
    v.transparent = 4 + index;
    v.pipelines = 3;
    v.materials = materials;
    v.meshes = 7;
    v.lightmaps = 1;
    return v;
  };
  ViewDraws shadow;
  shadow.shadow = true;
  shadow.shadow_layer = 2;
  shadow.directional = true;
  shadow.size = {2048, 2048};
  shadow.format = "Depth32Float";
  shadow.passes[std::size_t(DrawPass::Shadow)] = PassDraws{5, 40, 0};
  // Two cameras with the same number of opaque sets: the later one is split.
  const std::vector<ViewDraws> views = {camera(0, 0, {12, 30, 1}, 9), shadow, camera(1, 1, {12, 3, 0}, 2)};
  const auto lines = draw_report_lines(views, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "perf: opaque sets split by 3 pipelines, 2 material bind groups, 7 slabs, 1 lightmap slabs");
  EXPECT_EQ(lines[1],
            "perf: draws (multidraw sets/bins/unbatchable per view), 3 views: opaque [12/30/1 12/3/0], alpha [1/2/0 "
            "1/2/0], shadow [5/40/0], prepass [], prepass alpha [], transparent [4 5]");
  const auto with_views = draw_report_lines(views, true);
  ASSERT_EQ(with_views.size(), 5u);
  EXPECT_EQ(with_views[0],
            "perf: view 0 1280x720 format Rgba16Float camera order Some(0) shadow false layers (camera 0, shadow map "
            "None, local)");
  EXPECT_EQ(with_views[1],
            "perf: view 1 2048x2048 format Depth32Float camera order None shadow true layers (camera 0, shadow map "
            "Some(2), directional)");

  // No opaque views: no split line, and empty brackets.
  const auto none = draw_report_lines(std::vector<ViewDraws>{shadow}, false);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0],
            "perf: draws (multidraw sets/bins/unbatchable per view), 1 views: opaque [], alpha [], shadow [5/40/0], "
            "prepass [], prepass alpha [], transparent []");
}

// The views are told once, with the first report from the third on whose
// frame drew any: a third report that falls on a hold's resting cameras
// (no views) leaves them to the next, not to no report at all.
TEST(PerfDraws, TheViewsAreToldOnceWithTheFirstReportThatHasThem) {
  struct Case {
    const char* what;
    std::uint32_t report;
    bool told;
    std::size_t views;
    bool due;
  };
  const Case cases[] = {
      {"the first report", 1, false, 9, false},
      {"the second report", 2, false, 9, false},
      {"the third report", 3, false, 9, true},
      {"the third report, the cameras resting", 3, false, 0, false},
      {"a later report after that", 4, false, 9, true},
      {"a later report, already told", 5, true, 9, false},
  };
  for (const Case& c : cases) EXPECT_EQ(views_due(c.report, c.told, c.views), c.due) << c.what;
}

// A line for each camera whose output pass is new or changed, every time
// it changes; shadow views have none.
TEST(DrawReport, UpscalingPipelineLinesWhenACamerasOutputChanges) {
  using eng::render::ViewDraws;
  auto camera = [](std::uint32_t index, int order, bool writes) {
    ViewDraws v;
    v.camera = index;
    v.camera_order = order;
    v.hdr = true;
    v.target_size = {640, 360};
    v.writes_output = writes;
    return v;
  };
  ViewDraws shadow;
  shadow.shadow = true;
  UpscalingSeen seen;
  std::vector<ViewDraws> views = {camera(0, 0, false), shadow, camera(1, 1, true)};
  auto lines = upscaling_lines(views, 0.04f, seen);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "perf: new upscaling pipeline for view 0 at 0.0 s: camera order 0, hdr true, target Window, size "
            "Some(640x360), output Skip");
  EXPECT_EQ(lines[1],
            "perf: new upscaling pipeline for view 1 at 0.0 s: camera order 1, hdr true, target Window, size "
            "Some(640x360), output Write { blend_state: None, clear_color: Default }");
  EXPECT_TRUE(upscaling_lines(views, 1.0f, seen).empty());
  // The main camera writes its own output into an image: one line, each time.
  views[0].writes_output = true;
  views[0].target_image = 7;
  lines = upscaling_lines(views, 12.3f, seen);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "perf: new upscaling pipeline for view 0 at 12.3 s: camera order 0, hdr true, target Image(7), size "
            "Some(640x360), output Write { blend_state: None, clear_color: Default }");
  views[0].target_size = {0, 0};
  views[0].camera_order = -2;
  lines = upscaling_lines(views, 13.0f, seen);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("camera order -2, hdr true, target Image(7), size None,"), std::string::npos) << lines[0];
}

TEST(GpuMemoryReport, KindsHoldingMemoryInOrderThenTheSums) {
  using eng::render::GpuMemoryKind;
  eng::render::GpuMemoryLedger ledger;
  EXPECT_EQ(gpu_memory_line(ledger.use()), "perf: gpu memory by kind (MiB): none; total 0.0 in 0 allocations, peak 0.0");
  constexpr std::uint64_t kMiB = 1 << 20;
  ledger.add(GpuMemoryKind::ShadowMap, 128 * kMiB);
  ledger.add(GpuMemoryKind::Texture, 3 * kMiB / 2);
  ledger.add(GpuMemoryKind::Staging, 4 * kMiB);
  ledger.add(GpuMemoryKind::Mesh, 64 * 1024);
  ledger.remove(GpuMemoryKind::Staging, 4 * kMiB);  // gone, so not listed; the peak keeps it
  EXPECT_EQ(gpu_memory_line(ledger.use()),
            "perf: gpu memory by kind (MiB): textures 1.5, shadow maps 128.0, meshes 0.1; total 129.6 in 3 "
            "allocations, peak 133.6");
}

TEST(MeshCensus, OwnersByMeshCountThenNameAndTheBlendedLine) {
  std::vector<MeshSighting> meshes;
  auto add = [&](const std::string& owner, int n, int skinned, int blended) {
    for (int i = 0; i < n; ++i) meshes.push_back({owner, i < skinned, i < blended});
  };
  // Three owners of 10 meshes each come in name order; (unnamed) has fewer.
  add("zulu", 10, 0, 1);
  add("alpha", 10, 4, 0);
  add("mike", 10, 0, 10);
  add("(unnamed)", 2, 0, 0);
  auto lines = mesh_owner_lines(meshes);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "perf: meshes under alpha: 10 (4 skinned, 0 blended and visible)");
  EXPECT_EQ(lines[1], "perf: meshes under mike: 10 (0 skinned, 10 blended and visible)");
  EXPECT_EQ(lines[2], "perf: meshes under zulu: 10 (0 skinned, 1 blended and visible)");
  EXPECT_EQ(lines[3], "perf: meshes under (unnamed): 2 (0 skinned, 0 blended and visible)");
  EXPECT_EQ(lines[4], "perf: blended meshes by owner: mike 10, zulu 1");

  // Twenty owners with blended meshes: 16 owner lines, 12 named as blended.
  meshes.clear();
  for (int i = 0; i < 20; ++i) add(fmt::format("o{:02}", i), 30 - i, 0, 1);
  lines = mesh_owner_lines(meshes);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[15], "perf: meshes under o15: 15 (0 skinned, 1 blended and visible)");
  EXPECT_EQ(lines[16], "perf: blended meshes by owner: o00 1, o01 1, o02 1, o03 1, o04 1, o05 1, o06 1, o07 1, o08 1, "
                       "o09 1, o10 1, o11 1");
  EXPECT_EQ(mesh_owner_lines({}).back(), "perf: blended meshes by owner: ");
}

TEST(PhaseTimers, PhasesSumAndAnEndWithoutBeginCountsNothing) {
  PhaseTimer t;
  phase_timer_end_at(t, 500, 500);
  EXPECT_EQ(t.count_us, 0u);
  phase_timer_begin_at(t, 1000, 10);
  phase_timer_end_at(t, 17000, 30);
  phase_timer_begin_at(t, 20000, 40);
  phase_timer_end_at(t, 38000, 35);  // another thread's counter: the cycles do not count
  EXPECT_EQ(t.total_us, 34000u);
  EXPECT_EQ(t.count_us, 2u);
  EXPECT_EQ(t.total_cycles, 20u);
  EXPECT_EQ(t.count_cycles, 1u);
  // A phase begun before the report's reset counts whole in the next window.
  phase_timer_begin_at(t, 40000, 0);
  t.total_us = 0;
  t.count_us = 0;
  phase_timer_end_at(t, 45000, 0);
  EXPECT_EQ(t.total_us, 5000u);
}

// "Mcycles" are cycles: CPU time at the time-stamp counter's rate, which on
// these processors runs at a fixed rate in the gigahertz (a millisecond of
// CPU time is not a million cycles at any such rate).
TEST(PhaseTimers, CyclesAreCpuTimeAtTheCountersRate) {
  EXPECT_EQ(cycles_from_ns(2'000'000, 3.0), 6'000'000u);
  EXPECT_EQ(cycles_from_ns(5, 2.5), 13u);
  EXPECT_EQ(cycles_from_ns(7, 0.0), 0u);
#if defined(__x86_64__) || defined(__i386__)
  const double rate = cycles_per_ns();
  EXPECT_GT(rate, 0.2);
  EXPECT_LT(rate, 10.0);
  EXPECT_EQ(cycles_per_ns(), rate) << "measured once";
  EXPECT_GT(process_cycles(), 0u);
#endif
}


TEST(TimingSpans, AverageOfEvery300Runs) {
  ::testing::LogCapture log;
  for (int i = 0; i < 299; ++i) perf_span_add("span_test_x", 0.002);
  EXPECT_TRUE(log.matching("span_test_x").empty());
  perf_span_add("span_test_x", 0.002);
  auto lines = log.matching("span_test_x");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("perf: span_test_x 2.000 ms a run"), std::string::npos) << lines[0];
  for (int i = 0; i < 150; ++i) perf_span_add("span_test_x", 0.001);
  for (int i = 0; i < 150; ++i) perf_span_add("span_test_x", 0.003);
  lines = log.matching("span_test_x");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("perf: span_test_x 2.000 ms a run"), std::string::npos) << lines[1];
}

TEST(TimedRuns, HeldViewAndTrialShadows) {
  auto h = parse_holdview("100,200,50,0,10,36");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->x, 100.0f);
  EXPECT_EQ(h->pitch, 10.0f);
  EXPECT_EQ(h->yaw_rate, 36.0f);
  EXPECT_EQ(parse_holdview("0, 0, 0, 90, 0")->yaw_rate, 0.0f);
  EXPECT_FALSE(parse_holdview("1,2,3,4"));
  EXPECT_FALSE(parse_holdview("1,2,x,4,5"));
  auto s = parse_shadowtry("3, 40, 2048");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->cascades, 3u);
  EXPECT_EQ(s->distance, 40.0f);
  EXPECT_EQ(s->map_size, 2048u);
  EXPECT_TRUE(parse_shadowtry("3,40,2048,extra"));
  EXPECT_FALSE(parse_shadowtry("3,40"));
  EXPECT_FALSE(parse_shadowtry("3,far,2048"));
}

TEST(PresentSettings, VariablesOverTheWindow) {
  struct Case {
    const char* latency;
    const char* present;
    std::optional<std::uint32_t> latency_out;
    eng::PresentMode mode_out;
  };
  const Case cases[] = {
      {"+2", nullptr, 2u, eng::PresentMode::AutoVsync},         {"2 ", nullptr, std::nullopt, eng::PresentMode::AutoVsync},
      {"-1", nullptr, std::nullopt, eng::PresentMode::AutoVsync}, {"0", nullptr, std::nullopt, eng::PresentMode::AutoVsync},
      {"+", nullptr, std::nullopt, eng::PresentMode::AutoVsync},  {"4294967296", nullptr, std::nullopt, eng::PresentMode::AutoVsync},
      {"4294967295", nullptr, 4294967295u, eng::PresentMode::AutoVsync},
      {nullptr, "fifo", std::nullopt, eng::PresentMode::Fifo},  {nullptr, "mailbox", std::nullopt, eng::PresentMode::Mailbox},
      {nullptr, "immediate", std::nullopt, eng::PresentMode::Immediate},
      {nullptr, "Mailbox", std::nullopt, eng::PresentMode::AutoVsync}, {nullptr, "vsync", std::nullopt, eng::PresentMode::AutoVsync},
  };
  for (const Case& c : cases) {
    if (c.latency) ::setenv("TARNWICK_FRAMELATENCY", c.latency, 1);
    if (c.present) ::setenv("TARNWICK_PRESENT", c.present, 1);
    eng::Window w;
    present_settings_apply(PresentSwitches::from_env(), w);
    EXPECT_EQ(w.desired_maximum_frame_latency, c.latency_out) << (c.latency ? c.latency : c.present);
    EXPECT_EQ(w.present_mode, c.mode_out) << (c.latency ? c.latency : c.present);
    ::unsetenv("TARNWICK_FRAMELATENCY");
    ::unsetenv("TARNWICK_PRESENT");
  }
}

// The plugin in a match: the held view pins the local pawn.
TEST(PerfPluginApp, HeldView) {
  EnvVar perf("TARNWICK_PERF", "");
  EnvVar hold("TARNWICK_HOLDVIEW", "100,200,50,90,10");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.insert_resource(settings::Settings{settings_defaults_map()});
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<PerfPlugin>();
  auto& w = app.world();
  const eng::Entity pawn = w.spawn(movement::LocalPlayer{}, eng::Transform{}, movement::ViewAngles{});
  app.update();
  app.update();
  const auto& tf = *w.get<eng::Transform>(pawn);
  EXPECT_NEAR(tf.translation.x, 2.54f, 1e-5f);
  EXPECT_NEAR(tf.translation.y, 1.27f, 1e-5f);
  EXPECT_NEAR(tf.translation.z, -5.08f, 1e-5f);
  EXPECT_NEAR(w.get<movement::ViewAngles>(pawn)->yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(w.get<movement::ViewAngles>(pawn)->pitch, 10.0f * 0.017453292f, 1e-6f);
  EXPECT_TRUE(w.has_resource<Without>());
}

// A stepped app in a match with the perf plugin.
void add_perf_app(eng::App& app) {
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<PerfPlugin>();
}

// "ads" keeps the local player aiming whatever its input; other shooters
// are left as they are, and without the switch nobody is forced.

TEST(PerfPluginApp, ForcedAimOnlyForTheLocalPlayer) {
  for (const char* list : {"ads", " noshadows , ads ", "ADS", ""}) {
    EnvVar perf("TARNWICK_PERF", list);
    const bool forced = std::string_view(list).find("ads") != std::string_view::npos;
    eng::App app;
    add_perf_app(app);
    auto& w = app.world();
    const eng::Entity local = w.spawn(movement::LocalPlayer{}, weapons::WeaponInput{});
    const eng::Entity other = w.spawn(weapons::WeaponInput{});
    app.update();
    EXPECT_EQ(w.get<weapons::WeaponInput>(local)->aim, forced) << list;
    EXPECT_FALSE(w.get<weapons::WeaponInput>(other)->aim) << list;
  }
}

// TARNWICK_SHADOWFILTER gives every main camera the named filtering, every
// frame (over what the anti-aliasing tuning set); other words, other
// spellings and an unset variable leave the cameras alone.
TEST(PerfPluginApp, ShadowFilterOnEveryMainCamera) {
  struct Case {
    const char* value;  // null: unset
    std::optional<taa::ShadowFiltering> want;
  };
  const Case cases[] = {
      {"hardware", taa::ShadowFiltering::Hardware2x2},
      {"gaussian", taa::ShadowFiltering::Gaussian},
      {"temporal", taa::ShadowFiltering::Temporal},
      {"Gaussian", std::nullopt},
      {" temporal", std::nullopt},
      {"pcf", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EnvVar perf("TARNWICK_PERF", "");
    if (c.value) ::setenv("TARNWICK_SHADOWFILTER", c.value, 1);
    eng::App app;
    add_perf_app(app);
    auto& w = app.world();
    const eng::Entity bare = w.spawn(player::MainCamera{});
    const eng::Entity tuned = w.spawn(player::MainCamera{}, taa::ShadowFiltering::Temporal);
    const eng::Entity other = w.spawn(taa::ShadowFiltering::Gaussian);
    app.update();
    // Something else sets the filtering between frames; the next frame puts it back.
    *w.get_mut<taa::ShadowFiltering>(tuned) = taa::ShadowFiltering::Gaussian;
    app.update();
    const char* name = c.value ? c.value : "(unset)";
    if (c.want) {
      ASSERT_TRUE(w.has<taa::ShadowFiltering>(bare)) << name;
      EXPECT_EQ(*w.get<taa::ShadowFiltering>(bare), *c.want) << name;
      EXPECT_EQ(*w.get<taa::ShadowFiltering>(tuned), *c.want) << name;
    } else {
      EXPECT_FALSE(w.has<taa::ShadowFiltering>(bare)) << name;
      EXPECT_EQ(*w.get<taa::ShadowFiltering>(tuned), taa::ShadowFiltering::Gaussian) << name;
    }
    EXPECT_EQ(*w.get<taa::ShadowFiltering>(other), taa::ShadowFiltering::Gaussian) << name;
    ::unsetenv("TARNWICK_SHADOWFILTER");
  }
}

// The app's own switches, inserted before the plugin is built, win over the
// environment: two apps of one process may differ.
TEST(PerfPluginApp, SwitchesInsertedBeforeThePluginAreKept) {
  EnvVar perf("TARNWICK_PERF", "");
  EnvVar filter("TARNWICK_SHADOWFILTER", "hardware");
  eng::App app;
  PerfSwitches own;
  own.shadow_filter = taa::ShadowFiltering::Gaussian;
  app.insert_resource(own);
  add_perf_app(app);
  const eng::Entity cam = app.world().spawn(player::MainCamera{});
  app.update();
  ASSERT_TRUE(app.world().has<taa::ShadowFiltering>(cam));
  EXPECT_EQ(*app.world().get<taa::ShadowFiltering>(cam), taa::ShadowFiltering::Gaussian);
}

// "noviewmodel" (and "vmpost") switch the gun camera off, and the main
// camera, which left its output to it, writes its own; other cameras keep
// their output mode, and without the words nothing changes.
TEST(PerfPluginApp, WithoutTheGunCameraTheMainCameraWritesItsOutput) {
  for (const char* words : {"noviewmodel", "vmpost", "noshadows", ""}) {
    const bool off = std::string_view(words) == "noviewmodel" || std::string_view(words) == "vmpost";
    EnvVar perf("TARNWICK_PERF", words);
    eng::App app;
    add_perf_app(app);
    auto& w = app.world();
    eng::Camera skipping;
    skipping.output_mode = eng::CameraOutputMode::Skip;
    const eng::Entity main = w.spawn(player::MainCamera{}, skipping);
    const eng::Entity gun = w.spawn(player::ViewModelCamera{}, eng::Camera{});
    const eng::Entity other = w.spawn(skipping);
    app.update();
    EXPECT_EQ(w.get<eng::Camera>(main)->output_mode, off ? eng::CameraOutputMode::Write : eng::CameraOutputMode::Skip)
        << words;
    EXPECT_EQ(w.get<eng::Camera>(gun)->is_active, !off) << words;
    EXPECT_EQ(w.get<eng::Camera>(other)->output_mode, eng::CameraOutputMode::Skip) << words;
  }
}

// The finish step keeps the engine's GPU light clustering only for
// TARNWICK_GPUCLUSTER exactly "1", with or without TARNWICK_PERF.
TEST(PerfPluginApp, GpuClusteringOnlyForExactlyOne) {
  struct Case {
    const char* value;  // null: unset
    bool kept;
  };
  const Case cases[] = {{"1", true},     {"1 ", false}, {" 1", false},   {"0", false},
                        {"true", false}, {"", false},   {nullptr, false}};
  for (const bool perf_set : {false, true}) {
    for (const Case& c : cases) {
      if (perf_set) ::setenv("TARNWICK_PERF", "", 1);
      if (c.value) ::setenv("TARNWICK_GPUCLUSTER", c.value, 1);
      eng::App app;
      app.init_resource<eng::LightClustering>();
      add_perf_app(app);
      app.finish();
      const char* name = c.value ? c.value : "(unset)";
      EXPECT_EQ(app.world().resource<eng::LightClustering>().gpu, c.kept) << name << " perf " << perf_set;
      EXPECT_EQ(gpu_clustering_kept(c.value ? std::optional<std::string_view>(c.value) : std::nullopt), c.kept) << name;
      ::unsetenv("TARNWICK_GPUCLUSTER");
      ::unsetenv("TARNWICK_PERF");
    }
  }
}

// Apps built one after another in one process, under other TARNWICK_PERF
// words or none: each one's HUD switch is the one it was built with.
TEST(RecordsPerApp, EachAppHidesTheHudOnlyWhenBuiltWithNoHud) {
  struct Case {
    const char* words;  // null: unset
    bool hidden;
  };
  const Case cases[] = {{"nohud", true}, {nullptr, false}, {"nofx", false}, {"nofx, nohud", true}, {"", false}};
  std::vector<std::unique_ptr<eng::App>> apps;
  for (const Case& c : cases) {
    if (c.words) ::setenv("TARNWICK_PERF", c.words, 1);
    apps.push_back(std::make_unique<eng::App>());
    add_perf_app(*apps.back());
    ::unsetenv("TARNWICK_PERF");
  }
  for (std::size_t i = 0; i < apps.size(); ++i)
    EXPECT_EQ(perf_hide_hud(apps[i]->world()), cases[i].hidden) << (cases[i].words ? cases[i].words : "(unset)");
}

// Two apps in one process under TARNWICK_PERF, run for other numbers of
// frames, in turns: each one's main phase counts its own frames.
TEST(RecordsPerApp, EachAppTimesItsOwnMainPhase) {
  EnvVar perf("TARNWICK_PERF", "");
  const std::uint64_t frames[] = {3, 1};
  std::array<std::unique_ptr<eng::App>, 2> apps;
  for (auto& app : apps) {
    app = std::make_unique<eng::App>();
    add_perf_app(*app);
  }
  for (std::uint64_t round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < 2; ++i)
      if (round < frames[i]) apps[i]->update();
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(apps[i]->world().resource<PhaseTimers>().main.count_us, frames[i]) << "app " << i;
}

// "nofx" hides every effect-sprite batch, those made after the first frame
// too, and nothing else; without the word the batches stay as they are.
TEST(PerfPluginApp, NoFxHidesEveryEffectBatch) {
  for (const char* words : {"nofx", "noshadows, nofx", "noshadows", ""}) {
    const bool hide = std::string_view(words).find("nofx") != std::string_view::npos;
    EnvVar perf("TARNWICK_PERF", words);
    eng::App app;
    add_perf_app(app);
    auto& w = app.world();
    const eng::Entity early = w.spawn(fx::FxBatch{4}, eng::Visibility::Inherited);
    const eng::Entity shown = w.spawn(fx::FxBatch{2}, eng::Visibility::Visible);
    const eng::Entity other = w.spawn(eng::Visibility::Inherited);
    w.spawn(fx::FxBatch{0}, eng::Visibility::Visible);  // nothing to draw: never counted
    app.update();
    const eng::Entity late = w.spawn(fx::FxBatch{1}, eng::Visibility::Inherited);
    app.update();
    app.update();
    // The report's count of effect draws: frames of two, three and three batches, or none.
    const Redone& counted = w.resource<Redone>();
    EXPECT_EQ(counted.frames, 3u) << words;
    EXPECT_EQ(counted.fx_draws, hide ? 0u : 8u) << words;
    EXPECT_EQ(counted.fx_sprites, hide ? 0u : 20u) << words;
    const eng::Visibility want = hide ? eng::Visibility::Hidden : eng::Visibility::Inherited;
    EXPECT_EQ(*w.get<eng::Visibility>(early), want) << words;
    EXPECT_EQ(*w.get<eng::Visibility>(late), want) << words;
    EXPECT_EQ(*w.get<eng::Visibility>(shown), hide ? eng::Visibility::Hidden : eng::Visibility::Visible) << words;
    EXPECT_EQ(*w.get<eng::Visibility>(other), eng::Visibility::Inherited) << words;
  }
}

}  // namespace
}  // namespace perf
