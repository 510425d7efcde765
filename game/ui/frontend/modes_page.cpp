/*
 * Paints the private match's game-type page into a list of draw commands. The lobby gives the
 * modes and the current one, and the open menu gives the focused item's name, which is matched
 * against names built from each mode's index. One pass over the rows draws them and also settles
 * which mode the panel on the right describes. The options and the panel come after it, since they
 * need the row count and that choice.
 */
#include "game/ui/frontend/modes_page.hpp"

#include <array>
#include <optional>
#include <string>

#include "drelk/generic/menu.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/widgets.hpp"

namespace ui::frontend {
namespace {

constexpr std::string_view kIcons = "next:icons_menu";

void draw_mode_icon(NextCanvas& c, const ModeDescription& info, float cx, float cy, float w, float h,
                    const Colour& tint) {
  // An atlas name other than the HUD one falls back to the menu icons. The mask below keeps the
  // cell within 0 to 15, so 18 would pick cell 2.
  const std::string_view atlas = info.atlas == "next:icons_hud" ? std::string_view("next:icons_hud") : kIcons;
  next_draw_atlas_icon(c, atlas, info.icon & 0xf, cx, cy, w, h, tint);
}

}  // namespace

void draw_next_modes(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const LobbyState& lobby_state, const OpenMenu& entry, float width, float height,
                     std::vector<DrawCommand>& list) {
  if (!entry.menu || entry.menu->window.name != "next_modes") return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_solid(c, next_visible_area(c), kShade);
  next_draw_standard_header(c, "Private Match", "Game Type");
  next_draw_section_header(c, 96, 192, 560, "Game type", 1u);

  const std::vector<ModeEntry> modes = lobby_mode_names(lobby_state, lobby_state.third_person_offered);
  const std::uint8_t current = lobby::lobby_selected_mode(lobby_state);
  const std::optional<std::string_view> focused = next_focused_name(core, entry);
  // Points into modes, so that vector must not change before the panel is drawn. It stays null,
  // and no panel appears, when no mode is current or focused.
  const ModeEntry* shown = nullptr;
  for (const ModeEntry& m : modes)
    if (m.index == current) shown = &m;

  for (std::size_t i = 0; i < modes.size(); ++i) {
    const ModeEntry& m = modes[i];
    const float y = 226 + 54 * static_cast<float>(i);
    // The name uses the lobby's index, not the row number i, which need not be equal.
    const bool on = focused == std::optional<std::string_view>("mode_" + std::to_string(m.index));
    if (on) shown = &m;
    // The icons move 32 to the left on the focused row: the mode icon is centred at 591 instead of
    // 623 and the tick at 554 instead of 586.
    const float e = on ? 604 : 636;
    if (m.available) {
      next_draw_list_row(c, {96, y, 560, 50}, m.name, on, std::nullopt);
      draw_mode_icon(c, mode_description(m.name), e - 13, y + 25, 37.7f, 26,
                     on ? kText : Colour{0.6627f, 0.6667f, 0.6235f, 0.7f});
    } else {
      next_draw_line(c, 120, y + 50, 656, y + 50, 1, {1, 1, 1, 0.1f});
      next_draw_text(c, 120, y + 11, {28, 0.01f, 1, false}, m.name, kDim, Align::Left);
      next_draw_image_region(c, {622.086f, y + 14.2f, 15.8271f, 21.6f}, kIcons, next_atlas_cell(kIcons, 6), kDim);
    }
    if (m.index == current)
      next_draw_image_region(c, {e - 64.257f, y + 14.2f, 28.514f, 21.6f}, kIcons, next_atlas_cell(kIcons, 8), kAccent);
  }
  const float n = static_cast<float>(modes.size());
  // The options follow the last row: with four modes the divider is at 256 + 216 = 472.
  if (!lobby::lobby_settings_locked(lobby_state)) {
    next_draw_label_divider(c, 96, 256 + 54 * n, 560, "Options");
    next_draw_tick_row(c, {96, 290 + 54 * n, 560, 50}, "Hardcore", lobby_state.hardcore ? "On" : "Off",
                       focused == std::optional<std::string_view>("mode_hardcore"));
  }
  if (shown) {
    const ModeDescription info = mode_description(shown->name);
    next_draw_frame_panel(c, {826, 192, 998, 440}, 84, 1);
    draw_mode_icon(c, info, 949, 315, 217.5f, 150, shown->available ? kAccent : kDim);
    next_draw_text(c, 874, 428, {56, 0.02f, 2, true}, shown->name, kText, Align::Left);
    next_draw_wrapped_text(c, 874, 504, 902, {22, 0, 0, false}, info.text, kMuted, 1.3f);
    const NextTextStyle note{19, 0.02f, 0, false};
    // Both notes use the same spot, so the one for an unavailable mode takes the place of the
    // hardcore one.
    if (!shown->available) next_draw_text(c, 874, 580, note, "Not available online yet.", kDim, Align::Left);
    else if (lobby_state.hardcore)
      next_draw_text(c, 874, 580, note, "Hardcore: a minimal HUD and less health.", kAmber, Align::Left);
  }
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace ui::frontend
