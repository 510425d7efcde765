#pragma once
// Lines drawn for one frame: systems add segments (and boxes, circles,
// spheres, crosses, arrows made of them) to the `Gizmos` resource; once a
// frame, after the update, they become one vertex-coloured unlit mesh on
// render layer 0 (thin crossed ribbons, 2 cm wide unless set), and the list
// is emptied for the next frame.
//
//   auto& g = world.resource_mut<eng::Gizmos>();
//   g.box(centre, rotation, size, {1, 0, 0, 1});
#include <cstdint>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/mesh.hpp"

namespace eng {

struct LineSegment {
  glm::vec3 a{0.0f}, b{0.0f};
  glm::vec4 color{1.0f};  // linear RGBA
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};

inline constexpr float kGizmoLineWidth = 0.02f;

struct Gizmos {
  std::vector<LineSegment> segments;
  float width = kGizmoLineWidth;  // metres

  void line(glm::vec3 a, glm::vec3 b, glm::vec4 color);
  // The twelve edges of a box of `size` centred on `centre`, turned by `rotation`.
  void box(glm::vec3 centre, glm::quat rotation, glm::vec3 size, glm::vec4 color);
  // A circle in the rotated xy plane (its normal the rotated +z), of `count` segments.
  void circle(glm::vec3 centre, glm::quat rotation, float radius, std::uint32_t count, glm::vec4 color);
  // Three circles about the axes.
  void sphere(glm::vec3 centre, float radius, std::uint32_t count, glm::vec4 color);
  // Three segments along the rotated axes, `half` each way.
  void cross(glm::vec3 centre, glm::quat rotation, float half, glm::vec4 color);
  // A shaft and a four-line head of length `tip`.
  void arrow(glm::vec3 start, glm::vec3 end, float tip, glm::vec4 color);
};

// Two crossed quads per segment, `width` wide, coloured per vertex.
Mesh line_mesh(std::span<const LineSegment> segments, float width = kGizmoLineWidth);

// Marks the entity that shows the frame's lines.
struct GizmoLines {};

// Turns the frame's segments into the lines' mesh, shown on one entity it
// spawns (in Last).
void draw_gizmo_lines(World& world);

// The Gizmos resource and the system that turns it into the lines' mesh
// (in Last); needs the render plugin's stores to draw, none runs headless.
struct GizmoPlugin : EnginePlugin {
  void build(App& app) override;
};

}  // namespace eng
