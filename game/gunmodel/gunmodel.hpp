#pragma once
// The gun-model plugin: the gun materials' shaders, the shared caches of
// the builder, and the reflection probe that gun surfaces with a specular
// map reflect: the nearest probe the main camera can see, chosen again when
// the camera has moved 16 inches.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace gunmodel {

struct GunModelPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// The probe to use from camera position `camera` among probe origins, trying
// the nearest eight in distance order (ties in list order) with `visible`;
// the nearest when none is visible; none for an empty list.
std::optional<std::size_t> choose_probe(std::span<const glm::vec3> probes, glm::vec3 camera,
                                        const std::function<bool(glm::vec3 from, glm::vec3 to)>& visible);

// The choice kept between frames.
struct ProbeChoice {
  std::optional<std::size_t> chosen;
  std::optional<glm::vec3> picked_at;
};

void assign_gun_probes(eng::World& world);

}  // namespace gunmodel
