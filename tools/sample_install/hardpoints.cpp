/*
 * Builds the call-in items' models and weapon definitions from one table and writes them into a
 * zone. One function lists the asset entries; the other takes their slot addresses and must write
 * the assets in that same order. Each table row gives a model, then a weapon that refers to it,
 * and two prop models follow the rows. Every shape is made of plain boxes, picked by a laptop
 * flag.
 */
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/hardpoints.hpp"

#include <algorithm>

#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/streak_vehicles.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;

tw::MaterialSpec material(std::string name, std::string colour) { return lit_material(std::move(name), std::move(colour), 16); }

// One box on j_gun (inches, x forward): a phone upright in the hand, or an
// open laptop lying flat.
tw::ModelSpec item_model(const std::vector<std::string>& strings, const char* name, bool laptop) {
  const drelk::Vec3f lo = laptop ? drelk::Vec3f{-2, -7, -0.5f} : drelk::Vec3f{-0.3f, -1.2f, -0.5f};
  const drelk::Vec3f hi = laptop ? drelk::Vec3f{8, 7, 0.5f} : drelk::Vec3f{0.3f, 1.2f, 4.5f};
  return boxes_model(strings, name, laptop ? "mc/mtl_sample_laptop" : "mc/mtl_sample_phone", "sample_pistol_col",
                     {{lo, hi}});
}

struct Item {
  const char* name;
  const char* model;
  bool laptop;
};
// Both public functions loop over this table, so a new row extends the entry list and the writing
// together. Row order fixes the slots: row 2, the airstrike, has its model at slot 4 and its
// weapon at slot 5.
constexpr Item kItems[] = {{"radar_mp", "viewmodel_sample_phone", false},
                           {"helicopter_mp", "viewmodel_sample_phone_heli", false},
                           {"airstrike_mp", "viewmodel_sample_laptop", true}};

// The props the hands hold: a phone and an open laptop, world models on one bone.
tw::ModelSpec prop_model(const std::vector<std::string>& strings, const char* name, bool laptop) {
  tw::ModelSpec m = item_model(strings, name, laptop);
  const drelk::Vec3f lo = laptop ? drelk::Vec3f{-8, -7, 0} : drelk::Vec3f{-0.2f, -1.0f, -0.2f};
  const drelk::Vec3f hi = laptop ? drelk::Vec3f{2, 7, 0.8f} : drelk::Vec3f{0.2f, 1.0f, 4.0f};
  // From here the item model's surfaces, materials, detail level and bounds are replaced together;
  // materials pair with surfaces by position.
  m.surfaces = {gun_box(lo, hi, 0)};
  m.materials = {material(laptop ? "mc/mtl_sample_laptop_prop" : "mc/mtl_sample_phone_prop", "sample_grip_col")};
  if (laptop) {
    m.surfaces.push_back(gun_box({-8, -7, 0.8f}, {-7, 7, 10}, 0));  // the open lid
    m.materials.push_back(material("mc/mtl_sample_laptop_prop", "sample_grip_col"));
  }
  // Counted after the lid is added: 1 surface for the phone, 2 for the laptop.
  m.lods = {{0, static_cast<std::uint16_t>(m.surfaces.size()), 0}};
  m.mins = lo;
  // The lid rises to 10, above the base's 0.8, so the laptop's bounds can't reuse hi.
  m.maxs = laptop ? drelk::Vec3f{2, 7, 10} : hi;
  return m;
}

}  // namespace

std::vector<tw::AssetEntry> hardpoint_asset_entries() {
  std::vector<tw::AssetEntry> e;
  for (std::size_t i = 0; i < std::size(kItems); ++i) {
    e.push_back({3});
    e.push_back({23});
  }
  e.push_back({3});
  e.push_back({3});
  return e;
}

void write_hardpoint_assets(tw::ZoneWriter& w, std::span<const std::uint32_t> slots, const std::vector<std::string>& strings) {
  for (std::size_t i = 0; i < std::size(kItems); ++i) {
    tw::write_model(w, item_model(strings, kItems[i].model, kItems[i].laptop));
    tw::GunNumbers n;
    n.damage = 0, n.min_damage = 0, n.clip = 1, n.max_ammo = 0, n.start_ammo = 0, n.fire_type = 1;
    tw::GenStruct def = tw::weapon_def(kItems[i].name, n, tw::ref(slots[2 * i]), tw::ref(slots[2 * i]));
    def.i32("iDropTime", 500).i32("iRaiseTime", 700);
    tw::write_generic_asset(w, {23, def});
  }
  tw::write_model(w, prop_model(strings, "com_cellphone_on", false));
  tw::write_model(w, prop_model(strings, "com_laptop_2_open", true));
}

}  // namespace sample_install
