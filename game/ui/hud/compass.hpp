#pragma once
// The heading displays: the compass strip centred at the top of a match view
// (ticks, direction letters, degree numbers, the heading and enemy markers)
// and the campaign's small heading tape at the bottom centre with the
// current objective's mark.
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// Heading fraction (0 north, clockwise) of a facing yaw, with north `n`.
float compass_heading(glm::vec2 n, float yaw);
// Bearing fraction of direction `d` (inches in the outside game's plane).
float compass_bearing(glm::vec2 n, glm::vec2 d);
// The strip x of a bearing at heading `heading_deg`.
float compass_x(float bearing_deg, float heading_deg, float span, float width);
// Whole number, halves away from zero, as the compass rounds.
float compass_round(float v);

struct CompassInputs {
  glm::vec2 north{1, 0};
  glm::vec3 player{0.0f};
  float yaw = 0;
  // Enemy marks: position (metres) and alpha, in drawing order.
  std::vector<std::pair<glm::vec3, float>> enemies;
};
void hud_compass_draw(HudPainter& p, const CompassInputs& in);

// The campaign tape; `objective` is the current objective's point in the outside game's inches.
void hud_heading_tape_draw(HudPainter& p, glm::vec2 north, float yaw, glm::vec3 player,
                           std::optional<glm::vec2> objective);

}  // namespace ui::hud
