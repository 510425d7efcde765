#pragma once
// The in-match menus of the new style: the base game's class choice, team
// choice and pause menus rebuilt as "next_match|<name>" copies (one row
// button per row of the template's left-hand column under section headers,
// the match's texts in named data items, a Back button), and the painter
// that draws them over the running match with a side panel that follows the
// focused row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

// The kind of a requested (lower-cased) menu name: 0 the pause menus
// ("class", "hq_pause"), 1 the team choice, 2 the class choices; none for any other.
std::optional<std::uint8_t> match_menu_kind(std::string_view name);

// The restyled copy of a match menu template, named "next_match|" + name;
// none for another name, or when the template has no showing left-hand button.
std::optional<Menu> build_next_match_menu(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content, const Menu& tmpl,
                                          std::string_view name);

enum class MatchMenuKind : std::uint8_t { PauseMenu = 0, TeamMenu = 1, ClassMenu = 2 };
// The kind of the word after "next_match|", compared exactly; none for any other word.
std::optional<MatchMenuKind> match_menu_painter_kind(std::string_view word);

// The response word of a row's action: the argument of its first
// scriptMenuResponse up to its first comma; none for no answer or "back".
std::optional<std::string> row_response_word(std::string_view action);

// What the painter reads of the campaign each frame.
struct MatchMenuCampaign {
  bool running = false;
  std::optional<std::string> mission_title;
};

// The class response the class menus' panel shows for a local player (the
// last slot for any higher one), kept in the painters' memory.
std::optional<std::string>& class_response_of(ScreenMemory& memory, std::uint32_t player);

// The painter of the "next_match|" menus; nothing for any other menu. The
// class menus' panel keeps the class focused last of the UI state's active
// slot in `memory`.
void draw_next_match_menu(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<draw::DrawCommand>& list, const MatchMenuCampaign& campaign,
                          ScreenMemory& memory);
// The same with the campaign's mission as the menus' core keeps it
// (MenuCore::in_campaign, MenuCore::campaign_title).
void draw_next_match_menus(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                           std::vector<draw::DrawCommand>& list, ScreenMemory& memory);

}  // namespace ui::frontend
