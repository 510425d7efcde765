#pragma once
// Pointing at the world while the editor is open: the cursor's ray, the
// nearest placed object's box under it, and where a new object rests on a
// surface.
#include <optional>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace map_editor {

// The panel covers the left 330 logical pixels.
inline constexpr float kPanelWidth = 330.0f;
inline constexpr float kGridStep = 0.4064f;

struct CursorRay {
  glm::vec3 origin{0}, direction{0, 0, -1};
  glm::vec2 cursor{0};  // logical pixels
};
// The ray through the cursor (logical pixels, window size in logical
// pixels), or through the centre in pad mode; none over the panel, outside
// the window or when the direction has no length.
std::optional<CursorRay> cursor_ray(std::optional<glm::vec2> cursor, glm::vec2 window, bool pad_mode, float fov_y,
                                    glm::vec3 camera_position, glm::quat camera_rotation);

// The world distance to the entry point of a ray into an object's local box
// (min, max under the object's global matrix); none on a miss. An origin
// inside the box hits at 0.
std::optional<float> ray_hits_object_box(glm::vec3 origin, glm::vec3 direction, const glm::mat4& global, glm::vec3 min,
                                         glm::vec3 max);

// x and z to the nearest multiple of the grid step.
glm::vec3 snap_to_grid(glm::vec3 p);

// The rest pose on a surface point p with normal n of a model whose lowest
// local y is min_y, at scale s, turned by yaw about its up axis; the up axis
// is n when tilting is asked and n.y > 0.3, else straight up.
std::pair<glm::vec3, glm::quat> resting_transform(glm::vec3 p, glm::vec3 n, float min_y, float s, bool tilt, float yaw);

}  // namespace map_editor
