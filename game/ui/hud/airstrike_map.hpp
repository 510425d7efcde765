#pragma once
// The airstrike location map: while the local player chooses where an
// airstrike lands, the level's map fills a square in the middle of the view
// with the player, the living team-mates and, under the cursor, a ring the
// size of the strike; a click on it calls the strike in, a right click
// cancels. Also the map geometry the laptop screen shares: world points to
// map fractions and back.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/painter.hpp"

namespace eng {
class World;
}

namespace ui::hud {

// (u, v) of a world point (metres) on the map image: u eastwards, v southwards, 0..1 across it.
glm::vec2 map_fraction(const Minimap& m, glm::vec3 metres);
// The ground spot (engine x, z in metres) at map fraction (u, v), each clamped to 0..1 (not a number: 0).
glm::vec2 map_spot(const Minimap& m, float u, float v);
// The map's rotation angle atan2(north.y, north.x).
float map_angle(const Minimap& m);
// An icon's turn on the map for a pawn's yaw: r minus the yaw turned a quarter and wrapped into -pi..pi.
float map_icon_turn(float r, float yaw);

struct AirstrikeMapPawn {
  std::uint8_t side = 0;
  bool dead = false;
  glm::vec3 position{0.0f};
  float yaw = 0;
};
struct AirstrikeMapView {
  glm::vec3 player{0.0f};
  float yaw = 0;
  std::uint8_t side = 0;
  bool free_for_all = false;
  std::vector<AirstrikeMapPawn> pawns;  // every player pawn, the viewer among them
  std::optional<glm::vec2> cursor;      // in the view's pixels, none when absent or outside the window
};
// The overlay itself (the caller checks when it shows).
void draw_airstrike_map(HudPainter& p, const Minimap& m, const AirstrikeMapView& view);

// The HUD draw's step: slot 0, a minimap, a player, no laptop screen and a
// selection open; marks the inputs' `airstrike_map_drawn` when it draws.
void hud_airstrike_map(HudPainter& p, const HudInputs& in);

// Where a click in the window (logical pixels) lands on the flat map: none
// outside the click square (-200, -200, 400, 400 about the centre), else the
// map fraction within the map square, clamped to its edges.
std::optional<glm::vec2> airstrike_click_fraction(const ScreenMap& map, glm::vec2 cursor);

// Calls the pawn's airstrike in on the ground below map fraction (u, v),
// with the pawn's height as the reference; false when the pawn has no
// position or streak input.
bool airstrike_call_at(eng::World& world, eng::Entity pawn, const Minimap& minimap, glm::vec2 fraction);

// The flat map's click handler: picks the target or cancels the selection.
void airstrike_map_click(eng::World& world);

}  // namespace ui::hud
