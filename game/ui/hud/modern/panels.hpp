#pragma once
// The sprite-sheet HUD's five panels, drawn from the sprites of a sprite
// table: the compass rail with its heading letters, the minimap frame with
// its grid, the ammunition panel, the score panel with the match timer and
// the kill-feed row backdrop. Each draws one frame's entries and keeps no state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "game/ui/hud/modern/sprites.hpp"
#include "game/ui/hud/painter.hpp"

namespace ui::hud::modern {

// The map area of the frame (virtual units, codes 1/1).
inline constexpr ui::hud::UiRect kModernMapArea{12.0545f, 12.0545f, 103.8909f, 101.8909f, 1, 1};

// `heading`: the view's heading as a fraction of a turn, 0 north.
void modern_compass(ui::hud::HudPainter& p, const HudSpriteTable& t, float heading);
void modern_minimap_frame(ui::hud::HudPainter& p, const HudSpriteTable& t);

struct ModernAmmo {
  std::uint32_t bullets = 0, reserve = 0;
  std::int32_t magazine = 0;  // the definition's magazine size
  std::string weapon_name;
  std::vector<std::pair<std::string, std::uint32_t>> equipment;     // sprite name, count
  std::optional<std::pair<std::string, std::uint32_t>> weapon_icon;  // image name, count
};
// Whether the magazine counts as low: bullets x 4 at most the magazine size (1 for 0).
bool modern_ammo_low(std::uint32_t bullets, std::int32_t magazine);
void modern_ammo_panel(ui::hud::HudPainter& p, const HudSpriteTable& t, const ModernAmmo& ammo);
// The top of the ammunition panel's weapon-name plate, its highest part: a y
// measured from the bottom edge (negative), for what stands above the panel.
float modern_ammo_panel_top(const HudSpriteTable& t);

// The timer's text and whether it shows in the warning colour; none when the time is not finite.
std::optional<std::pair<std::string, bool>> modern_timer_text(float seconds_left);
void modern_scores(ui::hud::HudPainter& p, const HudSpriteTable& t, std::int32_t first, std::int32_t second,
                   std::string_view first_label, std::string_view second_label, float seconds_left);
void modern_kill_feed_row(ui::hud::HudPainter& p, const HudSpriteTable& t, float x, float y, float width, float opacity);

}  // namespace ui::hud::modern
