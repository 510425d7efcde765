// The optional games' create-a-class popups driven through the menu
// runtime: a base-game popup request turned into the game chooser, each
// game's groups, weapon lists, camo and attachment lists built from small
// template popups, their rows' scripts run, and the class stats written.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac_popups/popups.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "game/ui/cac_popups/commands.hpp"
#include "game/ui/cac_popups/keys.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::cac_popups {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;
using Names = std::vector<std::string>;

// A row of a template popup. Text and action are filled, so a template row left over in a built
// menu would be counted by rows() and appear as @TEMPLATE_ROW in labels().
Item button(float y, std::string on_focus) {
  Item i;
  i.window.rect = {10, y, 180, 20, 1, 1};
  i.window.dynamic_flags = 4;
  i.item_type = 1;
  i.on_focus = std::move(on_focus);
  i.text_exp = {ExprOp{16}, ExprString{"@TEMPLATE_ROW"}};
  i.action = "template row";
  return i;
}
// A base-game list popup: a frame, three rows that set `setting` (when
// given) to values v1, v2 and v3 and `second` to w1, w2 and w3, and a Back button.
std::shared_ptr<Menu> list_template(std::string name, std::string setting, std::string second = "") {
  auto m = std::make_shared<Menu>();
  m->window.name = name;
  Item frame;
  // The frame spans y 95 to 165 and encloses the three rows, which start at 100, 120 and 140 and
  // are 20 high.
  frame.window.rect = {0, 95, 200, 70, 1, 1};
  frame.window.dynamic_flags = 4;
  m->items.push_back(frame);
  for (int i = 0; i < 3; ++i) {
    std::string focus = fmt::format("\"setLocalVarInt\" \"ui_highlight\" {} ; ", i + 1);
    // With no setting the script holds no value to replace, which makes a template without
    // highlights.
    if (!setting.empty()) focus += fmt::format("\"execnow\" \"set {} v{}\" ; ", setting, i + 1);
    if (!second.empty()) focus += fmt::format("\"execnow\" \"set {} w{}\" ; ", second, i + 1);
    m->items.push_back(button(100 + 20.0f * i, focus));
  }
  Item back = button(200, "");
  back.action = "close self";
  m->items.push_back(back);
  // build_list() puts its own open script in place of this one.
  m->on_open = "template open";
  return m;
}

// The ids fall in the ranges that camo requests tell apart: 412 to 430 for Grenmark, 601 for
// Ostvald, 801 and 802 for Sorrel. The value after the id is the index into the game's group
// table, so 4 is shotguns and 5 Grenmark's pistols. The attachments acog and scope have no label
// record, so their rows fall back to the name, as in @PESKAR_ACOG. A weapon's camos are matched by
// number, not by position.
CacContents sample_contents() {
  CacContents c;
  c.grenmark = CacGameContent{
      {{"m4", "M4_NAME", 412, 0, {"silencer", "acog"}, {}, false},
       {"ak", "Ak_Name", 413, 0, {}, {}, false},
       {"m1014", "M1014", 414, 4, {}, {}, false},
       {"usp", "USP", 430, 5, {}, {}, false}},
      {{"desert", 3}, {"woodland", 4}},
      {{"silencer", "SILENCER_KEY"}}};
  c.ostvald = CacGameContent{{{"kar98", "KAR98", 601, 0, {"scope"}, {}, false}}, {}, {}};
  c.sorrel = CacGameContent{{{"spas", "SPAS", 801, 4, {"grip"}, {2}, true},
                             {"famas", "FAMAS", 802, 0, {}, {1, 2}, true}},
                            {{"tiger", 1}, {"urban", 2}, {"snow", 3}},
                            {{"grip", "GRIP_KEY"}}};
  return c;
}

// Menus, tables and records for one test. The optional games' contents lie outside the fixture,
// behind cac_contents_override(), so when two fixtures are alive the one built last decides for
// both.
struct Fixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;

  explicit Fixture(std::optional<CacContents> contents = sample_contents()) {
    auto add = [&](std::shared_ptr<Menu> m) { content->menus[m->window.name] = m; };
    auto cac = std::make_shared<Menu>();
    cac->window.name = "menu_cac_assault";
    // Stat 200 makes this class's weapon slots 201 and 203. The mixed case checks that the word is
    // found however it is written.
    cac->on_open = "\"execnow\" \"statGetInDvar 200 ui_customclass_name\" ;";
    add(cac);
    // The chooser and the weapon groups are both built from the primary popup, whose rows need no
    // highlight setting.
    add(list_template("assault_popup_cac_primary", ""));
    add(list_template("assault_popup_cac_primary2", ""));
    add(list_template("assault_popup_cac_secondary", "ui_sidearm_highlighted"));
    // These lists set both highlight settings, so a test can see which one was replaced and that
    // the other kept its value.
    for (const char* g : {"assault", "smg", "lmg", "sniper", "shotgun"})
      add(list_template(fmt::format("assault_popup_cac_{}", g), "ui_primary_highlighted", "ui_sidearm_highlighted"));
    add(list_template("assault_popup_cac_camo", "ui_camo_highlighted"));
    for (const char* g : {"assault", "smg", "lmg", "sniper", "shotgun", "pistol"})
      add(list_template(fmt::format("assault_attachment_popup_{}", g), "ui_attachment_highlighted"));
    // Column 4 holds the key that the rows look up. Attachments take their value from column 9,
    // the silencer giving 3; camos take theirs from column 11, peskar_camo_3 giving 103 and
    // tosvik_camo_2 giving 202.
    content->string_tables["mp/attachmenttable.csv"] = testing::drelk::string_table_csv(
        "mp/attachmenttable.csv",
        ",,,,none,,,,,0,,0\n,,,,silencer,,,,,3,,\n,,,,acog,,,,,1,,\n,,,,grip,,,,,6,,\n,,,,scope,,,,,2,,\n"
        ",,,,peskar_camo_3,,,,,,,103\n,,,,tosvik_camo_2,,,,,,,202\n");
    content->localized["PESKAR_SILENCER_KEY"] = "Silencer";
    state = ui_records_new(content, {}, {});
    dvar_set(state.core, state.stats, "ui_menustyle", "classic");
    // Cleared at the end of the setup, so that a test which finds it set knows its own steps did
    // it.
    state.stats.changed = false;
    cac_contents_override(contents ? std::make_shared<const CacContents>(std::move(*contents)) : nullptr);
  }
  // The override would outlive the fixture and carry over into the next test if it were not taken
  // back.
  ~Fixture() { cac_contents_override(nullptr); }
  Names stack() const {
    Names out;
    for (const auto& e : state.core.open) out.push_back(e.name);
    return out;
  }
  // Needs an open menu, since back() on an empty stack is undefined.
  const OpenMenu& top() const { return state.core.open.back(); }
  // The built rows of the top menu that can be chosen, in order (not the
  // template's Back button, nor the confirming row of attachment popups).
  std::vector<const Item*> rows() const {
    // The pointers lead into the top menu's items, so they are to be used before that menu closes.
    std::vector<const Item*> out;
    for (const Item& i : top().menu->items)
      if (i.item_type == 1 && i.window.name.empty() && !i.action.empty() && i.action != "close self" &&
          i.text_exp != drelk::zone::generic::Expression{ExprOp{16}, ExprString{"@MENU_ACCEPT"}})
        out.push_back(&i);
    return out;
  }
  Names labels() const {
    Names out;
    // Element 1 of the text expression is the string, as button() lays it out; std::get throws if
    // a row has another shape.
    for (const Item* i : rows()) out.push_back(std::get<ExprString>(i->text_exp.at(1)).value);
    return out;
  }
  void choose(std::size_t row) {
    const auto r = rows();
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_LT(row, r.size());
    // Both are copied because the script can close the menu that owns the row.
    const std::string action = r[row]->action, name = top().name;
    menu_run_script(state, action, name);
  }
};

TEST(CacPopupRequests, BaseGamePopupsPassThroughTheGameChooser) {
  {
    Fixture f(std::nullopt);  // no optional game installed
    // Replaces the null override by a record in which the three games are absent, so the request
    // keeps its name apart from the lower case.
    cac_contents_override(std::make_shared<const CacContents>());
    menu_open(f.state, "menu_cac_assault");
    menu_open(f.state, "Assault_Popup_Cac_Primary");
    EXPECT_EQ(f.stack(), (Names{"menu_cac_assault", "assault_popup_cac_primary"}));
  }
  // Built after the block above has ended, because the first fixture's destructor would otherwise
  // take back this one's contents.
  Fixture f;
  menu_open(f.state, "menu_cac_assault");
  menu_open(f.state, "assault_popup_cac_primary");
  // Base 200 plus 1 is the primary slot, and the end of the requested name becomes the tail.
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault", "peskar|game|assault|201|primary"}));
  EXPECT_EQ(f.labels(), (Names{"@PESKAR_GAME_HARNAK", "@PESKAR_GAME_SORREL", "@PESKAR_GAME_GRENMARK",
                               "@PESKAR_GAME_OSTVALD"}));
  EXPECT_EQ(f.rows()[0]->action,
            "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"uiScript\" \"peskarGame\" \"harnak\" \"assault\" \"201\" "
            "\"primary\" ;");

  // The base game's row opens its own popup once, unchanged; the next request passes through the chooser again.
  f.choose(0);
  // The row closes the chooser first, so the popup takes its place on the stack instead of lying
  // above it.
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault", "assault_popup_cac_primary"}));
  // The opening used the name up. Left pending, it would let a later request for the same popup
  // skip the chooser.
  EXPECT_FALSE(cac_pass_through_pending(f.state.class_editor));
  menu_close(f.state, "assault_popup_cac_primary");
  menu_open(f.state, "assault_popup_cac_primary2");
  // 200 + 3 is the slot stat; only the tail tells this key from that of a "secondary" request.
  EXPECT_EQ(f.top().name, "peskar|game|assault|203|primary2");
  f.choose(0);
  EXPECT_EQ(f.top().name, "assault_popup_cac_primary2");
  menu_close(f.state, "assault_popup_cac_primary2");
  menu_open(f.state, "assault_popup_cac_primary2");
  EXPECT_EQ(f.top().name, "peskar|game|assault|203|primary2");
}

TEST(CacPopupRequests, ChooserRowsFollowTheInstalledGames) {
  CacContents only_grenmark;
  only_grenmark.grenmark = sample_contents().grenmark;
  Fixture f(only_grenmark);
  // Opened by its key, the chooser needs no class menu, as the slot stat is already in the name.
  menu_open(f.state, "peskar|game|assault|201|primary");
  // Rows of absent games are left out, not blanked, so Grenmark is row 1 here but row 2 when each
  // game is installed.
  EXPECT_EQ(f.labels(), (Names{"@PESKAR_GAME_HARNAK", "@PESKAR_GAME_GRENMARK"}));
}

TEST(CacPopupRequests, KeysFromTheClassMenu) {
  Fixture f;
  struct Case {
    const char* name;
    std::int32_t primary;  // the class's primary weapon (stat 201)
    std::optional<std::string> want;
  };
  // Weapon 5 lies below the optional games' ranges and 999 is the last id of Sorrel's. The request
  // must end exactly in "camo", so "camo2" gives none, and "assault_popup_extra" lacks the
  // "_popup_cac_" mark.
  const Case cases[] = {
      {"assault_popup_cac_primary", 5, "peskar|game|assault|201|primary"},
      {"assault_popup_cac_secondary", 5, "peskar|game|assault|203|secondary"},
      {"assault_popup_cac_camo", 5, std::nullopt},  // a base-game weapon keeps the base game's camo popup
      {"assault_popup_cac_camo", 412, "peskar|popup_cac_camo|assault|201|"},
      {"assault_popup_cac_camo", 601, "ulkor|popup_cac_camo|assault|201|"},
      {"assault_popup_cac_camo", 999, "tosvik|popup_cac_camo|assault|201|"},
      {"assault_popup_cac_camo2", 412, std::nullopt},
      {"assault_popup_cac_perk1", 412, std::nullopt},
      {"assault_popup_extra", 412, std::nullopt},
  };
  menu_open(f.state, "menu_cac_assault");
  for (const Case& c : cases) {
    // Only the camo requests depend on this stat; the other names give the same result whatever
    // the weapon is.
    f.state.stats.stats[201] = c.primary;
    EXPECT_EQ(cac_popup_request_key(f.state.core, f.state.stats, c.name), c.want) << c.name << " " << c.primary;
  }
  // The class number comes from the topmost create-a-class menu that names one.
  auto other = std::make_shared<Menu>();
  other->window.name = "menu_cac_sniper";
  // 247 / 10 * 10 is 240, so the primary slot is 241 even though the script names another stat of
  // the class.
  other->on_open = "\"execnow\" \"STATGETINDVAR 247 x\" ;";
  f.content->menus["menu_cac_sniper"] = other;
  // This menu is opened last and is topmost, but its script names no stat, so the search goes on
  // to the menu below it.
  auto silent = std::make_shared<Menu>();
  silent->window.name = "menu_cac_specops";
  f.content->menus["menu_cac_specops"] = silent;
  menu_open(f.state, "menu_cac_sniper");
  menu_open(f.state, "menu_cac_specops");
  EXPECT_EQ(cac_popup_request_key(f.state.core, f.state.stats, "sniper_popup_cac_primary"),
            "peskar|game|sniper|241|primary");
  // Digits that overflow, or none, stop the search: the name opens unchanged.
  for (const char* script : {"statgetindvar 99999999999 x", "statgetindvar x"}) {
    other->on_open = script;
    // Closed and opened again, the sniper menu is topmost with its new script.
    menu_close(f.state, "menu_cac_sniper");
    menu_open(f.state, "menu_cac_sniper");
    EXPECT_EQ(cac_popup_request_key(f.state.core, f.state.stats, "sniper_popup_cac_primary"), std::nullopt) << script;
  }
}

TEST(CacPopupKeys, FormatsAndStats) {
  EXPECT_EQ(cac_item_key_format("list", "assault", 201, "smg"), "peskar|list|assault|201|smg");
  // Formatting checks nothing: a negative stat and an empty tail are written as they are.
  EXPECT_EQ(cac_tosvik_key_format("groups", "sniper", -5, ""), "tosvik|groups|sniper|-5|");
  EXPECT_EQ(cac_camo_popup_name("assault", 201), "tosvik|popup_cac_camo|assault|201|");
  EXPECT_EQ(cac_camo_popup_name_alt("assault", 201), "ulkor|popup_cac_camo|assault|201|");
  struct Case {
    const char* text;
    std::optional<std::int32_t> want;
  };
  // Three fields after the prefix are enough, and further ones are ignored. A lone sign and an
  // inner space do not read, and 2147483648 is one past the 32-bit range. In "peskarx" the
  // character after the prefix is not a bar.
  const Case cases[] = {
      {"peskar|game|assault|201", 201},
      {"peskar|game|assault|201|primary|more", 201},
      {"peskar|game|assault", std::nullopt},
      {"peskar|game|assault|+7|", 7},
      {"peskar|game|assault|-|", std::nullopt},
      {"peskar|game|assault|2147483648|", std::nullopt},
      {"peskar|game|assault|20 1|", std::nullopt},
      {"ulkor|game|assault|201|", std::nullopt},
      {"peskarx|game|assault|201|", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(peskar_key_stat(c.text), c.want) << c.text;
  EXPECT_EQ(ulkor_key_stat("ulkor|list|sniper|-241|x"), -241);
  EXPECT_EQ(tosvik_key_stat("tosvik|list|sniper|241|x"), 241);

  const auto key = item_key_parse("peskar|list|assault|201|smg", "peskar");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->kind, "list");
  EXPECT_EQ(key->prefix, "assault");
  EXPECT_EQ(key->stat, 201);
  EXPECT_EQ(key->tail, "smg");
  // Unlike the stat readers, the full parser wants exactly four fields: five and three both fail.
  EXPECT_FALSE(item_key_parse("peskar|list|assault|201|smg|x", "peskar"));
  EXPECT_FALSE(item_key_parse("peskar|list|assault|201", "peskar"));
}

TEST(CacPopups, GrenmarkWeaponChoiceToAttachmentAndCamo) {
  Fixture f;
  menu_open(f.state, "menu_cac_assault");
  menu_open(f.state, "assault_popup_cac_primary");
  f.choose(2);  // Grenmark
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault", "peskar|groups|assault|201|"}));
  // Groups in Grenmark's order (assault, smg, lmg, shotgun, sniper), only those with a gun.
  EXPECT_EQ(f.labels(), (Names{"@MPUI_ASSAULT_RIFLES", "@MPUI_SHOTGUNS"}));

  f.choose(0);
  // Choosing a group also stores its label in a setting, besides opening the list.
  EXPECT_EQ(dvar_get(f.state.core, "ui_weapon_class_selected"), "@MPUI_ASSAULT_RIFLES");
  EXPECT_EQ(f.top().name, "peskar|list|assault|201|assault");
  EXPECT_EQ(f.labels(), (Names{"@PESKAR_M4_NAME", "@PESKAR_AK_NAME"}));
  // Opening the list highlights its first gun; each row shows while its gun is unlocked.
  EXPECT_EQ(dvar_get(f.state.core, "ui_primary_highlighted"), "peskar_m4");
  EXPECT_EQ(dvar_get(f.state.core, "ui_sidearm_highlighted"), "peskar_m4");
  // Element 2 of the visibility test is the lock stat, id 413 plus 3000.
  EXPECT_EQ(std::get<ExprInt>(f.rows()[1]->visible_exp.at(2)).value, 3413);
  EXPECT_NE(f.rows()[1]->on_focus.find("set ui_primary_highlighted peskar_ak\""), std::string::npos);

  // Nonzero values set beforehand show that picking a gun resets what went with the old one: 202
  // is the slot's attachment, 209 the class's camo, and 4201 lies 4000 above the slot.
  f.state.stats.stats[202] = 9;
  f.state.stats.stats[209] = 9;
  f.state.stats.stats[4201] = 9;
  f.choose(0);  // the M4, which has attachments
  EXPECT_EQ(stat_get(f.state.stats, 201), 412);
  EXPECT_EQ(stat_get(f.state.stats, 202), 0);
  EXPECT_EQ(stat_get(f.state.stats, 209), 0);
  EXPECT_EQ(stat_get(f.state.stats, 4201), 0);
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault", "peskar|attachment_popup|assault|201|"}));
  ASSERT_EQ(f.labels(), (Names{"@MPUI_NONE", "@PESKAR_SILENCER_KEY", "@PESKAR_ACOG"}));
  // Slot 201 writes its attachment to 202. Since 201 ends in 1 it is the primary slot, so the
  // action ends by opening the camo popup for it.
  EXPECT_EQ(f.rows()[1]->action,
            "\"play\" \"mouse_click\" ; \"statsetusingtable\" ( \"202\" , \"tablelookup\" ( \"mp/attachmenttable.csv\" "
            ", 4 , \"silencer\" , 9 ) ) ; \"close\" \"self\" ; \"open\" \"peskar|popup_cac_camo|assault|201|\" ; ");

  f.choose(1);
  // Column 9 of the silencer's line in the table.
  EXPECT_EQ(stat_get(f.state.stats, 202), 3);
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault", "peskar|popup_cac_camo|assault|201|"}));
  EXPECT_EQ(f.labels(),
            (Names{"@PESKAR_DESERT", "@PESKAR_WOODLAND", "@TARNWICK_CAMO_CUSTOM", "@TARNWICK_RETICLE"}));
  f.choose(0);
  // Row 0 is desert, number 3, and its key peskar_camo_3 has 103 in column 11.
  EXPECT_EQ(stat_get(f.state.stats, 209), 103);
  // The camo is the last step. Each popup of the chain has closed on the way, which leaves the
  // class menu.
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault"}));
}

TEST(CacPopups, SecondarySlotsAndWeaponsWithoutAttachments) {
  Fixture f;
  menu_open(f.state, "menu_cac_assault");
  menu_open(f.state, "assault_popup_cac_secondary");
  EXPECT_EQ(f.top().name, "peskar|game|assault|203|secondary");
  f.choose(2);  // Grenmark: straight to its pistols
  // Pistols are Grenmark's one group for this slot, so no group popup comes in between.
  EXPECT_EQ(f.top().name, "peskar|list|assault|203|pistol");
  EXPECT_EQ(dvar_get(f.state.core, "ui_weapon_class_selected"), "@MPUI_PISTOLS");
  // The list's open script sets both highlight settings to the first gun; this is the one its rows
  // change as well.
  EXPECT_EQ(dvar_get(f.state.core, "ui_sidearm_highlighted"), "peskar_usp");
  f.choose(0);
  EXPECT_EQ(stat_get(f.state.stats, 203), 430);
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault"})) << "a secondary without attachments opens nothing more";

  // Sorrel from the secondary slot offers its secondary groups: machine pistols, shotguns, handguns.
  menu_open(f.state, "assault_popup_cac_secondary");
  f.choose(1);
  EXPECT_EQ(f.top().name, "tosvik|secondary_groups|assault|203|");
  // The spas is the only sample weapon in those three groups.
  EXPECT_EQ(f.labels(), (Names{"@TOSVIK_MPUI_SHOTGUNS"}));
  f.choose(0);
  EXPECT_EQ(f.top().name, "tosvik|list|assault|203|shotgun");
  // A Sorrel shotgun list highlights with the sidearm setting: its template's w1 becomes the gun.
  EXPECT_NE(f.rows()[0]->on_focus.find("\"set ui_sidearm_highlighted tosvik_spas\""), std::string::npos);
  // Only one setting is replaced per list, so the primary one keeps the template's value.
  EXPECT_NE(f.rows()[0]->on_focus.find("\"set ui_primary_highlighted v1\""), std::string::npos);
  EXPECT_TRUE(f.rows()[0]->visible_exp.empty()) << "Sorrel lists have no lock test";
  f.choose(0);
  EXPECT_EQ(f.top().name, "tosvik|attachment_popup|assault|203|");
  // The spas has its camo flag set, but 203 does not end in 1, so the rows stop at the attachment.
  for (const Item* r : f.rows()) EXPECT_EQ(r->action.find("\"open\""), std::string::npos) << "no camo follow-up";

  // The base game's chooser row of a "primary2" request picks the Sorrel primary groups.
  f.state.core.open.resize(1);
  menu_open(f.state, "assault_popup_cac_primary2");
  f.choose(1);
  // The slot stat is 203 as before, yet the primary groups open: the tail decides, not the stat.
  EXPECT_EQ(f.top().name, "tosvik|groups|assault|203|");
}

TEST(CacPopups, GrenmarkShotgunListUsesThePrimarySetting) {
  Fixture f;
  menu_open(f.state, "peskar|list|assault|201|shotgun");
  // Shotguns are index 4 in Grenmark's table, where only 5 counts as secondary. Here v1 is
  // replaced and w1 stays, the reverse of Sorrel's shotgun list.
  EXPECT_NE(f.rows()[0]->on_focus.find("\"set ui_primary_highlighted peskar_m1014\""), std::string::npos);
  EXPECT_NE(f.rows()[0]->on_focus.find("\"set ui_sidearm_highlighted w1\""), std::string::npos);
}

TEST(CacPopups, CamoListsOfEachGame) {
  Fixture f;
  struct Case {
    const char* key;
    std::int32_t weapon;
    Names labels;
  };
  // Sorrel has no weapon 412, so its own camos are left out while the other rows still open.
  // Weapon 802 takes camos 1 and 2, so snow, number 3, is not offered.
  const Case cases[] = {
      {"ulkor|popup_cac_camo|assault|201|", 601,
       {"@ULKOR_WEAPON_NO_CAMO", "@TARNWICK_CAMO_CUSTOM", "@TARNWICK_RETICLE"}},
      {"tosvik|popup_cac_camo|assault|201|", 412, {"@MPUI_NONE", "@TARNWICK_CAMO_CUSTOM", "@TARNWICK_RETICLE"}},
      {"tosvik|popup_cac_camo|assault|201|", 802,
       {"@MPUI_NONE", "@TOSVIK_TIGER", "@TOSVIK_URBAN", "@TARNWICK_CAMO_CUSTOM", "@TARNWICK_RETICLE"}},
  };
  for (const Case& c : cases) {
    // Emptied so that each case opens its popup alone. The last case's popup stays open for the
    // choices after the loop.
    f.state.core.open.clear();
    f.state.stats.stats[201] = c.weapon;
    menu_open(f.state, c.key);
    ASSERT_EQ(f.top().name, c.key);
    EXPECT_EQ(f.labels(), c.labels) << c.key << " " << c.weapon;
  }
  // Sorrel's camo rows write its camo value into the class camo stat; no camo clears it.
  f.choose(2);
  EXPECT_EQ(stat_get(f.state.stats, 209), 202);
  // Opened again because the chosen row closed the popup.
  menu_open(f.state, "tosvik|popup_cac_camo|assault|201|");
  f.choose(0);
  EXPECT_EQ(stat_get(f.state.stats, 209), 0);
  // This test opens no class menu, so the stack is empty once the popup has closed.
  EXPECT_TRUE(f.state.core.open.empty());
}

TEST(CacPopups, OstvaldAttachmentsLeadToNoCamo) {
  Fixture f;
  menu_open(f.state, "menu_cac_assault");
  menu_open(f.state, "assault_popup_cac_primary");
  f.choose(3);  // Ostvald
  EXPECT_EQ(f.top().name, "ulkor|groups|assault|201|");
  // The kar98 is in group 0, which is bolt-action rifles in Ostvald's table but assault rifles in
  // the other two.
  EXPECT_EQ(f.labels(), (Names{"@ULKOR_MPUI_BOLT_ACTION_RIFLES"}));
  f.choose(0);
  EXPECT_EQ(f.top().name, "ulkor|list|assault|201|boltaction");
  f.choose(0);
  EXPECT_EQ(f.top().name, "ulkor|attachment_popup|assault|201|");
  // The scope has no label record, so its name is shown in capitals behind the game's label
  // prefix.
  EXPECT_EQ(f.labels(), (Names{"@MPUI_NONE", "@ULKOR_SCOPE"}));
  f.choose(1);
  EXPECT_EQ(stat_get(f.state.stats, 202), 2);
  // Ostvald's attachment rows get no follow-up, so the choice returns to the class menu even for
  // the primary slot.
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault"}));
}

TEST(CacPopups, LockedAttachmentsShowTheKillsMissing) {
  Fixture f;
  // Under this setting attachments are earned by kills; the value "all" further down opens them
  // without any.
  f.state.stats.dvars["tarnwick_unlocks"] = "harnak";
  f.state.stats.dvars["tarnwick_weapon_peskar_m4_kills"] = "12";
  // The attachment popup finds its weapon through this stat.
  f.state.stats.stats[201] = 412;
  menu_open(f.state, "peskar|attachment_popup|assault|201|");
  // silencer (10 kills) is earned by the kills but not yet booked; acog (25) is still locked.
  Names texts;
  // Collected here because rows() passes over locked rows, which have no action, and their texts
  // are wanted.
  for (const Item& i : f.top().menu->items)
    if (i.item_type == 1 && i.window.name.empty() && i.action != "close self" && !i.text_exp.empty())
      texts.push_back(std::get<ExprString>(i.text_exp.at(1)).value);
  // A key without a text shows the key.
  EXPECT_EQ(texts, (Names{"@MPUI_NONE", "Silencer  \u00b7  10/10 kills", "PESKAR_ACOG  \u00b7  12/25 kills"}));
  EXPECT_EQ(f.labels(), (Names{"@MPUI_NONE"})) << "locked rows cannot be chosen";

  f.state.stats.dvars["tarnwick_unlocks"] = "all";
  // The popup is built when it opens, so it has to be opened anew to follow the changed setting.
  f.state.core.open.clear();
  menu_open(f.state, "peskar|attachment_popup|assault|201|");
  EXPECT_EQ(f.labels(), (Names{"@MPUI_NONE", "@PESKAR_SILENCER_KEY", "@PESKAR_ACOG"}));
}

TEST(CacPopups, KeysThatBuildNothing) {
  Fixture f;
  f.state.stats.stats[201] = 5;  // a base-game weapon
  // The two large stats fit 32 bits themselves and fail by their camo stat: 2147483641 / 10 * 10 +
  // 9 is 2147483649.
  const char* keys[] = {
      "peskar|list|assault|201|smg|x",              // a field too many
      "peskar|list|assault|20x|smg",                // a stat that does not read
      "peskar|secondary_groups|assault|203|",       // not one of Grenmark's kinds
      "ulkor|game|assault|201|primary",             // the chooser is Grenmark's
      "peskar|list|assault|201|rifle",              // not a Grenmark group
      "peskar|attachment_popup|assault|201|",       // the slot's weapon is not Grenmark's
      "peskar|list|sniper|241|assault",             // no template for that class
      "peskar|popup_cac_camo|assault|2147483647|",  // the class's camo stat would be past the 32-bit range
      "tosvik|popup_cac_camo|assault|2147483641|",
  };
  // The stack starts empty and each key must leave it so, which keeps the cases independent.
  for (const char* key : keys) {
    menu_open(f.state, key);
    EXPECT_TRUE(f.state.core.open.empty()) << key;
  }
  // Without the game installed its keys build nothing; the chooser needs no optional content.
  Fixture none(CacContents{});
  menu_open(none.state, "peskar|groups|assault|201|");
  EXPECT_TRUE(none.state.core.open.empty());
  menu_open(none.state, "peskar|game|assault|201|primary");
  EXPECT_EQ(none.labels(), (Names{"@PESKAR_GAME_HARNAK"}));
}

TEST(CacPopups, WeaponListWithoutHighlightValuesOpensEmpty) {
  Fixture f;
  // Takes the place of the fixture's assault list with one whose rows set no highlight value.
  f.content->menus["assault_popup_cac_assault"] = list_template("assault_popup_cac_assault", "");
  // The old value shows that opening the list writes the setting even when it has no gun to name.
  f.state.core.settings["ui_primary_highlighted"] = "old";
  menu_open(f.state, "peskar|list|assault|201|assault");
  // The rows are built all the same; only the replacement in their scripts is left out.
  EXPECT_EQ(f.labels().size(), 2u);
  EXPECT_EQ(dvar_get(f.state.core, "ui_primary_highlighted"), "");
  EXPECT_EQ(dvar_get(f.state.core, "ui_sidearm_highlighted"), "");
}

TEST(CacPopupCommands, PicksNeedAKnownWeapon) {
  Fixture f;
  menu_open(f.state, "menu_cac_assault");
  // Reset after the opening, so that only the commands below could set it.
  f.state.stats.changed = false;
  // In turn: an id the sample lacks, an id that does not read, a Grenmark id sent to Ostvald, an
  // Ostvald group name sent to Grenmark, and a word that Grenmark does not take.
  for (const Names& t : {Names{"peskarPick", "assault", "201", "999"}, Names{"peskarPick", "assault", "201", "x"},
                         Names{"ulkorPick", "assault", "201", "412"}, Names{"peskarList", "assault", "201", "rifle"},
                         Names{"peskarNoCamo", "assault", "201"}})
    menu_run_script_command(f.state, t);
  EXPECT_FALSE(f.state.stats.changed);
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault"}));
  // A slot whose class camo stat would be past the 32-bit range clears nothing.
  menu_run_script_command(f.state, Names{"tosvikNoCamo", "assault", "2147483647"});
  EXPECT_FALSE(f.state.stats.changed);
  // Slot 213 belongs to the class based at 210, whose camo stat is 219.
  f.state.stats.stats[219] = 7;
  menu_run_script_command(f.state, Names{"ulkorNoCamo", "assault", "213"});
  EXPECT_EQ(stat_get(f.state.stats, 219), 0);
  // Division rounds toward zero, so -2147483648 / 10 * 10 is -2147483640, and 9 more is
  // -2147483631. The lowest stat thus still has a camo stat in range.
  f.state.stats.stats[-2147483631] = 7;
  menu_run_script_command(f.state, Names{"tosvikNoCamo", "assault", "-2147483648"});
  EXPECT_EQ(stat_get(f.state.stats, -2147483631), 0);
}

// Each game's command runner reads only its own words: a word shorter than
// the game's prefix, or another game's, does nothing (and throws nothing).
TEST(CacPopupCommands, EachGameTakesOnlyItsOwnWords) {
  Fixture f;
  menu_open(f.state, "menu_cac_assault");
  // Slot 213 leads to camo stat 219, so a runner that took another game's word would turn this 7
  // into 0.
  f.state.stats.stats[219] = 7;
  f.state.stats.changed = false;
  // "xxxxx" is as long as "ulkor", so a runner that cut off the prefix by length without comparing
  // it would act on that word.
  for (const Names& t : {Names{}, Names{""}, Names{"ul"}, Names{"ulkor"}, Names{"peskarNoCamo", "assault", "213"},
                         Names{"xxxxxNoCamo", "assault", "213"}})
    EXPECT_NO_THROW(ulkor_script_command(f.state, t));
  for (const Names& t : {Names{"tos"}, Names{"ulkorNoCamo", "assault", "213"}})
    EXPECT_NO_THROW(tosvik_script_command(f.state, t));
  EXPECT_NO_THROW(peskar_script_command(f.state, Names{"pes"}));
  EXPECT_EQ(stat_get(f.state.stats, 219), 7);
  EXPECT_FALSE(f.state.stats.changed);
  EXPECT_EQ(f.stack(), (Names{"menu_cac_assault"}));
}

TEST(CacLaserCommand, TogglesTheOpenClassLaser) {
  Fixture f;
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("cac_laser_{}", ::getpid());
  std::filesystem::create_directories(dir);
  // The command saves by itself, so it needs a path that can be written.
  f.state.stats.save_path = dir / "stats.txt";
  // The result tells whether the word was the command's own, not whether a stat changed.
  auto run = [&](Names t) { return cac_laser_command(f.state.core, f.state.stats, t); };
  EXPECT_FALSE(run({"caclasers"}));
  EXPECT_TRUE(run({"caclaser"})) << "handled outside a class menu, changing nothing";
  EXPECT_FALSE(f.state.stats.changed);
  // This menu has no script to read a stat from, so the class can only come from its name. Sniper
  // is class 4, with slots 241 and 243, and the laser stats lie 5300 above them at 5541 and 5543.
  auto sniper = std::make_shared<Menu>();
  sniper->window.name = "menu_cac_sniper";
  f.content->menus["menu_cac_sniper"] = sniper;
  menu_open(f.state, "menu_cac_sniper");
  struct Case {
    Names tokens;
    std::int32_t primary, secondary;
  };
  // Each case starts from the stats the one before it left, so their order matters. No number, 2
  // and an unreadable one toggle the primary laser, 3 toggles the secondary, and the reset clears
  // both. The second case also shows that capitals are accepted.
  const Case cases[] = {
      {{"caclaser"}, 1, 0}, {{"CACLASER", "2"}, 0, 0}, {{"caclaser", "3"}, 0, 1},
      {{"caclaser", "x"}, 1, 1}, {{"caclaserreset"}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(run(c.tokens));
    EXPECT_EQ(stat_get(f.state.stats, 5541), c.primary) << c.tokens[0];
    EXPECT_EQ(stat_get(f.state.stats, 5543), c.secondary) << c.tokens[0];
  }
  // Saved at once.
  run({"caclaser", "3"});
  // The toggle marks nothing as left to save, because the command has already written the file.
  EXPECT_FALSE(f.state.stats.changed);
  std::stringstream text;
  text << std::ifstream(dir / "stats.txt").rdbuf();
  // The reset had left this laser at 0, so one toggle puts a 1 in the file.
  EXPECT_NE(text.str().find("5543 1"), std::string::npos);
  // Through the runtime's uiScript words.
  menu_run_script(f.state, "\"uiScript\" \"caclaser\" \"3\" ;", "menu_cac_sniper");
  // The same toggle a second time takes the secondary laser from 1 back to 0.
  EXPECT_EQ(stat_get(f.state.stats, 5543), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ui::cac_popups
