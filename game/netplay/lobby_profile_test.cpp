/*
 * Checks the path from stored stats to a lobby profile. Small hand-made tables stand in for the
 * game's content, and stats written by number are read back as custom classes and their weapon
 * names. Those names, with rank and prestige, then go into the profile, first through
 * lobby_profile_from directly and then from the whole menu state.
 */
#include "drelk/generic/ui_zone.hpp"
#include "game/netplay/lobby_profile.hpp"

#include <gtest/gtest.h>

#include "game/netplay/mixed_content.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_class.hpp"
#include "game/ui/lobby_online/local_profile.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;

// The values are a flat list, row after row, and the row count follows from its length: 15 values
// over 5 columns make 3 rows. A leftover partial row would not be counted.
ui::StringTable table(const char* name, std::size_t columns, std::vector<std::string> values) {
  ui::StringTable t;
  t.name = name;
  t.column_count = columns;
  t.row_count = values.size() / columns;
  t.values = std::move(values);
  return t;
}

// A profile with a stats table of three base weapons and the player stats
// "rank" (stat 2350) and "plevel" (stat 2326).
ui::UiRecords profile_state() {
  auto content = std::make_shared<ui::UiContent>();
  // The first column is the number a class stores and the fifth the weapon it means, so a stored
  // 25 reads back as m16.
  content->string_tables["mp/statstable.csv"] =
      table("mp/statstable.csv", 5, {"0", "", "", "", "none", "25", "", "", "", "m16", "31", "", "", "", "beretta"});
  content->string_tables["mp/playerstatstable.csv"] =
      table("mp/playerStatsTable.csv", 3, {"2350", "rank", "", "2326", "plevel", ""});
  content->localized["CLASS_SLOT1"] = "Custom Slot 1";
  return ui::ui_records_new(content, {}, {});
}

// Optional-game identifiers this test's catalogues know.
std::optional<std::string> optional_gun(std::int32_t id) {
  // An identifier outside these three gives no name, which is how 999 below comes to be left out
  // of its class.
  if (id == 405) return "peskar_ak47";
  if (id == 612) return "ulkor_m1carbine";
  if (id == 810) return "tosvik_famas";
  return std::nullopt;
}

TEST(CustomClassBySpec, TheClassEditorsStatsReadBackAsWeaponNames) {
  ui::UiRecords s = profile_state();
  // Each class takes ten stats, with the primary at 201 + 10 * (n - 1) and the secondary two
  // further on. For custom5 that gives 241 and 243.
  s.stats.stats[201] = 25;   // custom1: m16 and a Grenmark gun
  s.stats.stats[203] = 405;
  s.stats.stats[213] = 31;   // custom2: only a secondary
  s.stats.stats[225] = 3;    // custom3: a perk, no weapon (primary reads as row 0, "none")
  s.stats.stats[241] = 999;  // custom5: an identifier no installed game has
  s.stats.stats[243] = 810;
  struct Case {
    const char* spec;
    // None means that the spec names no class; an empty list means a class that exists but holds
    // no weapon, as custom3 does with just a perk.
    std::optional<std::vector<std::string>> weapons;
  };
  const Case cases[] = {
      {"custom1", std::vector<std::string>{"m16", "peskar_ak47"}},
      {"custom2", std::vector<std::string>{"beretta"}},
      {"custom3", std::vector<std::string>{}},
      {"custom4", std::nullopt},  // nothing stored: no class
      {"custom5", std::vector<std::string>{"tosvik_famas"}},
      {"custom6", std::nullopt},  {"custom0", std::nullopt}, {"custom", std::nullopt},
      {"custom01", std::nullopt}, {"Custom1", std::nullopt}, {"assault_mp", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto cls = ui::camos::custom_class_by_spec(s.core, s.stats, s.content.content, c.spec, optional_gun);
    // This must be an ASSERT: it ends the test on a mismatch, so the expected list is not
    // dereferenced below when it is none.
    ASSERT_EQ(cls.has_value(), c.weapons.has_value()) << c.spec;
    if (cls) {
      EXPECT_EQ(cls->weapons, *c.weapons) << c.spec;
    }
  }
  EXPECT_EQ(ui::camos::custom_class_by_spec(s.core, s.stats, s.content.content, "custom1", optional_gun)->name,
            "Custom Slot 1");
  // The names come in class order, primary before secondary. The empty custom4 and the unknown 999
  // leave no gap.
  EXPECT_EQ(ui::camos::custom_class_weapon_names(s.core, s.stats, s.content.content, optional_gun),
            (std::vector<std::string>{"m16", "peskar_ak47", "beretta", "tosvik_famas"}));
}

TEST(LobbyProfile, RankPrestigeNameAndTheGamesUsedWithinThoseInstalled) {
  struct Case {
    const char* what;
    const char* name;
    std::int64_t rank, prestige;
    std::uint8_t games;
    std::vector<std::string> weapons;
    // The braces in the cases fill name, rank, prestige, games and uses, in that order.
    mp::Profile want;
  };
  const std::uint8_t all = games_mask_of(true, true, true);
  // In the last column 1 is the base game and 14 the three optional games together. A prefix
  // without a gun name after it, such as "ulkor", counts as the base game. The name filter drops
  // carets and outer spaces but keeps the digits of colour codes, so "^1Bob^7" becomes "1Bob7".
  const Case cases[] = {
      {"rank above the top", "Ann", 60, 3, 1, {"m16"}, {"Ann", 54, 3, 1, 1}},
      {"negative prestige", "Ann", 12, -3, 1, {}, {"Ann", 12, 0, 1, 0}},
      {"no custom class: nothing used", "Ann", 0, 11, all, {}, {"Ann", 0, 10, all, 0}},
      {"a Sorrel gun without Sorrel", "Ann", 1, 0, games_mask_of(true, false, false),
       {"tosvik_famas", "peskar_ak47", "beretta"}, {"Ann", 1, 0, 3, 3}},
      {"every game used", "Ann", 1, 0, all, {"tosvik_famas", "peskar_ak47", "ulkor_m1carbine"}, {"Ann", 1, 0, all, 14}},
      {"short names are the base game's", "Ann", 1, 0, all, {"ulkor", "tosvik", ""}, {"Ann", 1, 0, all, 1}},
      {"an empty name", "", 1, 0, 1, {}, {"Player", 1, 0, 1, 0}},
      {"a name the filter cleans", "  ^1Bob^7 ", 1, 0, 1, {}, {"1Bob7", 1, 0, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(lobby_profile_from(c.name, c.rank, c.prestige, c.games, c.weapons), c.want) << c.what;
}

TEST(LobbyProfile, TheLocalPlayersFromTheMenuState) {
  ui::UiRecords s = profile_state();
  // Both stats lie outside the profile's ranges, so 60 must come out as 54 and -3 as 0.
  s.stats.stats[2350] = 60;
  s.stats.stats[2326] = -3;
  const mp::Profile empty = ui::lobby_online::lobby_local_profile(s.core, s.stats, s.content.content);
  EXPECT_EQ(empty, (mp::Profile{"Player", 54, 0, installed_games_mask(), 0})) << "no name set, no custom class";
  ui::dvar_set(s.core, s.stats, "tarnwick_player_name", "Ann");
  // Stat 201 is custom1's primary and 25 is m16, so the uses mask goes from 0 to the base game's
  // bit.
  s.stats.stats[201] = 25;
  const mp::Profile ann = ui::lobby_online::lobby_local_profile(s.core, s.stats, s.content.content);
  EXPECT_EQ(ann.name, "Ann");
  EXPECT_EQ(ann.uses, game_bit::kBase);
  // The limit applies to the profile alone: the stored stat still reads 60. A stat name the table
  // lacks reads as 0.
  EXPECT_EQ(ui::player_stat_value(s.stats, s.content.content, "rank"), 60);
  EXPECT_EQ(ui::player_stat_value(s.stats, s.content.content, "nosuchstat"), 0);
}

}  // namespace
}  // namespace netplay
