/*
 * Builds menus in code as lists of button items whose actions are script strings. Rows get fixed
 * canvas rectangles from their position, and a Back item copies the menu's escape script. The mode
 * and streak menus start from an empty menu, while the campaign and profile menus take over a
 * source menu's frame and replace its items. The variants ending in "_from" take plain data, and
 * their partners fetch that data from the lobby or the stored profiles first.
 */
#include "game/ui/frontend/lists.hpp"

#include <algorithm>
#include <array>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/panic.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/state_context.hpp"

namespace ui::frontend {
namespace {

// Each script piece ends in " ; ", so pieces can be joined by plain concatenation.
constexpr std::string_view kFocusSound = "\"play\" \"mouse_over\" ; ";
constexpr std::string_view kCloseSelf = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; ";
constexpr std::int32_t kButton = 1;

std::string click(std::string_view commands) { return "\"play\" \"mouse_click\" ; " + std::string(commands); }

// A copy of a menu's frame (window, colours, scripts) without its items.
Menu frame_of(const Menu& source, std::string_view name) {
  Menu out = source;
  out.items.clear();
  out.window.name = std::string(name);
  return out;
}

// The two streak arrays run in parallel, with the kind as index; a change of order or length has
// to be made in both.
constexpr std::array<std::string_view, 5> kStreakIds = {"uav", "care_package", "airstrike", "sentry_gun", "helicopter"};
constexpr std::array<std::string_view, 5> kStreakNames = {"UAV", "Care Package", "Airstrike", "Sentry Gun", "Helicopter"};

// A label's position is its row index: it appears in the item name ("sp_modern_6" is Options) and
// the groups below refer to it.
constexpr std::array<std::string_view, 10> kCampaignLabels = {"Resume Game",   "New Game", "Mission Select",
                                                              "Arcade Mode",   "Credits",  "Select Profile",
                                                              "Options",       "Controls", "Multiplayer",
                                                              "Quit"};
// Each entry is title, first index and count. The ranges cover 0 to 4, 5 to 7 and 8 to 9, so each
// label lies in exactly one group; a label outside them would never get a place.
constexpr std::array<CampaignRowGroup, 3> kCampaignGroups = {{{"Campaign", 0, 5}, {"Settings", 5, 3}, {"Leave", 8, 2}}};

}  // namespace

Item next_list_button_item_focus(const NextRect& rect, std::string_view name, std::string_view text,
                                 std::string_view action, std::string_view focus) {
  Item it;
  it.item_type = kButton;
  it = next_item_from_template(std::move(it), rect, name, text);
  // The scripts are set after the template call, so they replace whatever the item carried before.
  it.action = std::string(action);
  it.on_focus = std::string(focus);
  return it;
}

Item next_list_button_item(const NextRect& rect, std::string_view name, std::string_view text,
                           std::optional<std::string_view> action) {
  // No action becomes an empty script: the row stays in the menu and can still sound on focus, but
  // a click runs nothing.
  return next_list_button_item_focus(rect, name, text, action.value_or(""), kFocusSound);
}

std::vector<ModeEntry> lobby_mode_names(const LobbyState& lobby, bool third_person) {
  // A lobby still being connected to counts as online too, so the objective modes are already
  // unavailable then.
  const bool online = lobby.in_lobby || lobby.connecting;
  std::vector<ModeEntry> out;
  const auto modes = lobby::lobby_modes();
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // The third-person mode is skipped without renumbering: an entry's index remains its position
    // in lobby_modes(), which the lobbyMode script passes on.
    if (i == 6 && !third_person) continue;
    const bool objective = i >= 2 && i <= 5;
    out.push_back({std::string(modes[i].name), static_cast<std::uint8_t>(i), !(objective && online)});
  }
  return out;
}

// Matches the exact display name, so a renamed mode falls through to the last return, which also
// serves the third-person mode. The views point to string literals and stay valid for the whole
// run.
ModeDescription mode_description(std::string_view name) {
  if (name == "Team Deathmatch") return {"next:icons_hud", 10, "Two teams. The first to the score limit wins."};
  if (name == "Free-for-all") return {"next:icons_menu", 1, "Every player for themselves."};
  if (name == "Domination") return {"next:icons_hud", 12, "Capture and hold three flags."};
  if (name == "Search and Destroy") return {"next:icons_hud", 13, "Plant the bomb or defend the sites. One life a round."};
  if (name == "Headquarters") return {"next:icons_hud", 15, "Take the headquarters and hold it."};
  if (name == "Sabotage") return {"next:icons_hud", 13, "One bomb. Carry it to the enemy's target."};
  return {"next:icons_menu", 3, "Team Deathmatch seen from behind your soldier."};
}

Menu build_next_modes_menu_from(std::span<const ModeEntry> modes, bool settings_locked) {
  // With no modes and locked settings there would be no item for items.front() below.
  if (modes.empty()) base::panic("next_modes: the lobby has no modes");
  Menu menu;
  menu.window.name = "next_modes";
  menu.on_esc = std::string(kCloseSelf);
  const auto n = static_cast<float>(modes.size());
  for (std::size_t d = 0; d < modes.size(); ++d) {
    const ModeEntry& m = modes[d];
    const std::string action =
        click("\"uiScript\" \"lobbyMode\" \"" + std::to_string(m.index) + "\" ; \"close\" \"self\" ; ");
    menu.items.push_back(next_list_button_item({96, 226 + 54 * static_cast<float>(d), 560, 50},
                                               "mode_" + std::to_string(m.index), m.name,
                                               m.available ? std::optional<std::string_view>(action) : std::nullopt));
  }
  // The switch sits apart from the modes: with six of them the last row ends at 546 and this one
  // starts at 226 + 324 + 64 = 614.
  if (!settings_locked)
    menu.items.push_back(next_list_button_item({96, 226 + 54 * n + 64, 560, 50}, "mode_hardcore", "Hardcore",
                                               click("\"uiScript\" \"lobbyNext\" \"hardcore\" ; ")));
  // Back is built from the first row and added last. The call finishes before push_back can move
  // the vector's storage, so the reference to front() holds while it is needed.
  menu.items.push_back(next_back_item(menu.items.front(), menu.on_esc));
  return menu;
}

Menu build_next_modes_menu(const LobbyState& lobby) {
  return build_next_modes_menu_from(lobby_mode_names(lobby, lobby.third_person_offered),
                                    lobby::lobby_settings_locked(lobby));
}

// A kind past the end gives an empty view instead of reading beyond the array.
std::string_view streak_identifier(std::uint8_t kind) { return kind < kStreakIds.size() ? kStreakIds[kind] : ""; }
std::string_view streak_display_name(std::uint8_t kind) {
  return kind < kStreakNames.size() ? kStreakNames[kind] : "";
}

Menu build_next_streaks_menu() {
  Menu menu;
  menu.window.name = "next_streaks";
  menu.on_esc = std::string(kCloseSelf);
  for (std::size_t k = 0; k < kStreakIds.size(); ++k) {
    const std::string id(kStreakIds[k]);
    // Rows are 62 apart, so kind 4 lands at 226 + 248 = 474. The script has no close command, so
    // several streaks can be toggled in one visit.
    menu.items.push_back(next_list_button_item({96, 226 + 62 * static_cast<float>(k), 560, 56}, "streak_" + id,
                                               kStreakNames[k],
                                               click("\"uiScript\" \"streakToggle\" \"" + id + "\" ; ")));
  }
  menu.items.push_back(next_back_item(menu.items.front(), menu.on_esc));
  return menu;
}

std::span<const CampaignRowGroup> campaign_menu_groups() { return kCampaignGroups; }
std::string_view campaign_menu_label(std::uint32_t index) {
  return index < kCampaignLabels.size() ? kCampaignLabels[index] : "";
}

// Works in three passes: match the source's buttons to labels, lay out the shown labels group by
// group, then emit a row for each matched button in source order. Layout has to wait for the
// matching, since a group's position depends on which rows above it are shown.
Menu build_next_campaign_menu(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                              const Menu& source) {
  // The item pointer refers into the source menu, which outlives this call's use of it.
  struct Matched {
    const Item* item;
    std::uint32_t index;
    bool shown;
  };
  std::vector<Matched> matched;
  StateContext ctx(core, stats, content);
  for (const Item& item : source.items) {
    if (item.item_type != kButton) continue;
    // The match uses the item's evaluated text, ignoring case; a button whose text is no known
    // label is dropped from the menu.
    const std::string text = menu_item_text_expr(core, stats, content, item);
    const auto at = std::find_if(kCampaignLabels.begin(), kCampaignLabels.end(),
                                 [&](std::string_view label) { return base::iequals(label, text); });
    if (at == kCampaignLabels.end()) {
      spdlog::debug("campaign menu: no row for {}", text);
      continue;
    }
    // A button counts as shown only if its flag bit 4 is set, its visibility expression is empty
    // or true, and its setting test passes.
    const bool shown = (item.window.dynamic_flags & 4) != 0 &&
                       (item.visible_exp.empty() || expr::expr_truthy(expr::evaluate(item.visible_exp, ctx))) &&
                       menu_item_setting_test(core, item, 12);
    matched.push_back({&item, static_cast<std::uint32_t>(at - kCampaignLabels.begin()), shown});
  }
  std::vector<std::uint32_t> shown;
  // This drops only neighbouring repeats. Others may stay, since the layout merely asks whether an
  // index is present.
  for (const Matched& m : matched)
    if (m.shown && (shown.empty() || shown.back() != m.index)) shown.push_back(m.index);
  std::array<std::optional<NextRect>, kCampaignLabels.size()> places;
  float y = 176;
  for (const CampaignRowGroup& g : kCampaignGroups) {
    auto in_group = [&](std::uint32_t i) { return i >= g.first && i < g.first + g.count; };
    // A group without shown rows takes no height at all, neither heading nor gap.
    if (std::none_of(shown.begin(), shown.end(), in_group)) continue;
    // The 34 leaves room for the group's heading. With New Game and Options shown, the first row
    // is at 176 + 34 = 210, y moves on to 260, the gap makes it 282 and the next heading puts
    // Options at 316.
    y += 34;
    for (std::uint32_t i = g.first; i < g.first + g.count; ++i)
      if (std::find(shown.begin(), shown.end(), i) != shown.end()) {
        places[i] = NextRect{96, y, 560, 48};
        y += 50;
      }
    y += 22;
  }
  Menu menu = frame_of(source, "sp_modern");
  for (const Matched& m : matched) {
    // Hidden buttons are emitted as well, at the fallback place if their label has none. Starting
    // from the source item keeps its scripts and visibility expression. Two buttons with the same
    // label share one place.
    Item row = next_item_from_template(*m.item, places[m.index].value_or(NextRect{96, 176, 560, 48}),
                                       "sp_modern_" + std::to_string(m.index), kCampaignLabels[m.index]);
    menu.items.push_back(std::move(row));
  }
  return menu;
}

Menu build_next_profiles_menu_from(const Menu& source, std::span<const profiles::ProfileEntry> profiles) {
  const std::string_view esc =
      "\"play\" \"mouse_click\" ; \"setdvar\" \"ui_playerProfileAlreadyChosen\" 1 ; \"close\" \"player_profile\" ; ";
  Menu menu = frame_of(source, "next_profiles");
  menu.on_esc = std::string(esc);
  // The menu lists at most nine profiles; further ones get no row.
  const std::size_t n = std::min<std::size_t>(profiles.size(), 9);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& key = profiles[k].folder;
    menu.items.push_back(next_list_button_item_focus(
        {96, 210 + 50 * static_cast<float>(k), 560, 48}, "profile_" + key, profiles[k].display_name,
        click("\"setdvar\" \"ui_playerProfileAlreadyChosen\" 1 ; \"uiScript\" \"loadProfile\" \"" + key +
              "\" ; \"close\" \"player_profile\" ; "),
        std::string(kFocusSound) + "\"uiScript\" \"selectProfile\" \"" + key + "\" ; "));
  }
  // New and Delete follow the last row: with nine profiles the offset is 450, which puts them at
  // 716 and 766.
  const float base = 50 * static_cast<float>(n);
  menu.items.push_back(next_list_button_item({96, 266 + base, 560, 48}, "profile_new", "New Profile",
                                             click("\"open\" \"profile_create_popmenu\" ; ")));
  // Delete is offered only when at least two profiles are listed.
  if (n >= 2)
    menu.items.push_back(next_list_button_item({96, 316 + base, 560, 48}, "profile_delete", "Delete Profile",
                                               click("\"open\" \"profile_del_sure_popmenu\" ; ")));
  // New Profile is added in every case, so front() exists even with no profiles.
  menu.items.push_back(next_back_item(menu.items.front(), esc));
  return menu;
}

Menu build_next_profiles_menu(const Menu& source) {
  return build_next_profiles_menu_from(source, profiles::list_profiles());
}

}  // namespace ui::frontend
