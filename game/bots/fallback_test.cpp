#include "game/bots/fallback.hpp"

#include <set>

#include <gtest/gtest.h>

namespace bots {
namespace {

TEST(WeaponFallback, OptionalGamesWeaponsMapToBaseGameOnes) {
  const std::set<std::string> base = {"m4", "m16", "m1014", "winchester1200", "m40a3", "ak47"};
  auto buildable = [&](std::string_view w) { return base.contains(std::string(w)); };
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"m16", "m16"},
      {"m16:acog+gl", "m16:acog+gl"},           // not an optional game's: unchanged, attachments kept
      {"tosvik_famas_mp:reflex", "m16"},        // attachments dropped
      {"peskar_spas_mp", "m1014"},
      {"peskar_spas12_mp", "winchester1200"},
      {"ulkor_ak47_mp", "ak47"},                // in the table and buildable
      {"tosvik_tosvik_l96a1_mp_mp", "m40a3"},   // repeated prefixes and suffixes
      {"ulkor_unknownrifle_mp", "m4"},          // neither in the table nor buildable
      {"tosvik__mp", "m4"},                     // nothing left
      {"tosvik_galil", "ak47"},
      {"ulkor_barrett_mp", "m4"},               // table entry not buildable here, bare name neither
  };
  for (const Case& c : cases) EXPECT_EQ(class_weapon_fallback_with(c.in, buildable), c.out) << c.in;
}

// Every pistol of the optional games stands in for a base-game pistol, never
// for the rifle of last resort.
TEST(WeaponFallback, OptionalGamesPistolsMapToBaseGamePistols) {
  const std::set<std::string> base = {"m4", "beretta", "usp", "colt45", "deserteagle"};
  auto buildable = [&](std::string_view w) { return base.contains(std::string(w)); };
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"tosvik_glock_mp", "beretta"},     {"peskar_cz75_mp", "usp"},         {"ulkor_tokarev_mp", "usp"},
      {"tosvik_colt_mp", "colt45"},       {"peskar_m1911_mp", "colt45"},     {"ulkor_python_mp", "deserteagle"},
      {"tosvik_357magnum_mp", "deserteagle"}, {"peskar_coltanaconda_mp:silencer", "deserteagle"},
  };
  for (const Case& c : cases) EXPECT_EQ(class_weapon_fallback_with(c.in, buildable), c.out) << c.in;
}

}  // namespace
}  // namespace bots
