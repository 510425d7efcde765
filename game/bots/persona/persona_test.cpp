/*
 * Checks the path from table text to finished bot class: parsing, weighted draws, lobby names and
 * their personas, the rating file and the class builder. Small hand-written tables pin exact
 * rules, while the embedded table is checked for its shape and for repeatable draws. Several lobby
 * tests depend on the order of calls, because names and personas take their numbers from one
 * seeded stream. Tests that touch environment variables set or clear them first, since the code
 * under test reads them when it runs.
 */
#include "game/bots/persona/persona.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/bots/persona/persona_class.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace bots::persona {
namespace {

// A small traits table: a header of the named columns, then one line per row.
std::string table_text(const std::string& header, std::initializer_list<std::string> rows) {
  // The leading comment line means that each table built here also passes through the comment
  // skipping.
  std::string out = "# test rows\n" + header + "\n";
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

// The text mixes both line endings, an indented header, a blank line made of spaces and a comment
// between rows, so that each skipping rule is met once the header is known as well as before.
TEST(TraitsTable, ParsesCommentsBlanksFieldCountsAndMedians) {
  const TraitsTable t = parse_traits_table(
      "# origin\r\n"
      "\n"
      " source , skill ,rank\r\n"
      "  a1 , 0.25 ,3\r\n"
      "   \n"
      "# a comment between rows\n"
      "b2,0.75,7,surplus\n"
      "c3,,1\n"
      "d4,0.5\n");
  // Fatal on failure, because the checks below index the rows directly.
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[0].source, "  a1 ") << "the source stays untrimmed";
  // The cell of the same column is trimmed, unlike the `source` field taken from it.
  EXPECT_EQ(t.rows[0].text("source"), "a1");
  EXPECT_EQ(t.rows[0].number("skill"), 0.25f);
  EXPECT_EQ(t.rows[1].cells.size(), 3u) << "fields beyond the header are dropped";
  EXPECT_FALSE(t.rows[2].number("skill")) << "an empty cell is missing";
  EXPECT_FALSE(t.rows[3].text("rank")) << "a short row lacks its last columns";
  // Medians: sorted values, index n/2 (the upper middle for an even count).
  EXPECT_EQ(t.median("skill"), 0.5f);
  // The ranks 3, 7 and 1 sort to 1, 3, 7, and d4 adds none, so index 3 / 2 = 1 gives 3. Skill
  // works the same way on 0.25, 0.5, 0.75, with the empty cell left out.
  EXPECT_EQ(t.median("rank"), 3.0f);
  EXPECT_EQ(t.median("nothing"), 0.0f);
}

TEST(TraitsTable, TheEmbeddedTableHasItsColumnsAndRows) {
  const TraitsTable& t = persona_table();
  // The column and row counts are exact, so a change to the embedded table must be matched here.
  ASSERT_EQ(t.medians.size(), 53u);
  EXPECT_EQ(t.rows.size(), 286u);
  // "none" is a legal class text in the table although GunClass has no such value; gun_class_from
  // turns it into Rifle.
  const std::set<std::string> classes = {"smg", "rifle", "lmg", "shotgun", "sniper", "none"};
  for (const TraitsRow& row : t.rows) {
    EXPECT_EQ(row.cells.size(), 53u) << row.source;
    EXPECT_TRUE(classes.contains(std::string(row.text("gun_class").value_or("?")))) << row.source;
    const auto skill = row.number("skill");
    // Must stop the test on failure, since the optional is dereferenced next.
    ASSERT_TRUE(skill) << row.source;
    EXPECT_GE(*skill, 0.0f);
    EXPECT_LE(*skill, 1.0f);
  }
  // A misspelt or absent column raises no error in a draw: the statistic falls back to a median of
  // 0 and then to its lower clamp. Hence the names are checked here.
  for (const char* column : {"rank", "prestige", "skill", "gun_class", "sprint_share", "still_share", "crouch_share",
                             "prone_share", "jumps_pm", "hold_p50", "camp_share", "aggression", "first_shot_p50",
                             "ads_fight_share", "kill_dist_p50", "headshot_share"})
    EXPECT_TRUE(t.rows.front().text(column)) << column;
}

TEST(Persona, RankCellsGiveRankIndexAndPrestige) {
  struct Case {
    std::optional<float> rank, prestige;
    std::int32_t index, level;
  };
  // The values sit on both sides of each step: 69 gives (69 - 55) / 15 = 0, plus 1, while 70 gives
  // 1, plus 1. 201 would go on rising without the cap, and its prestige cell of 3 is ignored. 55
  // is the last plain rank. 12.9 and 1.7 are cut to 12 and 1, and 3e9 goes beyond the 32-bit range
  // and is held at its limit.
  for (const Case& c : {Case{56, 0, 54, 1}, Case{69, 0, 54, 1}, Case{70, 0, 54, 2}, Case{189, 0, 54, 9},
                        Case{190, 0, 54, 10}, Case{201, 3, 54, 10}, Case{1, 2, 0, 2}, Case{55, std::nullopt, 54, 0},
                        Case{12.9f, 1.7f, 11, 1}, Case{std::nullopt, std::nullopt, 0, 0}, Case{3e9f, 0, 54, 10}}) {
    const auto [index, level] = persona_rank(c.rank, c.prestige);
    EXPECT_EQ(index, c.index) << c.rank.value_or(-1);
    EXPECT_EQ(level, c.level) << c.rank.value_or(-1);
  }
}

// Most jittered columns are left out on purpose of brevity: they read a median of 0 and end at
// their lower clamp, cells_pm at 1 for instance.
const std::string kHeader =
    "source,skill,gun_class,rank,prestige,perks,hold_p50,kill_dist_p50,still_share,tilt_sprint_delta,"
    "streak_still_delta,alive_min,weight";

TEST(Persona, DrawsFillClampAndSplitTheChosenRow) {
  // Only "far" is a sniper row, so the kind filter fixes the choice and leaves just the jitter to
  // vary. Its cells lie outside the clamps: 4000 for kill_dist_p50, 0 for still_share, 0.8 and
  // -0.7 for the two deltas.
  const TraitsTable t = parse_traits_table(table_text(
      kHeader, {"far,0.5,sniper,56,0,specialty_a+specialty_b,,4000,0,0.8,-0.7,4,1",
                "med1,0.9,rifle,10,0,,6,,0.3,,,4,1", "med2,0.9,rifle,10,0,,8,,0.3,,,4,1"}));
  // One generator runs through all the draws, so the 20 rounds see different jitter, yet the same
  // in each run.
  base::ChaCha12Rng rng(5);
  for (int i = 0; i < 20; ++i) {
    const auto p = persona_draw_from(t, 0.5f, std::string_view("sniper"), rng);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->source, "far");
    EXPECT_EQ(p->gun_class, GunClass::Sniper);
    EXPECT_EQ(p->rank, 54);
    EXPECT_EQ(p->prestige, 1);
    EXPECT_EQ(p->perks, (std::vector<std::string>{"specialty_a", "specialty_b"}));
    EXPECT_LE(p->kill_dist_p50, 3500.0f);
    EXPECT_GE(p->still_share, 0.02f);
    // An empty hold_p50 takes the column median (8), jittered and clamped.
    EXPECT_GE(p->hold_p50, 1.0f);
    EXPECT_LE(p->hold_p50, 30.0f);
    // The logarithm undoes the jitter factor and leaves 0.12 z. The seeded normal cannot go beyond
    // about 5.68, so a limit of 6 holds for any seed.
    EXPECT_NEAR(std::log(p->hold_p50 / 8.0f), 0.0f, 0.12f * 6.0f);
    // Exact equality works because the deltas are clamped without jitter.
    EXPECT_EQ(p->tilt_sprint_delta, 0.6f);
    EXPECT_EQ(p->streak_still_delta, -0.5f);
  }
  // Both rifle rows are equally likely here, and the checks below hold for either of them.
  const auto rifle = persona_draw_from(t, 0.9f, std::string_view("rifle"), rng);
  ASSERT_TRUE(rifle);
  EXPECT_EQ(rifle->perks, std::vector<std::string>{""}) << "an empty cell gives one empty perk";
  EXPECT_EQ(rifle->tilt_sprint_delta, 0.0f);

  // Filters that match nothing, and a target so far away that every weight
  // underflows, give no persona.
  EXPECT_FALSE(persona_draw_from(t, 0.5f, std::string_view("pistol"), rng));
  // The kind is compared with the cell text letter by letter, so upper case finds nothing.
  EXPECT_FALSE(persona_draw_from(t, 0.5f, std::string_view("Sniper"), rng));
  // The nearest skill is 0.9, which is (5 - 0.9) / 0.12 = 34 widths away; exp(-584) is zero in
  // single precision.
  EXPECT_FALSE(persona_draw_from(t, 5.0f, std::nullopt, rng));
  EXPECT_FALSE(persona_draw_from(parse_traits_table(""), 0.5f, std::nullopt, rng));
}

// Three generators draw side by side from the embedded table: two share a seed and must agree at
// each step, the third must differ somewhere in the twelve.
TEST(Persona, TheSeededDrawRepeatsForTheSameSeed) {
  base::ChaCha12Rng a(42), b(42), c(43);
  std::vector<std::string> first, second, third;
  for (int i = 0; i < 12; ++i) {
    // value() throws if no persona was drawn, so an empty result fails the test instead of
    // comparing equal.
    first.push_back(persona_draw_from(persona_table(), 0.5f, std::nullopt, a).value().source);
    second.push_back(persona_draw_from(persona_table(), 0.5f, std::nullopt, b).value().source);
    third.push_back(persona_draw_from(persona_table(), 0.5f, std::nullopt, c).value().source);
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first, third);
}

TEST(Lobby, SeedTextsParseOnlyAsPlainUnsignedDecimals) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> seed;
  };
  // 18446744073709551615 is 2^64 - 1, the largest seed; one more overflows and gives none rather
  // than wrapping round. One leading plus sign is allowed if digits follow, but neither a minus
  // sign nor a space on either side.
  for (const Case& c : {Case{"42", 42}, Case{"+42", 42}, Case{"18446744073709551615", 18446744073709551615ull},
                        Case{"-42", std::nullopt}, Case{" 42", std::nullopt}, Case{"4x2", std::nullopt},
                        Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{"18446744073709551616", std::nullopt},
                        Case{"42 ", std::nullopt}})
    EXPECT_EQ(bots::persona::parse_lobby_seed(c.text), c.seed) << '"' << c.text << '"';
}

TEST(Lobby, NamesAreMadeOnDemandRepeatPerSeedAndNeverCollide) {
  bots::persona::BotRegistry reg(42), same(42), other(7);
  // Asking for index 3 first also creates 0, 1 and 2, since names are made in order.
  const std::string fourth = bots::persona::identity_name(reg, 3);
  EXPECT_EQ(reg.identities.size(), 4u);
  EXPECT_EQ(bots::persona::identity_name(reg, 1), reg.identities[1].name);
  EXPECT_EQ(reg.identities.size(), 4u) << "asking again creates nothing";

  std::vector<std::string> a, b, c;
  // `reg` has already made four names and `same` none. Equal lists therefore show that a name
  // depends on the seed and its position, not on how it was asked for.
  for (std::uint32_t i = 0; i < 300; ++i) {
    a.push_back(bots::persona::identity_name(reg, i));
    b.push_back(bots::persona::identity_name(same, i));
    c.push_back(bots::persona::identity_name(other, i));
  }
  EXPECT_EQ(a[3], fourth);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  std::set<std::string> lower;
  for (const std::string& n : a) {
    EXPECT_FALSE(n.empty());
    // insert() reports false in `second` when the lower-case form is already there, so names
    // differing only in case are caught.
    EXPECT_TRUE(lower.insert(base::to_ascii_lower(n)).second) << "a repeated name ignoring case: " << n;
    // `n` is a reference into `a`, so the pointer difference is its position, which must match the
    // registry's index.
    EXPECT_EQ(reg.index.at(n), static_cast<std::size_t>(&n - a.data()));
    // A clan tag is 2 to 4 letters of the tag alphabet, the first upper case.
    std::string tag;
    // Tags stand in brackets or braces, or before a bar. In "[Wk]Mamba546" the closing bracket is
    // at 3, so two characters from position 1 give "Wk".
    if (n.front() == '[' || n.front() == '{') tag = n.substr(1, n.find_first_of("]}") - 1);
    else if (n.find('|') != std::string::npos) tag = n.substr(0, n.find('|'));
    if (tag.empty()) continue;
    EXPECT_GE(tag.size(), 2u) << n;
    EXPECT_LE(tag.size(), 4u) << n;
    // The first letter is looked up as it stands and must be upper case; the loop below raises
    // each letter first and so accepts lower case in the rest.
    EXPECT_NE(std::string_view("ABCDEFGHKLMNPRSTVWXZ").find(tag.front()), std::string_view::npos) << n;
    for (char ch : tag)
      EXPECT_NE(std::string_view("ABCDEFGHKLMNPRSTVWXZ").find(base::ascii_upper(ch)), std::string_view::npos) << n;
  }
}

// The lobby's seed: the lobby's own switch first, else the seed asked of the
// match, so a replayed match meets the same lobby twice.
TEST(Lobby, TheSeedComesFromTheLobbySwitchElseTheMatchSeed) {
  struct Case {
    const char* lobby;  // TARNWICK_LOBBY_SEED; null unset
    const char* match;  // TARNWICK_SEED; null unset
    std::uint64_t seed;
  };
  // In turn: the lobby switch wins over the match seed, an unset switch passes on to it, so does
  // an unreadable one, and a plus sign is accepted.
  const Case cases[] = {
      {"17", "4242", 17},
      {nullptr, "4242", 4242},
      {"not a seed", "99", 99},
      {"+5", nullptr, 5},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as the check itself shows only the two seeds.
    SCOPED_TRACE(testing::Message() << (c.lobby ? c.lobby : "-") << " " << (c.match ? c.match : "-"));
    ::testing::ScopedEnv lobby_env("TARNWICK_LOBBY_SEED", c.lobby);
    ::testing::ScopedEnv match_env("TARNWICK_SEED", c.match);
    EXPECT_EQ(bots::persona::lobby_seed(), c.seed);
  }
  ::testing::ScopedEnv lobby_env("TARNWICK_LOBBY_SEED", nullptr);
  ::testing::ScopedEnv match_env("TARNWICK_SEED", "4242");
  bots::persona::BotRegistry first(bots::persona::lobby_seed()), second(bots::persona::lobby_seed());
  for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(bots::persona::identity_name(first, i), bots::persona::identity_name(second, i));
}

// A fixed seed gives the lobby it always gave: the command line's five bots,
// their personas drawn at the first match, then two bots added later, whose
// names come after those draws in the generator's stream.
TEST(Lobby, AFixedSeedGivesTheSameMembersAndPersonas) {
  ::testing::ScopedEnv kind("TARNWICK_PERSONA_KIND", nullptr);
  struct Member {
    const char* name;
    const char* source;  // the persona's player, empty for the later two
    const char* gun;
    std::int32_t rank, prestige;
  };
  // These literals depend on each random number taken before them. A change to the table, to the
  // entries or order of kJittered, or to how names are made will alter them.
  const Member want[] = {
      {"Axl", "rec0013_p5", "m4", 5, 0},
      {"xJackalx", "rec0012_p3", "mp5", 38, 0},
      {"pete_1990", "rec0023_p6", "uzi", 50, 0},
      {"RapidToaster", "rec0033_p5", "mp5", 51, 0},
      {"[Wk]Mamba546", "rec0024_p6", "ak47", 39, 0},
      {"[GM]danny_1985", "", "", 0, 0},
      {"[Ll]nico_1994", "", "", 0, 0},
  };
  // The order of the three steps is the point: five names, then their personas, then two more
  // names. Making all seven names first would give the last two other numbers from the stream.
  bots::persona::BotLobby app(1234);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < 5; ++i) names.push_back(bots::persona::bot_names_generate(app, i));
  std::vector<std::optional<Persona>> personas;
  for (const std::string& name : names) personas.push_back(bots::persona::member_persona(*app.table, name, 0.6f));
  for (std::uint32_t i = 5; i < 7; ++i) names.push_back(bots::persona::bot_names_generate(app, i));
  // Both sides are printed in the form of the `want` rows and compared as one text, so a failure
  // shows the whole lobby at once.
  std::string got;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Null for the two later members, and also for an early one that got no persona, which then
    // prints as empty texts and zeros.
    const Persona* p = i < personas.size() && personas[i] ? &*personas[i] : nullptr;
    got += fmt::format("      {{\"{}\", \"{}\", \"{}\", {}, {}}},\n", names[i], p ? p->source : "", p ? p->gun : "",
                       p ? p->rank : 0, p ? p->prestige : 0);
  }
  std::string expected;
  for (const Member& m : want)
    expected += fmt::format("      {{\"{}\", \"{}\", \"{}\", {}, {}}},\n", m.name, m.source, m.gun, m.rank, m.prestige);
  EXPECT_EQ(got, expected);

  // A copy of the lobby is the same table (the menus' and the match's); a
  // lobby of the same seed is another.
  bots::persona::BotLobby copy = app, other(1234);
  // Index 7 does not exist yet. Whichever call runs first creates it, and the other must find the
  // same name through the shared table.
  EXPECT_EQ(bots::persona::bot_names_generate(copy, 7), bots::persona::bot_names_generate(app, 7));
  // Eight identities, 0 to 7: the new one was added once, not once for each lobby object.
  EXPECT_EQ(app.table->identities.size(), 8u);
  EXPECT_TRUE(other.table->identities.empty());
  EXPECT_EQ(bots::persona::bot_names_generate(other, 0), names[0]);
}

TEST(Lobby, AMemberKeepsItsPersonaAndTheSniperQuotaHolds) {
  bots::persona::BotRegistry reg(9);
  const std::string name = bots::persona::identity_name(reg, 0);
  const auto first = bots::persona::member_persona(reg, name, 0.5f);
  ASSERT_TRUE(first);
  // The second call asks for a quite different skill, so an equal result shows that no new draw
  // took place.
  EXPECT_EQ(bots::persona::member_persona(reg, name, 0.1f), first) << "the persona stays with the name";
  EXPECT_FALSE(bots::persona::member_persona(reg, "nobody of the lobby", 0.5f));

  // Five members holding personas, one of them a sniper: 2 exceeds
  // max(1, 1.2), so a sixth member never gets a sniper.
  bots::persona::BotRegistry quota(11);
  for (std::uint32_t i = 0; i < 6; ++i) bots::persona::identity_name(quota, i);
  Persona plain, sniper;
  plain.gun_class = GunClass::Rifle;
  sniper.gun_class = GunClass::Sniper;
  // Personas are put straight into the registry, which fixes the mix without relying on random
  // draws. The sixth member stays without one.
  for (std::size_t i = 0; i < 5; ++i) quota.identities[i].persona = i == 0 ? sniper : plain;
  ::setenv("TARNWICK_PERSONA_KIND", "sniper", 1);
  EXPECT_FALSE(bots::persona::member_persona(quota, quota.identities[5].name, 0.5f)) << "only snipers to draw, all refused";
  ::unsetenv("TARNWICK_PERSONA_KIND");
  // With the filter gone the same member can be given a persona, so the refusal above left nothing
  // behind that blocks a later draw.
  const auto p = bots::persona::member_persona(quota, quota.identities[5].name, 0.5f);
  ASSERT_TRUE(p);
  EXPECT_NE(p->gun_class, GunClass::Sniper);
}

TEST(Lobby, TheRatingFileReadsClampedAndFoldsInAMatch) {
  testing::ScratchDir dir;
  const auto file = dir.path() / "human_rating.txt";
  // An ASSERT returns from the enclosing function, which must be void; inside this lambda it ends
  // just the lambda, while the failure is still recorded.
  const auto write = [&](const char* text) { ASSERT_TRUE(base::atomic_write_file(file, std::string_view(text))); };
  struct Read {
    const char* text;
    std::optional<float> rating;
  };
  // Numbers outside 0 to 1 are pulled to the nearer end, while NaN and text give no rating at all.
  for (const Read& r : {Read{" 0.7 \n", 0.7f}, Read{"1.5", 1.0f}, Read{"-2", 0.0f}, Read{"NaN", std::nullopt},
                        Read{"good", std::nullopt}, Read{"", std::nullopt}}) {
    write(r.text);
    EXPECT_EQ(bots::persona::read_rating_file(file), r.rating) << r.text;
  }
  std::filesystem::remove(file);
  EXPECT_FALSE(bots::persona::read_rating_file(file));

  EXPECT_FALSE(bots::persona::update_rating_file(file, 3, 1)) << "four events are too few";
  EXPECT_FALSE(std::filesystem::exists(file));
  write("0.5\n");
  // The match alone gives ln(10.5 / 0.5) * 0.18 + 0.5 = 1.05, held at 0.98. Averaged with the
  // stored 0.5 that is 0.74.
  EXPECT_NEAR(bots::persona::update_rating_file(file, 10, 0).value(), 0.74f, 1e-6f);
  EXPECT_EQ(base::read_text_file(file).value(), "0.740\n");
  std::filesystem::remove(file);
  // With no file there is nothing to average: ln(0.5 / 20.5) * 0.18 + 0.5 is below zero and is
  // held at 0.05.
  EXPECT_NEAR(bots::persona::update_rating_file(file, 0, 20).value(), 0.05f, 1e-6f);
  // Five events are enough. The looser tolerance leaves room for the stored rating, which has
  // three decimals.
  EXPECT_NEAR(bots::persona::update_rating_file(file, 4, 1).value(),
              0.5f * 0.05f + 0.5f * static_cast<float>(std::log(4.5 / 1.5) * 0.18 + 0.5), 1e-3f);
  bots::persona::update_rating_file(dir.path() / "missing" / "human_rating.txt", 9, 9);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing")) << "the folder is not created";
  // A file that held no rating is kept aside before the new rating is written.
  write("my notes\n");
  // The unreadable text counts as no earlier rating, so the result is the match's own 0.98 and not
  // an average.
  EXPECT_NEAR(bots::persona::update_rating_file(file, 10, 0).value(), 0.98f, 1e-6f);
  EXPECT_EQ(base::read_text_file(file.string() + ".unreadable").value_or(""), "my notes\n");
  EXPECT_EQ(base::read_text_file(file).value_or(""), "0.980\n");
}

// A rolled class: an m16 with a silenced sidearm, three perks.
ClassRecord rolled() {
  ClassRecord c;
  // The camo of 3 differs from the default class's 0, so the test can tell whether the rewrite
  // keeps it.
  c.guns = {ClassGun{"m16:reflex", "m16", std::nullopt, 3}, ClassGun{"beretta", "beretta", std::nullopt, 0}};
  c.perks = {"specialty_fraggrenade", "specialty_armorvest", "specialty_quieter"};
  c.special = "smoke_grenade";
  return c;
}

TEST(PersonaClass, RanksUnlocksAndHabitsShapeTheClass) {
  BotRng rng(3);
  struct Case {
    const char* what;
    GunClass gun_class;
    std::int32_t rank;
    const char* gun;
    const char* attachment;
    const char* pistol;
    float claymore, c4;
    const char* primary;
    const char* sidearm;
    std::optional<std::string> inventory;
  };
  // Rank, gun, attachment, pistol and the two equipment rates go in; primary, sidearm and
  // inventory come out. Ranks sit right at the limits: 2 for the starting class, 8 for acog, 22
  // for the claymore, 53 and 54 for the gold pistol.
  const Case cases[] = {
      {"a starting class below rank 3", GunClass::Rifle, 2, "ak47", "acog", "colt45", 0, 0, "m16:gl", "beretta",
       std::nullopt},
      {"locked p90 falls back along the list", GunClass::Smg, 10, "p90", "none", "none", 0, 0, "skorpion", "beretta",
       std::nullopt},
      {"a gun of another class falls back", GunClass::Sniper, 50, "m4", "", "usp_silencer", 0, 0, "barrett",
       "usp:silencer", std::nullopt},
      {"acog is reflex below rank 8", GunClass::Rifle, 5, "ak47", "acog", "beretta", 0, 0, "ak47:reflex", "beretta",
       std::nullopt},
      {"acog stays from rank 8", GunClass::Rifle, 8, "ak47", "acog", "beretta", 0, 0, "ak47:acog", "beretta",
       std::nullopt},
      {"gl takes the equipment slot", GunClass::Rifle, 20, "m16", "gl", "beretta", 0.9f, 0.9f, "m16:gl", "beretta",
       std::nullopt},
      {"claymore locked, c4 next", GunClass::Rifle, 10, "m16", "none", "beretta", 0.3f, 0.1f, "m16", "beretta",
       "c4_mp"},
      {"claymore unlocked", GunClass::Rifle, 22, "m16", "none", "beretta", 0.3f, 0.1f, "m16", "beretta",
       "claymore_mp"},
      {"gold pistol locked at 53", GunClass::Rifle, 53, "m16", "none", "deserteaglegold", 0, 0, "m16", "beretta",
       std::nullopt},
      {"gold pistol at 54", GunClass::Rifle, 54, "m16", "none", "deserteaglegold", 0, 0, "m16", "deserteaglegold",
       std::nullopt},
  };
  for (const Case& c : cases) {
    Persona p;
    p.gun_class = c.gun_class;
    p.rank = c.rank;
    p.gun = c.gun;
    p.attachment = c.attachment;
    p.pistol = c.pistol;
    p.claymore_pm = c.claymore;
    p.c4_pm = c.c4;
    p.perks = {"specialty_bulletdamage"};
    // Well above the 0.02 threshold, so the grenade is settled without the coin toss and `special`
    // can be checked exactly.
    p.smoke_pm = 0.4f;
    const ClassRecord out = persona_build_class(rolled(), p, rng);
    EXPECT_EQ(out.guns[0].spec, c.primary) << c.what;
    EXPECT_EQ(out.guns[0].camo, 3u) << c.what;
    EXPECT_EQ(out.guns[1].spec, c.sidearm) << c.what;
    EXPECT_EQ(out.guns[1].label, std::string(c.sidearm).substr(0, std::string(c.sidearm).find(':'))) << c.what;
    EXPECT_EQ(out.inventory, c.inventory) << c.what;
    if (c.rank >= 3) {
      ASSERT_GE(out.perks.size(), 2u) << c.what;
      // A tier-1 perk in the list and an inventory item exclude each other, as both stand for the
      // same slot.
      EXPECT_FALSE(is_perk1_specialty(out.perks.front()) && out.inventory) << c.what;
      // Counted from the end, because the list has two or three entries depending on the tier-1
      // perk.
      EXPECT_EQ(out.perks[out.perks.size() - 2], "specialty_bulletdamage") << c.what;
      EXPECT_EQ(out.special, "smoke_grenade") << c.what;
    } else {
      // Below rank 3 the persona's own perk and its smoke habit have no effect: these are the
      // rifle starting class's values.
      EXPECT_EQ(out.perks, (std::vector<std::string>{"specialty_bulletdamage", "specialty_longersprint"})) << c.what;
      EXPECT_EQ(out.special, "concussion_grenade") << c.what;
    }
  }

  // The special grenade: the most thrown one, smoke winning ties, stun over flash.
  struct Grenades {
    float smoke, flash, stun;
    const char* special;
  };
  for (const Grenades& g : {Grenades{0.4f, 0.4f, 0.1f, "smoke_grenade"}, Grenades{0.1f, 0.3f, 0.3f, "concussion_grenade"},
                            Grenades{0.0f, 0.5f, 0.2f, "flash_grenade"}}) {
    Persona p;
    p.rank = 30;
    p.gun = "m16";
    p.smoke_pm = g.smoke;
    p.flash_pm = g.flash;
    p.stun_pm = g.stun;
    EXPECT_EQ(persona_build_class(rolled(), p, rng).special, g.special);
  }
  // All its throwing rates are zero, so each build tosses the coin between flash and the rolled
  // smoke grenade.
  Persona quiet;
  quiet.rank = 30;
  quiet.gun = "m16";
  std::set<std::string> specials;
  // Forty tosses from a fixed seed make it practically certain that both outcomes appear, and the
  // result repeats in each run.
  for (int i = 0; i < 40; ++i) specials.insert(persona_build_class(rolled(), quiet, rng).special.value_or(""));
  EXPECT_EQ(specials, (std::set<std::string>{"flash_grenade", "smoke_grenade"})) << "half the time flash";

  EXPECT_EQ(perk1_specialty_for(std::nullopt, std::string("claymore_mp")), "specialty_weapon_claymore");
  EXPECT_EQ(perk1_specialty_for(std::string("specialty_extraammo"), std::string("c4_mp")), "specialty_extraammo");
  EXPECT_EQ(perk1_specialty_for(std::nullopt, std::nullopt), std::nullopt);
  // The starting sidearm is "usp:silencer"; the label drops the attachment.
  EXPECT_EQ(persona_default_class(GunClass::Smg).guns[1].label, "usp");
}

}  // namespace
}  // namespace bots::persona
