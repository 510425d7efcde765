#pragma once
// The minimap's marks in the upper left of the match HUD (the map picture
// itself is a UI node with the compass material; its values come back as a
// MinimapView): the classic frame and heading tape, the players' blips, the
// enemy and UAV pings, the UAV sweep line, the objective icons and the
// player's arrow, all placed by one projection into compass space.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/painter.hpp"

namespace match {
struct Objectives;
}

namespace ui::hud {

// Engine metres (x, z) as the outside game's inches.
glm::vec2 harnak_inches(glm::vec3 metres);

// Where the minimap sits (virtual units, codes 1/1) and how it is turned.
struct MinimapFrame {
  float x = 0, y = 0, w = 0, h = 0;
  glm::vec2 centre{0}, half{0};
  float k = 1;  // height / 102
};
MinimapFrame minimap_frame(bool modern);

struct MinimapOrientation {
  glm::vec2 facing{0, 1};  // the player's facing in the outside game's plane
  glm::vec2 d{0, -1};      // the map's facing in image space (x east, y south)
  float heading = 0;       // 0 north, 0.25 east, 0.5 south, 0.75 west
};
MinimapOrientation minimap_orientation(const Minimap& m, float yaw, bool rotate);

// A world point (inches) relative to the player (inches) in compass space.
glm::vec2 minimap_project(const Minimap& m, const MinimapOrientation& o, float range, glm::vec2 point,
                          glm::vec2 player);
// Inside the rounded square of roundness `round` (0 square, 1 circle).
bool minimap_inside(glm::vec2 p, float round);
// The angle of a compass-space direction from up towards the right.
float compass_angle(glm::vec2 p);

// The heading tape's pieces as (start, end) of the image's turn fraction.
std::vector<std::array<float, 2>> heading_tape_pieces(float heading);

// When a UAV ping at compass height `py` shows, for a sweep started at `start` lasting `sweep_time`.
float uav_reveal_time(float start, float sweep_time, float py);

// One pawn as the minimap sees it.
struct MinimapPawn {
  glm::vec3 position{0.0f};
  float yaw = 0;
  bool enemy = false, dead = false, viewer = false;
};
struct MinimapInputs {
  glm::vec3 player{0.0f};
  float yaw = 0;
  std::vector<MinimapPawn> pawns;
  std::vector<std::pair<TimedPoint, bool>> enemy_pings;  // with whether its pawn is dead
  std::vector<TimedPoint> uav_pings;
  bool sweep_active = false;
  float sweep_start = 0;
  bool targets = false;  // practice targets are listed
  bool modern = false, rotate = true;
  float now = 0;
  const match::Objectives* objectives = nullptr;  // the mode's, when it has one
  std::uint8_t team = 0;                          // the viewer's
};
// The context of `hud_minimap_blips`.
struct BlipContext {
  glm::vec2 centre{0}, half{0};
  float width = 0;
  bool modern = false;
};
void hud_minimap_blips(HudPainter& p, const BlipContext& ctx, std::string_view image, float px, float py, float size,
                       float rotation, float alpha);
// The tint of a blip kind ("player", "friendly", "enemy").
Rgb hud_minimap_tint(std::string_view kind);

// Draws the marks and returns the node's values.
MinimapView hud_minimap_draw(HudPainter& p, const Minimap& m, const MinimapInputs& in);

}  // namespace ui::hud
