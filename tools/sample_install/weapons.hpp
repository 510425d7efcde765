#pragma once
// The sample install's weapons, in the shared multiplayer zone: a rifle (the
// stock "ak47_mp"), a second rifle, a pistol, a frag grenade, a rocket
// launcher and a placed charge, each with a view and a world model and a
// kill icon, and the bullet penetration table.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

// The names of the weapon definitions, in zone order, and their model stems
// (view model "viewmodel_" + stem, world model "weapon_" + stem).
const std::vector<std::string>& sample_weapon_names();
const std::vector<std::string>& sample_weapon_models();
// The penetration table's text ("info/bullet_penetration_mp").
const std::string& sample_penetration_text();

// The bone name the weapon models use: the zone's script strings must hold
// it at this index.
inline constexpr std::uint16_t kWeaponBoneString = 1;
inline constexpr const char* kWeaponBoneName = "tag_origin";

// The asset entries the weapons add to a zone's list, and the writer of
// those assets: `slots` are the slot addresses of those entries, in order.
std::vector<testing::drelk::AssetEntry> sample_weapon_entries();
// `effect_slots`: the slots of effect_asset_entries() (the guns' muzzle flashes).
void write_sample_weapons(testing::drelk::ZoneWriter& w, std::span<const std::uint32_t> slots,
                          std::span<const std::uint32_t> effect_slots = {});

}  // namespace sample_install
