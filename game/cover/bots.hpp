#pragma once
// Cover for bots and the scripted runs: the cover map found along the
// navigation graph, a bot's run to and stay at a spot, and the queries built
// on the probes (nearest enemy, a shielding spot within reach, leaving cover,
// a wall's end near a spot, a spot with a usable edge).
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/combat/pawn.hpp"
#include "game/cover/cover.hpp"
#include "game/cover/probes.hpp"

namespace eng {
class World;
class Commands;
}  // namespace eng

namespace cover::bots {

// Resource: spots found so far in the order found, and how many navigation
// points have been scanned.
struct CoverMap {
  std::vector<CoverPoint> spots;
  std::size_t scanned = 0;
  std::optional<std::uint64_t> generation;  // of the graph scanned
};

// A bot running to, holding or hopping between cover spots.
struct BotCover {
  float deadline = 0.0f;
  float peek_until = 0.0f;
  float next_peek = 0.0f;
  glm::vec3 last_pos{0.0f};
  float last_moved_at = 0.0f;
  glm::vec3 spot{0.0f};
  glm::vec3 normal{0.0f};
  bool high = false;
  std::uint8_t hops = 0;
  bool in_cover = false;
};

// Bot entity to the time before which it does not take cover again.
using Cooldowns = std::map<eng::Entity, float>;

// Grows the cover map by at most 120 navigation points a frame; restarts when
// the graph changes.
void cover_map_build(eng::World& world);
// The scan step alone: points from `scanned` on, at most `budget` of them.
void cover_map_scan(const Space& space, std::span<const glm::vec3> points, CoverMap& map, std::size_t budget);

struct PawnAt {
  glm::vec3 position{0.0f};
  const combat::Pawn* pawn = nullptr;
};
// The nearest enemy of `bot` (3D distance, strictly nearer replaces), starting
// from `start`.
glm::vec3 nearest_enemy_position(std::span<const PawnAt> pawns, const combat::Pawn& bot, glm::vec3 bot_position,
                                 glm::vec3 start, std::uint8_t mode);

// A spot whose wall lies between it and the threat, within `range` of `from`
// and seen from it; with `hop`, more than 1.524 m away and at least 3 m nearer
// the threat. At most ten candidates are tested, nearest first.
std::optional<CoverPoint> pick_cover_point(const Space& space, std::span<const CoverPoint> points, glm::vec3 from,
                                           glm::vec3 threat, float range, bool hop);

// Logs the leave, sets the cooldown and queues the removal of BotCover and
// InCover and a LeavingCover mark.
void bot_leave_cover(eng::Entity bot, float now, bool high, eng::Commands& commands, Cooldowns& cooldowns,
                     std::string_view reason);

// Bots take cover when shot: run to a spot that shields them from the
// attacker, hide and peek at a rhythm, hop closer to the nearest enemy or
// leave. Overrides the move and weapon inputs the brain wrote this frame.
void bot_cover(eng::World& world);
// The hold at a spot: 3 s plus 0.15 s for each step of the entity's number modulo 20.
float bot_hold_seconds(eng::Entity bot);

// The side (+1 along, -1 against) of the nearer end of the wall within
// 168 in; none for a longer wall.
std::optional<float> cover_has_end(const Space& space, const CoverPoint& point);
// The first spot that has a wall end with wall on its other side.
std::optional<CoverPoint> find_spot_with_edge(const Space& space, std::span<const CoverPoint> points);

}  // namespace cover::bots
