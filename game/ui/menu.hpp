#pragma once
// The open-menu stack and the menu script interpreter: opening and closing
// menus (running their open and close scripts), focus, shown items, text
// entry, the setting/stat/local-variable commands and the program's own
// "uiScript" commands. Scripts never report errors: missing arguments read as
// the empty text, unknown menus or items make a command do nothing, and
// unknown commands write a debug line.
#include <cstdint>
#include <memory>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/campaign/progress.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/script.hpp"

namespace ui {

// Deepest nesting of menu opens inside open scripts; deeper opens are dropped (logged once).
inline constexpr std::uint32_t kMaxOpenNesting = 16;

std::shared_ptr<const Menu> ui_menu_find(const UiContent& content, std::string_view name);
// An entry for a menu without pushing it (item flags from the items, no slots).
std::optional<OpenMenu> open_menu_entry(const UiContent& content, std::string_view name);
// True for the new menu style: every "ui_menustyle" other than "classic" (any case).
bool menu_style_setting(const MenuCore& core);

void menu_open(MenuRecords state, std::string_view name);
// Opens the campaign's menu `name` ("sp:main", or "sp:main_text" of an
// install without it) with the player's campaign progress in the settings.
void campaign_menu_open(MenuRecords state, std::string_view name);
void menu_close(MenuRecords state, std::string_view name);
void menu_focus_item(MenuRecords state, std::optional<std::pair<std::string, std::uint64_t>> focus);
std::string menu_resolve_open_name(const UiContent& content, std::string_view name, std::string_view context);
void menu_set_item_visible(MenuCore& core, std::string_view context, std::string_view item_name, bool visible);
void menu_begin_edit_field(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content,
                           std::string_view menu_name, std::uint64_t item);

void menu_run_script(MenuRecords state, std::string_view script, std::string_view context);
// The argument list "( a, b, tablelookup(t, 0, k, 1) )" at `pos`; empty when no "(" is there.
std::vector<std::string> menu_script_arg_list(const assets::ContentHandle& content, std::span<const ScriptToken> tokens,
                                              std::size_t& pos);
// The program's own commands ("uiScript" and the words after it).
void menu_run_script_command(MenuRecords state, std::span<const std::string> tokens);
// Console commands handed over by "exec" and the conditional exec words.
void console_commands_run(MenuRecords state, std::string_view text);
// A campaign save exists: the progress's "mis_01", trimmed, is neither empty nor "0".
bool campaign_save_exists(const campaign::Settings& progress);
bool campaign_save_exists();  // of the player's progress file
// The mission row a continue starts: "mis_01" as an unsigned decimal (an
// optional leading '+'), 0 when missing or unreadable, at most 20.
std::size_t campaign_continue_row(const campaign::Settings& progress);

// Words in list form for the log: ["a", "b"].
std::string debug_word_list(std::span<const std::string> words);

// The labels of a custom class's present slots, in the order perk 1, perk 2,
// perk 3, special grenade: each names its slot ("Perk 2" stays "Perk 2" when
// perk 1 is empty), with the slot's reference unchanged.
std::vector<std::pair<std::string, std::string>> class_slot_labels(
    const std::array<std::optional<std::string>, 4>& slots);

}  // namespace ui
