#pragma once
// Scripted first-person runs: a steady view turn or fixed pitch
// (TARNWICK_FP_PITCH, TARNWICK_FP_TURN), a timed sequence of simulated key and
// mouse presses (TARNWICK_FP_MOVE, TARNWICK_FP_ADS_AT) and a film strip of
// screenshots (TARNWICK_FP_STRIP), for watching the body, feel and hands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/input/key_code.hpp"

namespace harness::first_person {

// The scripted runs' clock, shared by the key script and the film strip:
// it starts at the first frame with a local pawn.
struct ScriptedRunClock {
  std::optional<float> start;  // the app's elapsed seconds then
};
// Returns (started, run time); before the start, (false, elapsed).
std::pair<bool, float> scripted_run_clock(ScriptedRunClock& clock, float elapsed, bool pawn_exists);

// The variable's value with its leading tildes removed, read as a number.
std::optional<float> env_f32_skip_tilde(const char* name);
std::optional<float> f32_skip_tilde(std::string_view text);

// What the key script drives at run time t for the value of TARNWICK_FP_MOVE:
// each key it names with whether it is held, and each mouse button it names
// (none: the button is left as the person holds it).
struct HeldInputs {
  std::vector<std::pair<eng::KeyCode, bool>> keys;
  std::optional<bool> left_mouse, right_mouse;
};
HeldInputs scripted_inputs(std::string_view script, float t, float ads_at);

// The film strip's fields: folder, start, count, interval. Resource: the
// plan of TARNWICK_FP_STRIP, read when the plugin is built so that each app
// has its own.
struct StripPlan {
  std::string folder;
  float start = 3.0f;
  std::uint64_t count = 24;
  float interval = 0.05f;
};
StripPlan parse_strip(std::string_view text);

void scripted_view(eng::World& world);
void scripted_keys(eng::World& world);
void film_strip(eng::World& world);

// Registers each scripted run whose variable is set at build time; they act
// as soon as a local pawn exists, in any state.
struct ScriptedRunsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::first_person
