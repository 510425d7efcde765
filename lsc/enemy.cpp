/*
 * Scans entity records once for the seeker's nearest enemy, starting from an answer the caller
 * supplies. A record must pass the candidate test before its squared distance is compared with the
 * best bound so far. If none is nearer, the starting answer comes back unchanged.
 */
#include "lsc/enemy.hpp"

#include <bit>

namespace lsc {
namespace {

// IEEE 754 totalOrder as a signed integer key.
std::int32_t total_order_key(float f) {
  std::int32_t i = std::bit_cast<std::int32_t>(f);
  // For a set sign bit the mask is 0x7FFFFFFF, so larger negative magnitudes sort lower; otherwise
  // it is 0. A positive NaN ranks above infinity.
  return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}

bool truthy_mark(const ScriptValue& v) {
  if (v.is(ValueTag::Int)) return v.as_int() != 0;
  if (v.is(ValueTag::Float)) return float_to_int(v.as_float()) != 0;
  return false;
}

}  // namespace

bool enemy_candidate(const EnemyRecord& r, const Seeker& seeker, const SightTable& sight, const vm::Vm& vm) {
  if (r.id == seeker.id) return false;
  if (!(r.kind == kEntityPlayer || (r.kind == kEntityActor && r.alive))) return false;
  // A player counts as allies whatever its record's team says.
  std::string_view team = r.kind == kEntityPlayer ? std::string_view("allies") : std::string_view(r.team);
  if (seeker.team == "axis") {
    if (team != "allies") return false;
  } else if (seeker.team == "allies") {
    if (r.kind == kEntityPlayer || team != "axis") return false;
  } else {
    return false;
  }
  // The key is directional, seeker first; a missing pair counts as unseen.
  auto it = sight.find({seeker.id, r.id});
  if (it == sight.end() || !it->second) return false;
  if (auto obj = vm::vm_entity_object(vm, r.id))
    if (truthy_mark(vm::vm_get_field(vm, *obj, "ignoreme"))) return false;
  return true;
}

float enemy_distance_sq(const EnemyRecord& r, const Seeker& seeker) {
  float dx = r.position[0] - seeker.position[0];
  float dy = r.position[1] - seeker.position[1];
  float dz = r.position[2] - seeker.position[2];
  return (dx * dx + dy * dy) + dz * dz;
}

EnemyAnswer actor_visible_enemy_filter(std::span<const EnemyRecord> records, const Seeker& seeker,
                                       const SightTable& sight, const vm::Vm& vm, EnemyAnswer start) {
  EnemyAnswer best = start;
  for (const EnemyRecord& r : records) {
    if (!enemy_candidate(r, seeker, sight, vm)) continue;
    float d2 = enemy_distance_sq(r, seeker);
    // Strict comparison keeps the earlier answer on ties: at bound 25, another 25 changes nothing.
    if (total_order_key(d2) < total_order_key(best.bound)) best = {r.id, d2};
  }
  return best;
}

}  // namespace lsc
