/*
 * Keeps the stack of open menus and runs the script text attached to their events. Scripts change
 * the stack, settings and stats, or leave requests in MenuCore such as a pending map. Opening a
 * menu runs its script, which can open further menus or run console commands, so these functions
 * call each other recursively and the nesting is capped. menu_open passes a name through a fixed
 * series of builders, each able to replace the menu so far, then pushes an entry under the
 * lower-case name. Menus on the stack are shared and constant: changes go into a copy, and a
 * running script's menu outlives its entry.
 */
#include "game/ui/menu.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/hq/hub.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/settings/settings.hpp"
#include "game/ui/browser/browser.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby/lobby_menus.hpp"
#include "game/ui/lobby/lobby_view.hpp"
#include "game/ui/profiles/profiles.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/missions.hpp"
#include "game/campaign/progress.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/cac_popups/commands.hpp"
#include "game/ui/cac_popups/keys.hpp"
#include "game/ui/cac_popups/popups.hpp"
#include "game/ui/camos/camo_screens.hpp"
#include "game/ui/frontend/campaign_menus.hpp"
#include "game/ui/frontend/popup.hpp"
#include "game/ui/camos/challenge_items.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/menu.hpp"
#include "game/ui/main_menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/camo_editor.hpp"
#include "game/ui/frontend/character_page.hpp"
#include "game/ui/frontend/color.hpp"
#include "game/ui/frontend/home.hpp"
#include "game/ui/frontend/join.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/maps.hpp"
#include "game/ui/frontend/match_menus.hpp"
#include "game/ui/frontend/variants_page.hpp"
#include "game/ui/frontend/picker.hpp"
#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/streaks.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/supply_menus.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/ui/stats.hpp"

namespace ui {
namespace {

// Names that menu_resolve_open_name leaves without the "sp:" prefix, so a campaign menu opens the
// same settings pages as the others.
constexpr std::array<std::string_view, 10> kSettingsPages = {
    "options_graphics", "options_graphics_texture", "options_sound", "options_game", "options_voice",
    "options_look",     "options_move",             "options_shoot", "options_misc", "controls_multi"};

struct ArgCount {
  std::string_view word;
  std::size_t count;
};
// The words are lower-case because menu_run_script lowers a command before looking it up. The
// count lets the next command follow without a ";": in `play click open main`, "play" takes one
// word and "open" starts a new command. A word not listed takes all text up to the next
// punctuation.
constexpr ArgCount kArgCounts[] = {
    {"escape", 0}, {"feedertop", 0}, {"focusfirst", 0}, {"feederbottom", 0},
    {"open", 1}, {"close", 1}, {"show", 1}, {"hide", 1}, {"play", 1}, {"exec", 1}, {"fadein", 1},
    {"fadeout", 1}, {"execnow", 1}, {"setfocus", 1}, {"showmenu", 1}, {"hidemenu", 1}, {"playlooped", 1},
    {"ingameopen", 1}, {"ingameclose", 1}, {"setbackground", 1}, {"setfocusbydvar", 1}, {"openforgametype", 1},
    {"closeforgametype", 1}, {"scriptmenuresponse", 1}, {"closeforallplayers", 1},
    {"setdvar", 2}, {"setlocalvarint", 2}, {"setlocalvarbool", 2}, {"setlocalvarfloat", 2},
    {"setlocalvarstring", 2}, {"statsetbitmask", 2}, {"statclearbitmask", 2},
    {"execondvarintvalue", 3}, {"execondvarfloatvalue", 3}, {"execondvarstringvalue", 3},
    {"execnowondvarintvalue", 3}, {"execnowondvarfloatvalue", 3}, {"execnowondvarstringvalue", 3},
    {"scriptmenurespondondvarintvalue", 3}, {"scriptmenurespondondvarfloatvalue", 3},
    {"scriptmenurespondondvarstringvalue", 3},
    {"setcolor", 5}, {"setitemcolor", 6},
};

// No value means no limit, which is different from 0, where the command takes no words at all.
std::optional<std::size_t> arg_count(std::string_view lower) {
  if (lower.empty()) return std::nullopt;
  for (const auto& a : kArgCounts)
    if (a.word == lower) return a.count;
  return std::nullopt;
}

// A missing argument reads as an empty string, so commands can ask for any position without
// checking how many words came.
std::string arg(std::span<const std::string> args, std::size_t i) { return i < args.size() ? args[i] : std::string{}; }

// Text that is not a number counts as 0, for script_int as well.
float script_number(std::string_view text) { return expr::text_number(text).value_or(0.0f); }
std::int32_t script_int(std::string_view text) { return expr::float_to_int(script_number(text)); }

// Compares exactly, so the name has to be given in the stack's lower case. The pointer leads into
// core.open and is no longer valid once an entry is pushed or erased, so callers copy the entry's
// menu pointer before they run a script.
OpenMenu* find_entry(MenuCore& core, std::string_view name) {
  for (auto& e : core.open)
    if (e.name == name) return &e;
  return nullptr;
}

// The first write to an index counts as a change even when the value is 0; writing the value
// already held does not set the flag.
void stat_write(StatsStore& stats, std::int32_t index, std::int32_t value) {
  auto [it, inserted] = stats.stats.try_emplace(index, value);
  if (inserted || it->second != value) stats.changed = true;
  it->second = value;
}

void unhandled(std::string_view what, std::span<const std::string> words) {
  spdlog::debug("ui: unhandled {}{}", what, debug_word_list(words));
}

bool dvar_equals(const MenuCore& core, std::string_view name, std::string_view value) {
  return base::iequals(dvar_get(core, name), value);
}

// Runs a menu's open script one nesting level deeper; false when the cap is reached.
bool enter_open(MenuCore& core, std::string_view name) {
  // The depth counts menu_open calls running inside one another, not the menus on the stack. A
  // call that returns true has to be matched by one decrement, which menu_open leaves to its
  // guard. The warning is logged once per MenuCore, so a loop of menus cannot flood the log.
  if (core.open_depth < kMaxOpenNesting) {
    ++core.open_depth;
    return true;
  }
  if (!core.open_depth_logged) {
    core.open_depth_logged = true;
    spdlog::warn("ui: menus open each other without end; not opening {} (nesting capped at {})", name,
                 kMaxOpenNesting);
  }
  return false;
}

// The caller keeps its own shared pointer to the menu during this call, so the script's text stays
// alive even when the script closes that menu.
void run_open_script(MenuRecords state, const std::shared_ptr<const Menu>& menu, const std::string& lower) {
  menu_run_script(state, menu->on_open, lower);
}

void run_values_command(MenuRecords state, std::string_view word, std::span<const std::string> args) {
  if (word == "setdvar") {
    dvar_set(state.core, state.stats, arg(args, 0), arg(args, 1));
  } else if (word.starts_with("setlocalvar")) {
    // The int, bool, float and string forms all store the plain text; only the variable's name is
    // lowered.
    state.core.local_vars[base::to_ascii_lower(arg(args, 0))] = arg(args, 1);
  } else if (word == "statsetbitmask" || word == "statclearbitmask") {
    // The arguments are names of settings whose values give the index and the mask, not the
    // numbers themselves. For a stat holding 5, setting mask 2 gives 7 and clearing mask 4 gives
    // 1.
    std::int32_t index = script_int(dvar_get(state.core, arg(args, 0)));
    std::int32_t mask = script_int(dvar_get(state.core, arg(args, 1)));
    std::int32_t current = stat_get(state.stats, index);
    stat_write(state.stats, index, word == "statsetbitmask" ? (current | mask) : (current & ~mask));
  } else if (word == "execondvarstringvalue" || word == "execnowondvarstringvalue") {
    // The string form ignores letter case, and "execnow" runs its commands at the same moment as
    // "exec".
    if (dvar_equals(state.core, arg(args, 0), arg(args, 1))) console_commands_run(state, arg(args, 2));
  } else {  // the int and float forms compare script numbers
    // Compared as numbers, "1" equals "1.0", and an empty setting equals "0".
    float current = script_number(dvar_get(state.core, arg(args, 0)));
    if (current == script_number(arg(args, 1))) console_commands_run(state, arg(args, 2));
  }
}

// Reads `( index , value )`. `pos` moves past the list even when it holds too few values to write
// anything, so the script goes on with the next command.
void stat_set_using_table_command(StatsStore& stats, const assets::ContentHandle& content,
                                  std::span<const ScriptToken> tokens, std::size_t& pos) {
  auto values = menu_script_arg_list(content, tokens, pos);
  if (values.size() < 2) return;
  std::int32_t index = script_int(values[0]);
  std::int32_t value = script_int(values[1]);
  // Within 201 to 249, an index ending in 3 or 5 also zeroes two stats that go with it: 213 clears
  // 4813 and 4913, while 214 clears nothing. The "statset" console command applies the same rule,
  // so the two have to change together.
  if (index >= 201 && index <= 249 && (index % 10 == 3 || index % 10 == 5)) {
    stat_write(stats, index + 4600, 0);
    stat_write(stats, index + 4700, 0);
  }
  stat_write(stats, index, value);
}

// The default-class warning's confirming buttons (type 1, their action
// sets stats) with the laser reset appended; nothing when no button has it.
std::optional<Menu> default_class_warning_with_laser_reset(const Menu& menu) {
  // The closing ";" is needed because uiScript has no argument limit and would take any words that
  // follow.
  constexpr std::string_view kReset = " \"uiScript\" \"cacLaserReset\" ; ";
  std::optional<Menu> copy;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const auto& item = menu.items[i];
    if (item.item_type != 1 || base::to_ascii_lower(item.action).find("statset") == std::string::npos) continue;
    // The copy is made at the first matching button only, so a menu without one comes back as no
    // value and the caller keeps its own.
    if (!copy) copy = menu;
    copy->items[i].action += kReset;
  }
  return copy;
}

// The new-style screens that stand in for the base game's menus under the
// same stack name; each builder may decline, leaving the loaded menu.
void next_style_replacement(MenuRecords state, const std::string& lower, std::shared_ptr<const Menu>& menu) {
  // An empty `built` means that nothing applied or a builder declined; then neither the menu nor
  // any opening time changes. A page without an `opened` pointer is replaced without its time
  // being recorded.
  std::optional<Menu> built;
  std::int64_t* opened = nullptr;
  if (lower == "pc_cac_popup") {
    built = frontend::build_next_cac_select_menu(state.core, state.stats, state.content.content, *menu);
    opened = &state.front_end.next_opened.cac_select;
  } else if (lower.size() > 8 && lower.starts_with("menu_cac_")) {
    built = frontend::build_next_cac_edit_menu(state.core, state.stats, state.content.content, *menu);
    opened = &state.front_end.next_opened.cac_edit;
  } else if (lower == "sp:main_text") {
    built = frontend::build_next_campaign_menu(state.core, state.stats, state.content.content, *menu);
    opened = &state.front_end.next_opened.campaign;
  } else if (lower == "player_profile") {
    built = frontend::build_next_profiles_menu(*menu);
  } else if (lower == "private_match") {
    built = lobby::build_next_lobby_menu(state.lobby.lobby, *menu);
    // A rebuild in place keeps the first opening's time, so the page does not fade again.
    if (!state.lobby.lobby_refreshing) opened = &state.front_end.next_opened.lobby;
  } else if (lower == "supply_character") {
    built = frontend::build_next_character_menu(*menu);
    opened = &state.front_end.next_opened.character;
  } else if (lower == "supply_variants") {
    built = frontend::build_next_variants_menu(*menu);
  } else if (frontend::match_menu_kind(lower)) {
    built = frontend::build_next_match_menu(state.core, state.stats, state.content.content, *menu, lower);
  } else if (lower == "tarnwick_camo_editor") {
    built = frontend::custom_camo_swatch_menu_build(*menu);
    opened = &state.front_end.next_opened.camo_edit;
  } else if (lower == "sp:levels" || lower.starts_with("sp:popmenu_act_")) {
    built = frontend::next_campaign_menus_build(state.core, state.stats, state.content.content, *menu, lower);
  }
  if (!built) return;
  menu = std::make_shared<const Menu>(std::move(*built));
  if (opened) *opened = frontend::next_now_ms(state.core);
}

}  // namespace

std::string debug_word_list(std::span<const std::string> words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ", ";
    out += base::debug_quote(words[i]);
  }
  return out + "]";
}

// The number comes from the slot and not from the place in the result: with only the second and
// fourth slots filled, the labels are "Perk 2" and "Special grenade".
std::vector<std::pair<std::string, std::string>> class_slot_labels(
    const std::array<std::optional<std::string>, 4>& slots) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i]) out.emplace_back(i < 3 ? "Perk " + std::to_string(i + 1) : std::string("Special grenade"), *slots[i]);
  return out;
}

// The content's keys have to be lower-case for this to find them. An unknown name gives null.
std::shared_ptr<const Menu> ui_menu_find(const UiContent& content, std::string_view name) {
  auto it = content.menus.find(base::to_ascii_lower(name));
  return it == content.menus.end() ? nullptr : it->second;
}

namespace {
// item_visible and item_slots run parallel to the menu's items, so an entry has to be made from
// the final form of its menu.
OpenMenu make_entry(std::string name, std::shared_ptr<const Menu> menu) {
  OpenMenu e;
  e.name = std::move(name);
  e.item_visible.reserve(menu->items.size());
  // Bit 4 of the flags is the item's visibility at opening: flags of 6 start it shown, 3 hidden.
  for (const auto& item : menu->items) e.item_visible.push_back((item.window.dynamic_flags & 4u) != 0);
  e.item_slots.resize(menu->items.size());
  // Moved last, because the loops above still read through the pointer.
  e.menu = std::move(menu);
  return e;
}
}  // namespace

// Gives an entry for the menu as loaded: none of menu_open's rewriting applies, nothing is pushed,
// no script runs, and the name keeps its letter case.
std::optional<OpenMenu> open_menu_entry(const UiContent& content, std::string_view name) {
  auto menu = ui_menu_find(content, name);
  if (!menu) return std::nullopt;
  return make_entry(std::string(name), std::move(menu));
}

// Any value other than "classic", in any letter case, selects the new style, an empty one
// included.
bool menu_style_setting(const MenuCore& core) { return !base::iequals(dvar_get(core, "ui_menustyle"), "classic"); }

// Settles the name first, through the redirects and the check for an entry already open, then the
// menu, through the builders and rewrites, and only then pushes and runs on_open. A redirect calls
// this function again before anything is pushed, so only the target lands on the stack.
void menu_open(MenuRecords state, std::string_view name) {
  std::string lower = base::to_ascii_lower(name);
  if (!enter_open(state.core, name)) return;
  state.core.binding_notice.clear();
  // Lowers the depth on every way out, of which there are many below. It is set up after
  // enter_open has succeeded, because a refused opening never raised the depth.
  struct Leave {
    MenuCore& core;
    ~Leave() { --core.open_depth; }
  } leave{state.core};

  // While an optional game is installed, the base game's create-a-class
  // popups pass through the game chooser and the optional games' camo lists.
  if (lower.find("_popup_cac_") != std::string::npos && cac_popups::cac_contents().any() &&
      !cac_popups::cac_pass_through_take(state.class_editor, lower))
    if (auto key = cac_popups::cac_popup_request_key(state.core, state.stats, lower)) return menu_open(state, *key);

  if (auto it = std::find_if(state.core.open.begin(), state.core.open.end(),
                             [&](const OpenMenu& e) { return e.name == lower; });
      it != state.core.open.end()) {
    // A menu that is already open moves to the top as it is: it is not rebuilt and its items keep
    // their visibility, but its open script runs again. The menu pointer is copied first, as the
    // script may close the entry.
    OpenMenu moved = std::move(*it);
    state.core.open.erase(it);
    auto menu = moved.menu;
    state.core.open.push_back(std::move(moved));
    run_open_script(state, menu, lower);
    return;
  }
  const bool new_style = menu_style_setting(state.core);
  // The new style's server browser is the Find Match page.
  if (new_style && lower == "pc_join_unranked") return menu_open(state, "next_join");
  // Nothing is opened under such a name in the new style, and no script runs.
  if (new_style && lower.ends_with("attachment_popup_fake")) return;
  if (new_style && (lower == "main_controls" || lower == "main_options")) {
    const char* page = lower == "main_controls" ? "options_look" : "options_graphics";
    // The redirect needs the page to be among the loaded menus; otherwise the name carries on
    // below as an ordinary menu.
    if (ui_menu_find(*state.content.content, page)) return menu_open(state, page);
  }
  // The front end's colour picker and Find Match are built, not loaded, in
  // either style (a new-style page left open over a change of style opens them).
  if ((lower == "next_camo_color" || lower == "next_join" || lower == "next_summary" ||
                    lower == "next_modes" || lower == "next_streaks")) {
    // The colour picker is the last case of the chain, so a name added to the condition above
    // needs its own case here or it would open the picker. These menus are pushed directly and
    // skip all the rewriting further down.
    auto built =
        std::make_shared<const Menu>(lower == "next_join" ? frontend::build_next_join_menu(state.find_match.find_match)
                                     : lower == "next_summary" ? frontend::build_next_summary_menu()
                                     : lower == "next_modes"   ? frontend::build_next_modes_menu(state.lobby.lobby)
                                     : lower == "next_streaks" ? frontend::build_next_streaks_menu()
                                                               : frontend::build_color_picker_items());
    OpenMenu entry = make_entry(lower, built);
    state.core.open.push_back(std::move(entry));
    run_open_script(state, built, lower);
    return;
  }
  // The lobby's menus are built on the base game's create-a-class frame when it has one.
  std::shared_ptr<const Menu> menu;
  // From here to the plain look-up the first builder that delivers wins, as each later one runs
  // only while `menu` is still empty.
  if (lower == "private_match" || lower == "private_match_maps")
    if (auto built = lobby::build_private_match_maps_menu(state, lower)) menu = std::make_shared<const Menu>(std::move(*built));
  // The custom camo list and editor are built anew at every opening.
  if (!menu)
    if (auto built = camos::build_custom_camo_menus(state.core, state.stats, state.content.content, lower))
      menu = std::make_shared<const Menu>(std::move(*built));
  // The pause menus are made from the in-match menu "class" at every opening;
  // the team menu loses its spectator button.
  if (!menu && (lower == kHqPauseMenu || lower == kClassPauseMenu))
    if (auto cls = ui_menu_find(*state.content.content, kClassPauseMenu)) {
      // A builder that declines leaves `menu` empty, and the look-up below then takes the loaded
      // menu of that name, if there is one.
      auto built = lower == kHqPauseMenu ? hq_pause_menu_build(*cls)
                                         : class_pause_menu_build(*cls, state.core.in_campaign, state.core.as_guest);
      if (built) menu = std::make_shared<const Menu>(std::move(*built));
    }
  if (!menu && lower == "team_marinesopfor")
    if (auto team = ui_menu_find(*state.content.content, lower)) {
      // The content's menus are shared and constant, so the buttons are taken out of a copy.
      Menu copy = *team;
      remove_spectator_buttons(copy.items);
      menu = std::make_shared<const Menu>(std::move(copy));
    }
  std::shared_ptr<const Menu> loaded;
  // `loaded` is set only when no builder above delivered. Each rewrite makes a new object, so a
  // later `menu == loaded` means that the menu is still exactly the one from the content.
  if (!menu) menu = loaded = ui_menu_find(*state.content.content, lower);
  // The optional games' create-a-class popups are built from their item keys.
  menu = cac_popups::cac_popups_build(state.stats, state.content.content, lower, std::move(menu));
  menu = camos::reticle_menu_build(std::move(menu), state.content.content, lower);
  // The supply screens are built anew at every opening, in place of any loaded menu of their names.
  menu = supply::supply_menus_build(state.core, state.stats, state.content.content, lower, std::move(menu));
  // The combat record's pages are built anew; other menus get their "Rank & Challenges" buttons redirected.
  menu = combat_record::build_combat_record_menu(state, lower, std::move(menu));
  // Checked only after the builders above, since they are handed an empty pointer too and may
  // supply a menu of their own. The code below relies on `menu` being set.
  if (!menu) {
    spdlog::warn("ui: no menu {}", name);
    return;
  }
  if (new_style) next_style_replacement(state, lower, menu);
  // The classic leave popup asks the mission's or the hub's own question.
  if (!new_style && lower == "popup_leavegame" && (state.core.in_campaign || state.core.in_hub))
    menu = std::make_shared<const Menu>(
        leave_popup_with_question(*menu, leave_question(state.core.in_campaign, state.core.in_hub)));
  if (new_style && lower == "supply_drops")
    if (auto drops = supply::supply_open_menu_build(*menu)) menu = std::make_shared<const Menu>(std::move(*drops));
  // A classic create-a-class popup gets its two variant rows.
  if (!new_style && lower.size() > 8 && lower.starts_with("menu_cac_"))
    if (auto rows = supply::supply_variant_items(*menu)) menu = std::make_shared<const Menu>(std::move(*rows));
  // Confirming the default-class warning (a copy of a default class into a
  // custom one) also clears the class's laser choices.
  if (lower.find("_popup_cac_defaultclasswarning") != std::string::npos)
    if (auto warned = default_class_warning_with_laser_reset(*menu)) menu = std::make_shared<const Menu>(std::move(*warned));
  // Attachment popups get their confirming row.
  if (lower.find("attachment_popup") != std::string::npos)
    if (auto rebuilt = camos::build_attachment_popup_menu(*menu)) menu = std::make_shared<const Menu>(std::move(*rebuilt));
  // Over the new-style class editor its choice popups open as picker lists.
  if (frontend::picker_menu_wanted(state.core, lower))
    if (auto picker = frontend::build_next_picker_menu(state.core, state.stats, state.content.content, state.front_end,
                                                       *menu, lower)) {
      menu = std::make_shared<const Menu>(std::move(*picker));
      state.front_end.next_opened.picker = frontend::next_now_ms(state.core);
    }
  // The order matters: the added entries and the supply rows go in first, because the home screen
  // is built from the menu that already holds them.
  if (lower == "main_text") {
    const auto first_mission = state.core.switches.test_features ? first_campaign_mission() : std::nullopt;
    if (auto rewritten = main_menu_add_entries(*menu, state.core.switches.test_features, first_mission))
      menu = std::make_shared<const Menu>(std::move(*rewritten));
    // The main menu leads to the supply drops and the characters (the home screen keeps both rows).
    supply::supply_label_update(state.core, state.stats);
    if (auto rows = supply::supply_hub_items(*menu)) menu = std::make_shared<const Menu>(std::move(*rows));
    // The new style shows the home screen in its place, under the same name.
    if (new_style)
      if (auto home = frontend::build_next_home_menu(state.core, state.stats, state.content.content, *menu,
                                                     state.core.switches.test_features)) {
        menu = std::make_shared<const Menu>(std::move(*home));
        state.front_end.next_opened.home = frontend::next_now_ms(state.core);
      }
  }
  // The settings pages are rebuilt from the base game's option menus at every opening.
  const bool settings_page = new_style && frontend::settings::settings_page_by_menu(lower);
  if (settings_page) menu = std::make_shared<const Menu>(frontend::settings::build_next_settings_menu(*menu, lower));
  // The lobby's texts are current whenever its menu is built.
  if (lower == "private_match") lobby::lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  if (new_style && lower == "private_match_maps") {
    const auto& maps = dev::multiplayer_maps();
    const std::optional<std::uint64_t> current =
        state.lobby.lobby.map < maps.size() ? std::optional(state.lobby.lobby.map) : std::nullopt;
    if (auto grid = frontend::build_next_maps_menu(state.core, *menu, maps, current))
      menu = std::make_shared<const Menu>(std::move(*grid));
  }
  // A small popup of the base game that nothing above rebuilt is restyled.
  if (new_style && menu == loaded && !frontend::match_menu_kind(lower) && frontend::next_popup_eligible(*menu))
    menu =
        std::make_shared<const Menu>(frontend::next_popup_build(state.core, state.stats, state.content.content, *menu));
  // Items of type 16 become type 4, the type that "setfocus" accepts for editing. The menu is
  // copied only when it has such an item.
  if (std::any_of(menu->items.begin(), menu->items.end(), [](const auto& i) { return i.item_type == 16; })) {
    auto copy = std::make_shared<Menu>(*menu);
    for (auto& item : copy->items)
      if (item.item_type == 16) item.item_type = 4;
    menu = std::move(copy);
  }
  // Made after the last rewrite, so that the visibility and slot lists match the final items.
  OpenMenu entry = make_entry(lower, menu);
  // What stat_set_using_table finds in a button's action is worked out once here and kept with the
  // entry. Items of another type, or with no such action, keep an empty slot.
  for (std::size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].item_type == 1)
      if (auto choice = stat_set_using_table(menu->items[i].action))
        entry.item_slots[i] = std::pair<std::int64_t, std::string>{choice->first, choice->second};
  // Pushed before on_open runs, so the script can already show, hide or close its own menu.
  state.core.open.push_back(std::move(entry));
  // A menu without a sound leaves the music of the menu before it in place.
  if (!menu->sound_name.empty()) state.core.menu_music = menu->sound_name;
  // A settings page opens with its first focus set quietly (no hover sound).
  if (settings_page)
    if (auto focus = frontend::settings::settings_initial_focus(*menu, lower, state.core.settings_page_switched)) {
      state.core.focus_menu = lower;
      state.core.focus_item = *focus;
    }
  run_open_script(state, menu, lower);
}

// A name that is not open is ignored. The entry, the focus and the edit are gone before on_close
// runs, so a close script that closes its own menu finds nothing and cannot loop. `removed` keeps
// the menu alive while its script runs.
void menu_close(MenuRecords state, std::string_view name) {
  std::string lower = base::to_ascii_lower(name);
  auto it =
      std::find_if(state.core.open.begin(), state.core.open.end(), [&](const OpenMenu& e) { return e.name == lower; });
  if (it == state.core.open.end()) return;
  OpenMenu removed = std::move(*it);
  state.core.open.erase(it);
  if (state.core.focus_menu == lower) state.core.focus_menu.reset();
  if (state.core.edit_menu == lower) state.core.edit_menu.reset();
  menu_run_script(state, removed.menu->on_close, lower);
}

// Runs the old item's leaving scripts first, then sets the new focus and runs the entering ones.
// No value only removes the focus.
void menu_focus_item(MenuRecords state, std::optional<std::pair<std::string, std::uint64_t>> focus) {
  std::optional<std::string> old_menu = std::move(state.core.focus_menu);
  state.core.focus_menu.reset();
  std::uint64_t old_item = state.core.focus_item;
  if (old_menu)
    if (OpenMenu* e = find_entry(state.core, *old_menu); e && old_item < e->menu->items.size()) {
      // The script may close this menu and so drop the entry behind `e`; this copy keeps the item
      // and its texts alive until it ends.
      auto menu = e->menu;
      const auto& item = menu->items[old_item];
      // The " ; " keeps the last command of the first text from taking words of the second as its
      // arguments.
      menu_run_script(state, item.leave_focus + " ; " + item.mouse_exit, *old_menu);
    }
  if (!focus) {
    // Cleared again, since the leaving script just run may have set a focus of its own.
    state.core.focus_menu.reset();
    return;
  }
  // Set before the entering scripts run, so they see the new focus. It is stored even when no menu
  // of that name is open, in which case no script runs.
  state.core.focus_menu = focus->first;
  state.core.focus_item = focus->second;
  if (OpenMenu* e = find_entry(state.core, focus->first); e && focus->second < e->menu->items.size()) {
    auto menu = e->menu;
    const auto& item = menu->items[focus->second];
    menu_run_script(state, item.on_focus + " ; " + item.mouse_enter, focus->first);
  }
}

std::string menu_resolve_open_name(const UiContent& content, std::string_view name, std::string_view context) {
  std::string lower = base::to_ascii_lower(name);
  if (std::find(kSettingsPages.begin(), kSettingsPages.end(), lower) != kSettingsPages.end() ||
      lower == "main_options" || lower == "main_controls")
    return std::string(name);
  // From a campaign menu the campaign's own version comes first: "levels" opened from
  // "sp:main_text" becomes "sp:levels" if such a menu is loaded, and otherwise stays "levels".
  if (context.size() > 2 && context.starts_with("sp:") && ui_menu_find(content, "sp:" + lower)) return "sp:" + lower;
  return std::string(name);
}

// Sets every item whose name or group matches, ignoring letter case, so one command can show a
// whole group. Only the first open menu with the context's name is changed.
void menu_set_item_visible(MenuCore& core, std::string_view context, std::string_view item_name, bool visible) {
  for (auto& e : core.open) {
    if (!base::iequals(e.name, context)) continue;
    for (std::size_t i = 0; i < e.menu->items.size() && i < e.item_visible.size(); ++i) {
      const auto& w = e.menu->items[i].window;
      if (base::iequals(w.name, item_name) || base::iequals(w.group, item_name)) e.item_visible[i] = visible;
    }
    return;
  }
}

// Puts the localized text into the setting before editing starts, so the player edits what is
// shown and not a text key. Needs content to be there, and does nothing when the menu is not open
// or the item number is out of range.
void menu_begin_edit_field(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content,
                           std::string_view menu_name, std::uint64_t item) {
  OpenMenu* e = find_entry(core, menu_name);
  if (!e || item >= e->menu->items.size()) return;
  auto menu = e->menu;
  const std::string& dvar = menu->items[item].dvar;
  dvar_set(core, stats, dvar, localize_text(*content, dvar_get(core, dvar)));
  core.edit_menu = std::string(menu_name);
  core.edit_item = item;
  // Starts unselected; only the "setfocus" command selects the text afterwards.
  e->edit_selected = false;
}

// Reads a parenthesised list from `pos` and leaves `pos` just past its ")". Without a "(" at `pos`
// it returns an empty list and does not move; a list that is never closed ends with the script.
// Punctuation between the values is skipped.
std::vector<std::string> menu_script_arg_list(const assets::ContentHandle& content, std::span<const ScriptToken> tokens,
                                              std::size_t& pos) {
  std::vector<std::string> list;
  auto is_punct = [&](std::size_t i, char c) {
    auto* p = i < tokens.size() ? std::get_if<ScriptPunct>(&tokens[i]) : nullptr;
    return p && p->sign == c;
  };
  if (!is_punct(pos, '(')) return list;
  ++pos;
  while (pos < tokens.size()) {
    if (auto* p = std::get_if<ScriptPunct>(&tokens[pos])) {
      ++pos;
      if (p->sign == ')') return list;
      continue;
    }
    const std::string& text = std::get<ScriptText>(tokens[pos]).text;
    ++pos;
    if (is_punct(pos, '(')) {
      // A word followed by "(" is a call, read by recursion and reduced to one value.
      // "tablelookup" with four arguments is looked up, and any other call gives its first
      // argument: `( 213 , int ( 7 ) )` reads as "213" and "7".
      auto call = menu_script_arg_list(content, tokens, pos);
      if (base::iequals(text, "tablelookup") && call.size() >= 4)
        list.push_back(ui_table_lookup(*content, call[0], script_int(call[1]), call[2], script_int(call[3])));
      else
        list.push_back(call.empty() ? std::string{} : call[0]);
      continue;
    }
    list.push_back(text);
  }
  return list;
}

// Walks the tokens: skips punctuation, takes a command word, collects its arguments and runs it
// before reading the next. Each command therefore sees the effects of the ones before it,
// including menus that they opened or closed.
void menu_run_script(MenuRecords state, std::string_view script, std::string_view context) {
  const std::vector<ScriptToken> tokens = menu_script_tokenize(script);
  // The tokens and this copy belong to the call, so neither depends on strings that a command may
  // change, such as the name of the focused menu.
  const std::string ctx(context);
  std::size_t pos = 0;
  while (true) {
    while (pos < tokens.size() && std::holds_alternative<ScriptPunct>(tokens[pos])) ++pos;
    if (pos >= tokens.size()) return;
    const std::string& word = std::get<ScriptText>(tokens[pos]).text;
    ++pos;
    std::string lower = base::to_ascii_lower(word);
    // Handled ahead of the general argument loop, which would stop at the "(" of its list.
    if (lower == "statsetusingtable") {
      stat_set_using_table_command(state.stats, state.content.content, tokens, pos);
      continue;
    }
    // Arguments end at the next punctuation or at the word's own count, whichever comes first.
    std::optional<std::size_t> limit = arg_count(lower);
    std::vector<std::string> args;
    while (pos < tokens.size() && std::holds_alternative<ScriptText>(tokens[pos]) && (!limit || args.size() < *limit))
      args.push_back(std::get<ScriptText>(tokens[pos++]).text);

    if (lower == "open") {
      menu_open(state, menu_resolve_open_name(*state.content.content, arg(args, 0), ctx));
    } else if (lower == "close") {
      std::string target = arg(args, 0);
      // The hub's pause menu is a renamed copy of the match's "class": its
      // scripts close it by the name it was made from.
      if (base::iequals(target, kClassPauseMenu) && base::iequals(ctx, kHqPauseMenu)) target = "self";
      menu_close(state,
                 base::iequals(target, "self") ? ctx : menu_resolve_open_name(*state.content.content, target, ctx));
    } else if (lower == "show" || lower == "fadein" || lower == "hide" || lower == "fadeout") {
      menu_set_item_visible(state.core, ctx, arg(args, 0), lower == "show" || lower == "fadein");
    } else if (lower == "play" || lower == "playlooped") {
      state.core.sound_queue.push_back(arg(args, 0));
    } else if (lower == "exec" || lower == "execnow") {
      console_commands_run(state, arg(args, 0));
    } else if (lower == "setfocus") {
      std::string menu_name = base::to_ascii_lower(ctx);
      if (OpenMenu* e = find_entry(state.core, menu_name)) {
        const auto& items = e->menu->items;
        for (std::size_t i = 0; i < items.size(); ++i)
          if (items[i].item_type == 4 && base::iequals(items[i].window.name, arg(args, 0))) {
            menu_begin_edit_field(state.core, state.stats, state.content.content, ctx, i);
            // menu_begin_edit_field may return without starting an edit, so the entry is looked up
            // again and the edit confirmed before the text is marked as selected. An item without
            // a setting is not selected.
            if (OpenMenu* edited = find_entry(state.core, ctx);
                edited && state.core.edit_menu == ctx && !edited->menu->items[i].dvar.empty())
              edited->edit_selected = true;
            break;
          }
      }
    } else if (lower == "showmenu" || lower == "hidemenu") {
      // Taken with their argument; they change nothing.
    } else if (lower == "uiscript") {
      menu_run_script_command(state, args);
    } else if (lower == "scriptmenuresponse") {
      state.core.menu_responses.emplace_back(base::to_ascii_lower(ctx), arg(args, 0));
    } else if (lower == "settingsback") {
      // Works only once the stack is empty, so a script has to close its own page before this
      // command for the pause menu to come back.
      if (state.core.in_match && state.core.open.empty()) {
        state.core.menu_player = 0;
        menu_open(state, pause_menu_name(state.core.in_hub));
      }
    } else if (lower == "savegameshow" || lower == "savegamehide") {
      // With a save, "savegameshow" shows the item and "savegamehide" hides it; without one the
      // two swap.
      menu_set_item_visible(state.core, ctx, arg(args, 0), campaign_save_exists() == (lower == "savegameshow"));
    } else if (lower == "setdvar" || lower.starts_with("setlocalvar") || lower == "statsetbitmask" ||
               lower == "statclearbitmask" ||
               (lower.starts_with("exec") && lower.ends_with("value") && lower.find("ondvar") != std::string::npos)) {
      run_values_command(state, lower, args);
    } else if (lower == "settingsreset") {
      // "controls" resets the controls pages; any other argument, or none, resets all the other
      // pages.
      bool controls = base::iequals(arg(args, 0), "controls");
      // By page group; bindings no page shows and the install folders are kept.
      for (const auto& entry : state.core.setting_pages) {
        if (entry.page.empty() || entry.kind == SettingKind::GameFolder) continue;
        if (settings::is_controls_page(entry.page) == controls)
          dvar_set(state.core, state.stats, entry.key, entry.default_text);
      }
    } else {
      // Logs the word as it was written, not its lower-case form.
      std::vector<std::string> words{word};
      words.insert(words.end(), args.begin(), args.end());
      unhandled("command ", words);
    }
  }
}

// The profiles and the server browser see every command first and end the call when they take it.
// After that whole words are tested before prefixes, and the first match in the chain wins, so a
// new word that begins with a listed prefix has to stand above that prefix.
void menu_run_script_command(MenuRecords state, std::span<const std::string> tokens) {
  std::string word = tokens.empty() ? std::string{} : base::to_ascii_lower(tokens[0]);
  auto tok = [&](std::size_t i) { return arg(tokens, i); };
  if (profiles::profiles_ui_command(state, tokens)) return;
  if (browser::browser_ui_script(state, tokens)) return;
  if (word == "quit") {
    state.core.quit_requested = true;
  } else if (word == "startserver") {
    state.core.pending_map = dvar_get(state.core, "ui_mapname");
  } else if (word == "startheadquarters") {
    // Only leaves a request in MenuCore, as the other start commands do; nothing is loaded inside
    // the script.
    state.core.pending_map = std::string(state::kDefaultMap);
    state.core.start_hub = true;
  } else if (word == "openmenuondvar" || word == "openmenuondvarnot") {
    // One test serves both forms: the plain one acts when the setting equals the value, the "not"
    // form when it differs.
    if (dvar_equals(state.core, tok(1), tok(2)) == (word == "openmenuondvar")) menu_open(state, tok(3));
  } else if (word == "closemenuondvar" || word == "closemenuondvarnot") {
    if (dvar_equals(state.core, tok(1), tok(2)) == (word == "closemenuondvar")) menu_close(state, tok(3));
  } else if ((word == "startcampaign" || word == "startsingleplayer") && state.core.switches.test_features) {
    if (tok(1).empty() && state.content.content && ui_menu_find(*state.content.content, "sp:main")) {
      campaign_menu_open(state, "sp:main");
    } else if (const auto& missions = campaign::campaign_missions(); !missions.empty()) {
      // An unknown or empty mission name starts the first mission. With no missions at all nothing
      // is requested.
      const campaign::Mission* m = campaign::mission_lookup(missions, tok(1));
      state.core.pending_map = (m ? m : &missions.front())->level;
      state.core.start_campaign = true;
    }
  } else if (word.size() >= 6 && word.starts_with("supply")) {
    if (!supply::supply_command(state, tokens)) unhandled("uiScript ", tokens);
  } else if (word.size() >= 6 && word.starts_with("combat")) {
    combat_record::combat_command(state, tokens);
  } else if (word.size() >= 5 && word.starts_with("ccamo")) {
    camos::ccamo_command(state, tokens);
  } else if (word.size() >= 8 && word.starts_with("creticle")) {
    camos::reticle_command(state, tokens);
  } else if (word.size() >= 4 && word.starts_with("camo")) {
    camos::camo_command(state, tokens);
  } else if (word.starts_with("lobby")) {
    lobby::lobby_ui_script(state, tokens);
  } else if (word.starts_with("peskar")) {
    cac_popups::peskar_script_command(state, tokens);
  } else if (word.starts_with("ulkor")) {
    cac_popups::ulkor_script_command(state, tokens);
  } else if (word.starts_with("tosvik")) {
    cac_popups::tosvik_script_command(state, tokens);
  } else if (cac_popups::cac_laser_command(state.core, state.stats, tokens)) {
  } else if (word.starts_with("mm")) {
    matchmaking_ui_command(state.find_match.matchmaking, tokens);
  } else if (!streak_toggle_command(state.stats, tokens)) {
    unhandled("uiScript ", tokens);
  }
}

// No entry, blank text and "0" mean no save, with the spaces around the value ignored. Any other
// text counts as one.
bool campaign_save_exists(const campaign::Settings& progress) {
  const auto it = progress.find("mis_01");
  if (it == progress.end()) return false;
  const std::string_view v = base::trim_ascii(it->second);
  return !v.empty() && v != "0";
}

bool campaign_save_exists() { return campaign_save_exists(campaign::campaign_progress_dvars()); }

// Reads the stored progress as a row number from 0 to 20: "7" gives 7, "+12" gives 12 and "35"
// gives 20. Text with anything but digits after the optional "+" gives 0, spaces included, as
// nothing is trimmed here. The caller still has to limit the row to the missions that exist.
std::size_t campaign_continue_row(const campaign::Settings& progress) {
  const auto it = progress.find("mis_01");
  if (it == progress.end()) return 0;
  std::string_view v = it->second;
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty()) return 0;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    // The cap at each digit keeps `n` at 1000 or less, so a long run of digits cannot overflow.
    n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), 1000);
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(n, 20));
}

namespace {

// Starts a campaign mission from the menus: they close, and the menu input
// takes the request.
void campaign_start_from_menu(MenuRecords state, const std::string& level) {
  // Closing runs the menus' close scripts, so the request is written after both and no such script
  // can replace it. A menu that is not open is skipped.
  menu_close(state, "sp:main_text");
  menu_close(state, "sp:main");
  state.core.pending_map = base::to_ascii_lower(level);
  state.core.start_campaign = true;
}

void console_unhandled(const std::vector<std::string>& command) {
  std::string joined;
  for (const auto& w : command) joined += (joined.empty() ? "" : " ") + w;
  spdlog::debug("ui: unhandled console command {}", joined);
}

}  // namespace

// All settings go in before the menu opens, so its builders and its open script already see them.
// The three profile settings come after the progress and win over entries of the same name.
void campaign_menu_open(MenuRecords state, std::string_view name) {
  // The campaign's own menu, with the player's progress in the settings.
  for (const auto& [key, value] : campaign::campaign_progress_dvars()) dvar_set(state.core, state.stats, key, value);
  dvar_set(state.core, state.stats, "com_playerProfile", "player");
  dvar_set(state.core, state.stats, "ui_playerProfileCount", "1");
  dvar_set(state.core, state.stats, "ui_playerProfileAlreadyChosen", "1");
  menu_open(state, name);
}

// Runs each command of the text in turn. Apart from the log, a command that is unknown or cannot
// apply has no effect, and the following ones still run.
void console_commands_run(MenuRecords state, std::string_view text) {
  for (const auto& command : menu_script_split_commands(text)) {
    std::string word = base::to_ascii_lower(command[0]);
    const auto& missions = campaign::campaign_missions();
    const bool campaign_there = !missions.empty();
    if (word == "set" || word == "seta" || word == "sets" || word == "setu") {
      std::string value;
      // The words from the third on are joined by single spaces: `set a b c` stores "b c", and
      // `set a` stores an empty text.
      for (std::size_t i = 2; i < command.size(); ++i) value += (i > 2 ? " " : "") + command[i];
      dvar_set(state.core, state.stats, arg(command, 1), value);
    } else if (word == "toggle") {
      const std::string current = dvar_get(state.core, arg(command, 1));
      const auto n = expr::text_number(current);
      // A number is on unless it is 0; other text is on unless it is empty. An empty setting
      // therefore toggles to "1" and "2" toggles to "0".
      const bool on = n ? *n != 0.0f : !current.empty();
      dvar_set(state.core, state.stats, arg(command, 1), on ? "0" : "1");
    } else if (word == "setfromdvar") {
      dvar_set(state.core, state.stats, arg(command, 1), dvar_get(state.core, arg(command, 2)));
    } else if (word == "setfromlocstring") {
      dvar_set(state.core, state.stats, arg(command, 1),
               state.content.content ? localize_text(*state.content.content, arg(command, 2)) : arg(command, 2));
    } else if (word == "statset") {
      const std::int32_t index = script_int(arg(command, 1)), value = script_int(arg(command, 2));
      // Zeroes the same pair of stats as stat_set_using_table_command does for these indices.
      if (index >= 201 && index <= 249 && (index % 10 == 3 || index % 10 == 5)) {
        stat_write(state.stats, index + 4600, 0);
        stat_write(state.stats, index + 4700, 0);
      }
      stat_write(state.stats, index, value);
    } else if (word == "statgetindvar") {
      // The stat's index comes first and the setting that receives it second, the reverse of
      // "set".
      dvar_set(state.core, state.stats, arg(command, 2),
               std::to_string(stat_get(state.stats, script_int(arg(command, 1)))));
    } else if (word == "uploadstats") {
      // A failed save is only logged, and the commands after it still run.
      if (auto saved = stats_save_if_dirty(state.stats); !saved) spdlog::warn("ui: {}", saved.error().to_string());
    } else if (word == "selectstringtableentryindvar") {
      const auto* table = state.content.content ? find_string_table(*state.content.content, arg(command, 1)) : nullptr;
      // Column 0 stands when the argument is missing or is not all digits. A number longer than 18
      // digits is replaced by eighteen nines, which std::stoull can still hold; the column check
      // below then rejects it unless the table is that wide.
      std::uint64_t column = 0;
      if (const std::string c = arg(command, 2); !c.empty() && std::all_of(c.begin(), c.end(), [](char ch) {
            return ch >= '0' && ch <= '9';
          }))
        column = std::stoull(c.size() > 18 ? std::string("999999999999999999") : c);
      std::vector<std::string> cells;
      if (table && column < table->column_count)
        for (std::uint64_t r = 0; r < table->row_count; ++r)
          if (const std::string* v = table->cell(r, column); v && !v->empty()) cells.push_back(*v);
      // Empty cells were left out above, so a blank is never picked. With no cell to choose from,
      // the setting keeps its old text.
      if (!cells.empty()) {
        dvar_set(state.core, state.stats, arg(command, 3),
                 cells[state.core.menu_random.uniform_index(0, cells.size())]);
      }
    } else if (word == "difficultyeasy" || word == "difficultymedium" || word == "difficultyhard" ||
               word == "difficultyfu") {
      const std::string skill = word == "difficultyeasy" ? "0" : word == "difficultymedium" ? "1"
                                : word == "difficultyhard"   ? "2"
                                                             : "3";
      dvar_set(state.core, state.stats, "g_gameskill", skill);
      // Stored with the progress as well, because campaign_menu_open copies the progress over the
      // settings and could otherwise bring back an older skill.
      campaign::campaign_progress_set("g_gameskill", skill);
    } else if (word == "map" || word == "devmap") {
      const campaign::Mission* m = nullptr;
      // The name has to match a campaign mission's level, ignoring letter case; any other map name
      // is only logged.
      for (const campaign::Mission& mission : missions)
        if (base::iequals(mission.level, arg(command, 1))) m = &mission;
      if (campaign_there && m) campaign_start_from_menu(state, m->level);
      else console_unhandled(command);
    } else if (word == "loadgame_continue") {
      if (campaign_there) {
        // The row is limited to the last mission: progress of 20 with 12 missions starts row 11.
        // The subtraction relies on the list not being empty, which campaign_there has just
        // established.
        const std::size_t row = std::min(campaign_continue_row(campaign::campaign_progress_dvars()), missions.size() - 1);
        campaign_start_from_menu(state, missions[row].level);
      } else {
        console_unhandled(command);
      }
    } else if (word == "quit") {
      state.core.quit_requested = true;
    } else if (word == "disconnect") {
      // Assigned and not just set to true, so outside a match the command also clears a request to
      // leave.
      state.core.leave_match_requested = state.core.in_match;
      // A guest that leaves its match leaves the host's lobby: the host
      // hears of it at once and gives its soldier to a bot.
      if (state.core.in_match && state.core.as_guest && (state.lobby.lobby.in_lobby || state.lobby.lobby.connecting))
        state.lobby.lobby.pending_action = 2;
    } else if (word == "endround") {
      // The hub has no match to end: its End Game leaves it as Leave does. A
      // mission has no end of game, and a guest cannot end the host's match.
      if (!state.core.in_match || state.core.in_campaign || state.core.as_guest) console_unhandled(command);
      else if (state.core.in_hub) state.core.leave_match_requested = true;
      else state.core.end_match_requested = true;
    } else {
      console_unhandled(command);
    }
  }
}

}  // namespace ui
