#pragma once
// The campaign player's weapons as the level scripts and the game share
// them, once a frame in both directions: the scripts' weapon switches into
// the loadout, the gun in hand and the grenade counts into the level, the
// player's bullets as level damage and suppression (the scripted actors'
// bullets as suppression), and his thrown grenades as level entities.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "lsc/level/level.hpp"

namespace campaign::player_state {

// The scripts' guns as loadout slots, in slot order: the guns the player's
// class is built from, then empty names up to two slots.
std::vector<std::string> campaign_gun_slots(std::span<const std::string> guns);

// The slot a pending switch asks for: the first slot of that name, none when
// no slot has it or it is already in hand.
std::optional<std::size_t> switch_slot(std::span<const std::string> slots, std::string_view pending,
                                       std::size_t in_hand);

// The grenade stock the level gives the player: frags from the
// "fraggrenade" stock (0 without the weapon or its stock, never below 0);
// the special grenade from the first of "flash_grenade",
// "concussion_grenade", "smoke_grenade_american" he holds (kinds 1 to 3),
// none when he holds none of them.
struct LevelGrenades {
  std::uint32_t frags = 0;
  struct Special {
    std::uint8_t kind = 0;
    std::uint32_t count = 0;
    friend bool operator==(const Special&, const Special&) = default;
  };
  std::optional<Special> special;
  friend bool operator==(const LevelGrenades&, const LevelGrenades&) = default;
};
LevelGrenades level_grenades(const lsc::level::LevelState& level);

// The level's weapon name of a grenade kind (0 frag to 3 smoke).
std::string_view grenade_weapon_name(std::uint8_t kind);

// The weapon the level should hold current after the gun in hand: the slot's
// gun when the level holds it. A campaign-only weapon the scripts made
// current (one that is not a gun of the class) stays current until the gun
// in hand changes; `previous` is the gun in hand last frame (none after the
// loadout was rebuilt). None: leave the level's current weapon as it is.
std::optional<std::string> current_weapon_after(std::span<const std::string> slots, std::size_t in_hand,
                                                const std::optional<std::string>& previous,
                                                const lsc::level::LevelState& level);

// One of the player's bullets in the level: the actors of the other side
// near its path are suppressed, and damageable level entities along it,
// extended by 24 units into what it struck, take `damage`. Positions in
// engine metres.
void player_bullet(lsc::level::LevelState& level, lsc::vm::Vm& vm, glm::vec3 from, glm::vec3 to, float damage);

// The systems (registered by the campaign plugin with its script systems).
void campaign_player_state_sync(eng::World& world);
void campaign_player_grenade_entities(eng::World& world);

}  // namespace campaign::player_state
