#pragma once
// The nearest visible enemy of an actor, read from the level's entity
// records, the sight table and the entities' script fields.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "lsc/vm.hpp"

namespace lsc {

// The fields of a level entity record that the search reads (a view: the
// team's text belongs to the record).
struct EnemyRecord {
  std::uint64_t id = 0;
  std::uint8_t kind = 0;  // 2 the player, 3 an actor
  bool alive = false;     // actors
  std::string_view team;  // actors
  float position[3] = {0, 0, 0};
};

inline constexpr std::uint8_t kEntityPlayer = 2;
inline constexpr std::uint8_t kEntityActor = 3;

struct SightKeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const noexcept {
    return std::hash<std::uint64_t>{}(k.first * 0x9E3779B97F4A7C15ULL ^ k.second);
  }
};
// (seeker, target) -> the seeker currently sees the target.
using SightTable = std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, bool, SightKeyHash>;

struct Seeker {
  std::uint64_t id = 0;
  std::string_view team;
  float position[3] = {0, 0, 0};
};

struct EnemyAnswer {
  std::uint64_t entity = 0;
  float bound = 0;  // squared distance of the answer
};

// Conditions 1 to 5: not the seeker, a player or a live actor, of the
// opposite team, seen, and not marked `ignoreme`.
bool enemy_candidate(const EnemyRecord& r, const Seeker& seeker, const SightTable& sight, const vm::Vm& vm);
float enemy_distance_sq(const EnemyRecord& r, const Seeker& seeker);

// Keeps the nearest candidate among `records` (those after the first
// qualifying one), starting from `start`.
EnemyAnswer actor_visible_enemy_filter(std::span<const EnemyRecord> records, const Seeker& seeker,
                                       const SightTable& sight, const vm::Vm& vm, EnemyAnswer start);

}  // namespace lsc
