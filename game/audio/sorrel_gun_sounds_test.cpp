// The Sorrel guns' sounds: which alias names the offered guns name, and the
// whole load from a small written install.
#include "game/audio/sorrel_gun_sounds.hpp"

#include <gtest/gtest.h>

#include "testing/scratch_dir.hpp"
#include "testing/tosvik/gun_install.hpp"

namespace audio {
namespace {

tosvik::SorrelWeaponDef def(std::string name, std::string fire, std::string reload = "") {
  tosvik::SorrelWeaponDef d;
  d.name = name;
  d.fields["fireSound"] = std::move(fire);
  d.fields["reloadSound"] = std::move(reload);
  return d;
}

TEST(SorrelGunSounds, WantedNamesOfEveryVariantOfOfferedGuns) {
  tosvik::SorrelTables t;
  t.guns.emplace_back().name = "m4";
  t.weapon_defs = tosvik::index_weapon_defs({def("m4_mp", " Weap_M4_Fire ", "weap_m4_reload"),
                                             def("m4_acog_mp", "weap_m4_fire", "weap_m4_acog_reload"),
                                             def("m40a3_mp", "weap_m40_fire"), def("m4", "weap_bare")});
  t.weapon_defs["m4_mp"].notetrack_sounds = {{"clip_out", "Weap_M4_ClipOut"}};
  EXPECT_EQ(sorrel_wanted_sound_names(t),
            (std::set<std::string>{"weap_m4_acog_reload", "weap_m4_clipout", "weap_m4_fire", "weap_m4_reload"}));
}

TEST(SorrelGunSounds, LoadedFromTheInstallOnce) {
  testing::ScratchDir dir("sorrel_gun_sounds");
  ASSERT_TRUE(testing::tosvik::write_sorrel_gun_install(dir.path()));
  auto tables = tosvik::build_sorrel_tables(dir.path());
  ASSERT_TRUE(tables) << tables.error().message();
  forget_sorrel_gun_sounds();  // what another test stored
  auto groups = sorrel_gun_sounds(*tables);
  ASSERT_TRUE(groups) << groups.error().message();
  // The fire alias and the tail it names as its secondary.
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].name, "tosvik/" + std::string(testing::tosvik::kSampleSorrelFireAlias));
  ASSERT_EQ((*groups)[0].variants.size(), 1u);
  EXPECT_EQ((*groups)[0].variants[0].secondary, "tosvik/weap_kv9_tail");
  EXPECT_EQ((*groups)[1].name, "tosvik/weap_kv9_tail");

  // The stored outcome answers later calls, whatever tables they pass.
  tosvik::SorrelTables empty;
  auto again = sorrel_gun_sounds(empty);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 2u);
  forget_sorrel_gun_sounds();
}

// Once forgotten, the groups are read again from the tables of the next
// call: tables whose gun fires with the tail alone get the tail alone.
TEST(SorrelGunSounds, ForgottenGroupsAreReadAgainFromTheNextTables) {
  testing::ScratchDir dir("sorrel_gun_sounds_next");
  ASSERT_TRUE(testing::tosvik::write_sorrel_gun_install(dir.path()));
  auto tables = tosvik::build_sorrel_tables(dir.path());
  ASSERT_TRUE(tables) << tables.error().message();
  forget_sorrel_gun_sounds();
  auto first = sorrel_gun_sounds(*tables);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->size(), 2u);

  for (auto& [key, weapon] : tables->weapon_defs)
    if (key.starts_with("kv9_")) weapon.fields["fireSound"] = "weap_kv9_tail";
  forget_sorrel_gun_sounds();
  auto next = sorrel_gun_sounds(*tables);
  ASSERT_TRUE(next) << next.error().message();
  ASSERT_EQ(next->size(), 1u);
  EXPECT_EQ((*next)[0].name, "tosvik/weap_kv9_tail");
  forget_sorrel_gun_sounds();
}

}  // namespace
}  // namespace audio
