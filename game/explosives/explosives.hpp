#pragma once
// Explosives: launches become explosive entities that fly, stick, land or
// fizzle; placed charges wait for their trigger (the owner's detonator, a
// shot or blast that hits them, an enemy in a claymore's cone); blasts damage
// the pawns they can see and are announced with Exploded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/explosives/defs.hpp"
#include "game/grenades/exploded.hpp"
#include "game/weapons/launch.hpp"

namespace explosives {

enum class State : std::uint32_t { Flying = 0, Armed = 1, Triggered = 2, Dud = 3 };

// One live explosive.
struct Explosive {
  std::string weapon;
  State state = State::Flying;
  float timer = 0.0f;  // when a Triggered charge goes off, or a Dud goes
  eng::Entity owner;   // credited with the blast
  glm::vec3 velocity{0.0f};  // m/s
  float travelled = 0.0f;    // inches
  float launched_at = 0.0f;
  bool trail_started = false;
  friend bool operator==(const Explosive&, const Explosive&) = default;
};

// Launch, the message of an explosive weapon fired: game/weapons/launch.hpp.

struct Blast {
  std::string weapon;
  eng::Entity owner;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
};
// Resource: the blasts to apply this frame.
struct Blasts {
  std::vector<Blast> list;
};

// The kind, display name and default explosion sound a weapon name gives.
struct NameRule {
  weapons::ExplosiveKind kind;
  std::string_view display_name;
  std::string_view default_sound;
};
std::optional<NameRule> explosive_name_rule(std::string_view weapon);
// Whether a weapon name of the second zone is a candidate explosive.
bool explosive_candidate(std::string_view weapon);

// Entries whose first field is a due time: (due now or earlier, later), in order.
template <class T>
std::pair<std::vector<std::pair<float, T>>, std::vector<std::pair<float, T>>> split_due_entries(
    std::vector<std::pair<float, T>> entries, float now) {
  std::pair<std::vector<std::pair<float, T>>, std::vector<std::pair<float, T>>> out;
  for (auto& e : entries) (e.first <= now ? out.first : out.second).push_back(std::move(e));
  return out;
}

// The rotation whose -z points along `direction`, +y up where possible.
glm::quat look_rotation(glm::vec3 direction);

// Launch velocity (m/s) and rotation of an explosive.
struct LaunchPose {
  glm::vec3 velocity{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};
LaunchPose launch_pose(const weapons::ExplosiveDef& def, glm::vec3 direction, float yaw, glm::vec3 shooter_velocity);

// Damage of a blast at `d` inches (before exposure and perks).
float blast_damage(const weapons::ExplosiveDef& def, float d);
// Whether a point within 6 inches of a shot segment, or a blast sphere, sets
// a charge at `c` off.
bool segment_hits_charge(glm::vec3 a, glm::vec3 b, glm::vec3 c);
bool sphere_hits_charge(glm::vec3 centre, float radius, float inner, float outer, glm::vec3 c);
// Whether a pawn's chest offset `delta` from a claymore facing `facing` lies
// in its trigger zone (distance and cone only; sight is tested apart).
bool in_claymore_zone(glm::vec3 facing, glm::vec3 delta);

// Systems.
void load_explosive_defs(eng::World& world);
void launch_explosives(eng::World& world);
void fly_explosives(eng::World& world);
void detonate_c4(eng::World& world);
void chain_explosives(eng::World& world);
void trigger_claymores(eng::World& world);
void apply_blasts(eng::World& world);

enum class ExplosiveSet : std::uint8_t { Chain };

struct ExplosivesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace explosives
