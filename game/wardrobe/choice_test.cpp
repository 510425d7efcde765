/*
 * Exercises the choice of characters from team input to the list of zones to read. The team tests
 * run choose_teams with seeded generators and compare the lists, the names and the log lines; the
 * lookup tests fill a Wardrobe by hand and query it. Expectations hold for whatever the generator
 * draws, because they check pools, sizes and relations instead of particular rows. The last test
 * covers how the first-person arms follow from a row's key and the map.
 */
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "game/wardrobe/wardrobe.hpp"

namespace wardrobe {
namespace {

// Numbering starts at 1, so the bot at index i is called "bot" followed by i + 1; the checks below
// rely on it.
std::vector<std::string> bots(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("bot" + std::to_string(i + 1));
  return out;
}

std::set<std::string_view> keys_of(const std::vector<const CharacterDef*>& rows) {
  std::set<std::string_view> out;
  for (const CharacterDef* r : rows) out.insert(r->key);
  return out;
}

// Compares zones exactly, so callers pass the table's own spelling, unlike the cast, which may
// differ in case.
std::set<std::string_view> side_rows_of(std::string_view zone, std::uint8_t side) {
  std::set<std::string_view> out;
  for (const CharacterDef& r : CHARACTERS)
    if (r.zone == zone && character_side(r) == side) out.insert(r.key);
  return out;
}

TEST(Choice, CandidatesLeaveOutTheMapsOwnHarnakZoneOnly) {
  const auto has = [](const std::vector<ZoneSet>& c, std::string_view zone) {
    return std::any_of(c.begin(), c.end(), [&](const ZoneSet& s) { return s.zone == zone; });
  };
  // The capitals show that the map key is matched ignoring case. The next check uses another map
  // to prove that hollowmere is otherwise a candidate.
  EXPECT_FALSE(has(team_candidates(0, "HollowMere"), "hollowmere"));
  EXPECT_TRUE(has(team_candidates(0, "cindervale"), "hollowmere"));
  // A Grenmark zone is never the map's own, even under the map's name.
  EXPECT_TRUE(has(team_candidates(0, "g_river_patrol"), "g_river_patrol"));
  // Zones with fewer than three rows of the side are no candidates.
  EXPECT_FALSE(has(team_candidates(1, "x"), "cindervale"));
}

TEST(Choice, TeamListsFromTheMapAndTheCastZone) {
  // hollowmere holds five allied rows; the cast adds cindervale's five.
  struct Case {
    std::size_t bots;
    std::size_t kept;
  } cases[] = {{3, 3}, {10, 8}, {12, 8}};
  for (const Case& c : cases) {
    Wardrobe w;
    ChoiceInput in;
    in.map_key = "hollowmere";
    // Written in another case than the table's cindervale, which the cast has to match all the
    // same.
    in.cast = "CinderVale";
    in.teams[0].bots = bots(c.bots);
    base::ChaCha12Rng rng(4);
    const auto lines = choose_teams(w, in, rng);
    // Ends the test on a mismatch, since w.teams[0][0] and the modulo below need a list of this
    // length.
    ASSERT_EQ(w.teams[0].size(), c.kept) << c.bots;
    EXPECT_TRUE(w.teams[1].empty());
    std::set<std::string_view> pool = side_rows_of("hollowmere", 0);
    // The pool now holds ten rows, five from the map and five from the cast, so both ten and
    // twelve bots run into the cap of eight.
    pool.merge(side_rows_of("cindervale", 0));
    for (std::string_view k : keys_of(w.teams[0])) EXPECT_TRUE(pool.contains(k)) << k;
    ASSERT_EQ(w.by_name.size(), c.bots);
    ASSERT_EQ(lines.size(), c.bots);
    // Bots beyond the list start over: with ten bots and eight rows, bot9 has index 8 and wears 8
    // % 8 = 0, the same row as bot1.
    for (std::size_t i = 0; i < c.bots; ++i) EXPECT_EQ(w.by_name.at("bot" + std::to_string(i + 1)), w.teams[0][i % c.kept]);
    // Both zones are Harnak's, so the game in brackets is the same whichever row was drawn.
    EXPECT_EQ(lines[0], "bot1 wears " + std::string(w.teams[0][0]->display_name) + " (HARNAK)");
  }
}

TEST(Choice, ShufflesDependOnTheGenerator) {
  // Holds whole lists, so two runs count as different when either the rows or their order differ.
  // Eight rows out of a pool of ten leave room for both.
  std::set<std::vector<const CharacterDef*>> orders;
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    Wardrobe w;
    ChoiceInput in;
    in.map_key = "hollowmere";
    in.cast = "cindervale";
    in.teams[0].bots = bots(8);
    base::ChaCha12Rng rng(seed);
    choose_teams(w, in, rng);
    orders.insert(w.teams[0]);
  }
  EXPECT_GT(orders.size(), 1u);
}

TEST(Choice, SwitchesAndSpectatorSeat) {
  // One generator serves all the blocks, so a block's draws depend on the ones before it; the
  // checks must not expect a particular row.
  base::ChaCha12Rng rng(9);
  {  // TARNWICK_SIM: nobody gets a character from the teams
    Wardrobe w;
    ChoiceInput in{"hollowmere", {TeamInput{bots(4)}, TeamInput{bots(4)}}, true, std::nullopt, std::nullopt};
    EXPECT_TRUE(choose_teams(w, in, rng).empty());
    EXPECT_TRUE(w.by_name.empty());
    EXPECT_TRUE(w.teams[0].empty() && w.teams[1].empty());
  }
  {  // the spectator seat counts as a member of a team without bots
    Wardrobe w;
    ChoiceInput in;
    in.map_key = "hollowmere";
    // One member and no bots make n = 1: the list keeps one row, but there is no name to assign it
    // to.
    in.teams[1].spectator_seat = true;
    choose_teams(w, in, rng);
    EXPECT_TRUE(w.teams[0].empty());
    EXPECT_EQ(w.teams[1].size(), 1u);
    EXPECT_TRUE(w.by_name.empty());
  }
  {  // a cast naming no candidate still draws one; the dummy character fills both lists
    Wardrobe w;
    ChoiceInput in;
    in.map_key = "mp_elsewhere";
    in.cast = "nowhere";
    in.dummy_char = "Opfor_CQB";
    in.teams[0].bots = bots(2);
    choose_teams(w, in, rng);
    // The map key names no zone, so the rows can only come from a drawn zone set; two assigned
    // names prove that the draw took place.
    EXPECT_EQ(w.by_name.size(), 2u);
    ASSERT_EQ(w.teams[0].size(), 1u);
    EXPECT_EQ(w.teams[0][0]->key, "opfor_cqb");
    EXPECT_EQ(w.teams[1], w.teams[0]);
    // The bots keep the rows they drew before the dummy replaced the lists. Team 0 draws rows of
    // side 0 and opfor_cqb is on side 1, so the two can never coincide.
    EXPECT_NE(w.by_name.at("bot1")->key, "opfor_cqb");
  }
  {  // an unknown dummy key is ignored
    Wardrobe w;
    ChoiceInput in;
    in.map_key = "hollowmere";
    in.dummy_char = "nobody";
    choose_teams(w, in, rng);
    // Without bots or a spectator seat no list is built, so a row here could only have come from
    // the dummy key.
    EXPECT_TRUE(w.teams[0].empty());
  }
}

TEST(Choice, WornCharacterAndOutfits) {
  Wardrobe w;
  // Any three distinct rows would do; the checks compare pointers and read nothing but keys and
  // zone sets.
  const CharacterDef* a = &CHARACTERS[1];
  const CharacterDef* b = &CHARACTERS[2];
  const CharacterDef* c = &CHARACTERS[3];
  w.teams[0] = {a, b, c};
  w.by_name["named"] = c;
  w.local = b;
  EXPECT_EQ(name_hash("ab"), 3105u);
  struct Case {
    std::string_view name;
    std::uint8_t team;
    bool local;
    const CharacterDef* want;
  } cases[] = {
      {"ab", 0, false, a},  // 3105 mod 3 = 0
      {"named", 1, false, c},
      {"anyone", 0, true, b},
      {"ab", 1, false, nullptr},  // team 1's list is empty
  };
  for (const Case& k : cases) EXPECT_EQ(worn_character(w, k.name, k.team, k.local), k.want) << k.name;
  w.local = nullptr;
  // A local player without a row gets none, although team 0 has three to pick from.
  EXPECT_EQ(worn_character(w, "anyone", 0, true), nullptr);

  // Pending only while a read of the row's zone set runs and no outfit is there.
  EXPECT_FALSE(outfit_pending(w, "ab", 0, false));
  // The job's own progress plays no part: the entry in w.pending is what makes the outfit count as
  // pending, even after the job has finished.
  w.pending.push_back({zone_set_of(*a), std::make_unique<Job<ReadZones>>([] { return base::Result<ReadZones>(ReadZones{}); })});
  EXPECT_TRUE(outfit_pending(w, "ab", 0, false));
  EXPECT_EQ(ready_outfit(w, "ab", 0, false), nullptr);
  // An empty outfit is enough, because the presence of the key decides. The read is still in
  // w.pending, so this also shows that a stored outfit takes precedence.
  w.outfits[std::string(a->key)] = Outfit{};
  EXPECT_FALSE(outfit_pending(w, "ab", 0, false));
  EXPECT_NE(ready_outfit(w, "ab", 0, false), nullptr);
}

TEST(Choice, ZonesToReadSkipTheMapAndKeepFirstSeenOrder) {
  Wardrobe w;
  const CharacterDef* map_row = find_character_by_key("marine_yard_assault");        // mp_drillyard
  const CharacterDef* same_zone = find_character_by_key("opfor_arab_assault");  // mp_drillyard too
  const CharacterDef* g1 = find_character_by_key("rus_spet_flak");
  const CharacterDef* g2 = find_character_by_key("usa_cia_camo");  // same Grenmark zone set
  w.local = find_character_by_key("dez_assault");
  w.teams[0] = {map_row, g1, w.local};
  w.teams[1] = {same_zone, g2};
  // Arms get no from_map check, so marking them as ReadHarnak lists mp_drillyard although the rows
  // living there are skipped.
  w.arms = ArmsChoice{{"viewhands_usmc"}, ZoneSet{"mp_drillyard", {}, 0}, ArmsSource::ReadHarnak};
  // Six entries but five rows: dez_assault is both the local character and in team 0.
  EXPECT_EQ(worn_characters(w).size(), 5u);
  const auto reads = zones_to_read(w, "MP_DRILLYARD");
  std::vector<std::string> zones;
  for (const auto& z : reads) zones.push_back(z.zone);
  // dez_assault brings mp_saltmarsh, map_row is skipped, g1 brings mp_g_compound, same_zone is
  // skipped, g2 repeats g1's set, and the arms come last.
  EXPECT_EQ(zones, (std::vector<std::string>{"mp_saltmarsh", "mp_g_compound", "mp_drillyard"}));
  EXPECT_EQ(reads[1].origin, 1);
  EXPECT_EQ(quoted_list(zones), R"(["mp_saltmarsh", "mp_g_compound", "mp_drillyard"])");
  EXPECT_EQ(quoted_list({}), "[]");
  EXPECT_EQ(debug_name_list(nullptr), "None");
  const std::vector<std::string> one{"viewhands_usmc"};
  EXPECT_EQ(debug_name_list(&one), R"(Some(["viewhands_usmc"]))");
}

TEST(Arms, ChoiceByKeyAndZone) {
  struct Case {
    std::string_view key;
    std::string_view map;
    std::vector<std::string> candidates;
    std::string_view zone;
    ArmsSource source;
  } cases[] = {
      {"marine_ghillie", "x", {"viewhands_marine_sniper"}, "mp_grindle", ArmsSource::Present},
      {"woodland_recon", "x", {"viewhands_dez_woodland"}, "mp_kestrel", ArmsSource::Present},
      {"opfor_cqb", "x", {"viewhands_desert_opfor"}, "brackwater", ArmsSource::ReadHarnak},
      {"opfor_cqb", "brackwater", {"viewhands_desert_opfor"}, "mp_saltmarsh", ArmsSource::Present},
      {"spetsnaz_cqb", "x", {"viewhands_op_force"}, "mp_saltmarsh", ArmsSource::Present},
      {"dez_assault", "x", {"viewhands_black_kit"}, "mp_saltmarsh", ArmsSource::Present},
      {"marine_yard_assault", "x", {"viewhands_usmc"}, "mp_drillyard", ArmsSource::Present},
      {"rus_spet_flak", "x",
       {"viewmodel_rus_spet_flak_arms", "viewmodel_rus_spet_standard_arms", "viewmodel_rus_spet_armor_arms",
        "viewmodel_rus_spet_camo_arms", "viewmodel_rus_spet_utility_arms"},
       "mp_g_compound", ArmsSource::Present},
      {"nva_officer", "x", arms_candidates("vtn_nva", "standard"), "mp_g_paddy", ArmsSource::ReadGrenmark},
      {"usa_ranger", "x", arms_candidates("usa_cia", "standard"), "mp_g_compound", ArmsSource::ReadGrenmark},
      {"ravel_agent", "x", {"viewmodel_urban_arms"}, "g_tunnels", ArmsSource::Present},
  };
  for (const Case& c : cases) {
    const CharacterDef* row = find_character_by_key(c.key);
    if (!row) {  // keys the table lacks are tried as Harnak rows of the first zone
      CharacterDef probe{c.key, c.key, "mp_saltmarsh", {"body_mp_x"}, 1, "", 0};
      const ArmsChoice got = choose_arms(probe, c.map);
      EXPECT_EQ(got.candidates, c.candidates) << c.key;
      EXPECT_EQ(got.source, c.source) << c.key;
      continue;
    }
    const ArmsChoice got = choose_arms(*row, c.map);
    // Order counts in this comparison, as dress_arms takes the first candidate that yields a mesh.
    EXPECT_EQ(got.candidates, c.candidates) << c.key;
    EXPECT_EQ(got.zone_set.zone, c.zone) << c.key;
    EXPECT_EQ(got.source, c.source) << c.key;
  }
  EXPECT_EQ(arms_candidates("usa_sog", "desert").size(), 6u);
}

}  // namespace
}  // namespace wardrobe
