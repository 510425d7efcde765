#pragma once
// For the loadout tests: one zone of weapon definitions with the times and
// ammunition the tests reason about. Built once per test process, so the
// weapon-stats cache always sees the same zone.
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"

namespace loadout {

inline const std::vector<drelk::Zone>& test_zones() {
  static const std::vector<drelk::Zone> zones = [] {
    namespace tw = testing::drelk;
    const auto def = [](std::string_view name, std::int32_t cls, std::int32_t clip, std::int32_t max,
                        std::int32_t start) {
      tw::GunNumbers n;
      n.weapon_class = cls;
      n.clip = clip;
      n.max_ammo = max;
      n.start_ammo = start;
      tw::GenStruct d = tw::weapon_def(name, n, 0, 0);
      d.i32("iDropTime", 400).i32("iRaiseTime", 500).i32("iFirstRaiseTime", 900).i32("quickDropTime", 250);
      d.i32("quickRaiseTime", 0).i32("iEmptyDropTime", 300).i32("iEmptyRaiseTime", 700);
      return d;
    };
    std::vector<tw::GenStruct> defs;
    defs.push_back(def("ak47_mp", 0, 30, 120, 0));
    defs.push_back(def("ak47_gl_mp", 0, 30, 120, 0).text("szAltWeaponName", "gl_ak47_mp"));
    // The schema has no launcher raise time: 0.6 s stands in.
    defs.push_back(def("gl_ak47_mp", 0, 1, 2, 0));
    defs.push_back(def("m16_mp", 0, 30, 120, 60));
    defs.push_back(def("m16_gl_mp", 0, 30, 120, 60).text("szAltWeaponName", "gl_m16_mp"));
    defs.push_back(def("gl_m16_mp", 0, 1, 0, 0));
    // The grip changes the spreads and the damage, the sight the spreads and the zoom.
    auto grip = def("m16_grip_mp", 0, 30, 120, 60).i32("damage", 45);
    for (const char* s : {"fHipSpreadStandMin", "fHipSpreadDuckedMin", "fHipSpreadProneMin"}) grip.f32(s, 2);
    defs.push_back(grip);
    auto acog = def("m16_acog_mp", 0, 30, 120, 60).f32("fAdsZoomFov", 20).i32("iStartAmmo", 999);
    for (const char* s : {"fHipSpreadStandMin", "fHipSpreadDuckedMin", "fHipSpreadProneMin"}) acog.f32(s, 1);
    defs.push_back(acog);
    defs.push_back(def("beretta_mp", 4, 15, 45, 30).i32("quickRaiseTime", 200));
    defs.push_back(def("claymore_mp", 0, 1, 2, 0));
    defs.push_back(def("rpg_mp", 0, 1, 3, 0));
    auto image = tw::weapon_defs_zone(defs);
    auto zone = drelk::drelk_read_zone(image);
    EXPECT_TRUE(zone) << zone.error().to_string();
    std::vector<drelk::Zone> out;
    if (zone) out.push_back(std::move(*zone));
    return out;
  }();
  return zones;
}

}  // namespace loadout
