#pragma once
// The walk test (TARNWICK_WALK, seconds): the local pawn is driven by a
// script of key presses (TARNWICK_WALK_KEYS, default "KeyW") for that long,
// its movement state is logged up to fifty times a second, and the program
// ends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/input/key_code.hpp"

namespace movement {
struct Mover;
}

namespace harness {

struct KeyStep {
  eng::KeyCode key = eng::KeyCode::KeyW;
  bool timed = false;
  float at = 0.0f;  // seconds of test time, timed steps only
  friend bool operator==(const KeyStep&, const KeyStep&) = default;
};

struct WalkState {
  std::vector<KeyStep> keys;
  std::optional<float> start;  // elapsed time at which test time is 0
  float duration = 0.0f;
  float last_log = 0.0f;
};

// One trimmed piece of the key script: "Name" or "Name@seconds"; none for
// a name outside KeyW, KeyA, KeyD, KeyC, ShiftLeft and Space.
std::optional<KeyStep> walk_key_parse(std::string_view piece);
// The whole script, split at commas.
std::vector<KeyStep> walk_keys(std::string_view script);
// TARNWICK_WALK's value as a duration: a plain float, no surrounding blanks.
std::optional<float> walk_duration(std::string_view text);

// Whether a step presses its key at test time t in a frame of dt seconds.
bool walk_key_pressed(const KeyStep& step, float t, float dt);

// The log line at test time t.
std::string walk_line(float t, glm::vec3 position, const movement::Mover& mover, float yaw);

void walk_test_step(eng::World& world);

struct WalkTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
