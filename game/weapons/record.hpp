#pragma once
// Weapon records from the base game's weapon definitions, and the stock
// record every new pawn holds before its class is applied.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/weapons/state.hpp"
#include "game/weapons/stats.hpp"

namespace drelk {
struct Zone;
struct GenericStruct;
}  // namespace drelk
namespace eng {
class World;
}

namespace weapons {

// Asset type of the weapon definitions in a zone.
inline constexpr std::uint32_t kWeaponAssetType = 23;

// The record of one weapon definition (the generic struct of a weapon asset
// of `zone`). Never fails: missing members take their defaults.
WeaponStats weapon_stats_from_def(const drelk::Zone& zone, const drelk::GenericStruct& def);

// The first weapon definition named exactly `name` in the zones, in order.
struct FoundDef {
  const drelk::Zone* zone = nullptr;
  const drelk::GenericStruct* def = nullptr;
};
std::optional<FoundDef> find_weapon_def(std::span<const drelk::Zone> zones, std::string_view name);

// The process-wide stock record: the first record offered, or the imported
// guns' template when something asks before any offer. Never changes after.
WeaponRef stock_weapon_stats();
// Offers a record; true when it became the stock record.
bool offer_stock_weapon(WeaponRef record);
// Puts `record` (null: unset) in place of the stock record and answers the
// one it replaces, so a test can start unset and put the old one back.
WeaponRef swap_stock_weapon_for_tests(WeaponRef record);

// Match-start system: finds "ak47_mp" in the loaded zones and offers it.
void install_stock_weapon(eng::World& world);

// The info line logged for an installed record.
std::string stock_weapon_line(const WeaponStats& w);

}  // namespace weapons
