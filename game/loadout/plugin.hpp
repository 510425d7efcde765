#pragma once
// The loadout plugin: local players' chosen classes onto their pawns, the
// loadout built at every spawn, the switch keys and the weapon switch,
// chained after the input and before the weapons fire; the last stand's
// pistol; and the reader through which combat sees a pawn's loadout.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/loadout.hpp"

namespace loadout {

// The loadout chain's set in the update schedule.
enum class LoadoutSet : std::uint8_t { Chain };

// The developer class (TARNWICK_LOADOUT and its companions), or none when
// the switch is unset: `loadout` is the switch's text, the others theirs.
std::optional<PawnClass> debug_class(std::optional<std::string_view> loadout, std::optional<std::string_view> perks,
                                     std::optional<std::string_view> inventory,
                                     std::optional<std::string_view> inventory_camo);
// An unsigned decimal with an optional "+"; anything else (or overflow) 0.
std::uint64_t switch_number(std::string_view text);

// The info line of a built class.
std::string class_line(const PawnClass& cls, std::span<const ClassGun> weapons);

void assign_pending_class(eng::World& world);
void give_loadout(eng::World& world);
void read_switch_keys(eng::World& world);
void run_weapon_switch(eng::World& world);
void last_stand_sidearm(eng::World& world);

struct LoadoutPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace loadout
