/*
 * Decides when a bot presses the knife. bots_melee_decision flattens the view direction, asks
 * nearest_enemy_ahead for a target and rolls against melee_chance, leaving the outcome in
 * MeleeInput.
 */
#include "game/bots/melee.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/rng.hpp"
#include "game/melee/melee.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace bots {

// The forward vector must be horizontal and of unit length for the cosine limit to hold; a zero
// vector finds nobody. Taking the minimum makes the map's iteration order irrelevant.
std::optional<float> nearest_enemy_ahead(const std::unordered_map<eng::Entity, ThreatMemory>& threats, glm::vec3 feet,
                                         glm::vec3 forward) {
  std::optional<float> best;
  for (const auto& [e, t] : threats) {
    if (!t.visible || !t.spotted || !(std::abs(t.pos.y - feet.y) < 1.143f)) continue;
    glm::vec3 h(t.pos.x - feet.x, 0.0f, t.pos.z - feet.z);
    float d = glm::length(h);
    if (!(d > 0.0f) || glm::dot(h / d, forward) <= 0.85f) continue;
    if (!best || d < *best) best = d;
  }
  return best;
}

float melee_chance(float distance, bool gun_idle_and_loaded, float skill) {
  if (!gun_idle_and_loaded) return 0.9f;
  return distance < 1.778f ? 0.55f + 0.35f * skill : 0.15f + 0.25f * skill;
}

void bots_melee_decision(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  BotRng& rng = bot_rng(world);
  for (auto [e, bot, input, tf, angles] :
       world.query<eng::Mut<Bot>, eng::Mut<melee::MeleeInput>, eng::Transform, movement::ViewAngles>()) {
    // Cleared before the early exits, so a press lasts for one run of this system.
    input.held = false;
    if (world.has<melee::Melee>(e) || now < bot.next_melee_check) continue;
    // Spacing the rolls keeps the chance independent of frame rate. At 0.4 per roll, four rolls in
    // a second already knife with about 87%.
    bot.next_melee_check = now + 0.25f;
    glm::vec3 f = movement::view_direction(angles.yaw, angles.pitch);
    f.y = 0.0f;
    float len = glm::length(f);
    f = len > 0.0f && std::isfinite(len) ? f / len : glm::vec3(0.0f);
    auto u = nearest_enemy_ahead(bot.threats, tf.translation, f);
    if (!u || *u >= 2.794f) continue;
    const auto* w = world.get<weapons::WeaponState>(e);
    const bool ready = w && w->clip > 0 && w->busy == 0;
    if (rng.unit() < melee_chance(*u, ready, bot.skill)) {
      input.held = true;
      bot.next_melee_check = now + 1.0f;
    }
  }
}

}  // namespace bots
