#pragma once
// The enemy soldiers a map places, on missions whose actors the level
// scripts do not run: each becomes a pawn standing frozen at its post, and
// wakes into an ordinary bot when it notices the player, is hurt, or a
// soldier of its group (or close by) wakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/loadout.hpp"

namespace campaign {

// A placed soldier: its group name (the map entity's targetname, maybe empty).
struct Actor {
  std::string targetname;
  bool awake = false;
};

// The models a soldier's body is made of: thirdperson::BodyModels.

// The model names a character script passes to its setModel and then its
// attach calls (call names in any letter case; names keep theirs).
std::vector<std::string> character_script_models(std::string_view text);
// The model lists of the zone's enemy character scripts (raw files under
// "character/" whose names lack "_ally"), in asset order; a script naming no
// model, or a model the zone lacks, is left out.
std::vector<std::vector<std::string>> level_character_bodies(const drelk::Zone& zone);

// The class of an actor carrying the gun of a weapon key ("ak47:").
loadout::PawnClass actor_pawn_class(std::string_view weapon_key);

struct PlacedSoldier {
  std::string name;        // "Sentry 2"
  std::string weapon_key;  // the level's weapon part of the class name, as a gun spec
  std::string targetname;
  glm::vec3 position{0};   // metres
  float yaw = 0;           // radians
};
// The soldier the n-th (from 0) spawned soldier would be for this entity, or
// none when the entity is not an enemy actor with an origin (or is an "_old" one).
std::optional<PlacedSoldier> placed_soldier(const drelk::MapEntity& e, std::size_t n);

// One sleeping soldier as the wake test sees it.
struct Sleeper {
  glm::vec3 position{0};
  std::string targetname;
  bool hurt = false;
};
struct WakeInputs {
  glm::vec3 player{0};
  bool player_fired = false;
  float sight = 1400 * 0.0254f;  // metres
  bool wake_all = false;
  // Whether sleeper i sees the player (asked only within the sight distance).
  std::function<bool(std::size_t)> sees;
};
// Which sleepers wake this frame, and the index of the first one that triggered.
struct WakeResult {
  std::vector<bool> wakes;
  std::optional<std::size_t> first_trigger;
};
WakeResult soldiers_wake_set(std::span<const Sleeper> sleepers, const WakeInputs& in);

// The systems (registered by the campaign plugin). Only placed soldiers
// wake into bots: the level's own actors carry `campaign::Actor` too, but
// the level scripts drive them.
void campaign_soldiers_spawn(eng::World& world);
void campaign_soldiers_wake(eng::World& world);

}  // namespace campaign
