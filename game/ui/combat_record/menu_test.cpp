// The classic combat record pages: what each tab holds, paging, the
// Challenges tab's rows per filter and weapon, the emblem page and the
// "Rank & Challenges" redirect.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/menu.hpp"

#include <gtest/gtest.h>

#include <set>

#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/combat_record/record_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::combat_record {
namespace {

using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;

// Gives gun00, gun01 and so on the stats 3000 + i, then adds a projectile weapon and a perk. The
// perk is not listed as a weapon, so 14 guns make 15 weapons.
std::string stats_rows(int weapons) {
  std::string csv;
  for (int i = 0; i < weapons; ++i) csv += fmt::format("{},{},weapon_smg,,gun{:02}\n", i, 3000 + i, i);
  return csv + "30,3030,weapon_projectile,,rpg\n90,3090,perk,,specialty_x\n";
}

// Challenge rows: state stat, progress, target, name, tier name, xp, reward (weapon item).
constexpr std::string_view kTier1 =
    "0,,500,600,10,,,ch_marksman_gun00,CH_M1,,100,,,gun00 camo_gold\n"
    ",,,601,20,,,,CH_M2,,200,,,\n"
    "0,,502,602,5,,,ch_gun01_grip,CH_G,,50,,,gun01 grip\n"
    "0,,503,603,3,,,ch_gun00_camo,CH_C,,50,,,gun00 camo_red\n"
    "0,,504,604,7,,,ch_rival,CH_R,,25,,,\n";

// `content` must stay declared before `s`: members are initialized in declaration order, and
// make() fills `content` while `s` is being constructed.
struct Fixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords s;
  explicit Fixture(int weapons = 14) : s(make(weapons)) {}
  UiRecords make(int weapons) {
    content->string_tables["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statstable.csv", stats_rows(weapons));
    content->string_tables["mp/challengetable_tier1.csv"] =
        testing::drelk::string_table_csv("mp/challengeTable_tier1.csv", kTier1);
    combat_record::testing_support::add_challenges_template(*content);
    UiRecords state = ui_records_new(content, {}, {});
    // The style has to be set explicitly, because an empty one selects the restyled page, whose
    // items these tests don't expect.
    dvar_set(state.core, state.stats, "ui_menustyle", "classic");
    return state;
  }
  void run(std::vector<std::string> tokens) { combat_command(s, tokens); }
  // Needs at least one open menu, since back() on an empty list is undefined. Take the reference
  // again after each command, as the menu may have been rebuilt.
  const Menu& top() const { return *s.core.open.back().menu; }
  std::set<std::string> rows() const {
    std::set<std::string> out;
    // Cuts the 11 characters of the prefix, so "combat_row_20" becomes "20". Being a set, the
    // result says nothing about order or repeated ids.
    for (const Item& i : top().items)
      if (i.window.name.starts_with("combat_row_")) out.insert(i.window.name.substr(11));
    return out;
  }
};

std::set<std::string> ids(std::initializer_list<int> list) {
  std::set<std::string> out;
  for (int i : list) out.insert(std::to_string(i));
  return out;
}

TEST(CombatRecordMenu, EachTabHoldsItsButtons) {
  struct Case {
    const char* tab;
    std::set<std::string> rows;
  };
  // Ids 1 to 5 are the tab buttons, 10 and up the filters or identity buttons, 20 and up the rows
  // of the tab, 30 and 31 the paging buttons.
  const Case cases[] = {
      {"0", ids({1, 2, 3, 4, 5})},
      {"1", ids({1, 2, 3, 4, 5, 20, 21, 22, 23, 24, 25, 30, 31})},  // 15 weapons: three pages
      {"2", ids({1, 2, 3, 4, 5, 10, 11, 12, 13, 20, 21, 22, 30, 31})},
      {"3", ids({1, 2, 3, 4, 5, 10, 11, 12})},
      {"4", ids({1, 2, 3, 4, 5, 20, 21, 22, 23, 24, 25})},
      {"x", ids({1, 2, 3, 4, 5})},  // not a number: the Overview
  };
  for (const Case& c : cases) {
    Fixture f;
    f.run({"combatopen"});
    // Writing the setting directly doesn't rebuild the open menu, so it is closed and opened
    // again; the combattab command used further down needs no such step.
    dvar_set(f.s.core, f.s.stats, "cr_tab", c.tab);
    menu_close(f.s, "combat_record");
    menu_open(f.s, "combat_record");
    EXPECT_EQ(f.top().window.name, "combat_record");
    EXPECT_EQ(f.rows(), c.rows) << "tab " << c.tab;
  }
  Fixture f;
  f.run({"combattab", "3"});
  // Items of type 4 are the two edit fields, for the name and the clan tag.
  EXPECT_EQ(std::count_if(f.top().items.begin(), f.top().items.end(), [](const Item& i) { return i.item_type == 4; }), 2);
  f.run({"combattab", "4"});
  // Seven tiles make up one card's strip, so this image belongs to exactly one card.
  EXPECT_EQ(std::count_if(f.top().items.begin(), f.top().items.end(),
                          [](const Item& i) { return i.window.background == "ui_camoskin_gold"; }),
            7);
}

TEST(CombatRecordMenu, WeaponPagesWrapAndClamp) {
  Fixture f;  // 14 guns and the rpg: pages 0, 1 and 2
  f.run({"combattab", "1"});
  // Stepping back from page 0 wraps to the last page, 2, and stepping on from there returns to 0.
  f.run({"combatpage", "-1"});
  EXPECT_EQ(dvar_get(f.s.core, "cr_page"), "2");
  f.run({"combatpage", "1"});
  EXPECT_EQ(dvar_get(f.s.core, "cr_page"), "0");
  dvar_set(f.s.core, f.s.stats, "cr_page", "9");
  // Reading clamps where the command wraps: page 9 of 7 entries becomes 1, the last of two pages,
  // and an empty list gives 0.
  EXPECT_EQ(combat_record_page(f.s.core, 7, 6), 1u);
  EXPECT_EQ(combat_record_page(f.s.core, 0, 6), 0u);
  // The last page lists the three weapons left; the order puts kills first.
  f.s.stats.dvars["tarnwick_weapon_gun13_kills"] = "4";
  dvar_set(f.s.core, f.s.stats, "cr_page", "2");
  menu_close(f.s, "combat_record");
  menu_open(f.s, "combat_record");
  // Page 2 starts at weapon 12 of 15, so only rows 20 to 22 exist, while both paging buttons stay.
  EXPECT_EQ(f.rows(), ids({1, 2, 3, 4, 5, 20, 21, 22, 30, 31}));
  EXPECT_EQ(sorted_weapon_list(f.s.stats, f.s.content.content).front(), "gun13");
  // Choosing a weapon, or all of them, moves to the Challenges tab and starts again at its first
  // page.
  f.run({"combatweapon", "all"});
  EXPECT_EQ(dvar_get(f.s.core, "cr_tab"), "2");
  EXPECT_EQ(dvar_get(f.s.core, "cr_page"), "0");
}

// Turns the entries into comparable text: "gun00:6" for a mastery row, "ch_rival#0" for a tier. It
// follows the challenge pointers, so the catalogue must still be alive.
std::vector<std::string> describe(const std::vector<CombatRecordEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) {
    if (const auto* m = std::get_if<MasteryEntry>(&e)) out.push_back(m->weapon + ":" + std::to_string(m->camo));
    else {
      const auto& t = std::get<TierEntry>(e);
      out.push_back(t.challenge->full_name + "#" + std::to_string(t.tier));
    }
  }
  return out;
}

TEST(CombatRecordMenu, ChallengeRowsByFilterAndWeapon) {
  struct Case {
    const char* filter;
    const char* weapon;
    std::vector<std::string> want;
  };
  // With filter 0 the second marksman tier is listed for gun00 although it rewards nothing,
  // because the weapon is matched for the whole challenge. The last case is empty because gun00's
  // rewards are all camos.
  const Case cases[] = {
      {"0", "gun00",
       {"gun00:6", "gun00:200", "ch_marksman_gun00#0", "ch_marksman_gun00#1", "ch_gun00_camo#0"}},
      {"1", "", {"ch_gun01_grip#0"}},
      // Camos: the mastery rows, then the tiers that reward a camo (the second marksman tier rewards nothing).
      {"2", "gun00", {"gun00:6", "gun00:200", "ch_marksman_gun00#0", "ch_gun00_camo#0"}},
      {"3", "", {"ch_rival#0"}},
      {"1", "gun00", {}},
  };
  Fixture f(2);
  // Kept outside the loop because every list built below points into it.
  const auto catalogue = challenges::load_challenge_tables(*f.content);
  for (const Case& c : cases) {
    dvar_set(f.s.core, f.s.stats, "cr_filter", c.filter);
    dvar_set(f.s.core, f.s.stats, "cr_weapon", c.weapon);
    EXPECT_EQ(describe(combat_record_weapon_list(f.s.core, f.s.content.content, catalogue)), c.want)
        << c.filter << " " << c.weapon;
  }
  // All weapons, filter All: every mastery row first (the rpg included), then every tier.
  dvar_set(f.s.core, f.s.stats, "cr_filter", "0");
  dvar_set(f.s.core, f.s.stats, "cr_weapon", "");
  const auto all = describe(combat_record_weapon_list(f.s.core, f.s.content.content, catalogue));
  // Three weapons (gun00, gun01, rpg) with two mastery rows each, then five tiers. This is an
  // ASSERT because the lines below index into the result.
  ASSERT_EQ(all.size(), 6u + 5u);
  EXPECT_EQ(all[4], "rpg:6");
  EXPECT_EQ(all[6], "ch_marksman_gun00#0");
}

TEST(CombatRecordMenu, EmblemPageHasCellsSwatchesAndItsButtons) {
  Fixture f;
  f.run({"combateditemblem"});
  const Menu& m = f.top();
  EXPECT_EQ(m.window.name, "combat_emblem");
  EXPECT_EQ(std::count_if(m.items.begin(), m.items.end(), [](const Item& i) { return i.window.name.starts_with("pixel_"); }),
            256);
  EXPECT_EQ(std::count_if(m.items.begin(), m.items.end(),
                          [](const Item& i) { return i.action.find("combatColor") != std::string::npos; }),
            16);
  EXPECT_EQ(f.rows(), ids({1, 2, 3, 4, 5}));
  EXPECT_NE(m.on_esc.find("combatCancelEmblem"), std::string::npos);
}

TEST(CombatRecordMenu, MenuStyleChoosesTheClassicOrTheRestyledPage) {
  // The style name is compared without regard to case, and anything other than "classic", even an
  // empty value, gives the restyled page. The open entry keeps the name "combat_record" either
  // way; only the built menu's window name differs.
  const std::pair<const char*, const char*> cases[] = {
      {"Classic", "combat_record"}, {"CLASSIC", "combat_record"}, {"", "next_record"}, {"modern", "next_record"}};
  for (const auto& [style, want] : cases) {
    Fixture f;
    dvar_set(f.s.core, f.s.stats, "ui_menustyle", style);
    f.run({"combatopen"});
    EXPECT_EQ(f.s.core.open.back().name, "combat_record");
    EXPECT_EQ(f.top().window.name, want) << style;
  }
}

TEST(CombatRecordMenu, RankAndChallengesButtonsOpenTheRecord) {
  Fixture f;
  // The extra text goes into a copy of the content, which then replaces the fixture's handle.
  auto content = std::make_shared<UiContent>(*f.content);
  content->localized["MENU_RANK"] = "Rank & Challenges";
  auto main = std::make_shared<Menu>();
  main->window.name = "main";
  Item by_key;
  by_key.item_type = 1;
  by_key.text = "@MENU_RANK";
  Item by_exp;
  // This item matches through its expression, in lower case, and keeps the default item type, so
  // it covers the path where no action is set.
  by_exp.text_exp = {ExprString{"rank & challenges"}};
  Item other;
  other.item_type = 1;
  other.text = "Play";
  main->items = {by_key, by_exp, other};
  f.s.content.content = content;
  auto out = build_combat_record_menu(f.s, "main", main);
  // A changed menu must be a new object, because the one passed in is shared and stays as it was.
  ASSERT_NE(out, main);
  EXPECT_EQ(out->items[0].text, "Combat Record");
  EXPECT_EQ(out->items[0].action, "uiScript combatOpen ;");
  EXPECT_EQ(out->items[1].text_exp, (drelk::zone::generic::Expression{ExprString{"Combat Record"}}));
  EXPECT_TRUE(out->items[1].action.empty());  // not a button: only its text changes
  EXPECT_EQ(out->items[2].text, "Play");
  auto plain = std::make_shared<Menu>();
  plain->items = {other};
  EXPECT_EQ(build_combat_record_menu(f.s, "plain", plain), plain);  // nothing to change: the same menu
  EXPECT_EQ(build_combat_record_menu(f.s, "none", nullptr), nullptr);
}

}  // namespace
}  // namespace ui::combat_record
