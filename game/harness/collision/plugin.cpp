#include "game/harness/collision/plugin.hpp"

#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "game/harness/collision/ray_check.hpp"
#include "game/state/phase.hpp"

namespace harness::collision {

void RayTestPlugin::build(eng::App& app) {
  // The check's rays are cast against the collision world.
  eng::needs<RayTestPlugin, eng::physics::PhysicsPlugin>(app);
  app.add_systems(eng::Update, ray_test).in_set(state::Step::Players).reads<eng::Time>();
}

}  // namespace harness::collision
