#pragma once
// The sample install's guns in the shared zone: the first-person and world
// models of a rifle and a pistol (boxes with a camo body, sights and a
// reflex dot on the rifle), the hands that hold them, the weapon
// definitions that name those models, and the images they use.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/ulkor/asset_writer.hpp"

namespace sample_install {

inline constexpr const char* kSampleRifle = "sample_rifle";    // weapon "sample_rifle_mp"
inline constexpr const char* kSamplePistol = "sample_pistol";  // weapon "sample_pistol_mp"
inline constexpr const char* kSampleRifleViewModel = "viewmodel_sample_rifle";
inline constexpr const char* kSampleHands = "viewmodel_base_viewhands";
// The rifle's camo detail image; its colour image and the pistol's.
inline constexpr const char* kSampleRifleDetail = "sample_rifle_camo";

// The shared zone's script strings with the guns' bone names.
std::vector<std::string> with_gun_script_strings(std::vector<std::string> strings);
// The asset list entries of the guns, to append to the zone's list.
std::vector<testing::drelk::AssetEntry> gun_asset_entries();
// Writes the guns' assets; `slots` are the slot addresses of the entries of
// gun_asset_entries(), `strings` the zone's script strings (from with_gun_script_strings).
void write_gun_assets(testing::drelk::ZoneWriter& w, std::span<const std::uint32_t> slots,
                      const std::vector<std::string>& strings);
// A closed box from lo to hi (outside-game inches) on one bone, its faces outward.
testing::drelk::SurfaceSpec gun_box(drelk::Vec3f lo, drelk::Vec3f hi, std::uint16_t bone);
// The same box as a surface of the optional games' models.
testing::ModelSurfaceSpec optional_gun_box(drelk::Vec3f lo, drelk::Vec3f hi, std::uint16_t bone);
// A stock gun's first-person or world model: a receiver, a barrel and a
// grip on one bone (script string `bone_name`), `length` inches long, in the
// rifle's camo body and grip materials.
testing::drelk::ModelSpec stock_gun_model(std::string name, std::uint16_t bone_name, float length);
// The images the guns' materials name.
std::vector<testing::QzdEntry> gun_archive_entries();

}  // namespace sample_install
