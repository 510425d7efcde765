/*
 * Advances the moving clutter bodies once per update while the game state is InGame. The step
 * works on a body's world box centre and reaches the physics world through a ray-cast callback,
 * which reports a miss when there is no spatial query; the centre's shift is then carried over to
 * the entity's transform.
 */
#include "game/clutter/clutter.hpp"

#include <glm/geometric.hpp>

#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/state/game_state.hpp"

namespace clutter {

void simulate_clutter(eng::World& world) {
  const float dt = world.resource<eng::Time>().delta_secs();
  const auto* spatial = world.try_resource<eng::physics::SpatialQuery>();
  auto cast = [&](glm::vec3 from, glm::vec3 dir, float length) -> std::optional<GroundHit> {
    if (!spatial) return std::nullopt;
    auto hit = spatial->cast_ray({from, dir, length, true}, eng::physics::QueryFilter::layers(kWorldMask));
    if (!hit) return std::nullopt;
    return GroundHit{hit->distance, hit->normal};
  };
  std::vector<eng::Entity> resting;
  for (auto [e, body, moving, tf] : world.query<Body, eng::Mut<Moving>, eng::Mut<eng::Transform>>()) {
    const glm::vec3 centre = tf.translation + tf.rotation * body.center;
    const glm::vec3 next = clutter_step(body, moving, centre, dt, cast);
    tf.translation += next - centre;
    const float spin = glm::length(moving.angular);
    if (spin > 0.0f && moving.state == 0)
      tf.rotation = glm::normalize(glm::angleAxis(spin * dt, moving.angular / spin) * tf.rotation);
    if (moving.state == 2) resting.push_back(e);
  }
  // Removal waits until the query loop has ended, because taking Moving off an entity changes the
  // set that loop walks over.
  for (eng::Entity e : resting) world.remove<Moving>(e);
}

void ClutterPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, simulate_clutter).run_if(eng::in_state(GameState::InGame));
}

}  // namespace clutter
