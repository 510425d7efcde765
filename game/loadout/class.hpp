#pragma once
// A class as the menus, the bots and the wire hold it: its guns, perks and
// items. Plain records for the readers that need no loadout, no weapon
// state and no plugin (game/loadout/loadout.hpp holds those).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loadout {

// One gun of a class, one slot of a loadout, the weapon of a dropped weapon.
struct ClassGun {
  std::string spec;   // "m16:gl+acog"; optional games' guns carry "tosvik_", "ulkor_" or "peskar_"
  std::string label;  // "M9", "RPG-7"
  std::optional<std::string> extra;  // the supply weapon variant id, when the gun is one
  std::uint64_t camo = 0;            // 0 = none
  friend bool operator==(const ClassGun&, const ClassGun&) = default;
};

// Component: the class used at the pawn's next loadout building.
struct PawnClass {
  std::string name;
  std::vector<ClassGun> guns;  // primary first, then secondary
  std::vector<std::string> perks;
  std::optional<std::string> special;    // special grenade
  std::optional<std::string> inventory;  // "rpg_mp", "c4_mp", "claymore_mp"
  std::uint64_t inventory_camo = 0;      // used only for "rpg_mp"
  friend bool operator==(const PawnClass&, const PawnClass&) = default;
};

}  // namespace loadout
