// The settings pages: the sidebar, which entries a page shows and where,
// the page menu's items and scripts, paging with Q and E, and what the
// painter shows for values, key capture and the help line.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/settings_pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "game/state/modal.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend::settings {
namespace {

using testing_support::fixed_font_state;

// Finds the first item with that window name, or gives null. The pointer leads into the menu's own
// item list, so it holds only while that menu lives and its items are not resized.
const Item* item_named(const Menu& menu, std::string_view name) {
  for (const Item& i : menu.items)
    if (i.window.name == name) return &i;
  return nullptr;
}

TEST(SettingsPages, OnlyTheTenPageNames) {
  for (std::string_view name : {"options_graphics", "options_graphics_texture", "options_sound", "options_game",
                                "options_voice", "options_look", "options_move", "options_shoot", "options_misc",
                                "controls_multi"})
    EXPECT_NE(settings_page_by_menu(name), nullptr) << name;
  // The lookup takes no other case and no prefix: a caller holding a full menu name has to strip
  // "next_settings|" first, as the painter does. The reset rows are sidebar names but not pages.
  for (std::string_view name : {"Options_Graphics", "main_options", "reset_options", "", "next_settings|options_look"})
    EXPECT_EQ(settings_page_by_menu(name), nullptr) << name;
}

TEST(SettingsPages, SidebarLayout) {
  for (bool controls : {false, true}) {
    const SidebarLayout l = settings_sidebar_layout(controls);
    ASSERT_EQ(l.headers.size(), 3u);
    // A header sits 34 above its first row. Five rows at a pitch of 50 from 210 end at 458, which
    // leaves 24 before the next header at 482.
    EXPECT_EQ(l.headers[0], (SidebarHeader{176, "Options"}));
    EXPECT_EQ(l.headers[1], (SidebarHeader{482, "Controls"}));
    EXPECT_EQ(l.headers[2], (SidebarHeader{788, "Defaults"}));
    ASSERT_EQ(l.rows.size(), 11u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(l.rows[i].rect, (NextRect{96, 210 + 50.0f * i, 560, 48}));
      // The rows form one flat list: 0 to 4 are the Options pages, 5 to 9 the Controls pages and
      // 10 the reset row.
      EXPECT_EQ(l.rows[5 + i].rect, (NextRect{96, 516 + 50.0f * i, 560, 48}));
    }
    EXPECT_EQ(l.rows[10].rect, (NextRect{96, 822, 560, 48}));
    // The reset row resets just the group being viewed, so its name is what tells the two layouts
    // apart here.
    EXPECT_EQ(l.rows[10].name, controls ? "reset_controls" : "reset_options");
  }
}

TEST(SettingsPages, VisibleEntriesAndPitch) {
  const SettingsPage& graphics = *settings_page_by_menu("options_graphics");
  ASSERT_EQ(graphics.entries.size(), 16u);
  // Without rebaked lighting both "r_lighting" and "r_lightmaps" drop out, 16 to 14; with it just
  // "r_lighting" does, giving 15.
  EXPECT_EQ(settings_visible_entries(graphics, false).size(), 14u);
  const auto with = settings_visible_entries(graphics, true);
  EXPECT_EQ(with.size(), 15u);
  EXPECT_TRUE(std::none_of(with.begin(), with.end(), [](const SettingEntry* e) { return e->key == "r_lighting"; }));
  EXPECT_TRUE(std::any_of(with.begin(), with.end(), [](const SettingEntry* e) { return e->key == "r_lightmaps"; }));

  // Twelve rows are the last count at the full pitch, since 648 / 12 is 54. Thirteen give 648 /
  // 13, about 49.85, and sixteen give 40.5. No rows would give 648, which the cap brings down to
  // 54.
  struct Case {
    std::size_t n;
    float pitch;
  } cases[] = {{0, 54}, {1, 54}, {10, 54}, {12, 54}, {13, 49.846153f}, {16, 40.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(settings_row_pitch(c.n), c.pitch) << c.n;
}

TEST(SettingsPages, PageMenuItems) {
  Menu base;
  base.window.name = "options_move";
  base.on_open = "\"exec\" \"x\"";
  base.items.resize(3);  // the base game's own rows are dropped
  const Menu m = build_next_settings_menu(base, "options_move", false);
  // The prefix goes in front of the page name unchanged, so the painter can get the page back by
  // cutting it off.
  EXPECT_EQ(m.window.name, "next_settings|options_move");
  EXPECT_EQ(m.on_open, base.on_open);
  EXPECT_EQ(m.on_esc, "\"close\" \"self\" ; \"settingsBack\" ; ");
  const SettingsPage& move = *settings_page_by_menu("options_move");
  // The item order is fixed: eleven sidebar buttons, then one row per entry, then Back. The checks
  // below rely on it by reading setting row i at index 11 + i.
  ASSERT_EQ(m.items.size(), 11u + move.entries.size() + 1u);
  EXPECT_EQ(m.items[0].window.name, "nav_options_graphics");
  EXPECT_EQ(m.items[0].action, "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"options_graphics\" ; ");
  const Item* own = item_named(m, "nav_options_move");
  ASSERT_TRUE(own);
  // The button of the page already open just clicks; it neither closes nor reopens the menu,
  // unlike the buttons of the other pages.
  EXPECT_EQ(own->action, "\"play\" \"mouse_click\" ; ");
  EXPECT_EQ(own->text, "Move");
  const Item* reset = item_named(m, "nav_reset_controls");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->text, "Reset to Defaults");
  EXPECT_EQ(reset->action, "\"play\" \"mouse_click\" ; \"settingsReset\" \"controls\" ; ");
  // A page carries the reset button of its own group and not the other one.
  EXPECT_FALSE(item_named(m, "nav_reset_options"));
  // Ten entries: a pitch of 54, rows 48 high, each bound to its setting with its label.
  for (std::size_t i = 0; i < move.entries.size(); ++i) {
    const Item& row = m.items[11 + i];
    EXPECT_EQ(row.window.name, "set_" + std::to_string(i));
    EXPECT_EQ(row.dvar, ::settings::entry_setting_key(move.entries[i]));
    EXPECT_EQ(row.text, move.entries[i].label);
    // Item rects are the painter's coordinates times 4/9, so the first row's top of 212 becomes
    // about 94.2. The comparison is exact, so the builder has to compute the value in the same
    // order of float operations.
    EXPECT_EQ(row.window.rect.y, (212 + 54.0f * static_cast<float>(i)) * 0.44444445f);
    // A row is its pitch less 6: 54 - 6 is 48. The painter takes off the same 6.
    EXPECT_FLOAT_EQ(row.window.rect.h, 48 * 0.44444445f);
    EXPECT_NE(row.window.dynamic_flags & 4u, 0u);
  }
  const Item& back = m.items.back();
  EXPECT_EQ(back.window.name, "cac_back");
  EXPECT_EQ(back.text, "Back");
  // Back runs the same script as the menu's on_esc, so both ways out behave alike.
  EXPECT_EQ(back.action, "\"close\" \"self\" ; \"settingsBack\" ; ");

  // The template is still named "options_move" here: the name passed in picks the page, not the
  // template's own name.
  const Menu options = build_next_settings_menu(base, "options_sound", false);
  EXPECT_TRUE(item_named(options, "nav_reset_options"));
  EXPECT_EQ(item_named(options, "nav_reset_options")->action,
            "\"play\" \"mouse_click\" ; \"settingsReset\" \"options\" ; ");

  // Another name leaves the template as it is.
  const Menu other = build_next_settings_menu(base, "main_options", false);
  EXPECT_EQ(other.window.name, "options_move");
  EXPECT_EQ(other.items.size(), 3u);
}

TEST(SettingsPages, PagingRingAndFocus) {
  struct Case {
    std::string_view page;
    int step;
    std::string_view next;
  } cases[] = {{"options_graphics", 1, "options_graphics_texture"},
               {"controls_multi", 1, "options_graphics"},
               {"options_graphics", -1, "controls_multi"},
               {"options_voice", 1, "options_look"},
               {"options_look", -1, "options_voice"},
               {"nowhere", 1, ""}};
  // The ring wraps at both ends and crosses between the two groups: one step on from
  // "controls_multi" is "options_graphics", one step back from "options_look" is "options_voice".
  // An unknown page gives an empty name instead of a default page.
  for (const Case& c : cases) EXPECT_EQ(settings_page_step(c.page, c.step), c.next) << c.page << " " << c.step;

  Menu base;
  const Menu m = build_next_settings_menu(base, "options_sound", false);
  // The flag is both read and cleared by the first call, so the second call with the same
  // arguments lands on the page's sidebar row. The order of the two calls is what is tested.
  bool switched = true;
  const auto after_switch = settings_initial_focus(m, "options_sound", switched);
  ASSERT_TRUE(after_switch);
  EXPECT_EQ(m.items[*after_switch].window.name, "set_0");
  EXPECT_FALSE(switched);
  const auto chosen = settings_initial_focus(m, "options_sound", switched);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(m.items[*chosen].window.name, "nav_options_sound");
}

TEST(SettingsPages, ChoiceAndSliderValues) {
  // A toggle needs no option list: its two labels come from the kind alone. Blanks around the
  // value are ignored, and text such as "on" that is not a number counts as Off.
  SettingEntry toggle;
  toggle.kind = ::settings::EntryKind::Toggle;
  struct Case {
    std::string_view value;
    std::size_t chosen;
    std::string_view label;
  } toggles[] = {{"on", 0, "Off"}, {"1", 1, "On"}, {" 1 ", 1, "On"}, {"", 0, "Off"}, {"0", 0, "Off"}};
  for (const Case& c : toggles) {
    const ChoiceView v = settings_choice_view(toggle, c.value);
    EXPECT_EQ(v.chosen, c.chosen) << c.value;
    EXPECT_EQ(v.label, c.label) << c.value;
    EXPECT_EQ(v.count, 2u);
  }
  static constexpr ::settings::ChoiceOption kModes[] = {{"Toggle", "toggle"}, {"Hold", "hold"}};
  SettingEntry choice;
  choice.kind = ::settings::EntryKind::Choice;
  choice.options = kModes;
  // Stored values match whatever their case, and the option's label is what comes back. An unknown
  // value such as "held" falls back to the first option.
  EXPECT_EQ(settings_choice_view(choice, "HOLD").label, "Hold");
  EXPECT_EQ(settings_choice_view(choice, "held").label, "Toggle");
  SettingEntry empty;
  empty.kind = ::settings::EntryKind::Choice;
  // With no options at all the count is 0, on which the painter leaves out the arrows and the
  // pips.
  EXPECT_EQ(settings_choice_view(empty, "x").count, 0u);

  SettingEntry slider;
  slider.kind = ::settings::EntryKind::Slider;
  slider.min = 1;
  slider.max = 5;
  struct Slide {
    std::string_view value;
    float fraction;
  } slides[] = {{"", 0}, {"abc", 0}, {"3", 0.5f}, {" 5 ", 1}, {"9", 1}, {"-2", 0}, {"nan", 0}};
  // The fraction is (value - min) / (max - min), so 3 between 1 and 5 gives 2 / 4 = 0.5. Values
  // outside the range clamp to 0 or 1, and text that is no usable number, "nan" included, gives 0.
  for (const Slide& s : slides) EXPECT_FLOAT_EQ(settings_slider_fraction(slider, s.value), s.fraction) << s.value;
  SettingEntry flat = slider;
  flat.max = flat.min;  // no range: never a division by zero
  EXPECT_FLOAT_EQ(settings_slider_fraction(flat, "1"), 0);
}

TEST(SettingsPages, HelpIconsAndAcceptLabel) {
  EXPECT_EQ(settings_page_help("reset_controls"), "Puts every key and Controls setting back to its default.");
  EXPECT_EQ(settings_page_help("cac_back"), "");
  // Icons come from two atlases, so an index means nothing without its atlas name; reset rows have
  // no icon.
  EXPECT_EQ(settings_page_icon("options_sound"), (PageIcon{"next:icons_hud", 14}));
  EXPECT_EQ(settings_page_icon("options_move"), (PageIcon{"next:icons_menu", 13}));
  EXPECT_EQ(settings_page_icon("reset_options"), std::nullopt);
  SettingEntry e;
  e.kind = ::settings::EntryKind::KeyBinding;
  EXPECT_EQ(settings_accept_label(&e), "Bind");
  e.kind = ::settings::EntryKind::GameFolder;
  EXPECT_EQ(settings_accept_label(&e), "Choose Folder");
  e.kind = ::settings::EntryKind::Slider;
  EXPECT_EQ(settings_accept_label(&e), "Change");
  EXPECT_EQ(settings_accept_label(nullptr), "Select");
}

// Paints the menu once with the named item focused and returns the letters drawn. Focus is cleared
// first so that none is left from an earlier call; a name the menu lacks leaves nothing focused.
std::string painted(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content, const Menu& menu,
                    std::optional<std::string_view> focus) {
  OpenMenu entry;
  // The open entry goes by the plain page name and the focus below uses the same one, while the
  // painter finds the page from the prefixed name in the menu itself.
  entry.name = "options_move";
  entry.menu = std::make_shared<const Menu>(menu);
  core.focus_menu.reset();
  if (focus)
    for (std::size_t i = 0; i < menu.items.size(); ++i)
      if (menu.items[i].window.name == *focus) {
        core.focus_menu = "options_move";
        core.focus_item = i;
      }
  std::vector<draw::DrawCommand> list;
  draw_next_settings(core, stats, content, entry, 1920, 1080, list);
  return testing_support::joined_letters(list);
}

bool contains(const std::string& letters, std::string_view t) { return testing_support::drew_letters(letters, t); }

TEST(SettingsPainter, KeyCaptureHelpAndGroup) {
  UiRecords ui = fixed_font_state();
  const SettingsPage& move = *settings_page_by_menu("options_move");
  const Menu menu = build_next_settings_menu(Menu{}, "options_move", false);
  // Emptied settings make the key rows read "Unbound" whatever the default bindings are.
  for (const SettingEntry& e : move.entries) dvar_set(ui.core, ui.stats, ::settings::entry_setting_key(e), "");

  // With nothing focused the help line shows the page's own help.
  auto texts = painted(ui.core, ui.stats, ui.content.content, menu, std::nullopt);
  EXPECT_TRUE(contains(texts, "CONTROLS"));
  EXPECT_TRUE(contains(texts, "Unbound"));
  EXPECT_TRUE(contains(texts, "Page"));
  EXPECT_TRUE(contains(texts, "Movement keys,"));

  // Capture is matched by the entry's action. While it runs the footer holds the Cancel prompt
  // alone, so "Page" and "Bind" must both be gone.
  ui.core.capture_action = move.entries[0].action;
  texts = painted(ui.core, ui.stats, ui.content.content, menu, "set_0");
  EXPECT_TRUE(contains(texts, "Press a key..."));
  EXPECT_TRUE(contains(texts, "Cancel"));
  EXPECT_FALSE(contains(texts, "Page"));
  EXPECT_FALSE(contains(texts, "Bind"));

  // 255 means that no capture is running, which brings the usual prompts back.
  ui.core.capture_action = 255;
  texts = painted(ui.core, ui.stats, ui.content.content, menu, "set_0");
  EXPECT_TRUE(contains(texts, "Bind"));
  // A focused sidebar button is no setting row, so the accept prompt reads "Select" and the help
  // is that of the reset row.
  texts = painted(ui.core, ui.stats, ui.content.content, menu, "nav_reset_controls");
  EXPECT_TRUE(contains(texts, "Puts every key"));
  EXPECT_TRUE(contains(texts, "Select"));

  // Another menu draws nothing.
  Menu plain;
  // This name passes the prefix check and fails at the page lookup, the last check before the
  // painter draws.
  plain.window.name = "next_settings|main";
  OpenMenu entry;
  entry.menu = std::make_shared<const Menu>(plain);
  std::vector<draw::DrawCommand> list;
  draw_next_settings(ui.core, ui.stats, ui.content.content, entry, 1920, 1080, list);
  EXPECT_TRUE(list.empty());
}

// A pad's shoulders page through the settings unless a modal dialog holds
// the input (the bug report over the pause menu's settings).
TEST(SettingsPages, PadShouldersPageUnlessAModalDialogHoldsTheInput) {
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "under a dialog" : "no dialog");
    // Each round gets its own world and UI records, so a page switch in the first cannot show up
    // in the second.
    eng::World world;
    UiRecords ui = fixed_font_state();
    OpenMenu open;
    open.name = "options_sound";
    open.menu = std::make_shared<const Menu>(build_next_settings_menu(Menu{}, "options_sound", false));
    ui.core.open.push_back(open);
    // The records are moved into the world here, so the open menu has to be added before this, and
    // the result is read back through the world.
    ui_records_insert(world, std::move(ui));
    eng::Gamepad pad;
    pad.buttons.press(eng::GamepadButton::RightTrigger);
    world.spawn(std::move(pad));
    world.init_resource<state::ModalDialog>();
    world.resource_mut<state::ModalDialog>().set("dialog", modal);
    world.run_system(settings_page_switch);
    // The switch flag stands for the page change: set when the shoulder press went through, still
    // clear when the dialog held it back.
    EXPECT_EQ(menu_records(world).core.settings_page_switched, !modal);
  }
}

}  // namespace
}  // namespace ui::frontend::settings
