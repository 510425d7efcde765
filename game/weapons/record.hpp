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

// The stock record of an app: the one its first match installed from the
// app's loaded zones, none before. A resource the weapons insert; every new
// life holds it.
struct StockWeapon {
  WeaponRef record;
};
// The record a new life holds: the app's stock record, or the imported guns'
// template while the app has installed none.
WeaponRef stock_weapon_stats(const eng::World& world);

// Match-start system: finds "ak47_mp" in the loaded zones and makes it the
// app's stock record, unless an earlier match did.
void install_stock_weapon(eng::World& world);

// The info line logged for an installed record.
std::string stock_weapon_line(const WeaponStats& w);

}  // namespace weapons
