/*
 * Builds the kill-streak models out of boxes and writes them into the shared zone. boxes_model
 * does the general work and vehicle_model adds a material named after the model. The caller first
 * lists streak_vehicle_asset_entries, one per name in kStreakVehicleModels, and
 * write_streak_vehicle_assets then writes the models in the array's order, so a new name needs a
 * new write here too.
 */
#include "tools/sample_install/streak_vehicles.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "testing/drelk/zone/kinds_writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/lit_material.hpp"

namespace sample_install {

namespace tw = testing::drelk;

tw::ModelSpec boxes_model(const std::vector<std::string>& strings, const char* name, const std::string& material,
                          const char* image, std::initializer_list<Box> boxes) {
  // Without j_gun in the list this is strings.size(), which names no string.
  const auto j_gun = static_cast<std::uint16_t>(std::find(strings.begin(), strings.end(), "j_gun") - strings.begin());
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {j_gun};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  // Starting from the first box instead of zero keeps the bounds tight for a model away from the
  // origin, but it needs at least one box. The jet's three boxes end at {-300, -250, -30} and
  // {300, 250, 140}.
  m.mins = boxes.begin()->first;
  m.maxs = boxes.begin()->second;
  for (const auto& [lo, hi] : boxes) {
    m.surfaces.push_back(gun_box(lo, hi, 0));
    // One material per surface, pushed together so that their indices match.
    m.materials.push_back(lit_material(material, image, 16));
    for (std::size_t k = 0; k < 3; ++k) {
      m.mins[k] = std::min(m.mins[k], lo[k]);
      m.maxs[k] = std::max(m.maxs[k], hi[k]);
    }
  }
  // Counted after the loop, so the single level of detail covers all the boxes.
  m.lods = {{0, static_cast<std::uint16_t>(m.surfaces.size()), 0}};
  return m;
}

namespace {

// A vehicle's boxes, its material named after it.
tw::ModelSpec vehicle_model(const std::vector<std::string>& strings, const char* name, const char* image,
                            std::initializer_list<Box> boxes) {
  return boxes_model(strings, name, std::string("mc/mtl_") + name, image, boxes);
}

}  // namespace

std::vector<tw::AssetEntry> streak_vehicle_asset_entries() {
  return std::vector<tw::AssetEntry>(kStreakVehicleModels.size(), tw::AssetEntry{3});
}

void write_streak_vehicle_assets(tw::ZoneWriter& w, const std::vector<std::string>& strings) {
  // The jet: fuselage, wings and a tail fin.
  tw::write_model(w, vehicle_model(strings, kStreakVehicleModels[0], "sample_rifle_col",
                                 {{{-300, -30, -30}, {300, 30, 30}},
                                  {{-120, -250, -5}, {60, 250, 5}},
                                  {{-300, -5, 30}, {-200, 5, 140}}}));
  // The cluster bomb: a long body with a fin cross at its tail.
  tw::write_model(w, vehicle_model(strings, kStreakVehicleModels[1], "sample_pistol_col",
                                 {{{-70, -10, -10}, {70, 10, 10}}, {{-70, -18, -2}, {-50, 18, 2}}}));
  // The helicopters: cabin, tail boom and rotor disc.
  tw::write_model(w, vehicle_model(strings, kStreakVehicleModels[2], "sample_rifle_col",
                                 {{{-120, -30, -150}, {200, 30, -60}},
                                  {{-360, -10, -110}, {-120, 10, -70}},
                                  {{-250, -250, -40}, {250, 250, -35}}}));
  // Both rotors are centred on the model's origin and 5 thick; this one is 660 across, the other
  // 500.
  tw::write_model(w, vehicle_model(strings, kStreakVehicleModels[3], "sample_grip_col",
                                 {{{-90, -55, -130}, {260, 55, -20}},
                                  {{-400, -14, -60}, {-90, 14, 0}},
                                  {{-330, -330, 10}, {330, 330, 15}}}));
  // The sentry's machine gun: receiver, barrel and stock.
  tw::write_model(w, vehicle_model(strings, kStreakVehicleModels[4], "sample_pistol_col",
                                 {{{-8, -2, -3}, {10, 2, 4}}, {{10, -1, 0}, {34, 1, 2}}, {{-24, -1.5f, -4}, {-8, 1.5f, 2}}}));
}

}  // namespace sample_install
