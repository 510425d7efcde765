/*
 * Turns the queued blasts into damage, effects, sound and messages. apply_blasts takes the whole
 * Blasts list, records the living pawns once and tests that record against each blast by radius,
 * cone, exposure and spawn protection, in that order. It sends combat::Damage for the pawns
 * reached and one grenades::Exploded per blast of a known weapon, which chain_explosives reads to
 * set off charges.
 */
#include <cmath>
#include <optional>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/debug_text.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/fx/records/request.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/explosives/explosives.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"

namespace explosives {
namespace {
constexpr float kInch = 0.0254f;
}

// Linear from inner_damage at the centre to outer_damage at the edge, with d in inches: inner 300,
// outer 50 and radius 200 give 175 at 100. Past the radius the line would go on, so apply_blasts
// tests the range first. The floor of 1 avoids a division by zero.
float blast_damage(const weapons::ExplosiveDef& def, float d) {
  return def.inner_damage + (def.outer_damage - def.inner_damage) * d / std::max(def.radius, 1.0f);
}

void apply_blasts(eng::World& world) {
  // A moved-from vector has no guaranteed content, so the clear is what empties the queue.
  std::vector<Blast> blasts = std::move(world.resource_mut<Blasts>().list);
  world.resource_mut<Blasts>().list.clear();
  if (blasts.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& defs = world.resource<weapons::ExplosiveDefs>();
  const auto& space = world.resource<eng::physics::SpatialQuery>();

  struct Target {
    eng::Entity e;
    std::string name;
    glm::vec3 feet, eye;
    std::optional<combat::Spawned> spawned;
  };
  std::vector<Target> targets;
  for (auto [e, pawn, tf, mover, spawned] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const combat::Spawned*>(
           eng::Without<movement::Dead>{})) {
    targets.push_back({e, pawn.name, tf.translation, tf.translation + glm::vec3(0, mover.eye_height, 0),
                       spawned ? std::optional(*spawned) : std::nullopt});
  }

  for (const Blast& b : blasts) {
    const weapons::ExplosiveDef* def = defs.find(b.weapon);
    if (!def) continue;
    const bool perk = world.is_alive(b.owner) && combat::pawn_has_perk(world, b.owner, "specialty_explosivedamage");
    const float m = perk ? 1.25f : 1.0f;
    const float cone = std::cos(def->cone_angle * std::numbers::pi_v<float> / 180.0f);
    const glm::vec3 p = b.position;
    std::vector<std::string> reached;
    for (const Target& t : targets) {
      const float d = glm::distance(t.feet, p) / kInch;
      if (d > def->radius) continue;
      if (def->cone_angle < 180.0f) {
        glm::vec3 w = t.feet + glm::vec3(0, 0.8128f, 0) - p;
        const float len = glm::length(w);
        // A zero or non-finite length gives a zero vector, whose dot product of 0 is outside a
        // cone angle below 90 degrees.
        w = len > 0.0f && std::isfinite(len) ? w / len : glm::vec3(0.0f);
        if (cone > glm::dot(w, b.direction)) continue;
      }
      const float e = grenades::blast_exposure(space, p + glm::vec3(0, 0.1016f, 0), t.feet, t.eye);
      if (!(e > 0.0f)) continue;
      // Spares a pawn that spawned less than 3.5 s ago and is still near its spawn point; leaving
      // the area ends this early, and rockets ignore it.
      if (def->kind != weapons::ExplosiveKind::Rocket && t.spawned && now - t.spawned->time < 3.5f &&
          glm::distance(t.feet, t.spawned->at) < 6.35f)
        continue;
      float k = e;
      // The perk's gain depends on the victim: with exposure 0.5 and 175 damage, 87.5 becomes
      // about 117 with specialty_armorvest and 109 without.
      if (perk) k *= combat::pawn_has_perk(world, t.e, "specialty_armorvest") ? 1.3333334f : 1.25f;
      const float amount = blast_damage(*def, d) * k;
      world.send(combat::Damage{t.e, def->display_name, b.owner, amount, combat::HitLocation::Torso,
                                combat::DamageKind::Explosive, b.weapon});
      reached.push_back(fmt::format("{} {:.0f}", t.name, amount));
    }
    const glm::vec3 in = p / kInch;
    std::string list = "[";
    for (std::size_t i = 0; i < reached.size(); ++i) list += (i ? ", " : "") + base::debug_quote(reached[i]);
    list += "]";
    eng::log::log_to(eng::log::Level::Debug, "tarnwick::explosives", "explosives: {} went off at Wrenfall [{}, {}, {}], reaching {}",
                     b.weapon, std::lround(in.x), std::lround(-in.z), std::lround(in.y), list);
    fx::request_play(world, def->explosion_effect, fx::effect_transform(p, {0, 1, 0}, 0.0f));
    world.resource_mut<audio::Sfx>().play(def->explosion_sound, p);
    world.send(grenades::Exploded{b.weapon, def->explosion_effect, def->explosion_sound, b.owner, p, def->radius,
                        def->inner_damage * m, def->outer_damage * m});
  }
}

}  // namespace explosives
