#pragma once
// The pad test (TARNWICK_PADTEST = the screenshot folder): a virtual pad,
// announced like a real one, plays the comma-separated steps of
// TARNWICK_PADSTEPS (taps, presses, stick moves, waits, waits for the match,
// screenshots and bursts of them) and the program exits when they are done.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"

namespace harness {

struct Burst {
  std::string name;
  std::uint32_t counter = 0, count = 0;
};

struct PadTest {
  std::string folder;
  std::vector<std::string> steps;
  std::size_t index = 0;
  float next_time = 3.0f;
  std::optional<Burst> burst;
  std::vector<std::pair<eng::GamepadButton, float>> releases;
  std::optional<eng::Entity> pad;
  // An "until:" step waiting for the match (given up at its deadline), and
  // the teammate the first player's view followed when it was last seen.
  std::optional<std::string> until;
  float until_since_real = 0.0f, until_since_match = 0.0f;
  std::optional<eng::Entity> watched;
};

std::optional<eng::GamepadButton> pad_test_button(std::string_view word);
std::vector<std::string> split_steps(std::string_view text);

// What one step does.
struct StepBurst {
  std::string name;
  std::uint32_t count = 30;
};
struct StepShot {
  std::string name;
};
struct StepWait {
  float seconds = 0.0f;
};
struct StepStick {
  bool right = false;
  float x = 0.0f, y = 0.0f;
};
struct StepButton {
  eng::GamepadButton button = eng::GamepadButton::South;
  enum class Kind : std::uint8_t { Press, Release, Tap } kind = Kind::Tap;
};
// Waits for the match: "late" (the first player still chooses a class when
// its side spawns nobody more this round, two teammates or more alive; or a
// round spawned the player while the menu was open), "watching" (the first
// player's view follows a teammate, past any killcam, two teammates or more
// alive), "next" (it follows another teammate than when last seen; the view
// ceasing to follow anybody ends the wait unmet), "class" (the spawn's class
// menu is open over the shown match, its loading card gone), "hit" and "kill" (the first player's HUD
// has shown a hit marker of a hit that killed nobody, a kill marker), "planted" (the match's bomb is
// planted), "defused" (a round ended with the bomb defused) and "captured"
// (the first player's side holds the domination flag the player stands in).
struct StepUntil {
  std::string what;
};
struct StepUnknown {};
using Step = std::variant<StepBurst, StepShot, StepWait, StepStick, StepButton, StepUntil, StepUnknown>;
Step parse_pad_step(std::string_view step);
// Whether `what` names a wait for the match ("until:" and the name).
bool is_until_word(std::string_view what);
// Whether the match has come where the wait for `what` ends.
bool until_met(const eng::World& world, std::string_view what);
// A script that waits for the late join or for the class menu keeps the
// spawn's class menu, which it answers by pad; any other skips it.
bool keeps_spawn_class_menu(const std::vector<std::string>& steps);

// Whether an "until:" step gives up, `match` seconds of the match's clock
// and `real` seconds after it began: what it waits for comes at the match's
// pace, which a loaded machine slows below the real clock's (a frame longer
// than the engine's step limit advances the match by that limit only), so
// the limit is the match's kUntilLimit seconds; kUntilRealLimit real seconds
// bound a wait whose match clock stands still.
inline constexpr float kUntilLimit = 120.0f;
inline constexpr float kUntilRealLimit = 900.0f;
bool until_given_up(float match, float real);

void start_pad_test(eng::App& app);
void run_pad_test(eng::World& world);

// The pad test as a plugin: nothing without TARNWICK_PADTEST.
struct PadTestPlugin : eng::Plugin {
  void build(eng::App& app) override { start_pad_test(app); }
};

}  // namespace harness
