#pragma once
// The settle gate: from entering a match until its world has settled (with
// a renderer, the world drawn with no render pipeline compiling; without
// one, a steady frame rate; at the latest five seconds of capped frame
// time) the virtual clock is paused, so the first slow frames of a fresh map
// do not advance the simulation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace settle {

// Resource: the capped frame time since settling began and the run of calm frames.
struct Settle {
  float settle_time = 0.0f;
  std::uint32_t calm_frames = 0;
};

// Resource: the gate as others see it. `closed` while the fresh world is
// held back, `progress` how far settling has come (0 to 1); the render
// pipelines still compiling and the render frames of this match in a row
// without a new one (kept by the pipeline watch). The watch counts a render
// frame as the match's once its number is past `counted_after`, the frames
// drawn before the match began or in flight as it did (a quiet count kept
// from the match before would say nothing of this map's world). Written by
// the gate's systems, read by the kill streaks' prewarm and the loading card.
struct SettleGate {
  bool closed = false;
  float progress = 0.0f;
  std::uint32_t pipelines_compiling = 0;
  std::uint32_t pipeline_quiet_frames = 0;
  std::uint64_t counted_after = 0;
};

// Resource: raised while the kill streaks' prewarm draws its models ahead of
// a fresh match (from entering the match until it is done or gave up); the
// gate stays closed while it is up. Written by the prewarm, read by the gate.
struct PrewarmHold {
  bool running = false;
};

// Resource: whether the loading card covered the whole window this frame.
// The menus' draw fills it as it draws the card; the gate's systems take it
// (and clear it) every frame.
struct CardCover {
  bool covered = false;
  // The match began and the menus have not drawn yet: their first draw
  // brings the card (set on entering the match, cleared by that draw). The
  // frames before it are not meant to be seen either.
  bool awaited = false;
};

// Whether the pipelines are known quiet: none is compiling and the last
// whole render frame made none. A frame the card hides waits for every
// pipeline and variant its draws ask for, so one such frame drew all the
// world needs; drawing more frames only to count them costs as much as any
// other (a second each on a slow device). Should a later frame (the one in
// flight on the render thread) still make one, the count starts again and
// the cameras draw once more.
bool pipelines_quiet(std::uint32_t compiling, std::uint32_t quiet_frames);

// Whether the world's window cameras may rest (draw nothing) this frame
// while the gate holds: the card covers the whole window, the pipelines are
// known quiet and no prewarm is drawing under the card. Everything the hold
// is for has then been drawn; drawing the held, hidden world again only
// makes the frames slow (on a slow device one such frame can take a second).
bool world_may_rest(const SettleGate& gate, bool covered, bool prewarm_running);

// Resource: "all" or "settle" among the perf words (TARNWICK_PERF), read as
// the plugin is built; one inserted before is kept. The gate then opens on
// a calm frame rate alone and logs its perf line.
struct SettleSwitches {
  bool perf_settle = false;
  static SettleSwitches from_env();
};

// One frame of the gate. `calm_rule`: menus are loaded or the perf words
// name "all" or "settle"; `perf_settle`: they do; `renderer`: a renderer
// draws the frames. With a renderer (and no perf words) the gate waits for
// the work itself: it opens once the menus are loaded, no pipeline is
// compiling, a whole render frame of the match made none (the world was
// drawn with everything it needs) and no prewarm is drawing, however long
// the frames take; the frames under the loading card are the card's own,
// and on a slow device they never come ten under 50 ms in a row. Without a
// renderer no pipeline is ever made and the frame rate is all there is to
// go by: ten calm frames in a row (under 50 ms each). The perf words open
// on the calm frames alone. Returns the log line when the gate opens this
// frame; `progress` gets the new progress.
struct FrameInputs {
  float frame_seconds = 0.0f;
  bool calm_rule = false;
  bool perf_settle = false;
  std::uint32_t compiling = 0;
  std::uint32_t quiet_frames = 0;
  bool prewarm_running = false;
  bool renderer = true;
};
std::optional<std::string> settle_frame(Settle& s, const FrameInputs& in, float& progress);

// One render frame of the pipeline watch: `count` pipelines made so far
// (`labels` their names in the order made) against `previous` of the frame
// before. `grew` comes back true when new ones appeared; the answer is the
// perf line for pipelines made mid-match (not the first population, not
// while settling, only with the perf reports on).
std::optional<std::string> pipeline_frame(std::uint32_t previous, std::uint32_t count,
                                          std::span<const std::string> labels, bool gate_closed, bool perf_on,
                                          bool& grew);

void settle_begin(eng::World& world);
void settle_check(eng::World& world);
void settle_watch_pipelines(eng::World& world);
void settle_end_on_exit(eng::World& world);
// Rests the world's window cameras while world_may_rest holds (a renderer
// present), and wakes the ones it rested once it does not.
void settle_rest_world(eng::World& world);

// The gate's name among the holders of the virtual clock (eng::TimePauses).
inline constexpr std::string_view kPauseHolder = "settle";

struct SettlePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace settle
