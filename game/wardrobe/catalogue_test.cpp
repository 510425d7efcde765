/*
 * Pins the character table and the lookups built on it. One pass checks the columns row by row and
 * tallies them against exact totals, so adding, moving or retagging a row means updating the
 * numbers here. Further tests cover the side taken from a key, the zone sets and the candidates a
 * team can draw from them, and how the supply record picks the local player's row. The tests share
 * no state beyond the constant table.
 */
#include "game/wardrobe/catalogue.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace wardrobe {
namespace {

TEST(Catalogue, ColumnsAndCountsHold) {
  ASSERT_EQ(CHARACTERS.size(), 203u);
  EXPECT_EQ(CHARACTERS[0].key, "spetsnaz");
  EXPECT_EQ(CHARACTERS[0].display_name, "Spetsnaz");
  std::set<std::string> keys;
  std::map<int, int> tiers, model_counts;
  int mp_pairs = 0, sp_pairs = 0, complete = 0, mp_alone = 0, other = 0, soldiers = 0, extras = 0;
  for (std::size_t i = 0; i < CHARACTERS.size(); ++i) {
    const CharacterDef& row = CHARACTERS[i];
    // Rows 0 to 100 are Harnak's and rows 101 to 202 Grenmark's, so a new Harnak row has to go in
    // before index 101 and moves this boundary.
    EXPECT_EQ(row.grenmark(), i >= 101) << row.key;
    // Bits 0 to 8 hold the tier byte and the Grenmark flag; CharacterDef has no accessor for a bit
    // above them.
    EXPECT_EQ(row.flags & ~0x1ffu, 0u) << row.key;
    EXPECT_LE(row.tier(), 3) << row.key;
    EXPECT_TRUE(std::all_of(row.key.begin(), row.key.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9'); }))
        << row.key;
    // insert gives false for a repeated key. Lower-casing first also catches keys that differ by
    // case alone, of which find_character_by_key could reach only the first.
    EXPECT_TRUE(keys.insert(base::to_ascii_lower(row.key)).second) << "duplicate " << row.key;
    // These two checks end the test on failure, because m[0] is read below and models() spans
    // model_count entries of a four-slot array.
    ASSERT_GE(row.model_count, 1) << row.key;
    ASSERT_LE(row.model_count, 4) << row.key;
    ++tiers[row.tier()];
    ++model_counts[row.model_count];
    extras += static_cast<int>(row.extra_zones().size());
    const auto m = row.models();
    if (row.grenmark()) {
      EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](std::string_view n) { return n.starts_with("c_"); })) << row.key;
      if (m[0].find("_mp_body_") != std::string_view::npos) ++soldiers;
    } else if (m.size() == 2 && m[0].starts_with("body_mp_") && m[1].starts_with("head_mp_")) {
      ++mp_pairs;
    } else if (m.size() == 2 && m[0].starts_with("body_sp_") && m[1].starts_with("head_sp_")) {
      ++sp_pairs;
    } else if (m.size() == 1 && m[0].starts_with("body_complete_")) {
      ++complete;
    } else if (m.size() == 1 && m[0].starts_with("body_mp_")) {
      ++mp_alone;
    } else {
      ++other;
    }
  }
  for (std::string_view k : {"dez_assault", "marine_sniper", "opfor_cqb", "woodland_recon"})
    EXPECT_TRUE(keys.contains(std::string(k))) << k;
  EXPECT_EQ(tiers, (std::map<int, int>{{0, 128}, {1, 29}, {2, 22}, {3, 24}}));
  EXPECT_EQ(model_counts, (std::map<int, int>{{1, 64}, {2, 113}, {3, 20}, {4, 6}}));
  // The five Harnak tallies add up to the Harnak rows: 21 + 45 + 29 + 5 + 1 = 101. The last is the
  // catch-all, so a mistyped model prefix raises it.
  EXPECT_EQ(mp_pairs, 21);
  EXPECT_EQ(sp_pairs, 45);
  EXPECT_EQ(complete, 29);
  EXPECT_EQ(mp_alone, 5);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(soldiers, 40);
  EXPECT_EQ(extras, 6);
}

TEST(Catalogue, SidesAndZoneSetsMakeTheTeamCandidates) {
  std::map<int, int> sides;
  for (const CharacterDef& row : CHARACTERS) ++sides[character_side(row)];
  // The sides cover the whole table: 110 + 82 + 11 = 203.
  EXPECT_EQ(sides, (std::map<int, int>{{0, 110}, {1, 82}, {2, 11}}));
  std::vector<ZoneSet> sets;
  for (const CharacterDef& row : CHARACTERS)
    if (std::find(sets.begin(), sets.end(), zone_set_of(row)) == sets.end()) sets.push_back(zone_set_of(row));
  const auto harnak = std::count_if(sets.begin(), sets.end(), [](const ZoneSet& s) { return s.origin == 0; });
  EXPECT_EQ(sets.size(), 35u);
  EXPECT_EQ(harnak, 17);
  // With a map key that names no zone every zone set may be a candidate.
  for (auto [team, total, h] : {std::tuple{0, 20, 9}, std::tuple{1, 13, 5}}) {
    const auto c = team_candidates(static_cast<std::uint8_t>(team), "mp_elsewhere");
    // Team 0 has 9 Harnak sets among 20, which leaves 11 Grenmark ones; team 1 has 5 among 13,
    // which leaves 8.
    EXPECT_EQ(c.size(), static_cast<std::size_t>(total)) << team;
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const ZoneSet& s) { return s.origin == 0; }), h) << team;
  }
}

TEST(Catalogue, SideOfAKey) {
  // The lookup result is dereferenced unchecked, so a key listed in the cases must exist in the
  // table.
  const auto side = [](std::string_view key) { return character_side(*find_character_by_key(key)); };
  struct Case {
    std::string_view key;
    int side;
  } cases[] = {
      {"spetsnaz", 1},           {"opfor_cqb", 1},       {"ultranat_assault", 1}, {"vask_warlord", 1},
      {"dez_assault", 0},        {"woodland_recon", 0},  {"vip_envoy", 2},        {"farmer_oldman", 2},
      {"rus_spet_flak", 1},      {"vtn_nva_camo", 1},    {"cub_tropas_armor", 1}, {"cuban_police_officer", 1},
      {"cub_rebels_armor", 0},   {"usa_cia_standard", 0}, {"captive_engineer", 2}, {"ger_advisor", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(side(c.key), c.side) << c.key;
}

TEST(Catalogue, LocalCharacterFromTheSupplyRecord) {
  struct Case {
    std::optional<std::string> worn;
    std::set<std::string> collected;
    std::string_view want;
  } cases[] = {
      {std::nullopt, {"dez_assault"}, "spetsnaz"},
      {"spetsnaz", {}, "spetsnaz"},
      {"dez_assault", {}, "spetsnaz"},                       // not collected
      {"dez_assault", {"dez_assault"}, "dez_assault"},
      {"DEZ_Assault", {"dez_assault"}, "spetsnaz"},          // membership is exact
      {"DEZ_Assault", {"DEZ_Assault"}, "dez_assault"},       // the catalogue ignores case
      {"no_such_key", {"no_such_key"}, "spetsnaz"},
  };
  for (const Case& c : cases) EXPECT_EQ(find_character_def(c.worn, c.collected).key, c.want) << c.worn.value_or("(none)");
  EXPECT_EQ(find_character_by_key("Marine_Sniper")->key, "marine_sniper");
  EXPECT_EQ(find_character_by_key("nobody"), nullptr);
}

TEST(Catalogue, ZoneSetEquality) {
  // The loop has no break, so this ends up as the last row with an extra zone.
  const CharacterDef* embassy = nullptr;
  for (const CharacterDef& row : CHARACTERS)
    if (!row.extra_zones().empty()) embassy = &row;
  ASSERT_NE(embassy, nullptr);
  ZoneSet set = zone_set_of(*embassy);
  EXPECT_TRUE(row_has_zone_set(*embassy, set));
  // Origin 1 matches the row's own, so the missing extra zone alone makes the sets differ.
  ZoneSet no_extra{set.zone, {}, 1};
  EXPECT_FALSE(row_has_zone_set(*embassy, no_extra));
  ZoneSet other_case = set;
  // A lower-case zone gets a capital G in front, as g_embassy would become G_embassy, to show that
  // zones are compared byte for byte.
  other_case.zone = base::to_ascii_lower(set.zone) == set.zone ? "G" + set.zone.substr(1) : set.zone;
  EXPECT_FALSE(row_has_zone_set(*embassy, other_case));
  ZoneSet harnak = set;
  harnak.origin = 0;
  EXPECT_FALSE(row_has_zone_set(*embassy, harnak));
}

}  // namespace
}  // namespace wardrobe
