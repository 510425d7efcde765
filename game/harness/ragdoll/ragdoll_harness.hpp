#pragma once
// The ragdoll test (TARNWICK_RAGDOLLTEST = a screenshot folder): in a running
// match another pawn is put in front of the local player, killed by a rifle
// shot or (TARNWICK_RAGDOLLTEST_BLAST) a grenade blast, watched while twelve
// screenshots are taken at fixed times, and the program exits.
#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/ragdoll/solver.hpp"

namespace harness::ragdoll {

// Where TARNWICK_RAGDOLLTEST_AT puts the victim.
struct OnStairs {};
struct AheadOfPlayer {};
using TestSpot = std::variant<OnStairs, glm::vec3, AheadOfPlayer>;
// "stairs", three finite numbers separated by commas (the outside game's
// inches and axes, turned into engine metres), else ahead of the player.
TestSpot parse_test_spot(std::optional<std::string_view> text);

// The seconds after the kill at which screenshots 0 to 11 are taken.
inline constexpr std::array<float, 12> kShotTimes = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f,
                                                     1.3f, 1.6f, 2.0f, 2.5f, 3.5f, 5.0f};

// A point 3.81 m from `player` along the view's yaw, at the player's height.
glm::vec3 spot_ahead(glm::vec3 player, float yaw);
// The blast of the grenade kill: 1.524 m from the spot towards the player.
glm::vec3 blast_position(glm::vec3 spot, glm::vec3 player);

struct Look {
  float yaw = 0.0f, pitch = 0.0f;
};
// The view from the player's eye to a point 0.508 m above the victim's spot.
Look look_at_victim(glm::vec3 spot, glm::vec3 player, float eye_height);

// An engine position in the outside game's inches and axes.
glm::vec3 outside_inches(glm::vec3 metres);

// The nearest visible spot on a flight of stairs around the player at
// `player`, by a grid of candidate points and eight directions at each.
std::optional<glm::vec3> find_stairs(glm::vec3 player, float eye_height, const ::ragdoll::RayCast& cast);

void ragdoll_test(eng::World& world);

// Adds the test's system, which runs while TARNWICK_RAGDOLLTEST is set, and
// with the switch forces ragdolls on (ragdoll::RagdollsForced).
struct RagdollHarnessPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::ragdoll
