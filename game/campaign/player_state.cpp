/*
 * Two systems tie the local player's pawn to the running script level, and both return early
 * without a runner or a pawn. The sync pass settles the weapon in hand first, then the grenade
 * counts, then the frame's bullet paths; the other pass mirrors the pawn's live grenades as level
 * entities. The functions ahead of them take no world and decide slots, counts and names from the
 * level's data. What must last between frames (the pending switch, the gun last in hand, the
 * grenade links) sits in the runner.
 */
#include "game/campaign/player_state.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include <glm/geometric.hpp>

#include "game/campaign/script.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace campaign::player_state {
namespace {

namespace lvl = lsc::level;

// The index is the grenade kind, and level_grenades searches the specials in this order, so
// reordering changes both the kinds and which special wins.
constexpr std::array<std::string_view, 4> kGrenadeWeapons = {"fraggrenade", "flash_grenade", "concussion_grenade",
                                                             "smoke_grenade_american"};

bool holds(const lvl::LevelState& level, std::string_view weapon) {
  return std::find(level.weapons.begin(), level.weapons.end(), weapon) != level.weapons.end();
}

std::uint32_t stock_of(const lvl::LevelState& level, std::string_view weapon) {
  const auto it = level.stock_ammo.find(std::string(weapon));
  // Clamped before the cast: a stock of -3 would otherwise become 4294967293.
  return it == level.stock_ammo.end() ? 0u : static_cast<std::uint32_t>(std::max(it->second, 0));
}

// A float damage as the level's whole number: saturated, NaN as 0.
std::int32_t damage_amount(float v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // As a float this bound is exactly 2147483648, one past INT32_MAX, so equality has to saturate
  // too.
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// The single local player's pawn; none when there is none or more than one.
std::optional<eng::Entity> local_pawn(eng::World& world) {
  std::optional<eng::Entity> pawn;
  std::size_t count = 0;
  // A local player without a Mover is not counted.
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<movement::LocalPlayer>{})) {
    pawn = e;
    ++count;
  }
  if (count != 1) return std::nullopt;
  return pawn;
}

}  // namespace

std::vector<std::string> campaign_gun_slots(std::span<const std::string> guns) {
  std::vector<std::string> slots = script::player_guns_from_script(guns);
  if (slots.size() < 2) slots.resize(2);
  return slots;
}

std::optional<std::size_t> switch_slot(std::span<const std::string> slots, std::string_view pending,
                                       std::size_t in_hand) {
  // Padding slots have empty names, so an empty request would otherwise match one of them.
  if (pending.empty()) return std::nullopt;
  const auto it = std::find(slots.begin(), slots.end(), pending);
  if (it == slots.end()) return std::nullopt;
  const auto slot = static_cast<std::size_t>(it - slots.begin());
  if (slot == in_hand) return std::nullopt;
  return slot;
}

LevelGrenades level_grenades(const lvl::LevelState& level) {
  LevelGrenades out;
  if (holds(level, kGrenadeWeapons[0])) out.frags = stock_of(level, kGrenadeWeapons[0]);
  // Holding smoke with 5 and flash with 2 gives kind 1 and count 2, as the search stops at the
  // first weapon held, even one with no stock.
  for (std::uint8_t kind = 1; kind < kGrenadeWeapons.size(); ++kind)
    if (holds(level, kGrenadeWeapons[kind])) {
      out.special = LevelGrenades::Special{kind, stock_of(level, kGrenadeWeapons[kind])};
      break;
    }
  return out;
}

std::string_view grenade_weapon_name(std::uint8_t kind) {
  return kind < kGrenadeWeapons.size() ? kGrenadeWeapons[kind] : kGrenadeWeapons[0];
}

std::optional<std::string> current_weapon_after(std::span<const std::string> slots, std::size_t in_hand,
                                                const std::optional<std::string>& previous,
                                                const lvl::LevelState& level) {
  if (in_hand >= slots.size() || slots[in_hand].empty() || !holds(level, slots[in_hand])) return std::nullopt;
  const std::string& gun = slots[in_hand];
  const auto& current = level.current_weapon;
  // The weapon must still be held and must not parse as a gun; a launcher the level has taken away
  // no longer blocks the gun in hand.
  const bool scripted_weapon =
      current && holds(level, *current) && !script::parse_weapon_with_attachments(*current);
  if (scripted_weapon && (!previous || *previous == gun)) return std::nullopt;
  return gun;
}

void player_bullet(lvl::LevelState& level, lsc::vm::Vm& vm, glm::vec3 from, glm::vec3 to, float damage) {
  const lvl::Vec3 start = script::game_to_level(from);
  lvl::level_shot_suppression(level, start, script::game_to_level(to), "allies");
  // The path stops at the surface it struck; reaching on into it finds the brush behind.
  const glm::vec3 reach = to + glm::normalize(to - from) * 0.6096f;
  lvl::level_bullet_damage(level, vm, start, script::game_to_level(reach), damage_amount(damage));
}

void campaign_player_state_sync(eng::World& world) {
  auto& host = world.resource_mut<script::ScriptRunnerState>();
  if (!host.runner) return;
  script::LevelRunner& r = *host.runner;
  const auto pawn = local_pawn(world);
  if (!pawn) return;

  const auto* carried = world.get<loadout::Loadout>(*pawn);
  // While the guns are changing, the slots may not match the loadout, so the pending switch is
  // left untouched for a later frame.
  if (carried && !r.guns_changed) {
    const std::vector<std::string> slots = campaign_gun_slots(r.guns);
    // Taken out before the slot is looked up, so a switch to a gun without a slot is dropped and
    // not retried.
    if (const auto pending = std::exchange(r.pending_switch, std::nullopt))
      if (const auto slot = switch_slot(slots, *pending, carried->live_slot))
        if (auto* request = world.get_mut<loadout::SwitchInput>(*pawn)) request->slot = *slot;
    const std::size_t in_hand = carried->live_slot;
    // Needs last frame's gun_in_hand, so that is updated only afterwards; the other way round a
    // change of gun would go unnoticed and a scripted weapon would stay current.
    if (auto weapon = current_weapon_after(slots, in_hand, r.gun_in_hand, r.level)) r.level.current_weapon = std::move(*weapon);
    r.gun_in_hand = in_hand < slots.size() ? std::optional(slots[in_hand]) : std::nullopt;
  }

  // A level that holds no weapons at all leaves the pawn's grenades as they are.
  if (const auto* have = world.get<grenades::Grenades>(*pawn); have && !r.level.weapons.empty()) {
    const LevelGrenades level = level_grenades(r.level);
    grenades::Grenades want = *have;
    want.frags = level.frags;
    if (level.special) {
      want.special_kind = level.special->kind;
      want.specials = level.special->count;
    }
    if (!(want == *have)) *world.get_mut<grenades::Grenades>(*pawn) = want;
  }

  const auto* state = world.get<weapons::WeaponState>(*pawn);
  const weapons::WeaponStats* fired = state ? state->active() : nullptr;
  const float damage = fired ? fired->damage : 0.0f;
  for (const weapons::BulletPath& path : world.read<weapons::BulletPath>()) {
    // player_bullet normalises the path, which needs two distinct ends.
    if (path.from == path.to) continue;
    if (path.shooter == *pawn) {
      player_bullet(r.level, r.vm, path.from, path.to, damage);
    } else if (const auto actor = r.script_ents.find(path.shooter); actor != r.script_ents.end()) {
      if (const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, actor->second))
        lvl::level_shot_suppression(r.level, script::game_to_level(path.from), script::game_to_level(path.to),
                                    rec->team);
    }
  }
}

void campaign_player_grenade_entities(eng::World& world) {
  auto& host = world.resource_mut<script::ScriptRunnerState>();
  if (!host.runner) return;
  script::LevelRunner& r = *host.runner;
  std::optional<eng::Entity> pawn;
  for (auto [e, local] : world.query<const movement::LocalPlayer>()) {
    pawn = e;
    break;
  }
  if (!pawn) return;
  std::set<eng::Entity> live;
  for (auto [e, grenade, tf] : world.query<const combat::LiveGrenade, const eng::Transform>()) {
    if (grenade.thrower != *pawn) continue;
    live.insert(e);
    const lvl::Vec3 at = script::game_to_level(tf.translation);
    // A known grenade only moves its level entity; a new one spawns it, and the stored id ties the
    // two together from then on.
    if (const auto link = r.grenade_links.find(e); link != r.grenade_links.end())
      lvl::level_set_entity_origin(r.level, link->second, at);
    else
      r.grenade_links[e] = lvl::level_spawn_thrown_grenade(r.level, r.vm, grenade_weapon_name(grenade.kind), at);
  }
  // Links whose grenade was not seen in the loop above belong to grenades that are gone.
  for (auto it = r.grenade_links.begin(); it != r.grenade_links.end();) {
    if (live.contains(it->first)) {
      ++it;
      continue;
    }
    // The id is copied before the erase invalidates the iterator. With the link gone, the next
    // pass cannot report the same death again.
    const std::uint64_t id = it->second;
    it = r.grenade_links.erase(it);
    lvl::level_entity_death(r.level, r.vm, id);
  }
}

}  // namespace campaign::player_state
