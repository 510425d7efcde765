/*
 * Spawning queues, on one command buffer and in this order, the pawn with its bundle, a step that
 * fits its health to the world's rules, its five hit-location children and the LifeStarted event.
 * Serial numbers come from one atomic counter shared by the worlds of the process. The children
 * start with identity transforms; hitbox_pose works out their places from stance and lean alone
 * and keeps no state.
 */
#include "game/combat/pawn.hpp"

#include <atomic>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/match_rules.hpp"
#include "game/movement/mover.hpp"

namespace combat {
namespace {

std::atomic<std::uint32_t> g_next_id{1};

struct LocationShape {
  HitLocation location;
  bool sphere;
  glm::vec3 size;  // sphere: radius in x; box: full edges in inches
};
constexpr LocationShape kShapes[kHitLocationCount] = {
    {HitLocation::Head, true, {5.0f, 0, 0}},
    {HitLocation::Neck, true, {3.5f, 0, 0}},
    {HitLocation::Torso, false, {20.0f, 12.0f, 14.0f}},
    {HitLocation::TorsoLower, false, {18.0f, 10.0f, 13.0f}},
    {HitLocation::Legs, false, {16.0f, 34.0f, 12.0f}},
};

eng::physics::Shape location_shape(const LocationShape& s) {
  if (s.sphere) return eng::physics::Shape::sphere(s.size.x * kInch);
  // Shape::box takes half edges, so the full edges are halved while turned into metres: the
  // torso's 20 inches become 0.254.
  return eng::physics::Shape::box(s.size * (0.5f * kInch));
}

}  // namespace

bool same_side(const Pawn& a, const Pawn& b, std::uint8_t mode) {
  if (mode == kModeFreeForAll) return a.id == b.id;
  return a.team == b.team;
}

std::uint32_t peek_next_pawn_id() { return g_next_id.load(); }

eng::Entity spawn_pawn(eng::Commands& commands, std::string_view name, Team team, SpawnPlace place) {
  Pawn pawn;
  pawn.name = std::string(name);
  pawn.id = g_next_id.fetch_add(1);
  pawn.team = team;
  eng::Transform tf;
  tf.translation = glm::vec3(place[0], place[1] + kInch, place[2]);
  tf.rotation = glm::angleAxis(place[3], glm::vec3(0, 1, 0));
  const eng::Entity e =
      commands
          .spawn(eng::Name{pawn.name}, std::move(pawn), Health{100.0f, -100.0f}, movement::Mover{},
                 movement::MoveInput{}, movement::ViewAngles{place[3], 0.0f}, tf,
                 eng::Visibility::Inherited)
          .id();
  // Full health is the spawning world's match's (30 in hardcore), known
  // when the commands are applied.
  commands.run([e](eng::World& world) {
    // Runs after the queued spawn, so the entity already has its Health, and before LifeStarted,
    // so watchers see the final value.
    const float full = max_health(world);
    if (const Health* health = world.get<Health>(e); health && health->hp != full) world.get_mut<Health>(e)->hp = full;
  });
  spawn_hitboxes(commands, e);
  commands.trigger(LifeStarted{e});
  return e;
}

void spawn_hitboxes(eng::Commands& commands, eng::Entity pawn) {
  for (const LocationShape& s : kShapes)
    commands.spawn(Hitbox{pawn, s.location}, eng::physics::Collider{location_shape(s)},
                   eng::physics::CollisionLayers{kHitboxLayer, 0}, eng::Transform{}, eng::ChildOf{pawn});
}

eng::Transform hitbox_pose(HitLocation location, std::uint8_t stance, float lean) {
  glm::vec3 h, b, g;
  const bool prone = stance > 1;
  if (stance == 0) {
    h = {0, 65 * kInch, 0}, b = {0, 43 * kInch, 0}, g = {0, 17 * kInch, 0};
  } else if (stance == 1) {
    h = {0, 45 * kInch, 0}, b = {0, 28 * kInch, 0}, g = {0, 10 * kInch, 0};
  } else {
    h = {0, 10 * kInch, -30 * kInch}, b = {0, 8 * kInch, -10 * kInch}, g = {0, 6 * kInch, 20 * kInch};
  }
  // Full lean moves the head 16 inches sideways and 2 down, and the body point 0.4 as far
  // sideways; the legs stay. Standing at lean -0.5, the head is at x -8, y 64 inches.
  h.x = 16 * kInch * lean;
  h.y -= 2 * kInch * std::fabs(lean);
  b.x = 0.4f * 16 * kInch * lean;

  eng::Transform tf;
  switch (location) {
    case HitLocation::Head: tf.translation = h; break;
    case HitLocation::Neck: tf.translation = 0.64f * h + 0.36f * b; break;
    case HitLocation::Torso:
    case HitLocation::TorsoLower: {
      // Both torso boxes sit on the line from body to head: upright, 43 + 5 = 48 and 43 - 6 = 37
      // inches. If the two points met, the inverse length would be infinite and the body point is
      // used instead.
      const float inv = 1.0f / glm::length(h - b);
      const bool upper = location == HitLocation::Torso;
      if (std::isfinite(inv) && inv > 0.0f) {
        const glm::vec3 u = (h - b) * inv;
        tf.translation = upper ? b + 5 * kInch * u : b - 6 * kInch * u;
      } else {
        tf.translation = b;
      }
      break;
    }
    case HitLocation::Legs: tf.translation = g; break;
  }
  // A quarter turn about x lays the boxes' y edge along z.
  if (prone && location != HitLocation::Head) tf.rotation = glm::quat(0.70710677f, 0.70710677f, 0.0f, 0.0f);
  return tf;
}

}  // namespace combat
