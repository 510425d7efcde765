/*
 * Moves thrown grenades from request to detonation. spawn_thrown_grenades drains the throws in
 * Pending into LiveGrenade entities; grenade_flight then steps each one under gravity, bounces it
 * off world geometry and, when its time is up, queues a DetonationRequest in the same Pending
 * resource. Nothing here applies damage or effects to pawns. Speeds and positions are in metres,
 * and the bounce factors come from the grenade's definition, chosen by the surface hit.
 */
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/collision/collision.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/terrain/surfaces.hpp"

namespace grenades {
namespace {

constexpr std::uint32_t kWorldMask = collision::kMaskWorld;
constexpr float kGravity = 20.32f;  // 800 in/s²

// The grenade's model under it, when the zones hold one.
void spawn_model(eng::World& world, eng::Entity grenade, const std::string& name) {
  if (name.empty()) return;
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // Without one of these stores the grenade simply has no model; it still flies and goes off.
  if (!content || !meshes || !materials || !images || !ibp) return;
  auto model =
      models::spawn_zone_model(*content, name, {*meshes, *materials, *images, *ibp, models::asset_records_of(world)});
  if (!model) return;
  eng::Commands commands = world.commands();
  models::Skeleton skeleton;
  models::spawn_skeleton(commands, skeleton, {std::nullopt, model, grenade, std::nullopt, true});
  commands.insert(grenade, std::move(skeleton));
}

}  // namespace

// Splits the velocity at the surface: the part along it is scaled by parallel, the part into it is
// reversed and scaled by perpendicular. With n pointing up, (3, -4, 0) at 0.5 and 0.25 becomes
// (1.5, 1, 0).
glm::vec3 bounce_velocity(glm::vec3 v, glm::vec3 n, float parallel, float perpendicular) {
  const float s = glm::dot(v, n);
  return (v - n * s) * parallel - n * s * perpendicular;
}

void spawn_thrown_grenades(eng::World& world) {
  std::vector<ThrowRequest> requests = std::move(world.resource_mut<Pending>().throws);
  world.resource_mut<Pending>().throws.clear();
  for (const ThrowRequest& r : requests) {
    combat::LiveGrenade live;
    live.thrower = r.thrower;
    live.velocity = r.velocity;
    live.explode_at = r.explode_at;
    live.release = static_cast<std::uint8_t>(r.release);
    live.kind = r.kind;
    // A velocity of exactly zero means the grenade is placed rather than thrown: it starts at
    // rest, and grenade_flight only watches its time.
    live.resting = r.velocity.x == 0.0f && r.velocity.y == 0.0f && r.velocity.z == 0.0f;
    live.spin = live.resting ? glm::vec3(0.0f) : glm::vec3(9, 2, 5);
    const eng::Entity e = world.commands()
                              .spawn(eng::Name{"grenade"}, eng::Transform::from_translation(r.position),
                                     eng::Visibility::Inherited, live)
                              .id();
    if (const GrenadeDef* def = world.resource<GrenadeDefs>().find(r.kind)) spawn_model(world, e, def->model);
  }
}

void grenade_flight(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float dt = time.delta_secs();
  const float now = time.elapsed_secs();
  const auto& defs = world.resource<GrenadeDefs>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto* bank = world.try_resource<audio::bank::SoundBank>();
  // Entities are gathered first, so that the loop below can write components and despawn without
  // disturbing a running query.
  std::vector<eng::Entity> grenades;
  for (auto [e, g, tf] : world.query<const combat::LiveGrenade, const eng::Transform>()) grenades.push_back(e);

  std::vector<DetonationRequest> detonations;
  std::vector<std::pair<std::string, glm::vec3>> sounds;
  for (eng::Entity e : grenades) {
    // Works on copies; a path that keeps the grenade must write them back, or the step is lost.
    combat::LiveGrenade g = *world.get<combat::LiveGrenade>(e);
    eng::Transform tf = *world.get<eng::Transform>(e);
    const bool smoke = g.kind == static_cast<std::uint8_t>(GrenadeKind::Smoke);
    if (now >= g.explode_at) {
      // Smoke waits until it has come to rest, or at most 60 s past its time. It then goes off
      // once and explode_at is moved on by kSmokeTime, so the grenade stays until that second
      // deadline and is removed without another detonation.
      if (smoke && !g.went_off) {
        if (g.resting || now >= g.explode_at + 60.0f) {
          detonations.push_back({g.thrower, tf.translation, g.kind, static_cast<Release>(g.release)});
          g.went_off = true;
          g.explode_at = now + kSmokeTime;
        }
      } else {
        if (!smoke) detonations.push_back({g.thrower, tf.translation, g.kind, static_cast<Release>(g.release)});
        world.commands().despawn(e);
        continue;
      }
    }
    const GrenadeDef* def = defs.find(g.kind);
    // Still written back, because went_off and explode_at may have changed just above.
    if (g.resting || !def) {
      world.set_if_changed(e, g);
      continue;
    }
    // Gravity is added before the step is taken, so the move below already uses the new velocity.
    g.velocity.y -= kGravity * dt;
    const glm::vec3 d = g.velocity * dt;
    const glm::vec3 turn = g.spin * dt;
    const glm::quat spin = glm::angleAxis(turn.z, glm::vec3(0, 0, 1)) * glm::angleAxis(turn.y, glm::vec3(0, 1, 0)) *
                           glm::angleAxis(turn.x, glm::vec3(1, 0, 0));
    // Multiplying from the left turns the grenade about its parent's axes, not its own tilted
    // ones.
    tf.rotation = spin * tf.rotation;
    const float len = glm::length(d);
    // A zero or non-finite step has no direction to cast along; the velocity and rotation are kept
    // and the position stays.
    if (!(len > 0.0f) || !std::isfinite(len)) {
      world.set_if_changed(e, g);
      world.set_if_changed(e, tf);
      continue;
    }
    const glm::vec3 dir = d / len;
    // The ray reaches 0.0508 m beyond the step, so a surface is met before the grenade's centre
    // gets to it.
    const std::optional<eng::physics::RayHit> hit =
        spatial.cast_ray({tf.translation, dir, len + 0.0508f, true}, eng::physics::QueryFilter::layers(kWorldMask));
    if (!hit) {
      tf.translation += d;
    } else {
      const glm::vec3 n = hit->normal;
      std::string_view surface = "default";
      if (const auto* faces = world.get<collision::Surfaces>(hit->entity))
        surface = collision::surface_name_for_hit(*faces, n);
      // A surface name without an index uses the bounce factors in row 0.
      const std::size_t i = terrain::surface_index(surface).value_or(0);
      const glm::vec3 v = g.velocity;
      g.velocity = bounce_velocity(v, n, def->parallel_bounce[i], def->perpendicular_bounce[i]);
      // Stops 0.0508 m short of the hit and then lifts 0.0127 m off the surface. The clamp keeps a
      // grenade that is already closer than that from being pushed backwards.
      tf.translation += dir * std::max(hit->distance - 0.0508f, 0.0f) + n * 0.0127f;
      // Judged by the speed before the bounce, so slow final hops make no sound. A surface without
      // its own alias in the bank, or a missing bank, falls back to the default sound.
      if (glm::length(v) > 1.524f) {
        std::string alias = "grenade_bounce_" + std::string(surface);
        if (!bank || !audio::bank::sound_bank_lookup(*bank, alias)) alias = "grenade_bounce_default";
        sounds.emplace_back(std::move(alias), tf.translation);
      }
      // Comes to rest only on ground tilted less than about 45 degrees and when the speed left
      // after the bounce is under 0.508 m/s; on steeper faces it keeps moving.
      if (n.y > 0.7f && glm::length(g.velocity) < 0.508f) {
        g.resting = true;
        g.velocity = glm::vec3(0.0f);
        g.spin = glm::vec3(0.0f);
      }
    }
    world.set_if_changed(e, g);
    world.set_if_changed(e, tf);
  }
  auto& pending = world.resource_mut<Pending>();
  // Appended rather than assigned, so detonations already waiting in Pending are kept.
  pending.detonations.insert(pending.detonations.end(), detonations.begin(), detonations.end());
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (auto& [alias, at] : sounds) sfx.play(alias, at);
}

}  // namespace grenades
