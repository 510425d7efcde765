#pragma once
// Small pieces of weapon content for synthetic zones: a gun-shaped model and
// a weapon definition with the members most guns set.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace testing::drelk {

// A one-bone model: a flat slab `length` inches along +x and 3 inches high,
// its bone named by script string `bone_name`, drawn with `material`.
ModelSpec gun_model(std::string name, std::uint16_t bone_name, float length, Nested<MaterialSpec> material);

// A material of that name with no textures (a name to link to).
MaterialSpec named_material(std::string name);

// The numbers of a weapon definition that differ between the sample guns.
struct GunNumbers {
  std::int32_t damage = 40, min_damage = 30;
  float max_range = 1000, min_range = 3000;  // inches
  std::int32_t fire_time_ms = 100, fire_type = 0, clip = 30, max_ammo = 180, start_ammo = 90;
  std::int32_t reload_ms = 2500, reload_empty_ms = 3000;
  std::int32_t weapon_class = 0, penetrate_type = 2, shot_count = 1;
  float hip_min = 3, hip_max = 8, ads_spread = 0.5f, fire_add = 0.5f, decay = 4;
  float ads_zoom_fov = 50;
  float head = 1.5f, neck = 1.2f, torso = 1, lower = 0.9f, legs = 0.7f;
};
// A weapon definition named `name` whose view and world models are the
// pointer words given (references to earlier slots, or null).
GenStruct weapon_def(std::string_view name, const GunNumbers& n, std::uint32_t view_model, std::uint32_t world_model);

// The image of a zone holding only these weapon definitions (asset type
// 23), with no models.
std::vector<std::uint8_t> weapon_defs_zone(const std::vector<GenStruct>& defs);

}  // namespace testing::drelk
