/*
 * Turns launch messages into moving explosive entities and steps them until they burst, stick or
 * go dead. launch_explosives holds a launch back by its weapon's fire delay, then spawns an
 * Explosive with the velocity and rotation from launch_pose. fly_explosives casts a ray over one
 * frame's motion and moves the round on, or ends its flight as a blast, a dud or an armed charge.
 * Definitions give speeds and arming distance in inches, the world runs in metres, and kInch
 * converts between them.
 */
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/layers.hpp"
#include "game/fx/records/request.hpp"
#include "game/combat/combat.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/lookups.hpp"
#include "game/explosives/explosives.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/movement/mover.hpp"
#include "game/ostvald/ostvald.hpp"

namespace explosives {
namespace {

constexpr float kInch = 0.0254f;
constexpr float kGravity = 20.32f;
constexpr std::uint32_t kFlyingMask = collision::kMaskWorldShotClipHitbox;
constexpr std::uint32_t kPlacedMask = collision::kMaskWorld;

// Carries a model's +X axis onto -Z, the axis look_rotation aims, so a flying model built along +X
// points where it travels.
const glm::quat kQuarterTurnY = glm::angleAxis(std::numbers::pi_v<float> / 2, glm::vec3(0, 1, 0));

glm::vec3 flat_forward(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }

bool flies(weapons::ExplosiveKind k) { return k == weapons::ExplosiveKind::Rocket || k == weapons::ExplosiveKind::Launched; }

// Failure here is quiet: with an empty name, missing asset stores or content not ready, the
// explosive stays in the world without a model and still flies.
void spawn_model(eng::World& world, eng::Entity e, const std::string& name) {
  if (name.empty()) return;
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  if (!meshes || !materials || !images || !ibp) return;
  content::Content* from = nullptr;
  std::string model = name;
  if (name.starts_with("ulkor/")) {
    // A model of the Ostvald content, once its loader has finished, under
    // the name its zones give it.
    auto* slot = world.try_resource_mut<ostvald::MatchContent>();
    if (!slot || !ostvald::ostvald_gun_content(*slot) || !slot->content || !slot->content->zones) return;
    from = slot->content.get();
    auto canonical = gunmodel::zone_model_name_canonical(*from->zones, std::string_view(name).substr(6));
    if (!canonical) return;
    model = *canonical;
  } else {
    from = world.try_resource_mut<content::Content>();
  }
  if (!from) return;
  auto built =
      models::spawn_zone_model(*from, model, {*meshes, *materials, *images, *ibp, models::asset_records_of(world)});
  if (!built) return;
  eng::Commands commands = world.commands();
  models::Skeleton skeleton;
  models::spawn_skeleton(commands, skeleton, {std::nullopt, built, e, std::nullopt, true});
  commands.insert(e, std::move(skeleton));
}

// The float is the clock time, in seconds, at which the launch falls due, not the delay left.
struct PendingLaunches {
  std::vector<std::pair<float, weapons::Launch>> entries;
};

}  // namespace

// Builds an orthonormal basis whose -Z is the direction, which need not be unit length. A zero,
// infinite or NaN direction falls back to -Z, giving no rotation.
glm::quat look_rotation(glm::vec3 direction) {
  glm::vec3 f(0, 0, -1);
  const float len = glm::length(direction);
  if (len > 0.0f && std::isfinite(len)) f = direction / len;
  glm::vec3 up(0, 1, 0);
  // Straight up or down, the world's up is parallel to f and the cross product below would have no
  // length to normalize. The substitute, +Z or -Z, keeps x at (1, 0, 0) in both cases.
  if (glm::length(glm::cross(up, f)) < 1e-6f) up = glm::vec3(0, 0, f.y > 0 ? 1 : -1);
  const glm::vec3 z = -f;
  const glm::vec3 x = glm::normalize(glm::cross(up, z));
  const glm::vec3 y = glm::cross(z, x);
  return glm::quat_cast(glm::mat3(x, y, z));
}

// d sets speed as well as heading, so def.speed holds for a unit vector: 1000 inches a second
// gives 25.4 m/s. Of the shooter's velocity vs, a rocket takes all, launched and sticky rounds the
// part along d, a claymore none.
LaunchPose launch_pose(const weapons::ExplosiveDef& def, glm::vec3 d, float yaw, glm::vec3 vs) {
  const glm::vec3 f = flat_forward(yaw);
  const glm::vec3 thrown =
      d * def.speed * kInch + glm::vec3(0, def.speed_up * kInch, 0) + f * def.speed_forward * kInch;
  LaunchPose p;
  switch (def.kind) {
    case weapons::ExplosiveKind::Rocket: p.velocity = vs + d * def.speed * kInch; break;
    case weapons::ExplosiveKind::Launched:
    // Clamped at zero so that backing away does not slow the throw: 5 m/s along d adds 5, 5 m/s
    // against it adds nothing.
    case weapons::ExplosiveKind::Sticky: p.velocity = thrown + d * std::max(0.0f, glm::dot(vs, d)); break;
    case weapons::ExplosiveKind::Claymore: p.velocity = thrown; break;
  }
  // Placed charges stay upright whatever the pitch; yaw plus a quarter turn lines their +X up with
  // flat_forward.
  if (flies(def.kind)) p.rotation = look_rotation(d) * kQuarterTurnY;
  else p.rotation = glm::angleAxis(yaw + std::numbers::pi_v<float> / 2, glm::vec3(0, 1, 0));
  return p;
}

void launch_explosives(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto& pending = world.local<PendingLaunches>();
  {
    const auto& defs = world.resource<weapons::ExplosiveDefs>();
    for (const weapons::Launch& l : world.read<weapons::Launch>()) {
      const weapons::ExplosiveDef* def = defs.find(l.weapon);
      pending.entries.emplace_back(now + (def ? def->fire_delay : 0.0f), l);
    }
  }
  auto [due, later] = split_due_entries(std::move(pending.entries), now);
  pending.entries = std::move(later);
  for (auto& [when, l] : due) {
    const weapons::ExplosiveDef* found = world.resource<weapons::ExplosiveDefs>().find(l.weapon);
    if (!found) continue;
    const weapons::ExplosiveDef def = *found;
    glm::vec3 vs(0.0f);
    // Read when the launch falls due, so the shooter may be gone by then and the round inherits no
    // velocity; origin and direction are still those in the message.
    if (world.is_alive(l.shooter))
      if (const auto* mover = world.get<movement::Mover>(l.shooter)) vs = mover->velocity;
    const LaunchPose pose = launch_pose(def, l.direction, l.yaw, vs);
    Explosive x;
    x.weapon = l.weapon;
    x.owner = l.shooter;
    x.velocity = pose.velocity;
    x.launched_at = now;
    // With no trail effect the trail counts as started, so fly_explosives does not ask for an
    // effect with an empty name.
    x.trail_started = def.trail_effect.empty();
    eng::Transform tf = eng::Transform::from_translation(l.origin);
    tf.rotation = pose.rotation;
    const eng::Entity e =
        world.commands().spawn(eng::Name{l.weapon}, std::move(x), tf, eng::Visibility::Inherited).id();
    spawn_model(world, e, def.model);
    if (def.kind == weapons::ExplosiveKind::Claymore)
      world.resource_mut<audio::Sfx>().play("claymore_plant", l.origin);
  }
}

void fly_explosives(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  const auto& defs = world.resource<weapons::ExplosiveDefs>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  std::vector<eng::Entity> list;
  for (auto [e, x, tf] : world.query<const Explosive, const eng::Transform>()) list.push_back(e);
  std::vector<Blast> blasts;
  std::vector<combat::Damage> damage;
  for (eng::Entity e : list) {
    // Works on copies: a branch that keeps the explosive must write x back, or its new state,
    // velocity or trail flag is lost.
    Explosive x = *world.get<Explosive>(e);
    const weapons::ExplosiveDef* def = defs.find(x.weapon);
    if (!def) continue;
    eng::Transform tf = *world.get<eng::Transform>(e);
    if (!x.trail_started) {
      x.trail_started = true;
      fx::request_play(world, def->trail_effect, fx::AttachedPlacement{e});
    }
    // timer is a clock time, not a countdown: a dud lies for 10 seconds after its impact.
    if (x.state == State::Dud) {
      if (x.timer <= now) world.commands().despawn(e);
      world.set_if_changed(e, x);
      continue;
    }
    if (x.state != State::Flying) {
      world.set_if_changed(e, x);
      continue;
    }
    if (flies(def->kind) && now - x.launched_at > def->lifetime) {
      blasts.push_back({x.weapon, x.owner, tf.translation, {0, 1, 0}});
      world.commands().despawn(e);
      continue;
    }
    // Rockets fly straight. Gravity is added before the step is measured, so the ray and the move
    // use the same new velocity.
    if (def->kind != weapons::ExplosiveKind::Rocket) x.velocity.y -= kGravity * dt;
    const glm::vec3 delta = x.velocity * dt;
    const float len = glm::length(delta);
    // A frame of zero length or a non-finite velocity would make dir NaN; the explosive stays put
    // for this frame.
    if (!(len > 0.0f) || !std::isfinite(len)) {
      world.set_if_changed(e, x);
      continue;
    }
    const glm::vec3 dir = delta / len;
    const eng::Entity owner = x.owner;
    eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(flies(def->kind) ? kFlyingMask : kPlacedMask);
    // Lets the round pass its owner's hit boxes; anything without a Hitbox, such as world
    // geometry, still stops it.
    filter.predicate = [&world, owner](eng::Entity c) {
      const combat::Hitbox* box = world.get<combat::Hitbox>(c);
      return !box || box->pawn != owner;
    };
    const std::optional<eng::physics::RayHit> hit = spatial.cast_ray({tf.translation, dir, len, true}, filter);
    if (!hit) {
      tf.translation += delta;
      x.travelled += len / kInch;
      if (flies(def->kind)) tf.rotation = look_rotation(dir) * kQuarterTurnY;
    } else {
      const glm::vec3 h = tf.translation + dir * hit->distance;
      const glm::vec3 n = hit->normal;
      x.travelled += hit->distance / kInch;
      bool explode = false;
      switch (def->kind) {
        case weapons::ExplosiveKind::Rocket: explode = true; break;
        case weapons::ExplosiveKind::Launched:
          // travelled is in inches like activate_distance. With 400 set, a hit after 5 m (about
          // 197 inches) is too early: the round does impact damage to a struck pawn and lies as a
          // dud.
          if (def->activate_distance <= x.travelled) {
            explode = true;
          } else {
            if (const combat::Hitbox* box = world.get<combat::Hitbox>(hit->entity))
              damage.push_back({box->pawn, def->display_name, x.owner, def->impact_damage, box->location});
            tf.translation = h + n * kInch;
            x.state = State::Dud;
            x.timer = now + 10.0f;
          }
          break;
        case weapons::ExplosiveKind::Sticky:
          tf.translation = h + n * kInch;
          x.state = State::Armed;
          break;
        case weapons::ExplosiveKind::Claymore:
          // Accepts ground up to about 45 degrees of slope. On anything steeper the claymore stays
          // Flying: set two inches off the surface, without sideways or upward speed, it falls
          // until a later ray finds ground.
          if (n.y > 0.7f) {
            tf.translation = h;
            x.state = State::Armed;
          } else {
            tf.translation = h + n * 0.0508f;
            x.velocity.x = 0.0f;
            x.velocity.z = 0.0f;
            x.velocity.y = std::min(x.velocity.y, 0.0f);
          }
          break;
      }
      if (explode) {
        // Four inches back along the path, so the blast starts in front of the surface rather than
        // on it.
        blasts.push_back({x.weapon, x.owner, h - dir * 0.1016f, {0, 1, 0}});
        world.commands().despawn(e);
        continue;
      }
    }
    world.set_if_changed(e, x);
    world.set_if_changed(e, tf);
  }
  auto& out = world.resource_mut<Blasts>().list;
  out.insert(out.end(), blasts.begin(), blasts.end());
  for (combat::Damage& d : damage) world.send(std::move(d));
}

}  // namespace explosives
