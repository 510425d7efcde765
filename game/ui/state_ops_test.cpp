/*
 * Checks the menus' named values, string tables, localized texts and expression source on records
 * made alone, with no world behind them. Nearly every test starts from fresh(), which builds a
 * small content and runs it through ui_records_new, so defaults, page defaults and saved values
 * are layered as in the running menus. Writes then go through dvar_set, and the tests look at both
 * places they can land: the core, read back with dvar_get, and the stats store with its changed
 * flag. StateContext reads the same records by reference, so a test can alter a record and
 * evaluate again.
 */
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/loading.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_context.hpp"

#include <gtest/gtest.h>

#include "base/ascii.hpp"

namespace ui {
namespace {

using expr::ExprEntry;

// The contents are chosen for the edge cases: a key that occurs twice, a table with no values, a
// page default the settings table agrees with ("cg_fov") and one it overrides ("bind_forward").
// Changing a value here changes what several tests expect.
UiRecords fresh(StatsStore stats = {}) {
  auto content = std::make_shared<UiContent>();
  StringTable t;
  t.name = "mp/test.csv";
  t.column_count = 3;
  t.row_count = 3;
  // Cells run row by row, so row r, column c is at r * 3 + c: "55" is row 1, column 2, at index 5.
  t.values = {"ak47", "AK-47", "60", "M4", "M4 Carbine", "55", "ak47", "second", "1"};
  content->string_tables["mp/test.csv"] = t;
  StringTable empty;
  empty.name = "mp/empty.csv";
  empty.column_count = 2;
  content->string_tables["mp/empty.csv"] = empty;
  content->localized["MENU_PLAY"] = "Play";
  return ui_records_new(content,
                        {{"cg_fov", "65", SettingKind::Slider, 0, "", 0, 0, 1, 0.1f, {}, {}, {}},
                         {"bind_forward", "W", SettingKind::KeyBinding, 0, "", 0, 0, 1, 0.1f, {}, {}, {}}},
                        std::move(stats));
}

TEST(UiSettings, StoreReadsAndWritesLowerCasedNames) {
  UiRecords s = fresh();
  EXPECT_EQ(dvar_get(s.core, "never_written"), "");
  // "blank" is no persisted name, so writing it must leave the stats store's changed flag alone.
  dvar_set(s.core, s.stats, "blank", "");
  EXPECT_EQ(dvar_get(s.core, "blank"), "");
  EXPECT_FALSE(s.stats.changed);

  // One write in upper case has to reach three places under the lower-cased name: a pending set,
  // the value dvar_get reports before any world has applied that set, and the copy for the
  // player's file.
  dvar_set(s.core, s.stats, "CG_FOV", "80");
  EXPECT_FALSE(s.core.settings.contains("cg_fov")) << "a setting is the settings record's, sent as a set";
  ASSERT_FALSE(s.core.setting_sets.empty());
  EXPECT_EQ(s.core.setting_sets.back().set.name, "cg_fov");
  EXPECT_EQ(dvar_get(s.core, "Cg_Fov"), "80");
  EXPECT_EQ(s.stats.dvars.at("cg_fov"), "80");
  EXPECT_TRUE(s.stats.changed);
  // Cleared by hand, as a save would, so the next check sees only what the second, equal write
  // does.
  s.stats.changed = false;
  dvar_set(s.core, s.stats, "cg_fov", "80");
  EXPECT_FALSE(s.stats.changed) << "an equal value leaves the stats unchanged";

  dvar_set(s.core, s.stats, "ui_allow_graphic_change", "0");
  EXPECT_FALSE(s.stats.changed);
  // The getter hands back what was stored; the menus' expressions read the
  // camo goal the camo popups make, which no stored value hides.
  dvar_set(s.core, s.stats, "tarnwick_camo_goal", "stored");
  EXPECT_EQ(dvar_get(s.core, "tarnwick_camo_goal"), "stored");
  EXPECT_EQ(StateContext(s.core, s.stats, s.content.content).dvar_text("tarnwick_camo_goal"), "");
}

TEST(UiSettings, DefaultsAndStatsFileOrder) {
  UiRecords s = fresh();
  EXPECT_EQ(dvar_get(s.core, "com_playerprofile"), "Player");
  EXPECT_EQ(dvar_get(s.core, "customclass3"), "@CLASS_SLOT3");
  EXPECT_EQ(dvar_get(s.core, "ui_mapname"), "mp_drillyard");
  EXPECT_EQ(dvar_get(s.core, "cg_fov"), "65");
  // The page passes "W", but the name is a setting's, so that text must not come through.
  EXPECT_EQ(dvar_get(s.core, "bind_forward"), "KeyW") << "a setting's default is the settings table's";
  EXPECT_EQ(dvar_get(s.core, "ui_allow_graphic_change"), "1");

  StatsStore saved;
  saved.dvars = {{"cg_fov", "90"}, {"ui_allow_graphic_change", "0"}};
  UiRecords t = fresh(saved);
  // The page default "65" is written first and the saved "90" after it, so the saved value stays.
  EXPECT_EQ(dvar_get(t.core, "cg_fov"), "90");
}

TEST(UiSettings, PersistenceRule) {
  UiRecords s = fresh();
  // The pairs sit on the edges of the rule. The number after "customclass" may be 0 to 255 and the
  // one after "tarnwick_ccamo_" 0 to 7, a leading plus is accepted, and a missing number is
  // refused. A weapon name needs a non-empty middle part without a hyphen and a known ending, so
  // "_kills" passes and "_deaths" does not.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"customclass1", true},
      {"customclass0", true},
      {"customclass+5", true},
      {"customclass255", true},
      {"customclass256", false},
      {"customclass300", false},
      {"customclass", false},
      {"customclass-1", false},
      {"cg_scopestyle", true},
      {"r_lighting", true},
      {"cg_fov", true},
      {"bind_forward", true},
      {"tarnwick_emblem", true},
      {"tarnwick_player_name", true},
      {"tarnwick_ccamo_7", true},
      {"tarnwick_ccamo_+0", true},
      {"tarnwick_ccamo_8", false},
      {"tarnwick_ccamo_", false},
      {"tarnwick_weapon_ak47_kills", true},
      {"tarnwick_weapon_m4_silencer_seconds", true},
      {"tarnwick_weapon__kills", false},
      {"tarnwick_weapon_ak-47_kills", false},
      {"tarnwick_weapon_ak47_deaths", false},
      {"ui_allow_graphic_change", false},
      {"snd_volume", false},
  };
  for (const auto& [name, backed] : cases) EXPECT_EQ(dvar_is_stat_backed(s.core, name), backed) << name;
}

// Any setter of the player name or clan tag (a menu script, an edit field)
// stores it capped at the identity editor's lengths, in characters: an 8 MiB
// name is not saved whole into the profile's file. Blanks typed in an edit
// field stay (the identity form cleans the name where it is shown).
TEST(UiSettings, PlayerNameAndClanTagAreCappedWhereverTheyAreSet) {
  struct Case {
    const char* name;
    std::string value;
    std::string stored;
  };
  const Case cases[] = {
      {"tarnwick_player_name", std::string(8u << 20, 'a'), std::string(16, 'a')},
      {"TARNWICK_PLAYER_NAME", "Alder Vance the third", "Alder Vance the "},
      {"tarnwick_player_name", "Big ", "Big "},
      {"tarnwick_player_name", "\u00c5sa \u00d6berg-Lindstr\u00f6m",
       "\u00c5sa \u00d6berg-Lindst"},  // characters, not bytes
      {"tarnwick_player_name", "", ""},
      {"tarnwick_clan_tag", std::string(1000, 'Z'), "ZZZZ"},
      {"tarnwick_emblem", std::string(40, 'e'), std::string(40, 'e')},  // not a name: stored as given
  };
  for (const Case& c : cases) {
    // New records for each case, so a name stored by an earlier case cannot satisfy a later one.
    UiRecords s = fresh();
    dvar_set(s.core, s.stats, c.name, c.value);
    const std::string lower = base::to_ascii_lower(c.name);
    EXPECT_EQ(dvar_get(s.core, c.name), c.stored) << c.name;
    // Even the empty name must get an entry of its own; the check also stops the test before at()
    // would throw on a missing key.
    ASSERT_TRUE(s.stats.dvars.contains(lower)) << c.name;
    EXPECT_EQ(s.stats.dvars.at(lower), c.stored) << c.name;
  }
}

TEST(UiTables, Lookup) {
  UiRecords s = fresh();
  struct Case {
    const char* table;
    std::int32_t key_column;
    const char* key;
    std::int32_t value_column;
    const char* expected;
  };
  // Column 3 is one past the end and shows why columns are checked against column_count. In the
  // row-by-row values, row 1, column 3 would fall on index 6, the "ak47" of row 2, and a key
  // search there would wrongly answer "M4 Carbine". The empty key on the table without rows must
  // find no row at all.
  const std::vector<Case> cases = {
      {"mp/test.csv", 0, "AK47", 1, "AK-47"},                                     // letter case of the key ignored
      {"MP/TEST.CSV", 0, "m4", 2, "55"},                                          // and of the table name
      {"mp/test.csv", 0, "ak4", 1, ""},                                           // a prefix does not match
      {"mp/test.csv", 0, "ak47", 2, "60"},                                        // the first of two rows wins
      {"mp/test.csv", 0, "ak47", 3, ""},                                          // value column past the end
      {"mp/test.csv", 0, "ak47", -1, ""},     {"mp/test.csv", 3, "ak47", 1, ""},  // key column past the end
      {"mp/test.csv", -1, "ak47", 1, ""},     {"mp/empty.csv", 0, "", 1, ""},    {"mp/missing.csv", 0, "ak47", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui_table_lookup(*s.content.content, c.table, c.key_column, c.key, c.value_column), c.expected)
        << c.table << " " << c.key << " " << c.value_column;
}

TEST(UiTables, Localize) {
  UiRecords s = fresh();
  EXPECT_EQ(localize_text(*s.content.content, "@menu_play"), "Play");
  // The key is upper-cased only for the search; an unknown key comes back in the letter case it
  // was written in.
  EXPECT_EQ(localize_text(*s.content.content, "@Not_Stored"), "Not_Stored");
  EXPECT_EQ(localize_text(*s.content.content, "@"), "");
  EXPECT_EQ(localize_text(*s.content.content, "MENU_PLAY"), "MENU_PLAY");
}

TEST(UiRecords, AnswersExpressions) {
  UiRecords s = fresh();
  s.stats.stats = {{3000, 4}};
  s.core.local_vars["count"] = "3";
  s.core.open.push_back(OpenMenu{"main", {}, {}, std::make_shared<Menu>()});
  // The context refers to s.core and s.stats, so s must outlive it, and the changes made to s.core
  // further down show without making a new one.
  StateContext ctx(s.core, s.stats, s.content.content);
  using expr::ExprInt, expr::ExprOp, expr::ExprString;
  auto eval = [&](std::vector<ExprEntry> e) { return expr::evaluate(e, ctx); };
  EXPECT_EQ(eval({ExprOp{expr::OP_DVARINT}, ExprString{"CG_FOV"}, ExprOp{1}}), expr::ExprValue{65});
  EXPECT_EQ(eval({ExprOp{expr::OP_LOCALVARINT}, ExprString{"Count"}, ExprOp{1}}), expr::ExprValue{3});
  // Stat 3000 holds 4, which has the asked bit, and gives 1. The range ends at the largest 32-bit
  // integer, so a loop counting a 32-bit index up past its end would overflow.
  EXPECT_EQ(eval({ExprOp{expr::OP_STATRANGEBITSSET}, ExprInt{0}, ExprOp{17}, ExprInt{2147483647}, ExprOp{17},
                  ExprInt{4}, ExprOp{1}}),
            expr::ExprValue{1});
  EXPECT_EQ(eval({ExprOp{expr::OP_TABLELOOKUP}, ExprString{"mp/test.csv"}, ExprOp{17}, ExprInt{0}, ExprOp{17},
                  ExprString{"m4"}, ExprOp{17}, ExprInt{1}, ExprOp{1}}),
            expr::ExprValue{std::string("M4 Carbine")});
  EXPECT_EQ(eval({ExprOp{expr::OP_MENUISOPEN}, ExprString{"SCOREBOARD"}, ExprOp{1}}), expr::ExprValue{0});
  s.core.scoreboard_visible = true;
  EXPECT_EQ(eval({ExprOp{expr::OP_MENUISOPEN}, ExprString{"SCOREBOARD"}, ExprOp{1}}), expr::ExprValue{1});
  EXPECT_EQ(ctx.team_name(), "TEAM_FREE");
  // Both flags matter: without teams_set_up the answer stays "TEAM_FREE" whatever side was chosen.
  s.core.teams_set_up = s.core.chose_axis = true;
  EXPECT_EQ(ctx.team_name(), "TEAM_AXIS");
}

// The expression source holds the records it reads and refuses one made for
// the call, which would be gone before it is used (the font lender once kept
// such a reference); the loading tips keep the content they read alive.
TEST(UiRecords, HoldersOfTheRecordsRefuseOnesMadeForTheCall) {
  // Checked when the test is compiled: named records are accepted, while a temporary core or stats
  // store must not build a context.
  static_assert(std::is_constructible_v<StateContext, const MenuCore&, const StatsStore&, assets::ContentHandle>);
  static_assert(!std::is_constructible_v<StateContext, MenuCore, const StatsStore&, assets::ContentHandle>);
  static_assert(!std::is_constructible_v<StateContext, const MenuCore&, StatsStore, assets::ContentHandle>);
  auto content = std::make_shared<UiContent>();
  StringTable table;
  table.column_count = 1;
  table.row_count = 1;
  table.values = {"TIP_ONE"};
  content->string_tables["mp/didyouknow.csv"] = table;
  content->localized["TIP_ONE"] = "Reload behind cover, not in the open.";
  // A reference into the content's own map, valid only as long as some handle keeps the content
  // alive.
  const StringTable& held = content->string_tables.at("mp/didyouknow.csv");
  frontend::LoadingTips tips(content, held, 0, 1);
  content.reset();  // the tips' handle is now the content's only owner
  EXPECT_EQ(tips.next(), std::optional<std::string>("Reload behind cover, not in the open."));
}

}  // namespace
}  // namespace ui
