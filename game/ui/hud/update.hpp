#pragma once
// The HUD's per-frame update and its registration: one HUD view per local
// player, each view's draw moved into its part of the window, and the
// frame's entries left in the first view's record for the UI draw.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/ui/hud/draw.hpp"

namespace ui::hud {

// A view's part of the window as shares (left, top, right, bottom); none past the players.
std::optional<std::array<float, 4>> hud_view_share(std::uint32_t players, std::uint32_t view);

// The primary window's size in logical pixels (the UI's default target without one, else 640 by 480).
std::pair<float, float> logical_window_size(const eng::World& world);

// The process-wide switches the HUD draw reads, as they stand this frame.
HudSwitches hud_read_switches(const eng::World& world);

void hud_update(eng::World& world);

// Installs the HUD's records and systems (called from the UI plugin's build).
void hud_register(eng::App& app);

}  // namespace ui::hud
