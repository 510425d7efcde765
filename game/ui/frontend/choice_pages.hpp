#pragma once
// Two choice screens of the front end: the kill-streak choice
// ("next_streaks": the five kinds with their kill costs, the chosen ones
// ticked, a panel with the choice or the focused kind) and the profile
// chooser ("next_profiles": the profiles, the Manage rows and a detail panel
// with the rank and what the focused row does).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// The status line of the focused kind: chosen, room for one more, or a swap.
std::string_view streak_status_text(bool chosen, std::size_t chosen_count);
void draw_next_streaks(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list);

// The sentence under the profile panel for the focused item and the detail profile.
std::string profile_explanation(std::string_view focused_item, std::string_view detail_name, bool detail_active);
// The detail profile: the focused one, else the selected one (`ui_profile_selected`), else the first.
std::size_t profile_detail_index(std::span<const profiles::ProfileEntry> profiles,
                                 std::optional<std::string_view> focused_item, std::string_view selected);
void draw_next_profiles_page(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                             std::span<const profiles::ProfileEntry> profiles, std::string_view active);
// The same with the profile list and the active profile read from the data folder.
void draw_next_profiles(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list);

}  // namespace ui::frontend
