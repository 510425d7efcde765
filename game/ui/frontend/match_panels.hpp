#pragma once
// The large right-hand panels of the in-match menus: the match (game type or
// mission, map, the player's team), a team (name and emblem) and a class
// (weapons with chips, bars and previews, perks); the lookups they share
// read the match's texts from the open menu's items ("m_gamedesc",
// "m_faction"); and a weapon's attachment and camo chips.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

using drelk::zone::generic::Item;

// The display text of the first shown item of that name; none when there is
// none, or when its text is empty (later items are not tried).
std::optional<std::string> next_item_text(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content, const BrowserView& browser,
                                          const OpenMenu& entry, std::string_view name);

// The emblem of a team named by an "m_faction" item (ASCII case ignored):
// the built-in emblem of the four known teams, else the item's image.
std::optional<std::string> team_emblem_for_name(const MenuCore& core, const StatsStore& stats,
                                                const assets::ContentHandle& content, const std::vector<Item>& items,
                                                std::string_view team);

// The class a response word stands for ("custom1" .. "custom5", "assault_mp" ..); none for any other text.
std::optional<camos::ClassLoadout> class_summary_for_response(const MenuCore& core, const StatsStore& stats,
                                                              const assets::ContentHandle& content,
                                                              std::string_view response);

struct Chip {
  std::string label;
  bool camo = false;
  friend bool operator==(const Chip&, const Chip&) = default;
};
// A camo number's chip label: none for 0.
std::optional<std::string_view> camo_chip_label(std::uint32_t camo);
// The attachments of the spec, the laser when the weapon carries one, then the camo.
std::vector<Chip> next_weapon_attachment_chips(const assets::ContentHandle& content, const camos::ClassWeapon& weapon);
// Draws chips in rows from (x, y) up to the right limit; the height used.
float next_draw_attachment_chips(NextCanvas& c, float x, float y, float right, const std::vector<Chip>& chips);

void next_draw_team_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                          const assets::ContentHandle& content, const OpenMenu& entry, std::string_view team, bool own);
// The match's panel: its game type and description, the map's box (unless
// `show_map` is off: the hub shows no match map) and the player's team.
void next_draw_match_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                           const assets::ContentHandle& content, const BrowserView& browser, const OpenMenu& entry,
                           std::string_view title, std::optional<std::string_view> map_text,
                           std::optional<std::string_view> team_text, bool campaign_running, bool show_map = true);
// The class of the response word in the rectangle: its name, weapons and perk tiles; the frame only
// when the word names no class.
void next_draw_class_panel(NextCanvas& c, const NextRect& rect, std::string_view response, std::string_view caption,
                           std::uint32_t preview_id_base);

}  // namespace ui::frontend
