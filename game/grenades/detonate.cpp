/*
 * Applies queued detonations to the pawns around them. detonate_grenades takes the requests from
 * Pending, copies the living pawns into a list, then measures each request against that list and
 * sends damage or inserts a flash or stun where world geometry leaves a clear line. After that
 * come the smoke cloud, the explosion effect and sound, and the Exploded message. Positions are in
 * metres but definition radii are in inches, so distances are converted before they meet a radius.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/debug_text.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/exploded.hpp"
#include "game/fx/records/request.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"

namespace grenades {
namespace {

constexpr std::uint32_t kWorldMask = collision::kMaskWorld;
constexpr float kInch = 0.0254f;

// A ray from `from` to `to` meets the world's static geometry; a line that
// cannot be given a direction counts as clear.
bool blocked(const eng::physics::SpatialQuery& spatial, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  // The negated comparison also catches a NaN length, which must not reach the division below.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  return spatial.cast_ray({from, d / len, len, true}, eng::physics::QueryFilter::layers(kWorldMask)).has_value();
}

// Converts metres with y up to whole inches with z up for the log: (2.54, 0.254, -1.27) prints as
// [100, 50, 10].
std::string outside_position(glm::vec3 p) {
  const glm::vec3 in = p / kInch;
  auto whole = [](float v) { return static_cast<long long>(std::lround(v)); };
  return fmt::format("[{}, {}, {}]", whole(in.x), whole(-in.z), whole(in.y));
}

}  // namespace

// Casts rays from the blast to five body points: chest, eye, a low point near the feet, and one to
// either side of the chest. Three clear rays already give full exposure, two give about 0.67 and
// none gives 0.
float blast_exposure(const eng::physics::SpatialQuery& spatial, glm::vec3 origin, glm::vec3 feet, glm::vec3 eye) {
  // The horizontal direction from blast to pawn, turned by 90 degrees, gives the sideways offset,
  // so the side points spread across the blast's view. A blast straight above or below has no such
  // direction, and the x axis stands in.
  float l = feet.x - origin.x, h = feet.z - origin.z;
  const float len = std::sqrt(l * l + h * h);
  if (len > 0.0f && std::isfinite(len)) {
    l /= len;
    h /= len;
  } else {
    l = 1.0f;
    h = 0.0f;
  }
  const glm::vec3 side = glm::vec3(-h, 0.0f, l) * 0.381f;
  const glm::vec3 chest = feet + glm::vec3(0, 0.8128f, 0);
  const glm::vec3 points[] = {chest, eye, feet + glm::vec3(0, 0.2032f, 0), chest + side, chest - side};
  int visible = 0;
  for (glm::vec3 p : points)
    if (!blocked(spatial, origin, p)) ++visible;
  return std::min(static_cast<float>(visible) / 3.0f, 1.0f);
}

float flash_duration(float d, float radius_min, float radius, float facing_dot) {
  float f = (facing_dot + 1.0f) * 0.5f;
  if (f < 0.5f) f = 0.5f;
  else if (f > 0.8f) f = 1.0f;
  const float span = std::max(radius - radius_min, 1.0f);
  const float x = std::min(std::max((d - radius_min) / span, 0.0f), 1.0f);
  return (1.0f - x) * 6.0f * f;
}

// Runs from 6 s at the centre to 2 s at the edge. Nothing caps d, so the caller must have ruled
// out distances beyond radius.
float stun_duration(float d, float radius) { return (1.0f - d / std::max(radius, 1.0f)) * 4.0f + 2.0f; }

// Interpolates from inner at the centre to outer at the edge: 100 and 20 at distance 50 of 200
// give 80, which exposure and perk_factor then scale.
float frag_damage(float inner, float outer, float d, float radius, float exposure, float perk_factor) {
  return (inner + (outer - inner) * d / std::max(radius, 1.0f)) * exposure * perk_factor;
}

void detonate_grenades(eng::World& world) {
  std::vector<DetonationRequest> requests = std::move(world.resource_mut<Pending>().detonations);
  // A moved-from vector has no promised contents, so it is emptied explicitly to keep these
  // requests from running twice.
  world.resource_mut<Pending>().detonations.clear();
  if (requests.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& defs = world.resource<GrenadeDefs>();
  const auto& space = world.resource<eng::physics::SpatialQuery>();
  const std::uint8_t mode = combat::match_mode(world);

  struct Target {
    eng::Entity e;
    combat::Pawn pawn;
    glm::vec3 feet, eye;
    float yaw, pitch;
    std::optional<Flashed> flashed;
    std::optional<combat::Spawned> spawned;
  };
  // Copied once for the whole batch, so each request sees the same positions. Dead pawns are left
  // out.
  std::vector<Target> targets;
  for (auto [e, pawn, tf, mover, view, flashed, spawned] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const movement::ViewAngles,
                   const Flashed*, const combat::Spawned*>(eng::Without<movement::Dead>{})) {
    Target t{e, combat::Pawn{pawn.name, 0, 0, 0, pawn.id, pawn.team}, tf.translation,
             tf.translation + glm::vec3(0, mover.eye_height, 0), view.yaw, view.pitch, std::nullopt, std::nullopt};
    if (flashed) t.flashed = *flashed;
    if (spawned) t.spawned = *spawned;
    targets.push_back(std::move(t));
  }

  for (const DetonationRequest& r : requests) {
    // Sent before the definition lookup, so it goes out even for a kind that has no definition.
    world.send(WentOff{r.thrower, r.release, r.kind});
    const GrenadeDef* def = defs.find(r.kind);
    if (!def) continue;
    const GrenadeKind kind = static_cast<GrenadeKind>(r.kind);
    const glm::vec3 p = r.position;
    // Rays start 10 cm above the grenade, so that the ground it lies on does not block them.
    const glm::vec3 o = p + glm::vec3(0, 0.1016f, 0);
    const combat::Pawn* thrower = world.is_alive(r.thrower) ? world.get<combat::Pawn>(r.thrower) : nullptr;
    const float k = combat::pawn_has_perk(world, r.thrower, "specialty_explosivedamage") ? 1.0f : 0.0f;
    std::vector<std::string> entries;

    for (Target& t : targets) {
      const float d = glm::distance(t.feet, p) / kInch;
      if (d > def->radius) continue;
      const glm::vec3 chest = t.feet + glm::vec3(0, 0.8128f, 0);
      // Throwers are affected by their own grenade. When the thrower is gone or has no pawn, sides
      // cannot be compared and everyone counts as affected. The frag case does not consult this.
      const bool affected = t.e == r.thrower || !thrower || !combat::same_side(t.pawn, *thrower, mode);
      auto chest_or_eye_clear = [&] { return !blocked(space, o, chest) || !blocked(space, o, t.eye); };
      switch (kind) {
        case GrenadeKind::Frag: {
          if (!chest_or_eye_clear()) break;
          // Spares a pawn for 3.5 s after it spawned, provided the blast is within 6.35 m of its
          // spawn point.
          if (t.spawned && now - t.spawned->time < 3.5f && glm::distance(t.spawned->at, p) <= 6.35f) break;
          const float x = blast_exposure(space, o, t.feet, t.eye);
          float perk = 1.0f;
          if (k > 0.0f)
            perk = combat::pawn_has_perk(world, t.e, "specialty_armorvest") ? 1.3333334f : 1.25f;
          const float amount = frag_damage(def->inner_damage, def->outer_damage, d, def->radius, x, perk);
          world.send(combat::Damage{t.e, std::string(display_name(kind)), r.thrower, amount, combat::HitLocation::Torso,
                                    combat::DamageKind::Grenade});
          entries.push_back(fmt::format("{} {:.0f}", t.pawn.name, amount));
          break;
        }
        case GrenadeKind::Flash: {
          if (!affected || blocked(space, o, t.eye)) break;
          const glm::vec3 forward = movement::view_direction(t.yaw, t.pitch);
          glm::vec3 toward = p - t.eye;
          const float tl = glm::length(toward);
          toward = tl > 0.0f && std::isfinite(tl) ? toward / tl : glm::vec3(0.0f);
          const float secs = flash_duration(d, def->radius_min, def->radius, glm::dot(forward, toward));
          // Flashes under a quarter of a second are dropped, and a new flash cannot shorten one
          // that ends later.
          if (secs < 0.25f || (t.flashed && t.flashed->until >= now + secs)) break;
          // The copy is updated too, so that another flash in this batch is compared with this
          // one.
          t.flashed = Flashed{now + secs, secs};
          world.commands().insert(t.e, *t.flashed);
          entries.push_back(fmt::format("{} {:.1f}s", t.pawn.name, secs));
          break;
        }
        case GrenadeKind::Stun: {
          if (!affected || !chest_or_eye_clear()) break;
          const float secs = stun_duration(d, def->radius);
          world.commands().insert(t.e, Stunned{now + secs, secs});
          entries.push_back(fmt::format("{} {:.1f}s", t.pawn.name, secs));
          break;
        }
        case GrenadeKind::Smoke: break;
      }
    }

    // A call-in stops here, after its effect on pawns and its sound: it gets no smoke cloud,
    // explosion effect or Exploded message.
    if (r.release == Release::CallIn) {
      world.resource_mut<audio::Sfx>().play(def->sound, p);
      continue;
    }
    if (kind == GrenadeKind::Smoke)
      world.commands().spawn(eng::Name{"smoke"}, SmokeCloud{kSmokeRadius, now + kSmokeTime},
                             eng::Transform::from_translation(p));
    std::string caught = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) caught += (i ? ", " : "") + base::debug_quote(entries[i]);
    caught += "]";
    eng::log::debug("grenades: {} went off at Wrenfall {}, catching {}", kind_name(kind), outside_position(p), caught);
    fx::request_play(world, def->effect, fx::effect_transform(p, {0, 1, 0}, 0.0f));
    world.resource_mut<audio::Sfx>().play(def->sound, p);
    grenades::Exploded blast;
    blast.weapon = weapon_asset_name(kind);
    blast.effect = def->effect;
    blast.sound = def->sound;
    blast.attacker = r.thrower;
    blast.position = p;
    blast.radius = def->radius;
    // Other kinds report zero damage, whatever their definitions hold.
    blast.inner_damage = kind == GrenadeKind::Frag ? def->inner_damage : 0.0f;
    blast.outer_damage = kind == GrenadeKind::Frag ? def->outer_damage : 0.0f;
    world.send(std::move(blast));
  }
}

}  // namespace grenades
