#pragma once
// Box-projected reflection probes for showcase screenshots: around each
// probe an axis-aligned box is fitted from ray casts against the map's
// collision, and written into every world material that uses the probe, so
// the world shader can look the probe up towards where the reflected ray
// leaves the room. Runs while a showcase preset is active and
// TARNWICK_PROBEBOX (or TARNWICK_REFLDEBUG) is exactly "1"; a material's
// boxes are used while its probe_box_min.w is 1 (a comparison run turns
// them off and on).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace probe_parallax {

struct FittedBox {
  glm::vec3 centre{0.0f};
  bool fitted = false;
  glm::vec3 lo{0.0f}, hi{0.0f};
};

// Distance to the first solid hit along a unit direction within `max`, or none.
using RayCast = std::function<std::optional<float>(glm::vec3 origin, glm::vec3 direction, float max)>;

// The box around one probe centre: per axis direction the seventh of nine
// depths of a small fan of rays (40 m for a ray that hits nothing); none
// fitted when two or more extents are under 5 cm (a probe in a wall).
FittedBox fit_probe_box(glm::vec3 centre, const RayCast& cast);

// Distinct probe centres (closer than 1 cm counts as the same), in order.
std::vector<glm::vec3> distinct_centres(std::span<const glm::vec3> centres);

// Once per map: the boxes fitted and written into the world materials.
void fit_probe_boxes(eng::World& world);

struct ProbeParallaxPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace probe_parallax
