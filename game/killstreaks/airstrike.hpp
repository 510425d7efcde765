#pragma once
// The airstrike: three jets fly straight over the target one after another,
// each drops a cluster bomb that bursts over it and throws twelve bomblets
// forward along the flight line; each bomblet that lands hurts the pawns
// around it ("artillery_mp"). Strikes wait their turn, 10.5 s apart. All
// of it runs on the match clock in airstrike_update.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/spawn.hpp"
#include "game/state/match_random.hpp"

namespace eng::physics {
class SpatialQuery;
}

namespace killstreaks::airstrike {

inline constexpr float kStrikeSpacing = 10.5f;
inline constexpr float kPassSeconds = 6.857143f;     // 48,000 inches at 7,000 per second
inline constexpr float kDropDelay = 2.642857f;       // 18,500 inches along the pass
inline constexpr float kBurstDelay = 1.05f;          // after the drop
inline constexpr std::uint32_t kBomblets = 12;
inline constexpr std::uint32_t kBombletMask = collision::kMaskWorld;

struct NotDropped {
  friend bool operator==(const NotDropped&, const NotDropped&) = default;
};
struct DroppedWithoutModel {
  friend bool operator==(const DroppedWithoutModel&, const DroppedWithoutModel&) = default;
};
using Bomb = std::variant<NotDropped, DroppedWithoutModel, eng::Entity>;

struct StrikeJet {
  bool impacted = false;
  glm::vec3 impact{0.0f};
  std::optional<eng::Entity> jet;
  Bomb bomb = NotDropped{};
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  float spawned_at = 0.0f;
  std::uint32_t bomblets = 0;
  bool trails_started = false;
};

struct Strike {
  std::vector<StrikeJet> jets;
  std::optional<eng::Entity> owner;  // none on a guest when the host's caller is unknown here
  glm::vec3 target{0.0f};
  glm::vec3 heading{1.0f, 0.0f, 0.0f};
  float start = 0.0f;
  std::array<float, 3> jet_times{};
};

// Resource: the strikes, oldest first.
struct Airstrikes {
  std::vector<Strike> strikes;
};

// Uniform draws in [0, 1) for the strikes (a seeded source in tests).
struct Draws {
  virtual ~Draws() = default;
  virtual float next() = 0;
};
// Draws from the match's random source.
struct MatchDraws : Draws {
  explicit MatchDraws(state::MatchRandom& r) : random(r) {}
  float next() override { return random.unit(); }
  state::MatchRandom& random;
};

// Appends a strike on `target` called by `owner` at `now`, and logs it.
void queue_airstrike(Airstrikes& strikes, eng::Entity owner, glm::vec3 target, float now, Draws& draws);

// The log line of a queued strike ("airstrike: called at Wrenfall [...]...").
std::string airstrike_log_line(glm::vec3 target, float delay);

// The rotation that turns a strike model's +X axis onto the (horizontal)
// flight heading.
glm::quat heading_rotation(glm::vec3 heading);

// The jet's pass from `from` to `to` for jet `index` and five draws.
std::pair<glm::vec3, glm::vec3> jet_pass(glm::vec3 target, glm::vec3 heading, std::size_t index,
                                         std::array<float, 5> r);
// The bomb's drop point of a pass, its position D seconds after the drop,
// and the burst point.
glm::vec3 drop_point(const StrikeJet& jet);
glm::vec3 bomb_position(glm::vec3 drop, glm::vec3 heading, float d);
glm::vec3 burst_point(glm::vec3 drop, glm::vec3 heading);
// Bomblet k's direction for one draw u.
glm::vec3 bomblet_direction(glm::vec3 heading, std::uint32_t k, float u);

// A pawn that a bomblet may hurt.
struct PawnAt {
  eng::Entity pawn;
  glm::vec3 feet{0.0f};
};
struct BombletHit {
  eng::Entity pawn;
  float amount = 0.0f;
};
// The damage one bomblet bursting at `p` does to each pawn, with the sight,
// roof and open-sky tests cast in `space`.
std::vector<BombletHit> bomblet_damage(const eng::physics::SpatialQuery& space, glm::vec3 p,
                                       std::span<const PawnAt> pawns);

// The strikes as the respawn's danger reads them: each strike's target,
// heading and start.
std::vector<combat::StrikeRun> strike_runs(const Airstrikes& strikes);
// Update system: the world's strikes into combat::SpawnDanger (none without
// any), before the respawns read it.
void lend_spawn_danger(eng::World& world);

// One run of the strikes at `now` (the system's body, with the world for
// spawning, messages and queries). On a network guest the strikes are the
// host's, shown here: their bomblets hurt nobody, as the host sends the
// damage its own strike does.
void airstrike_update(eng::World& world);
void airstrike_step(eng::World& world, Airstrikes& strikes, float now, Draws& draws);

}  // namespace killstreaks::airstrike
