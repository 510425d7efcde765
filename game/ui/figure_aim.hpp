#pragma once
// Where a standing figure looks: the angles from its eyes to a point at chest
// height above another spot (the menus' figures; the HUD test aims with it).
#include <utility>

#include <glm/vec3.hpp>

namespace ui {

// (yaw, pitch) with which a figure at p, eyes 1.524 m up, looks at the
// point 1.143 m above t.
std::pair<float, float> figure_aim_angles(glm::vec3 p, glm::vec3 t);

}  // namespace ui
