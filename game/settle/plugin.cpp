/*
 * Keeps a match behind a closed gate from the moment it is entered until its picture has settled
 * or a time limit is reached. settle_begin closes the gate; then, in each frame's Last stage,
 * settle_watch_pipelines records the renderer's progress in SettleGate, settle_check passes it to
 * settle_frame and opens the gate on its answer, and settle_rest_world switches window cameras off
 * or back on. Leaving the match opens a gate that is still closed. Both opening and closing go
 * through set_closed, so the gate, the sky's copy and the clock hold change together.
 */
#include "game/settle/settle.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/sky.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/perf/present.hpp"
#include "game/settle/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/state/ui_focus.hpp"
#include "game/world/map_ready.hpp"

namespace settle {

namespace {
// The gate opens or closes: its own record, the sky's copy of it and the
// gate's hold on the virtual clock.
void set_closed(eng::World& world, bool closed) {
  world.resource_mut<SettleGate>().closed = closed;
  if (auto* sky = world.try_resource_mut<atmos::sky::SkyGate>(); sky && sky->settling != closed) sky->settling = closed;
  auto& pauses = world.resource_mut<eng::TimePauses>();
  if (closed) pauses.hold(kPauseHolder);
  else pauses.release(kPauseHolder);
}
}  // namespace

// Returns the log line on the frame the gate should open and nullopt while it should stay closed;
// progress is set either way. It touches nothing but its arguments, so the rule can be run without
// a world.
std::optional<std::string> settle_frame(Settle& s, const FrameInputs& in, float& progress) {
  const float d = in.frame_seconds;
  // A frame under 50 ms is calm, and a single slower one starts the count again: nine calm frames
  // and then one of 60 ms give 0.
  if (in.calm_rule) s.calm_frames = d * 1000.0f < 50.0f ? s.calm_frames + 1 : 0;
  else s.calm_frames = 0;
  // A long frame adds at most 0.05 s, so a 2 s stall does not use up the limit; reaching 5 s takes
  // about 100 frames or more.
  s.settle_time += std::min(d, 0.05f);
  // The measure that is further along wins: 4 calm frames and 1 s give max(0.4, 0.2) = 0.4.
  progress = std::min(1.0f, std::max(static_cast<float>(s.calm_frames) / 10.0f, s.settle_time / 5.0f));
  const bool by_work = in.renderer && !in.perf_settle;
  // Zero is passed for the compiling count because the next line adds the real one. With 3
  // compiling and no quiet frame, pending is 4; with none compiling and no quiet frame it is still
  // 1, which holds the gate.
  const bool unquiet = by_work && !pipelines_quiet(0, in.quiet_frames);
  const std::uint32_t pending = in.compiling + (unquiet ? 1u : 0u);
  // The limit overrides everything else, a running prewarm and pending pipelines included.
  const bool most = s.settle_time >= 5.0f;
  // Judged by work, loaded menus are enough and the pipelines decide the rest; without a renderer,
  // or with the perf switch, ten calm frames are asked for.
  const bool ready = by_work ? in.calm_rule : s.calm_frames >= 10;
  const bool calm = !in.prewarm_running && ready && pending == 0;
  if (!calm && !most) return std::nullopt;
  std::string line = fmt::format("settle: match shown after {:.2f} s", s.settle_time);
  if (most) line += fmt::format(" (the most; {} pipelines still compiling)", pending);
  return line;
}

std::optional<std::string> pipeline_frame(std::uint32_t previous, std::uint32_t count,
                                          std::span<const std::string> labels, bool gate_closed, bool perf_on,
                                          bool& grew) {
  // Set before any return, since the caller restarts the quiet count by it even when there is no
  // line to log. It also keeps count - previous below from wrapping when the count has dropped.
  grew = count > previous;
  // A previous count of 0 is the first look, when the whole cache would pass for new.
  if (!grew || previous == 0 || gate_closed || !perf_on) return std::nullopt;
  std::string names;
  // Both ends are clamped as there may be fewer labels than pipelines: going from 5 to 8 with 7
  // labels names the labels at 5 and 6 but still reports 3 new.
  const std::size_t from = std::min<std::size_t>(previous, labels.size());
  const std::size_t to = std::min<std::size_t>(count, labels.size());
  for (std::size_t i = from; i < to; ++i) {
    if (!names.empty()) names += ", ";
    names += base::debug_quote(labels[i]);
  }
  return fmt::format("perf: {} new render pipelines mid-match ({} in all): {}", count - previous, count, names);
}

void settle_begin(eng::World& world) {
  world.insert_resource(Settle{});
  SettleGate& gate = world.resource_mut<SettleGate>();
  gate.progress = 0.0f;
  // The quiet count starts again with the match's own frames: the frame the
  // renderer may still be drawing is the one before the match.
  gate.pipeline_quiet_frames = 0;
  const auto* stats = world.try_resource<eng::RenderStats>();
  // With 200 frames rendered this is 201, so frame 202 is the first that can count as quiet.
  gate.counted_after = stats ? stats->frames + 1 : 0;
  set_closed(world, true);
}

void settle_check(eng::World& world) {
  if (!world.resource<SettleGate>().closed) return;
  const auto* switches = world.try_resource<SettleSwitches>();
  const bool perf_settle = switches && switches->perf_settle;
  // The menus count as loaded once the menu state holds their content.
  const state::UiFocus focus = state::ui_focus_of(world);
  FrameInputs in;
  // Real time, because the closed gate holds the virtual clock and the wait has to go on
  // regardless.
  in.frame_seconds = world.resource<eng::RealTime>().delta_secs();
  in.perf_settle = perf_settle;
  in.calm_rule = focus.menus_loaded || perf_settle;
  const SettleGate& gate = world.resource<SettleGate>();
  in.compiling = gate.pipelines_compiling;
  in.quiet_frames = gate.pipeline_quiet_frames;
  in.renderer = world.has_resource<eng::RenderStats>();
  in.prewarm_running = world.resource<PrewarmHold>().running;
  float progress = 0.0f;
  const auto opened = settle_frame(world.resource_mut<Settle>(), in, progress);
  world.resource_mut<SettleGate>().progress = progress;
  if (!opened) return;
  set_closed(world, false);
  std::string line = *opened;
  if (const auto* ready = world.try_resource<world::MapReady>())
    line += fmt::format(", {:.2f} s after the map was ready",
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - ready->at).count());
  spdlog::info("{}", line);
}

// The watch counts the cache, the pipelines the renderer is still making on
// its workers, and the render frames without a new one.
void settle_watch_pipelines(eng::World& world) {
  const auto* stats = world.try_resource<eng::RenderStats>();
  if (!stats) return;
  struct Seen {
    std::uint64_t frame = 0;
    std::uint32_t previous = 0;
  };
  // Kept between runs, and not reset when a new match begins.
  Seen& seen = world.local<Seen>();
  // Quiet frames are thus counted per rendered frame; updates that render nothing add none.
  if (stats->frames == seen.frame) return;  // no render frame since the last look
  seen.frame = stats->frames;
  SettleGate& gate = world.resource_mut<SettleGate>();
  gate.pipelines_compiling = stats->pipelines_compiling;
  bool grew = false;
  const auto line = pipeline_frame(seen.previous, stats->pipelines, stats->pipeline_labels, gate.closed,
                                   base::env_present("TARNWICK_PERF"), grew);
  if (grew) gate.pipeline_quiet_frames = 0;
  else if (stats->frames > gate.counted_after) ++gate.pipeline_quiet_frames;
  if (line) spdlog::info("{}", *line);
  seen.previous = stats->pipelines;
}

bool pipelines_quiet(std::uint32_t compiling, std::uint32_t quiet_frames) {
  return compiling == 0 && quiet_frames >= 1;
}

bool world_may_rest(const SettleGate& gate, bool covered, bool prewarm_running) {
  return gate.closed && covered && !prewarm_running &&
         pipelines_quiet(gate.pipelines_compiling, gate.pipeline_quiet_frames);
}

// Stops window cameras while the card hides the world and nothing is left to prepare, and starts
// them again on the first frame where that no longer holds.
void settle_rest_world(eng::World& world) {
  struct Rested {
    std::vector<eng::Entity> cameras;
  };
  Rested& rested = world.local<Rested>();
  // Reading the cover also clears it, so it has to be set again for each frame the card is drawn.
  const bool covered = std::exchange(world.resource_mut<CardCover>().covered, false);
  const bool prewarm_running = world.resource<PrewarmHold>().running;
  const SettleGate& gate = world.resource<SettleGate>();
  // What the hold draws under the card, or before the menus' first draw
  // brings it, is never meant to be seen: the renderer need not stand in for
  // pipelines it is still making.
  const bool unseen = gate.closed && (covered || world.resource<CardCover>().awaited);
  if (auto* hidden = world.try_resource_mut<eng::HiddenFrames>(); hidden && hidden->hidden != unseen)
    hidden->hidden = unseen;
  const bool rest = world.has_resource<eng::RenderStats>() && world_may_rest(gate, covered, prewarm_running);
  if (rest) {
    // Gathered first and switched off afterwards, so no camera is written while the query is being
    // walked.
    std::vector<eng::Entity> drawing;
    for (auto [e, cam] : world.query<const eng::Camera>())
      if (cam.is_active && cam.target.window) drawing.push_back(e);
    for (eng::Entity e : drawing) {
      world.get_mut<eng::Camera>(e)->is_active = false;
      // Added to the list and not replacing it: cameras already resting are inactive and no longer
      // found by the query, yet they must be woken later.
      rested.cameras.push_back(e);
    }
    return;
  }
  // Only cameras this system switched off are woken, and the list is emptied as it is read. One
  // may have died or lost its camera meanwhile, hence the checks.
  for (eng::Entity e : std::exchange(rested.cameras, {}))
    if (world.is_alive(e))
      if (const auto* cam = world.get<eng::Camera>(e); cam && !cam->is_active) world.get_mut<eng::Camera>(e)->is_active = true;
}

void settle_end_on_exit(eng::World& world) {
  // After a normal opening there is nothing to undo; this is for a match left while still
  // settling.
  if (!world.resource<SettleGate>().closed) return;
  set_closed(world, false);
}

SettleSwitches SettleSwitches::from_env() {
  return {perf::perf_option_set_env("all") || perf::perf_option_set_env("settle")};
}

void SettlePlugin::build(eng::App& app) {
  // Switches already in the world are kept, so an app can set its own before adding the plugin.
  if (!app.world().has_resource<SettleSwitches>()) app.insert_resource(SettleSwitches::from_env());
  app.init_resource<Settle>();
  app.init_resource<SettleGate>();
  app.init_resource<PrewarmHold>();
  app.init_resource<CardCover>();
  // The sky's fog glow waits for the gate: the gate's systems keep the sky's copy.
  if (!app.world().has_resource<atmos::sky::SkyGate>()) app.init_resource<atmos::sky::SkyGate>();
  app.add_systems(eng::OnEnter(GameState::InGame), settle_begin)
      .in_set(MatchStartSet::Spawn)
      .reads<eng::RenderStats>()
      .writes<SettleGate, atmos::sky::SkyGate, eng::TimePauses, settle::Settle>()
      .in_set(settle::SettleOrder::SettleBegin);
  // Chained so that the check judges by the pipeline counts taken in the same frame.
  app.add_systems(eng::Last, {settle_watch_pipelines, settle_check})
      .in_set(state::Step::Draw)
      .chain()
      .reads<eng::RealTime, eng::RenderStats, state::UiFocus, PrewarmHold, SettleSwitches, world::MapReady>()
      .writes<settle::Settle, SettleGate, atmos::sky::SkyGate>()
      .writes<eng::TimePauses>()
      .in_set(settle_check, settle::SettleOrder::SettleCheck);
  // After the check, so the frame the gate opens draws the world again.
  app.add_systems(eng::Last, settle_rest_world)
      .in_set(state::Step::Draw)
      .reads<SettleGate, PrewarmHold, eng::RenderStats>()
      .writes<CardCover, eng::Camera, eng::HiddenFrames>();
  // After the match's clear, which lets go of every hold on the clock.
  app.add_systems(eng::OnExit(GameState::InGame), settle_end_on_exit)
      .after(match_exit::MatchExitSet::Clear)
      .writes<SettleGate, atmos::sky::SkyGate, eng::TimePauses>();
}

}  // namespace settle
