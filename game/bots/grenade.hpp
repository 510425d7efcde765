#pragma once
// Bots and hand grenades: running from a live frag, deciding to throw a
// smoke, a flashbang or a frag, aiming the throw along a simulated arc and
// working the grenade buttons as a player does.
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"

namespace eng::physics {
class CollisionWorld;
}

namespace bots {

struct ThrowArc {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float flight = 0.0f;  // seconds until the arc met the world
};

// Simulates throws at pitches from -10 to 60 degrees, low first; speeds in
// inches per second. The first arc landing within 1.46304 m of the target,
// else the closest within 2.4384 m, else none.
std::optional<ThrowArc> solve_throw_arc(const eng::physics::CollisionWorld& physics, glm::vec3 from, glm::vec3 target,
                                        float speed, float speed_up);

// The grenade system: avoidance, then the throw logic, for every bot.
void bot_grenades(eng::World& world);

}  // namespace bots
