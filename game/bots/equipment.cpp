#include "game/bots/equipment.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/movement/mover.hpp"

namespace bots {

void bot_equipment(eng::World& world) {
  const auto* spatial = world.try_resource<eng::physics::SpatialQuery>();
  if (!spatial) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool ffa = combat::match_mode() == combat::kModeFreeForAll;
  const bool sim = base::env_present("TARNWICK_SIM");
  BotRng& rng = bot_rng();
  struct Placed {
    eng::Entity e;
    glm::vec3 pos;
    glm::vec3 facing;
    eng::Entity owner;
    bool claymore;
  };
  std::vector<Placed> placed;
  std::unordered_set<eng::Entity> exists;
  for (auto [e, x, tf] : world.query<explosives::Explosive, eng::Transform>()) {
    exists.insert(e);
    placed.push_back({e, tf.translation, tf.rotation * glm::vec3(1, 0, 0), x.owner, x.weapon == "claymore_mp"});
  }
  std::vector<eng::Entity> bots;
  for (auto [e, bot] : world.query<Bot>()) bots.push_back(e);
  for (eng::Entity e : bots) {
    const auto* pawn = world.get<combat::Pawn>(e);
    const auto* tf = world.get<eng::Transform>(e);
    const auto* mover = world.get<movement::Mover>(e);
    if (!pawn || !tf || !mover) continue;
    Bot& bot = *world.get_mut<Bot>(e);
    const glm::vec3 eye = tf->translation + glm::vec3(0.0f, mover->eye_height, 0.0f);
    bot.heli_target.reset();  // no attack helicopters fly in this game yet
    std::erase_if(bot.avoid_cones, [&](const AvoidCone& c) { return !exists.contains(c.entity); });
    std::erase_if(bot.seen_claymores, [&](eng::Entity c) { return !exists.contains(c); });
    const bool squad = combat::pawn_has_perk(world, e, "specialty_detectexplosive");
    for (const Placed& p : placed) {
      if (!p.claymore) continue;
      if (std::find(bot.seen_claymores.begin(), bot.seen_claymores.end(), p.e) != bot.seen_claymores.end()) continue;
      if (std::any_of(bot.avoid_cones.begin(), bot.avoid_cones.end(), [&](const AvoidCone& c) { return c.entity == p.e; }))
        continue;
      const auto* owner = world.get<combat::Pawn>(p.owner);
      if (!owner) continue;
      const glm::vec3 r = p.pos - eye;
      const bool perk_notice = squad && std::hypot(r.x, r.z) <= 13.0048f && std::abs(r.y + 1.524f) <= 3.2512f;
      if (ffa ? owner->id == pawn->id : owner->team == pawn->team) continue;
      const float len = glm::length(r);
      if (!perk_notice) {
        if (!(len > 0.0f) || len > 17.78f) continue;
        if (spatial->cast_ray(eng::physics::Ray{eye, r / len, len - 0.1524f}, eng::physics::QueryFilter::layers(0x2)))
          continue;
      }
      bot.seen_claymores.push_back(p.e);
      if (!squad && rng.unit() >= 0.5f * bot.skill + 0.4f) continue;
      bot.avoid_cones.push_back({p.e, p.pos, p.facing});
      bot.replan_at = now;
      if (sim) eng::log::info_to("tarnwick::bots", "equipment: {} spots a claymore {:.0f}u away", pawn->name, len / 0.0254f);
    }
  }
}

}  // namespace bots
