#include "game/settle/settle.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/sky.hpp"
#include "game/state/state.hpp"
#include "game/state/ui_focus.hpp"
#include "game/world/map_ready.hpp"
#include "testing/log_capture.hpp"

namespace settle {
namespace {

// Frames until the gate opens (or the cap), with the line it logs.
struct Outcome {
  int frames = 0;
  std::optional<std::string> line;
};
Outcome run(FrameInputs in, float slow_every_nth = 0, int cap = 1000) {
  Settle s;
  float progress = 0;
  for (int i = 1; i <= cap; ++i) {
    FrameInputs f = in;
    if (slow_every_nth > 0 && i % static_cast<int>(slow_every_nth) == 0) f.frame_seconds = 0.06f;
    if (auto line = settle_frame(s, f, progress)) return {i, line};
    EXPECT_LE(progress, 1.0f);
  }
  return {cap, std::nullopt};
}

TEST(SettleGate, WhenTheGateOpens) {
  struct Case {
    const char* what;
    FrameInputs in;
    int frames;
    const char* line;
  };
  const Case cases[] = {
      {"no menus, no perf words, 60 fps: the five-second rule", {1.0f / 60, false, false, 0, 0, false}, 300,
       "settle: match shown after 5.00 s (the most; 1 pipelines still compiling)"},
      {"10 fps, each frame counted as 0.05 s", {0.1f, false, false, 0, 0, false}, 100,
       "settle: match shown after 5.00 s (the most; 1 pipelines still compiling)"},
      {"menus loaded, quiet pipelines: the work is done", {1.0f / 60, true, false, 0, 30, false}, 1,
       "settle: match shown after 0.02 s"},
      {"menus loaded, one whole render frame without a new pipeline", {1.0f / 60, true, false, 0, 1, false}, 1,
       "settle: match shown after 0.02 s"},
      {"menus loaded, quiet pipelines, the loading card's own frames slow: the work, not the frame rate",
       {0.1f, true, false, 0, 1, false}, 1, "settle: match shown after 0.05 s"},
      {"the card's slow frames and a new pipeline in the last render frame", {0.1f, true, false, 0, 0, false}, 100,
       "settle: match shown after 5.00 s (the most; 1 pipelines still compiling)"},
      {"menus loaded, a new pipeline in the last render frame", {1.0f / 60, true, false, 0, 0, false}, 300,
       "settle: match shown after 5.00 s (the most; 1 pipelines still compiling)"},
      {"perf words make the quiet rule moot", {1.0f / 60, true, true, 0, 0, false}, 10,
       "settle: match shown after 0.17 s"},
      {"a pipeline compiling", {1.0f / 60, true, false, 2, 40, false}, 300,
       "settle: match shown after 5.00 s (the most; 2 pipelines still compiling)"},
      {"the prewarm running", {1.0f / 60, true, false, 0, 40, true}, 300,
       "settle: match shown after 5.00 s (the most; 0 pipelines still compiling)"},
      {"no renderer, menus loaded: no pipeline to wait for, ten calm frames", {1.0f / 60, true, false, 0, 0, false, false},
       10, "settle: match shown after 0.17 s"},
      {"no renderer, slow frames: the frame rate is all there is, the five-second rule",
       {0.1f, true, false, 0, 0, false, false}, 100,
       "settle: match shown after 5.00 s (the most; 0 pipelines still compiling)"},
      {"no renderer, no menus: the five-second rule, nothing pending", {1.0f / 60, false, false, 0, 0, false, false},
       300, "settle: match shown after 5.00 s (the most; 0 pipelines still compiling)"},
      {"no renderer, the prewarm running", {1.0f / 60, true, false, 0, 0, true, false}, 300,
       "settle: match shown after 5.00 s (the most; 0 pipelines still compiling)"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.in);
    EXPECT_EQ(r.frames, c.frames) << c.what;
    if (c.line) {
      EXPECT_EQ(r.line.value_or(""), c.line) << c.what;
    }
  }
}

// The calm rule (no renderer, or the perf words): a slow frame starts the run again.
TEST(SettleGate, SlowFrameResetsTheCalmRunAndProgressIsTheLargerShare) {
  for (const FrameInputs in : {FrameInputs{1.0f / 60, true, false, 0, 0, false, false},
                               FrameInputs{1.0f / 60, true, true, 0, 40, false, true}}) {
    // Every fifth frame slow: ten calm frames never come in a row.
    EXPECT_GT(run(in, 5).frames, 10) << in.renderer;
    Settle s;
    s.settle_time = 1.0f - 0.05f;
    s.calm_frames = 5;
    float progress = 0;
    FrameInputs calm = in;
    calm.frame_seconds = 0.04f;
    EXPECT_FALSE(settle_frame(s, calm, progress)) << in.renderer;
    EXPECT_FLOAT_EQ(progress, 0.6f) << in.renderer;  // six calm frames beat 1 s / 5
  }
}

TEST(SettleGate, PipelineWatchReportsOnlyMidMatchGrowth) {
  const std::vector<std::string> labels = {"a.frag x1", "b.frag depth x1", "c.frag x4"};
  struct Case {
    const char* what;
    std::uint32_t previous, count;
    bool closed, perf;
    bool grew;
    const char* line;
  };
  const Case cases[] = {
      {"the first population is never mid-match", 0, 2, false, true, true, nullptr},
      {"one new pipeline after the gate opened", 2, 3, false, true, true,
       "perf: 1 new render pipelines mid-match (3 in all): \"c.frag x4\""},
      {"two new ones, joined", 1, 3, false, true, true,
       "perf: 2 new render pipelines mid-match (3 in all): \"b.frag depth x1\", \"c.frag x4\""},
      {"while settling: counted, not reported", 2, 3, true, true, true, nullptr},
      {"without the perf reports", 2, 3, false, false, true, nullptr},
      {"no change: a quiet frame", 3, 3, false, true, false, nullptr},
  };
  for (const Case& c : cases) {
    bool grew = !c.grew;
    const auto line = pipeline_frame(c.previous, c.count, labels, c.closed, c.perf, grew);
    EXPECT_EQ(grew, c.grew) << c.what;
    EXPECT_EQ(line.value_or("none"), c.line ? c.line : "none") << c.what;
  }
}

bool closed(eng::App& app) { return app.world().resource<SettleGate>().closed; }
// The sky's fog glow waits on its own copy of the gate, which the gate's
// systems keep.
bool sky_waits(eng::App& app) { return app.world().resource<atmos::sky::SkyGate>().settling; }

// An app in a match with the gate's plugin, its clock stepping `frame_ms` a frame.
void in_match(eng::App& app, int frame_ms) {
  ::unsetenv("TARNWICK_PERF");
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(frame_ms)));
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<SettlePlugin>();
}

// A match entered headless: the clock stays paused while the gate is
// closed, the five-second rule opens it, and a match left while settling
// gives the clock back; the sky's copy follows the gate each time.

TEST(SettleGate, HoldsTheVirtualClockInAMatch) {
  eng::App app;
  in_match(app, 100);
  app.update();
  EXPECT_TRUE(closed(app));
  EXPECT_TRUE(sky_waits(app));
  EXPECT_TRUE(app.world().resource<eng::Time>().is_paused());
  int frames = 1;
  while (closed(app) && frames < 500) {
    app.update();
    ++frames;
  }
  // Each 100 ms frame counts 0.05 s: 100 frames to five seconds.
  EXPECT_EQ(frames, 100);
  EXPECT_FALSE(sky_waits(app));
  EXPECT_FLOAT_EQ(app.world().resource<SettleGate>().progress, 1.0f);
  EXPECT_FALSE(app.world().resource<eng::Time>().is_paused());
  const double shown_at = app.world().resource<eng::Time>().elapsed_secs_f64();
  app.update();
  EXPECT_GT(app.world().resource<eng::Time>().elapsed_secs_f64(), shown_at);

  // Back into a match and out again before it settled.
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  app.update();
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  app.update();
  EXPECT_TRUE(closed(app));
  EXPECT_TRUE(app.world().resource<eng::Time>().is_paused());
  EXPECT_TRUE(sky_waits(app));
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  app.update();
  EXPECT_FALSE(closed(app));
  EXPECT_FALSE(sky_waits(app));
  EXPECT_FALSE(app.world().resource<eng::Time>().is_paused());
}

TEST(SettleGate, TheWorldMayRestOnlyUnderTheCardOnceEverythingWasDrawn) {
  SettleGate quiet{.closed = true, .pipelines_compiling = 0, .pipeline_quiet_frames = 30};
  EXPECT_TRUE(world_may_rest(quiet, true, false));
  EXPECT_FALSE(world_may_rest(quiet, false, false)) << "the world shows: no card over it";
  EXPECT_FALSE(world_may_rest(quiet, true, true)) << "the prewarm draws under the card";
  SettleGate open = quiet;
  open.closed = false;
  EXPECT_FALSE(world_may_rest(open, true, false));
  SettleGate compiling = quiet;
  compiling.pipelines_compiling = 1;
  EXPECT_FALSE(world_may_rest(compiling, true, false));
  // Quiet after one whole render frame without a new pipeline, however fast.
  struct Case {
    const char* what;
    std::uint32_t frames;
    bool rest;
  };
  const Case cases[] = {
      {"a new pipeline in the last render frame", 0, false},
      {"one quiet render frame", 1, true},
      {"many quiet render frames", 40, true},
  };
  for (const Case& c : cases) {
    SettleGate g = quiet;
    g.pipeline_quiet_frames = c.frames;
    EXPECT_EQ(world_may_rest(g, true, false), c.rest) << c.what;
  }
}

// The frames of a match before the menus' first draw (the menus may come a
// frame or more after the match begins) are hidden ones, as are those under
// the card; a frame the menus drew without a card (the classic style) is shown.
TEST(SettleGate, FramesBeforeTheMenusFirstDrawAreHidden) {
  eng::App app;
  in_match(app, 16);
  eng::World& w = app.world();
  w.init_resource<eng::RenderStats>();
  w.init_resource<eng::HiddenFrames>();
  w.spawn(eng::Camera{});
  w.resource_mut<eng::RenderStats>().pipelines_compiling = 1;  // the gate holds throughout
  struct Step {
    const char* what;
    bool awaited, covered, hidden;
  };
  const Step steps[] = {
      {"the match's first frame, before the menus exist", true, false, true},
      {"a second frame before them", true, false, true},
      {"the menus drew the card", false, true, true},
      {"the menus drew no card", false, false, false},
  };
  for (const Step& s : steps) {
    w.resource_mut<eng::RenderStats>().frames += 1;
    w.resource_mut<CardCover>().awaited = s.awaited;
    w.resource_mut<CardCover>().covered = s.covered;
    app.update();
    ASSERT_TRUE(closed(app)) << s.what;
    EXPECT_EQ(w.resource<eng::HiddenFrames>().hidden, s.hidden) << s.what;
  }
}

// A drawn match under the loading card: once its pipelines are quiet (a
// whole render frame made none, and none is compiling) the window's cameras
// rest (an image's camera keeps drawing), they wake when
// the card is gone, while a prewarm draws and in the frame the gate opens;
// a camera switched off by another stays off. The frames under the card are
// hidden ones for the renderer.
struct RestCase {
  const char* what;
  int frame_ms;
  int min_frames, max_frames;  // render frames drawn before the cameras rest (the first makes two pipelines)
};
class SettleRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(SettleRest, WindowCamerasRestUnderTheCardAndWakeWhenTheGateOpens) {
  const RestCase& c = GetParam();
  eng::App app;
  in_match(app, c.frame_ms);
  eng::World& w = app.world();
  w.init_resource<eng::RenderStats>();
  w.init_resource<eng::HiddenFrames>();
  eng::Camera window_cam;
  eng::Camera image_cam;
  image_cam.target = eng::RenderTarget::to_image(eng::ImageRef(eng::Handle<eng::Image>{}));
  eng::Camera off_cam;
  off_cam.is_active = false;
  const eng::Entity main = w.spawn(window_cam), image = w.spawn(image_cam), off = w.spawn(off_cam);
  w.resource_mut<eng::RenderStats>().pipelines = 12;
  auto frame = [&](bool covered) {
    w.resource_mut<eng::RenderStats>().frames += 1;
    w.resource_mut<CardCover>().covered = covered;
    app.update();
  };
  auto active = [&](eng::Entity e) { return w.get<eng::Camera>(e)->is_active; };
  auto hidden = [&] { return w.resource<eng::HiddenFrames>().hidden; };
  // The first render frame makes the pipelines; workers still make two more
  // for a while after it: no rest meanwhile, however long.
  w.resource_mut<eng::RenderStats>().pipelines_compiling = 2;
  for (int i = 0; i < 40; ++i) frame(true);
  EXPECT_TRUE(active(main)) << c.what << ": pipelines still compiling";
  EXPECT_TRUE(hidden()) << c.what;
  w.resource_mut<eng::RenderStats>().pipelines = 14;
  w.resource_mut<eng::RenderStats>().pipelines_compiling = 0;
  int frames = 0;
  while (active(main) && frames < 40) frame(true), ++frames;
  EXPECT_GE(frames, c.min_frames) << c.what;
  EXPECT_LE(frames, c.max_frames) << c.what;
  EXPECT_TRUE(closed(app));
  EXPECT_FALSE(active(main));
  EXPECT_TRUE(active(image));
  EXPECT_FALSE(active(off));
  frame(false);
  EXPECT_TRUE(active(main)) << "no card this frame: the world shows";
  EXPECT_FALSE(hidden()) << "no card this frame: the world shows";
  EXPECT_FALSE(active(off));
  frame(true);
  EXPECT_FALSE(active(main));
  w.resource_mut<PrewarmHold>().running = true;
  frame(true);
  EXPECT_TRUE(active(main)) << "the prewarm draws under the card";
  w.resource_mut<PrewarmHold>().running = false;
  while (closed(app) && frames < 500) {
    frame(true);
    ++frames;
    if (closed(app)) {
      EXPECT_FALSE(active(main));
    }
  }
  EXPECT_FALSE(closed(app));
  EXPECT_TRUE(active(main)) << "the frame the gate opens draws the world";
  EXPECT_FALSE(hidden()) << "the frame the gate opens is shown";
  EXPECT_FALSE(active(off));
}

// A match drawn by a renderer (12 pipelines made) whose menus are loaded.
eng::World& drawn_match(eng::App& app, int frame_ms) {
  in_match(app, frame_ms);
  eng::World& w = app.world();
  w.init_resource<eng::RenderStats>();
  w.init_resource<eng::HiddenFrames>();
  state::UiFocus focus;
  focus.menus_loaded = true;
  w.insert_resource(focus);
  w.resource_mut<eng::RenderStats>().pipelines = 12;
  return w;
}

// A drawn match whose loading card takes 100 ms a frame (a busy machine's
// software device): the gate opens once the world's frame made no new
// pipeline, not at the five-second limit the card's frames would take it to.
// The line gives the span from the map's being ready.
TEST(SettleGate, TheCardsSlowFramesDoNotHoldAMatchWhoseWorkIsDone) {
  eng::App app;
  eng::World& w = drawn_match(app, 100);
  w.insert_resource(world::MapReady{std::chrono::steady_clock::now() - std::chrono::seconds(2)});
  w.spawn(eng::Camera{});
  const testing::LogCapture log;
  int frames = 0;
  while (frames < 200) {
    w.resource_mut<eng::RenderStats>().frames += 1;
    w.resource_mut<CardCover>().covered = frames > 0;
    app.update();
    ++frames;
    if (!closed(app)) break;
  }
  // The first frame makes the pipelines, the second may have been drawn
  // before the match began; the third is the match's own quiet frame.
  EXPECT_EQ(frames, 3);
  const auto lines = log.matching(" s after the map was ready");
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("settle: match shown after 0.15 s, "), std::string::npos) << lines[0];
  const std::size_t at = lines[0].find(", ");
  ASSERT_NE(at, std::string::npos);
  const double span = std::stod(lines[0].substr(at + 2));
  EXPECT_GE(span, 2.0) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" s after the map was ready")) << lines[0];
}

// A second match: the quiet count of the match before says nothing of this
// map's world, so until a render frame of the new match is drawn the
// window's cameras keep drawing and the gate stays closed, however many
// fast frames go by; the frame the renderer had in flight as the match began
// is not the match's.
TEST(SettleGate, TheQuietCountIsTheMatchsOwn) {
  eng::App app;
  eng::World& w = drawn_match(app, 16);
  const eng::Entity cam = w.spawn(eng::Camera{});
  auto frame = [&](bool drawn) {
    if (drawn) w.resource_mut<eng::RenderStats>().frames += 1;
    w.resource_mut<CardCover>().covered = true;
    app.update();
  };
  for (int i = 0; i < 40 && (i == 0 || closed(app)); ++i) frame(true);
  ASSERT_FALSE(closed(app)) << "the first match settles";
  for (int i = 0; i < 20; ++i) frame(true);  // quiet frames of the shown match
  w.resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  frame(true);
  w.resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  for (int i = 0; i < 20; ++i) {
    frame(false);
    ASSERT_TRUE(closed(app)) << "no frame of the new match drawn yet, update " << i;
    EXPECT_TRUE(w.get<eng::Camera>(cam)->is_active) << "the world is still to be drawn, update " << i;
  }
  frame(true);  // the frame in flight as the match began
  EXPECT_TRUE(closed(app));
  EXPECT_TRUE(w.get<eng::Camera>(cam)->is_active);
  frame(true);  // the match's own frame, making nothing new
  EXPECT_FALSE(closed(app));
}

// Fast frames or a slow device's frames of a second each: the cameras rest
// after the first whole quiet render frame, not after a count of them.
INSTANTIATE_TEST_SUITE_P(FrameTimes, SettleRest,
                         ::testing::Values(RestCase{"fast frames", 10, 2, 2}, RestCase{"slow frames", 1000, 2, 2}));

}  // namespace
}  // namespace settle
