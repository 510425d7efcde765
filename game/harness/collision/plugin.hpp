#pragma once
// The collider check's rays (TARNWICK_RAYTEST): the system waits for its
// moment and acts only with its switch.
#include "engine/core/app.hpp"

namespace harness::collision {

struct RayTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::collision
