/*
 * Checks the menu stack and the menu script commands on records held in memory, with nothing
 * drawn. Most tests build a Fixture, add menus to its content, call start to make the records, and
 * then drive them through menu_open, menu_run_script and dvar_set. The results are read back from
 * the open stack, the settings, the stats and the sound queue. Scripts made of play commands serve
 * as probes: the names in the queue tell which scripts ran and in what order.
 */
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

#include <gtest/gtest.h>

namespace ui {
namespace {

using drelk::zone::generic::Item;

// Builds an item that starts out shown: the flag value 4 gives a true entry in item_visible once
// its menu opens, and a test that wants a hidden item sets the flags to 0. The default type 1 is
// the one the tests treat as a button.
Item item(std::string name, std::int32_t type = 1, std::string group = "") {
  Item i;
  i.window.name = std::move(name);
  i.window.group = std::move(group);
  i.window.dynamic_flags = 4;
  i.item_type = type;
  return i;
}

// Holds the shared content and the records built from it. Tests add their menus first and call
// start afterwards. stack lists the open menus from bottom to top, so the last name is the menu on
// top.
struct Fixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;

  // The returned reference stays valid because the content's map holds the menu by shared pointer,
  // and edits through it change the shared menu itself. Names are stored as given, which is why
  // tests add them in lower case and vary the case only when they open them.
  Menu& add(std::string name, std::string on_open = "", std::string on_close = "") {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    m->on_open = std::move(on_open);
    m->on_close = std::move(on_close);
    content->menus[name] = m;
    return *m;
  }
  // Supplies the data that the script tests look up: a one-row table in which "key" leads to
  // "found", the text behind "@hello", and two settings of different kinds, a slider with the
  // default 65 and a key binding with the default KeyW.
  void start() {
    StringTable t;
    t.name = "mp/t.csv";
    t.column_count = 2;
    t.row_count = 1;
    t.values = {"key", "found"};
    content->string_tables["mp/t.csv"] = t;
    content->localized["HELLO"] = "Hello";
    state = ui_records_new(
        content,
        {{"cg_fov", "65", SettingKind::Slider, 0, "", 0, 0, 1, 0.1f, {}, {}, "options_graphics"},
         {"bind_forward", "KeyW", SettingKind::KeyBinding, 0, "", 0, 0, 1, 0.1f, {}, {}, "options_move"}},
        {});
  }
  std::vector<std::string> stack() const {
    std::vector<std::string> names;
    for (const auto& e : state.core.open) names.push_back(e.name);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST(MenuStack, OpenMovesAnOpenMenuToTheTopAndRunsItsScriptAgain) {
  Fixture f;
  f.add("main", "play opened");
  f.add("popup");
  f.start();
  menu_open(f.state, "main");
  menu_open(f.state, "popup");
  f.state.core.open[0].item_visible.push_back(false);  // marks the entry so that moving keeps it
  menu_open(f.state, "Main");
  EXPECT_EQ(f.stack(), (Names{"popup", "main"}));
  // main has no items, so a rebuilt entry would have an empty list here. The one flag pushed above
  // shows that the old entry itself was moved, while the two sounds below show that its open
  // script still ran twice.
  EXPECT_EQ(f.state.core.open[1].item_visible.size(), 1u);
  EXPECT_EQ(f.state.core.sound_queue, (Names{"opened", "opened"}));

  menu_open(f.state, "Missing");
  EXPECT_EQ(f.stack(), (Names{"popup", "main"}));
}

TEST(MenuStack, EditItemsAndShownFlagsAndAttachmentSlots) {
  Fixture f;
  Menu& m = f.add("edit");
  m.items = {item("name", 16), item("hidden", 1), item("att", 1)};
  m.items[1].window.dynamic_flags = 0;
  // The slot is read out of the action's words: the number after statsetusingtable becomes the
  // first half of the pair, here 202. The first item has no such action and so gets no slot.
  m.items[2].action = "statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 gl 9";
  m.sound_name = "music_main";
  f.start();
  menu_open(f.state, "edit");
  ASSERT_EQ(f.state.core.open.size(), 1u);
  const OpenMenu& e = f.state.core.open[0];
  EXPECT_EQ(e.menu->items[0].item_type, 4);
  EXPECT_EQ(f.content->menus["edit"]->items[0].item_type, 16) << "the shared menu keeps its type";
  EXPECT_EQ(e.item_visible, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(e.item_slots[0]);
  ASSERT_TRUE(e.item_slots[2]);
  EXPECT_EQ(e.item_slots[2]->first, 202);
  EXPECT_EQ(f.state.core.menu_music, "music_main");
}

// Each of the three items tests one condition: "yes" is a button that sets a stat and gets the
// reset appended, "plain" sets a stat but is no button, and "no" is a button that sets nothing.
// The mixed case of StatSet shows that the word is matched without regard to case.
TEST(MenuStack, DefaultClassWarningButtonsAlsoResetTheLasers) {
  Fixture f;
  Menu& m = f.add("assault_popup_cac_defaultclasswarning");
  m.items = {item("yes", 1), item("plain", 0), item("no", 1)};
  m.items[0].action = "StatSet 201 3; close self";
  m.items[1].action = "statset 201 3";
  m.items[2].action = "close self";
  f.start();
  dvar_set(f.state.core, f.state.stats, "ui_menustyle", "classic");
  menu_open(f.state, "assault_popup_cac_defaultclasswarning");
  ASSERT_EQ(f.state.core.open.size(), 1u);
  const auto& items = f.state.core.open[0].menu->items;
  EXPECT_EQ(items[0].action, "StatSet 201 3; close self \"uiScript\" \"cacLaserReset\" ; ");
  EXPECT_EQ(items[1].action, "statset 201 3") << "only buttons";
  EXPECT_EQ(items[2].action, "close self");
  EXPECT_EQ(f.content->menus["assault_popup_cac_defaultclasswarning"]->items[0].action, "StatSet 201 3; close self")
      << "the shared menu is unchanged";
}

// No menu is added to the content here, so both pages must be built on demand. The upper-case name
// also shows that the stack stores names in lower case.
TEST(MenuStack, BuiltPagesOpenInEitherStyle) {
  for (const char* style : {"classic", "next"}) {
    Fixture f;
    f.start();
    dvar_set(f.state.core, f.state.stats, "ui_menustyle", style);
    menu_open(f.state, "next_camo_color");
    menu_open(f.state, "NEXT_SUMMARY");
    EXPECT_EQ(f.stack(), (Names{"next_camo_color", "next_summary"})) << style;
  }
}

// A class slot's label names its slot, not its place among the present ones.
TEST(ClassSlotLabels, EachLabelNamesItsSlot) {
  using Slots = std::array<std::optional<std::string>, 4>;
  using Labels = std::vector<std::pair<std::string, std::string>>;
  // Slot 0 is empty here. Counting only the present entries would call specialty_fastreload "Perk
  // 1", but it sits at index 1 and must read "Perk 2".
  EXPECT_EQ(class_slot_labels(Slots{std::nullopt, "specialty_fastreload", "specialty_gpsjammer", "flash_grenade"}),
            (Labels{{"Perk 2", "specialty_fastreload"}, {"Perk 3", "specialty_gpsjammer"},
                    {"Special grenade", "flash_grenade"}}));
  EXPECT_EQ(class_slot_labels(Slots{"specialty_bulletdamage", std::nullopt, std::nullopt, std::nullopt}),
            (Labels{{"Perk 1", "specialty_bulletdamage"}}));
  EXPECT_TRUE(class_slot_labels(Slots{}).empty());
}

TEST(MenuStack, MenusOpeningThemselvesAreCapped) {
  Fixture f;
  f.add("self", "play s; open self");
  f.add("ping", "open pong");
  f.add("pong", "open ping");
  f.start();
  menu_open(f.state, "self");
  EXPECT_EQ(f.stack(), (Names{"self"}));
  // Each nested open plays one sound before it opens the menu again, so the queue length equals
  // the number of nested opens that ran.
  EXPECT_EQ(f.state.core.sound_queue.size(), kMaxOpenNesting);
  // The depth must unwind to zero, or the next open would start with part of its allowance used
  // up. The logged flag, in contrast, stays set.
  EXPECT_EQ(f.state.core.open_depth, 0u);
  EXPECT_TRUE(f.state.core.open_depth_logged);

  menu_open(f.state, "ping");
  // ping and pong open each other by turns, but an open menu is moved and not added twice, so the
  // stack holds just self, ping and pong.
  EXPECT_EQ(f.stack().size(), 3u);
  EXPECT_EQ(f.state.core.open_depth, 0u);
  menu_open(f.state, "main_text_missing");  // ordinary opens still work after the cap
}

TEST(MenuScript, CloseSelfFocusAndVisibility) {
  Fixture f;
  Menu& a = f.add("a", "", "play closed_a");
  a.items = {item("one", 1, "grp"), item("two", 1, "grp"), item("edit", 4), item("plain", 1)};
  a.items[2].dvar = "ui_name";
  a.items[0].on_focus = "play focus_one";
  a.items[0].leave_focus = "play leave_one";
  a.items[0].mouse_exit = "play exit_one";
  Menu& b = f.add("b");
  b.items = {item("one", 1, "grp")};
  f.add("c");
  f.start();
  menu_open(f.state, "b");
  menu_open(f.state, "a");

  // hide matches the group and so clears two items at once. Menu b has an item of the same name
  // and group, which shows that a script reaches only the menu it runs for.
  menu_run_script(f.state, "hide grp", "a");
  EXPECT_EQ(f.state.core.open[1].item_visible, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(f.state.core.open[0].item_visible, (std::vector<bool>{true})) << "other menus keep their flags";
  menu_run_script(f.state, "SHOW one", "A");
  EXPECT_EQ(f.state.core.open[1].item_visible[0], true);

  dvar_set(f.state.core, f.state.stats, "ui_name", "@hello");
  // Focusing a plain button starts no text editing, whereas the type 4 item does. Starting the
  // edit also replaces the setting's "@hello" by its localized text, so the user edits "Hello" and
  // not the key.
  menu_run_script(f.state, "setfocus plain", "a");
  EXPECT_FALSE(f.state.core.edit_menu);
  menu_run_script(f.state, "setfocus EDIT", "a");
  EXPECT_EQ(f.state.core.edit_menu, "a");
  EXPECT_EQ(f.state.core.edit_item, 2u);
  EXPECT_EQ(dvar_get(f.state.core, "ui_name"), "Hello");

  menu_focus_item(f.state, std::pair{std::string("a"), std::uint64_t{0}});
  // Focusing the item that already has the focus counts as leaving and entering it again: its
  // leave script runs first, then its mouse exit script, then its focus script.
  menu_focus_item(f.state, std::pair{std::string("a"), std::uint64_t{0}});
  EXPECT_EQ(f.state.core.sound_queue, (Names{"focus_one", "leave_one", "exit_one", "focus_one"}));
  f.state.core.sound_queue.clear();

  // self means the menu the script runs for, not the one on top. The second close finds "a"
  // already gone and must leave "c" open.
  menu_run_script(f.state, "close self; open c; close self", "a");
  EXPECT_EQ(f.stack(), (Names{"b", "c"}));
  EXPECT_FALSE(f.state.core.focus_menu) << "closing clears the focus";
  EXPECT_FALSE(f.state.core.edit_menu);
  EXPECT_EQ(f.state.core.sound_queue, (Names{"closed_a"})) << "no leave script runs on close";
}

TEST(MenuScript, ArgumentCountsAndWordCase) {
  Fixture f;
  f.add("main");
  f.add("sp:main");
  f.add("options_sound");
  f.add("sp:options_sound");
  f.start();
  struct Case {
    const char* script;
    const char* context;
    Names stack;
    Names sounds;
  };
  // Each command takes a fixed number of words. In "open main play" the open uses up main, and
  // play then runs without an argument and queues an empty name. The sp: variants of both menus
  // exist, so the two campaign cases show a real choice: main is redirected and options_sound is
  // not.
  const std::vector<Case> cases = {
      {"", "x", {}, {}},
      {" ;; ; ", "x", {}, {}},
      {"open main play", "x", {"main"}, {""}},     // surplus words start the next command
      {"OPEN main PLAY hit", "x", {"main"}, {"hit"}},
      {"open main", "sp:x", {"sp:main"}, {}},      // campaign menus reach their own variant
      {"open options_sound", "sp:x", {"options_sound"}, {}},
      {"showmenu x play a", "x", {}, {"a"}},
      {"\"\" play b", "x", {}, {}},            // an unknown word takes every word up to a separator
      {"\"\"; play b", "x", {}, {"b"}},
  };
  // Both lists are emptied so that a case can't pass on what an earlier one left behind.
  for (const auto& c : cases) {
    f.state.core.open.clear();
    f.state.core.sound_queue.clear();
    menu_run_script(f.state, c.script, c.context);
    EXPECT_EQ(f.stack(), c.stack) << c.script;
    EXPECT_EQ(f.state.core.sound_queue, c.sounds) << c.script;
  }
}

TEST(MenuScript, ValueCommands) {
  Fixture f;
  f.start();
  MenuRecords s = f.state;
  // Quotes keep "two words" together as one argument, and names are found in lower case whatever
  // the script wrote. Even the bool command stores its text as it stands, here "maybe".
  menu_run_script(s, "setlocalvarbool Flag maybe; setdvar UI_X \"two words\"", "m");
  EXPECT_EQ(s.core.local_vars.at("flag"), "maybe");
  EXPECT_EQ(dvar_get(s.core, "ui_x"), "two words");
  menu_run_script(s, "setlocalvarint flag 3", "m");
  EXPECT_EQ(s.core.local_vars.at("flag"), "3");

  struct Case {
    const char* script;
    const char* expected;  // value of ui_ran afterwards
  };
  // An absent setting and the text junk both count as 0 in the integer comparison. 0.5 and 0.50
  // are equal as floats but differ as strings, and strings are compared without regard to case.
  const std::vector<Case> cases = {
      {"execondvarintvalue ui_absent 0 \"set ui_ran yes\"", "yes"},
      {"execondvarintvalue ui_absent junk \"set ui_ran yes\"", "yes"},
      {"execondvarintvalue ui_absent 1 \"set ui_ran yes\"", ""},
      {"setdvar ui_half 0.5; execondvarfloatvalue ui_half 0.50 \"set ui_ran yes\"", "yes"},
      {"setdvar ui_half 0.5; execondvarstringvalue ui_half 0.50 \"set ui_ran yes\"", ""},
      {"setdvar ui_w Word; execnowondvarstringvalue ui_w WORD \"seta ui_ran yes; set ui_two 2\"", "yes"},
  };
  for (const auto& c : cases) {
    dvar_set(s.core, s.stats, "ui_ran", "");
    menu_run_script(s, c.script, "m");
    EXPECT_EQ(dvar_get(s.core, "ui_ran"), c.expected) << c.script;
  }

  // Both arguments name settings: ui_i gives the stat's index, 12, and ui_m the mask. Setting mask
  // 6 on 0 gives 6, and clearing mask 2 later leaves 4.
  menu_run_script(s, "setdvar ui_i 12; setdvar ui_m 6; statsetbitmask ui_i ui_m", "m");
  EXPECT_EQ(stat_get(s.stats, 12), 6);
  EXPECT_TRUE(s.stats.changed);
  s.stats.changed = false;
  menu_run_script(s, "statsetbitmask ui_i ui_m", "m");
  EXPECT_FALSE(s.stats.changed) << "rewriting the same value";
  menu_run_script(s, "setdvar ui_m 2; statclearbitmask ui_i ui_m", "m");
  EXPECT_EQ(stat_get(s.stats, 12), 4);
  menu_run_script(s, "statsetbitmask 5 ui_m", "m");
  EXPECT_EQ(stat_get(s.stats, 0), 2) << "a literal number names an absent setting: stat 0";

  // The two stats are filled beforehand so that the zeros checked below prove that the script
  // cleared them.
  s.stats.stats[4813] = 9;
  s.stats.stats[4913] = 9;
  menu_run_script(s, "statsetusingtable(213, 7); statsetusingtable(211, tablelookup(\"mp/t.csv\", 0, key, 1))", "m");
  EXPECT_EQ(stat_get(s.stats, 213), 7);
  EXPECT_EQ(stat_get(s.stats, 4813), 0);
  EXPECT_EQ(stat_get(s.stats, 4913), 0);
  EXPECT_EQ(stat_get(s.stats, 211), 0) << "the looked-up text reads as 0";
  // With three arguments the call is no complete lookup and yields its first argument, as the
  // argument list test shows. The text "mp/t.csv" then reads as 0.
  menu_run_script(s, "statsetusingtable(220, tablelookup(\"mp/t.csv\", 0, key))", "m");
  EXPECT_EQ(stat_get(s.stats, 220), 0);
  menu_run_script(s, "statsetusingtable(221, 2e1)", "m");
  EXPECT_EQ(stat_get(s.stats, 221), 20);
  menu_run_script(s, "statsetusingtable 222 5", "m");
  // Without parentheses there is no argument list, so nothing is written. count is used because it
  // tells a missing stat from one that holds 0.
  EXPECT_EQ(s.stats.stats.count(222), 0u);

  dvar_set(s.core, s.stats, "cg_fov", "90");
  dvar_set(s.core, s.stats, "bind_forward", "KeyQ");
  // A plain reset restores the slider but keeps the player's key bindings; those go back to their
  // defaults only when the script names the controls.
  menu_run_script(s, "settingsreset", "m");
  EXPECT_EQ(dvar_get(s.core, "cg_fov"), "65");
  EXPECT_EQ(dvar_get(s.core, "bind_forward"), "KeyQ");
  menu_run_script(s, "settingsreset CONTROLS", "m");
  EXPECT_EQ(dvar_get(s.core, "bind_forward"), "KeyW");
}

TEST(MenuScript, ProgramCommands) {
  Fixture f;
  f.add("pop");
  f.start();
  // MenuRecords refers to the fixture's records and doesn't copy them: scripts run on s, and
  // f.stack() sees the menus they open.
  MenuRecords s = f.state;
  menu_run_script(s, "uiScript QUITX", "m");
  EXPECT_FALSE(s.core.quit_requested);
  menu_run_script(s, "uiScript QuIt", "m");
  EXPECT_TRUE(s.core.quit_requested);

  dvar_set(s.core, s.stats, "ui_mapname", "mp_small");
  menu_run_script(s, "uiScript startServer", "m");
  EXPECT_EQ(s.core.pending_map, "mp_small");

  dvar_set(s.core, s.stats, "ui_mode", "Hard");
  // "Hard" equals "hard" here, so the first command opens pop and the second, which closes on a
  // difference, leaves it open.
  menu_run_script(s, "uiScript openMenuOnDvar ui_mode hard pop; uiScript closemenuondvarnot ui_mode hard pop", "m");
  EXPECT_EQ(f.stack(), (Names{"pop"})) << "the semicolon ends the first uiScript";
  menu_run_script(s, "uiScript closemenuondvar ui_mode HARD pop", "m");
  EXPECT_TRUE(f.stack().empty());
  menu_run_script(s, "uiScript openmenuondvarnot ui_absent x pop", "m");
  EXPECT_EQ(f.stack(), (Names{"pop"}));

  // The families: a camo not in the (absent) table and an empty supply change nothing; the combat record
  // keeps its navigation in settings.
  auto before = s.core.settings;
  menu_run_script(s, "uiScript camoPick 201 camo_gold", "m");
  EXPECT_EQ(s.core.settings, before);
  menu_run_script(s, "uiScript supplyopen", "m");
  before["ui_supply_label"] = "Supply Drops";
  before["ui_supply_can_open"] = "0";
  EXPECT_EQ(s.core.settings, before) << "an empty supply only refreshes its labels";
  EXPECT_TRUE(s.stats.stats.empty());
  menu_run_script(s, "uiScript combatOpen", "m");
  EXPECT_EQ(dvar_get(s.core, "cr_tab"), "0");
  EXPECT_EQ(dvar_get(s.core, "cr_name_draft"), "Player");
  EXPECT_EQ(f.stack(), (Names{"pop", "combat_record"})) << "the record page is built, not loaded";
}

TEST(MenuScript, ArgListReadsCallsAndStopsAtTheEnd) {
  Fixture f;
  f.start();
  auto read = [&](std::string_view script) {
    auto tokens = menu_script_tokenize(script);
    std::size_t pos = 0;
    return menu_script_arg_list(f.state.content.content, tokens, pos);
  };
  // Commas and semicolons both separate arguments. A complete tablelookup is replaced by the cell
  // it finds, while another call gives its first argument, or an empty string when it has none. A
  // missing closing bracket ends the list at the last word, and without an opening one the list is
  // empty.
  EXPECT_EQ(read("(a, b; c)"), (Names{"a", "b", "c"}));
  EXPECT_EQ(read("(tablelookup(mp/t.csv, 0, key, 1), x)"), (Names{"found", "x"}));
  EXPECT_EQ(read("(tablelookup(mp/t.csv, 0, key), f(), g(1))"), (Names{"mp/t.csv", "", "1"}));
  EXPECT_EQ(read("(a, (b"), (Names{"a", "b"}));
  EXPECT_EQ(read("a, b"), Names{});
}

TEST(MenuScript, UnhandledWordsInListForm) {
  // Quotes and backslashes inside a word are escaped, so the bounds of each word stay clear in the
  // output.
  EXPECT_EQ(debug_word_list(Names{"a", "say \"hi\"", "c\\d"}), R"(["a", "say \"hi\"", "c\\d"])");
  EXPECT_EQ(debug_word_list(Names{}), "[]");
}

}  // namespace
}  // namespace ui
