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

#include "game/hint_font/hint_font.hpp"
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/node.hpp"

namespace ui::hud::hints {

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
  // The spectator watches the match: its own boxes stand where the hint would.
  bool spectating = false;
};
bool controls_hint_shown(const ControlsHintFacts& f);

// Resource: the start's switches the hints follow, read when the plugin is
// built so that each app has its own. `shot_run`: the screenshot tour runs
// (TARNWICK_SHOT), which films without the controls hint.
struct HintSwitches {
  bool shot_run = false;
};
// Resource: a harness that photographs the match keeps the controls hint
// out of its pictures, as the screenshot tour does (nobody clicks into a
// scripted run, so the mouse stays free and the hint would cover the view).
struct PhotographedRun {};

// What decides the cover hint: cover play on, a spot to take and not yet in
// cover, a keyboard-and-mouse player alone on the screen.
struct CoverHintFacts {
  bool cover_play = false, available = false, in_cover = false, pad_active = false;
  unsigned local_players = 1;
};
bool cover_hint_shown(const CoverHintFacts& f);


void hud_controls_hint(eng::World& world);
void hud_hint_update(eng::World& world);
void hud_hint_mantle_update(eng::World& world);
void hud_hint_cover_update(eng::World& world);

struct HudPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui::hud::hints

namespace ui::hud {

// The HUD's systems the menus' plugin adds in its build, each at its place,
// ordered against the menus' systems handed to them: the HUD's set-up on
// entering a match (after the match's menus content is loaded), the HUD's
// frame (after the menus are drawn, before the UI is drawn) and the supply
// reveal's panel (before the UI is drawn). `exists`: whether the menus run.
void add_ingame_setup(eng::App& app, eng::SystemFn content_load, bool (*exists)(const eng::World&));
void add_hud_frame(eng::App& app, eng::SystemFn menu_draw, eng::SystemFn ui_draw, bool (*exists)(const eng::World&));
void add_supply_reveal(eng::App& app, eng::SystemFn ui_draw, bool (*exists)(const eng::World&));

}  // namespace ui::hud
