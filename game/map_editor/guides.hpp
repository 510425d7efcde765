#pragma once
// The editor's guides: while the editor is open, outlines of what the
// layout holds are drawn each frame as lines (a box around every placed
// object, pulsing for the selected one; marks for lamps, effects and spawn
// points; the preview box of a special object being placed; red boxes
// around the map's own models the layout hides; the pad's aim mark and the
// brush circle).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/lines.hpp"
#include "game/map_editor/editor.hpp"

namespace map_editor {

// An sRGB colour with alpha as the line list's linear one.
glm::vec4 srgb_colour(float r, float g, float b, float a);

// The box of local bounds under scale, rotation and translation: (centre,
// size), each size component at least 0.01.
std::pair<glm::vec3, glm::vec3> oriented_box(glm::vec3 min, glm::vec3 max, glm::vec3 scale, glm::quat rotation,
                                             glm::vec3 translation);

struct GuidePlaced {
  std::size_t index = 0;
  glm::vec3 translation{0}, scale{1};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 min{0}, max{0};  // its ObjectBounds
};
struct GuideSurface {
  glm::vec3 point{0}, normal{0, 1, 0};
};
struct GuideInputs {
  const Editor* editor = nullptr;
  std::span<const LayoutObject> objects;
  std::span<const GuidePlaced> placed;
  // The ghost entity's transform (translation, rotation, scale), when it has one.
  std::optional<std::tuple<glm::vec3, glm::quat, glm::vec3>> ghost;
  float now = 0;
  bool pad_mode = false, shift = false, alt = false;
  std::optional<GuideSurface> surface;  // under the cursor ray (the centre in pad mode)
};

// Adds the frame's guides; nothing while the editor is closed.
void draw_guides(const GuideInputs& in, eng::Gizmos& gizmos);

}  // namespace map_editor
