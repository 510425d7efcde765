#pragma once
// Ragdolls: a dead pawn's body stops being animated and falls as fifteen
// particles held together by constraints and limits (model.hpp, solver.hpp).
// record_recent_deaths keeps the last kills and blasts; begin_ragdolls turns
// a death into a waiting ragdoll with its push and delay; in the post-update
// schedule detach_corpses cuts the bodies of respawned pawns loose as corpses
// (keeping at most the player's number of them) and simulate_ragdolls starts,
// steps and poses the ragdolls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/ragdoll/model.hpp"
#include "game/thirdperson/records/body.hpp"

namespace ragdoll {

struct Blast {
  float time = 0.0f;
  glm::vec3 position{0.0f};  // metres
  float radius = 0.0f;       // metres
  friend bool operator==(const Blast&, const Blast&) = default;
};
struct KillRecord {
  std::string weapon;
  eng::Entity killer;  // null without one
  float time = 0.0f;
  std::uint8_t location = 0;
  friend bool operator==(const KillRecord&, const KillRecord&) = default;
};
// The explosions of the last second and each pawn's last kill (10 s).
struct Recent {
  std::vector<Blast> blasts;
  std::unordered_map<eng::Entity, KillRecord> kills;
};

// On a body entity whose ragdoll is due at `start_at`.
struct Pending {
  Points impulses{};              // push velocity per particle, m/s
  std::optional<Sample> sample;   // the last animated particle positions
  float start_at = 0.0f;
  using required_components = eng::Requires<thirdperson::Limp>;
};

// On a body cut loose from its respawned owner, since game time `since`.
struct Corpse {
  float since = 0.0f;
};

// The systems' order in the update and post-update schedules.
enum class RagdollSet : std::uint8_t { Begin, Simulate };

struct RagdollPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// ---- recent deaths ----------------------------------------------------------

struct KillSeen {
  eng::Entity victim;
  std::string weapon;
  eng::Entity killer;
  std::uint8_t location = 0;
};
// Adds this frame's kills and blasts (radius in inches) and drops the old ones.
void record_recent(Recent& recent, std::vector<KillSeen> kills, const std::vector<Blast>& blasts_inches, float now);

// ---- the start of a ragdoll ---------------------------------------------------

// A death by a grenade, an explosive or a kill streak.
bool explosive_death(std::string_view weapon);
// The time a death clip plays before the body goes limp: none without a
// playing clip.
struct ClipTiming {
  float length = 0.0f;                  // seconds
  std::optional<float> start_ragdoll;   // the note's fraction of the clip
};
float death_delay(bool explosive, bool mantling, const std::optional<ClipTiming>& clip);

struct KillPush {
  glm::vec3 killer_position{0.0f};
  std::uint8_t location = 0;
};
// The push per particle: away from the nearest blast in range for an
// explosive death (none for any other death near a blast), else from the
// killer along the hit location's particles.
Points death_impulses(const std::vector<Blast>& blasts, glm::vec3 victim, bool explosive,
                      const std::optional<KillPush>& kill);

// ---- switches and corpses ------------------------------------------------------

// Resource: while present, ragdolls are on whatever the switch and the
// setting say (the ragdoll test inserts it).
struct RagdollsForced {};

// RagdollsForced, else TARNWICK_RAGDOLL (on unless exactly "0"), else the
// player's setting.
bool ragdolls_enabled(const eng::World& world);
bool ragdolls_switched_on(bool test_present, std::optional<std::string_view> ragdoll_env, bool setting);

// The corpse limit as a count: truncated towards zero, saturating; 0 for a
// value that is not a number.
std::size_t corpse_limit_count(float limit);
struct CorpseAge {
  eng::Entity entity;
  float since = 0.0f;
};
// The existing corpses to despawn, oldest first, so that they and the
// `fresh` ones made this frame fit the limit.
std::vector<eng::Entity> corpses_to_evict(std::vector<CorpseAge> existing, std::size_t fresh, std::size_t limit);

}  // namespace ragdoll
