/*
 * Builds the settings pages as menus and answers what their painter and input code ask about them.
 * A page's menu is a copy of a template whose items are replaced by a sidebar of pages, one row
 * per visible setting and a back item. Item names tie the parts together: "nav_" plus a page for
 * the sidebar and "set_" plus a number for the rows, which focus and click handling look for.
 * Switching pages by key or pad runs a menu script and raises a flag that sends the focus to the
 * first setting of the new page.
 */
#include "game/ui/frontend/settings_pages.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "game/light_bin/cache.hpp"
#include "game/pads/device/devices.hpp"
#include "game/state/modal.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend::settings {
namespace {

// The order here is both the sidebar's order and the order in which settings_page_step moves. That
// function also counts on five names in each list, so a page added here needs its ring resized.
constexpr std::array<std::string_view, 5> kOptionsPages = {"options_graphics", "options_graphics_texture",
                                                           "options_sound", "options_game", "options_voice"};
constexpr std::array<std::string_view, 5> kControlsPages = {"options_look", "options_move", "options_shoot",
                                                            "options_misc", "controls_multi"};
constexpr std::string_view kBackAction = "\"close\" \"self\" ; \"settingsBack\" ; ";

std::string_view page_title(std::string_view name) {
  const SettingsPage* page = settings_page_by_menu(name);
  return page ? page->title : std::string_view();
}

}  // namespace

// A page must be named in one of the two lists and also be present in the settings table; failing
// either gives null. The pointer leads into that table, so the caller doesn't own it.
const SettingsPage* settings_page_by_menu(std::string_view name) {
  const bool known = std::find(kOptionsPages.begin(), kOptionsPages.end(), name) != kOptionsPages.end() ||
                     std::find(kControlsPages.begin(), kControlsPages.end(), name) != kControlsPages.end();
  if (!known) return nullptr;
  for (const SettingsPage& page : ::settings::settings_pages())
    if (page.id == name) return &page;
  return nullptr;
}

bool settings_page_is_controls(std::string_view name) {
  return std::find(kControlsPages.begin(), kControlsPages.end(), name) != kControlsPages.end();
}

// Walks y down the column: 34 for a header, 50 for a row, 22 after a group. With all ten pages
// present the headers land at 176, 482 and 788, and the reset row runs from 822 to 870.
SidebarLayout settings_sidebar_layout(bool controls_page) {
  SidebarLayout out;
  float y = 176;
  auto group = [&](std::string_view label, std::span<const std::string_view> pages) {
    out.headers.push_back({y, label});
    y += 34;
    for (std::string_view page : pages) {
      // A page the settings table lacks takes no height, so what follows moves up.
      if (!settings_page_by_menu(page)) continue;
      out.rows.push_back({page, {96, y, 560, 48}});
      y += 50;
    }
    y += 22;
  };
  group("Options", kOptionsPages);
  group("Controls", kControlsPages);
  out.headers.push_back({y, "Defaults"});
  y += 34;
  out.rows.push_back({controls_page ? "reset_controls" : "reset_options", {96, y, 560, 48}});
  return out;
}

bool rebaked_lighting_exists() {
  return light_bin::bake_dir_has_light_bin(light_bin::bake_cache_dir()) || light_bin::bake_dir_has_light_bin(light_bin::bake_dir_beside_exe());
}

// The pointers lead into the page's own entries, so the page must outlive the list. Rows are
// numbered by position in this list: "set_3" is the fourth visible entry, which need not be the
// page's fourth.
std::vector<const SettingEntry*> settings_visible_entries(const SettingsPage& page, bool rebaked_lighting) {
  std::vector<const SettingEntry*> out;
  for (const SettingEntry& e : page.entries) {
    if (e.key == "r_lighting") continue;
    if (e.key == "r_lightmaps" && !rebaked_lighting) continue;
    out.push_back(&e);
  }
  return out;
}

// Shares 648 units among the rows but never gives one more than 54. Up to 12 rows get 54, and 18
// rows get 36. Zero is handled apart to avoid the division.
float settings_row_pitch(std::size_t n) {
  return std::min(n == 0 ? 648.0f : 648.0f / static_cast<float>(n), 54.0f);
}

Item next_button_item(const NextRect& rect, std::string_view name, std::string_view label, std::string_view action) {
  Item item = next_list_button_item(rect, name, label, action);
  item.window.dynamic_flags |= 4;
  return item;
}

// An unknown page gives the template back untouched. Otherwise the window name becomes the prefix
// plus the page, which settings_page_switch later strips to learn where it is.
Menu build_next_settings_menu(const Menu& template_menu, std::string_view name, bool rebaked_lighting) {
  const SettingsPage* page = settings_page_by_menu(name);
  if (!page) return template_menu;
  Menu menu = template_menu;
  menu.items.clear();
  menu.window.name = std::string(kMenuPrefix) + std::string(name);
  menu.on_esc = std::string(kBackAction);
  for (const SidebarRow& row : settings_sidebar_layout(settings_page_is_controls(name)).rows) {
    std::string label, action;
    if (row.name.starts_with("reset_")) {
      label = "Reset to Defaults";
      // Cuts the six characters of "reset_", so "reset_controls" passes "controls" to the script.
      action = fmt::format("\"play\" \"mouse_click\" ; \"settingsReset\" \"{}\" ; ", row.name.substr(6));
    } else if (row.name == name) {
      label = std::string(page->title);
      // The page already open only clicks; it is not closed and opened again.
      action = "\"play\" \"mouse_click\" ; ";
    } else {
      label = std::string(page_title(row.name));
      action = fmt::format("\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"{}\" ; ", row.name);
    }
    menu.items.push_back(next_button_item(row.rect, "nav_" + std::string(row.name), label, action));
  }
  const std::vector<const SettingEntry*> entries = settings_visible_entries(*page, rebaked_lighting);
  const bool name_row = settings_page_has_name_row(name);
  // The name row has to be counted here or it would fall below the area on a full page: 12
  // settings plus the name make 13 rows of about 49.8 instead of 54.
  const float pitch = settings_row_pitch(entries.size() + (name_row ? 1 : 0));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NextRect rect{826, 212 + static_cast<float>(i) * pitch, 998, pitch - 6};
    Item item = next_button_item(rect, "set_" + std::to_string(i), entries[i]->label, "");
    settings_menu::settings_item_build(item, *entries[i], static_cast<std::uint32_t>(100 + i));
    // Name, rect, flag and text are set after settings_item_build, which gets the item by
    // reference, so these values hold whatever it wrote there.
    item.window.name = "set_" + std::to_string(i);
    item.window.rect = next_item_rect(rect);
    item.window.dynamic_flags |= 4;
    item.text = std::string(entries[i]->label);
    menu.items.push_back(std::move(item));
  }
  if (name_row) {
    // The player's name, typed in place, under the page's settings.
    const NextRect rect{826, 212 + static_cast<float>(entries.size()) * pitch, 998, pitch - 6};
    Item item = next_button_item(rect, "set_" + std::to_string(entries.size()), kPlayerNameLabel, "");
    item.item_type = 4;
    item.dvar = std::string(kPlayerNameSetting);
    item.action = "\"play\" \"mouse_click\" ; ";
    drelk::zone::generic::EditField field;
    field.max_chars = 16;
    item.type_data = field;
    menu.items.push_back(std::move(item));
  }
  // The back item is made from the first item, so the list must not be empty. It goes in last and
  // leaves the indices of the other items as they were.
  if (!menu.items.empty()) menu.items.push_back(next_back_item(menu.items.front(), kBackAction));
  return menu;
}

bool settings_page_has_name_row(std::string_view name) { return name == "options_game"; }

// Looks in the bake directories on each call; the overload above takes the answer as an argument
// and can be used without them.
Menu build_next_settings_menu(const Menu& template_menu, std::string_view name) {
  return build_next_settings_menu(template_menu, name, rebaked_lighting_exists());
}

std::string_view settings_page_step(std::string_view page, int step) {
  std::array<std::string_view, 10> ring{};
  std::copy(kOptionsPages.begin(), kOptionsPages.end(), ring.begin());
  std::copy(kControlsPages.begin(), kControlsPages.end(), ring.begin() + 5);
  const auto it = std::find(ring.begin(), ring.end(), page);
  if (it == ring.end()) return {};
  const int p = static_cast<int>(it - ring.begin());
  // The remainder of a negative number is negative in C++, hence the added 10. From the first page
  // a step of -1 gives -1, then 9, which is "controls_multi"; from the last, +1 gives 10, then 0.
  return ring[static_cast<std::size_t>(((p + step) % 10 + 10) % 10)];
}

std::optional<std::size_t> settings_initial_focus(const Menu& menu, std::string_view page, bool& page_switched) {
  // Reads the flag and clears it in one go, so it serves a single opening, even when no item
  // matches. Without it the focus goes to the page's own sidebar row.
  const bool switched = std::exchange(page_switched, false);
  const std::string wanted = switched ? std::string("set_0") : "nav_" + std::string(page);
  for (std::size_t i = 0; i < menu.items.size(); ++i)
    if (menu.items[i].window.name == wanted) return i;
  return std::nullopt;
}

void settings_page_switch(eng::World& world) {
  const auto view = try_menu_records(world);
  if (!view || view->core.open.empty()) return;
  const OpenMenu& top = view->core.open.back();
  if (!top.menu || !top.menu->window.name.starts_with(kMenuPrefix)) return;
  // Q and E may be the very key being bound or a letter being typed, so they must not turn the
  // page then.
  if (view->core.capture_action != 255 || view->core.edit_menu) return;
  // A modal dialog over the menus has the pad's shoulders too.
  if (state::modal_held(world)) return;
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  bool left = keys && keys->just_pressed(eng::KeyCode::KeyQ);
  bool right = keys && keys->just_pressed(eng::KeyCode::KeyE);
  for (const auto& [e, pad] : pads::device::usable_pads(world)) {
    left = left || pad->buttons.just_pressed(eng::GamepadButton::LeftTrigger);
    right = right || pad->buttons.just_pressed(eng::GamepadButton::RightTrigger);
  }
  // Left wins when both sides are pressed in the same frame.
  const int step = left ? -1 : right ? 1 : 0;
  if (step == 0) return;
  const std::string_view page = std::string_view(top.menu->window.name).substr(kMenuPrefix.size());
  const std::string_view next = settings_page_step(page, step);
  if (next.empty()) return;
  // Closing uses the entry's name on the stack, while opening uses the bare page name without the
  // prefix.
  const std::string script =
      fmt::format("\"play\" \"mouse_click\" ; \"close\" \"{}\" ; \"open\" \"{}\" ; ", top.name, next);
  MenuRecords ui = menu_records_mut(world);
  // Raised before the script runs, so that it is already up when the script opens the next page.
  ui.core.settings_page_switched = true;
  menu_run_script(ui, script, top.name);
}

// True only for a toggle or choice row on a settings page, hit on its left arrow; anything else is
// false.
bool settings_row_click_steps_back(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                   std::string_view menu_name, const Item& row, float window_x) {
  if (!menu_name.starts_with(kMenuPrefix) || !row.window.name.starts_with("set_")) return false;
  const SettingEntry* entry = ::settings::setting_name_table_find(row.dvar);
  if (!entry || (entry->kind != ::settings::EntryKind::Toggle && entry->kind != ::settings::EntryKind::Choice))
    return false;
  if (settings_choice_view(*entry, dvar_get(core, row.dvar)).count < 2) return false;  // no arrows drawn
  // The canvas wants a list to draw into. This one is thrown away, as only the scale and offset
  // are used.
  std::vector<DrawCommand> none;
  const NextCanvas c = next_canvas(core, stats, content, none, core.window_width, core.window_height);
  // Written this way round so that a NaN scale is turned away along with zero and negative ones,
  // before the division.
  if (!(c.s > 0)) return false;
  // The painter draws the "<" at canvas x 1404 to 1412; a finger's width either side.
  const float x = (window_x - c.ox) / c.s;
  // The right edge is excluded. With scale 0.5 and no offset, a click at 700 maps to 1400 and
  // counts, while 720 maps to 1440 and doesn't.
  return x >= 1380 && x < 1440;
}

std::string_view settings_page_help(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kHelp[] = {
      {"options_graphics", "Display, frame rate, field of view and how the picture is lit and graded."},
      {"options_graphics_texture", "Shadows, anti-aliasing, effects and the detail drawn."},
      {"options_sound", "Volumes for everything you hear."},
      {"options_game", "The HUD, the scope, your gun's feel and the menus' style."},
      {"options_voice", "Where your Wrenfall games are installed: each one found adds its guns, maps and characters."},
      {"options_look", "Mouse sensitivity and leaning."},
      {"options_move", "Movement keys, and how crouch, prone and sprint behave."},
      {"options_shoot", "Firing, aiming, weapons, grenades and kill streaks."},
      {"options_misc", "Use, night vision, the scoreboard and third person."},
      {"controls_multi", "Stick speeds, deadzones, aim assist, vibration and button icons."},
      {"reset_options", "Puts every Options setting back to its default."},
      {"reset_controls", "Puts every key and Controls setting back to its default."},
  };
  for (auto [n, help] : kHelp)
    if (n == name) return help;
  return {};
}

std::optional<PageIcon> settings_page_icon(std::string_view name) {
  static constexpr std::pair<std::string_view, std::uint32_t> kMenuIcons[] = {
      {"options_graphics", 4}, {"options_graphics_texture", 7}, {"options_game", 3},
      {"options_voice", 7},    {"options_look", 1},             {"options_move", 13},
      {"options_shoot", 2},    {"options_misc", 11},            {"controls_multi", 12}};
  // The sound page's icon comes from a different sheet than the others. Names in neither place,
  // such as the reset rows, get no icon.
  if (name == "options_sound") return PageIcon{"next:icons_hud", 14};
  for (auto [n, index] : kMenuIcons)
    if (n == name) return PageIcon{"next:icons_menu", index};
  return std::nullopt;
}

// Toggles carry the fixed Off and On pair and other kinds use the entry's own options. Blanks and
// letter case are ignored, so " 1 " on a toggle shows "On". A value that matches nothing leaves
// the view's default choice.
ChoiceView settings_choice_view(const SettingEntry& entry, std::string_view value) {
  static constexpr ::settings::ChoiceOption kToggle[] = {{"Off", "0"}, {"On", "1"}};
  const std::span<const ::settings::ChoiceOption> options =
      entry.kind == ::settings::EntryKind::Toggle ? std::span<const ::settings::ChoiceOption>(kToggle) : entry.options;
  ChoiceView view;
  view.count = options.size();
  // Must come before the label is read, since there would be no option to index.
  if (options.empty()) return view;
  const std::string_view trimmed = base::trim_ascii(value);
  for (std::size_t i = 0; i < options.size(); ++i)
    if (base::iequals(options[i].value, trimmed)) {
      view.chosen = i;
      break;
    }
  view.label = options[view.chosen].label;
  return view;
}

float settings_slider_fraction(const SettingEntry& entry, std::string_view value) {
  // Text that isn't a number counts as the minimum. With a range of 1 to 5, "2" gives 0.25 and
  // "abc" gives 0.
  const float v = base::parse_f32(base::trim_ascii(value)).value_or(entry.min);
  // The small floor keeps a range whose ends are equal from dividing by zero.
  const float f = (v - entry.min) / std::max(entry.max - entry.min, 0.000001f);
  // Clamping would let a NaN through, so it is turned into 0 first.
  return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

std::string_view settings_accept_label(const SettingEntry* focused_entry) {
  // Null stands for a focused row with no setting behind it.
  if (!focused_entry) return "Select";
  if (focused_entry->kind == ::settings::EntryKind::KeyBinding) return "Bind";
  if (focused_entry->kind == ::settings::EntryKind::GameFolder) return "Choose Folder";
  return "Change";
}

}  // namespace ui::frontend::settings
