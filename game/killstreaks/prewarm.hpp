#pragma once
// The streak prewarm: every streak model, the streak effects and the hand
// props are drawn once far in front of the camera while a fresh match is
// still held back by the settle gate, then removed eight frames later, or as
// soon as a renderer drew them with every pipeline they need made (a render
// frame after they went out, none compiling, the last making none: on a
// slow device eight frames are seconds of waiting with nothing to do), so
// their first real use does not stall a frame mid-match. While it works it
// raises `settle::PrewarmHold::running`, which keeps the settle gate closed; it gives up
// when the gate has opened, 3 s after its first attempt, or when the
// TARNWICK_PERF words name "all" or "prewarm".
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace killstreaks::prewarm {


struct Prewarm {
  std::vector<eng::Entity> spawned;
  std::optional<float> started_at;  // real seconds since start of the first attempt
  bool models_spawned = false;
  std::uint32_t frames = 0;
  bool done = false;
  // The render frame that may have been in flight as the last of them went
  // out (with a renderer): the frames after it drew them.
  std::optional<std::uint64_t> drawn_after;
};

// Resource: "all" or "prewarm" among the perf words (TARNWICK_PERF), read as
// the prewarm's systems are added; one inserted before is kept. The prewarm
// then finishes at once, drawing nothing ahead.
struct PrewarmSwitches {
  bool skip = false;
  static PrewarmSwitches from_env();
};

// The effects prepared by name.
std::span<const std::string_view> prewarm_effects();

void prewarm_reset(eng::World& world);
void prewarm_props(eng::World& world);
void prewarm_vehicles(eng::World& world);
void prewarm_hands(eng::World& world);
void prewarm_cleanup(eng::World& world);
void prewarm_abort(eng::World& world);

void add_prewarm_systems(eng::App& app);

}  // namespace killstreaks::prewarm
