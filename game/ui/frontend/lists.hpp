#pragma once
// The front end's list menus, built when the menu runtime opens them: the
// game-mode choice ("next_modes"), the kill-streak choice ("next_streaks"),
// the campaign's main menu ("sp_modern", from the base game's) and the
// profile chooser ("next_profiles", from the base game's). Their items are
// button hit regions on the 1920x1080 canvas; the painters draw over them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/lobby_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

using drelk::zone::generic::Item;

// A button item over a canvas rectangle with the focus sound as its focus script.
Item next_list_button_item(const NextRect& rect, std::string_view name, std::string_view text,
                           std::optional<std::string_view> action);
Item next_list_button_item_focus(const NextRect& rect, std::string_view name, std::string_view text,
                                 std::string_view action, std::string_view focus);

// One mode of the lobby: display name, mode index, whether it can be chosen now.
struct ModeEntry {
  std::string name;
  std::uint8_t index = 0;
  bool available = true;
  friend bool operator==(const ModeEntry&, const ModeEntry&) = default;
};
// The lobby's modes in index order; the third-person mode only when offered,
// the objective modes (2 to 5) available only while the lobby is not online.
std::vector<ModeEntry> lobby_mode_names(const LobbyState& lobby, bool third_person);

struct ModeDescription {
  std::string_view atlas;
  std::uint32_t icon = 0;
  std::string_view text;
  friend bool operator==(const ModeDescription&, const ModeDescription&) = default;
};
ModeDescription mode_description(std::string_view display_name);

// The modes as rows, the hardcore switch unless the lobby's settings are locked, and Back.
Menu build_next_modes_menu_from(std::span<const ModeEntry> modes, bool settings_locked);
Menu build_next_modes_menu(const LobbyState& lobby);

// "uav", "care_package", "airstrike", "sentry_gun", "helicopter" and their display names, by kind.
std::string_view streak_identifier(std::uint8_t kind);
std::string_view streak_display_name(std::uint8_t kind);
Menu build_next_streaks_menu();

// The campaign menu's labels, index 0 to 9, in groups "Campaign", "Settings" and "Leave".
struct CampaignRowGroup {
  std::string_view title;
  std::uint32_t first, count;
};
std::span<const CampaignRowGroup> campaign_menu_groups();
std::string_view campaign_menu_label(std::uint32_t index);
Menu build_next_campaign_menu(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                              const Menu& source);

Menu build_next_profiles_menu_from(const Menu& source, std::span<const profiles::ProfileEntry> profiles);
Menu build_next_profiles_menu(const Menu& source);

}  // namespace ui::frontend
