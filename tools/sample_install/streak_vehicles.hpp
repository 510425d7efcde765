#pragma once
// The sample install's kill-streak vehicles and the sentry gun's gun, in the
// shared zone so every map's match finds them: the airstrike's jet and
// cluster bomb, the two attack and courier helicopters, and the machine gun
// the sentry mounts on its tripod; plain boxes on one bone, x forward.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

inline constexpr std::array<const char*, 5> kStreakVehicleModels = {
    "vehicle_mig29_desert", "projectile_cbu97_clusterbomb", "vehicle_cobra_helicopter_fly",
    "vehicle_mi24p_hind_desert", "weapon_m60"};

// A model of boxes (lo and hi corners, inches) on the guns' j_gun bone of
// `strings`, one surface per box, each with the lit material `material`
// on `image`; its bounds hold every box.
using Box = std::pair<drelk::Vec3f, drelk::Vec3f>;
testing::drelk::ModelSpec boxes_model(const std::vector<std::string>& strings, const char* name,
                                      const std::string& material, const char* image, std::initializer_list<Box> boxes);

std::vector<testing::drelk::AssetEntry> streak_vehicle_asset_entries();
// `strings` are the zone's script strings (holding the guns' bone names).
void write_streak_vehicle_assets(testing::drelk::ZoneWriter& w, const std::vector<std::string>& strings);

}  // namespace sample_install
