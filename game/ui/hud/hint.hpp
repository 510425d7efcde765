#pragma once
// The hint overlay of every match, apart from the outside game's HUD: the
// controls hint for a keyboard-and-mouse player while the mouse is free,
// and the context hints for a possible mantle and for cover to take.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/node.hpp"

namespace hud {

struct HintText {};
struct MantleHint {};
struct CoverHint {};

inline constexpr std::string_view kControlsText =
    "Click to play  |  WASD move, Shift sprint, Space jump, C crouch, Ctrl prone\n"
    "LMB fire, RMB aim, R reload, Tab scores, Esc release mouse\n"
    "B switch Bodycam / Harnak gunplay";

// What decides the controls hint.
struct ControlsHintFacts {
  bool cursor_grabbed = false, menu_open = false, pad_active = false, selecting_airstrike = false;
  unsigned local_players = 1;
  bool hub = false, campaign = false, shot_run = false;
};
bool controls_hint_shown(const ControlsHintFacts& f);

// What decides the cover hint: cover play on, a spot to take and not yet in
// cover, a keyboard-and-mouse player alone on the screen.
struct CoverHintFacts {
  bool cover_play = false, available = false, in_cover = false, pad_active = false;
  unsigned local_players = 1;
};
bool cover_hint_shown(const CoverHintFacts& f);

// The hint font: one process-wide slot, empty until the start-up load finds
// the front end's font file; while empty the engine's default font serves.
std::optional<eng::FontId> hint_font();
void set_hint_font(std::optional<eng::FontId> font);
// The TextFont of hint lines and the spectator's boxes: the hint font when set.
eng::TextFont hint_text_font(float size);
// Where the hint font is read from: the Windows folder's "Fonts/bahnschrift.ttf"
// when WINDIR is set and not empty; none elsewhere.
std::optional<std::filesystem::path> hint_font_path(const std::optional<std::string>& windir);
// Start-up: loads the hint font into the UI's fonts once (nothing without the file).
void hud_hint_font_load(eng::World& world);

void hud_controls_hint(eng::World& world);
void hud_hint_update(eng::World& world);
void hud_hint_mantle_update(eng::World& world);
void hud_hint_cover_update(eng::World& world);

struct HudPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace hud
