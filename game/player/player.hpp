#pragma once
// The player plugin: what ties each local player (one per split-screen
// slot) to the screen. Per slot a world camera, a view-model camera drawing
// over it and a view-model sun are spawned at match start; split screen
// cuts the window into the slots' viewports; the mouse cursor is grabbed by
// a click and freed by Escape; the view, input, lean test and camera
// systems are registered here.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/frame.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/step.hpp"

namespace player {

// The stance each local slot has toggled to (0 standing, 1 crouched,
// 2 prone); slots above 3 use entry 3.
struct StanceToggle {
  std::array<std::uint8_t, 4> slots{0, 0, 0, 0};
  std::uint8_t& at(std::uint64_t slot) { return slots[slot > 3 ? 3 : slot]; }
  friend bool operator==(const StanceToggle&, const StanceToggle&) = default;
};

// The tick as a float, kept within [limit - 15, limit]: how far back a
// lag-compensated hit test may rewind.
float clamp_within_15_below(std::uint32_t tick, float limit);

// The start field of view in degrees: the override clamped to 10..120 when
// positive and finite, else the applied field of view.
float start_fov_degrees(float override_degrees, float applied_fov);

// A slot's rectangle in window fractions (left, top, right, bottom) for n
// local players.
struct SlotRect {
  float left = 0, top = 0, right = 1, bottom = 1;
};
SlotRect slot_rect(std::uint32_t players, std::uint64_t slot);
// The rectangle in physical pixels of a window of `size`; never 0 pixels wide or high.
eng::render::Viewport slot_viewport(SlotRect rect, glm::uvec2 size);

// The render layers a slot's world camera sees in split screen: 0, 35 + i,
// 40 + i and 31 + j for every other slot j.
std::uint64_t split_world_layers(std::uint32_t players, std::uint64_t slot);

// Run conditions of the cursor grab.
bool no_menu_open(const eng::World& world);
bool look_editor_closed(const eng::World& world);

void spawn_player_cameras(eng::World& world);
void split_viewports(eng::World& world);
void grab_cursor(eng::World& world);

struct PlayerPlugin : eng::Plugin {
  void build(eng::App& app) override;
  void finish(eng::App& app) override;
};

}  // namespace player
