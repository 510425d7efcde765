#pragma once
// The gun model's shape points, kept on the entity that stands for a gun (a
// view-model root, a third-person body, a pickup) for the code that fits
// things to the gun's outline (the laser unit's mounting).
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace gunmodel {

// The gun model's vertex positions in the engine's axes and metres, in the
// model's own space (that of its bones' rest transforms), shared with the
// model record.
struct GunShape {
  std::shared_ptr<const std::vector<glm::vec3>> points;
};

}  // namespace gunmodel
