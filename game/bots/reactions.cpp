// Kills and deaths change a bot's mood: a bot that keeps dying sprints and
// pushes more, one on a streak calms down; a dead bot remembers where its
// killer stood and may bear it a grudge.
#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/reactions.hpp"
#include "game/combat/combat.hpp"

namespace bots {

// Starts from the base personality each time instead of the current one, so repeated calls do not
// pile up the shifts and a reset counter undoes them.
Personality bot_personality_now(const Bot& bot) {
  Personality p = bot.base_personality;
  if (!bot.persona) return p;
  const Persona& per = *bot.persona;
  const std::uint32_t deaths = bot.deaths_in_a_row, streak = bot.kill_streak;
  if (deaths >= 2) {
    // The shift grows with the row of deaths: half at two, full from three on. The guard above
    // keeps the unsigned subtraction from wrapping.
    float d = std::min(float(deaths - 1) * 0.5f, 1.0f);
    p.sprinter = std::clamp(p.sprinter + per.tilt_sprint_delta / 0.65f * d, 0.03f, 1.0f);
    p.aggression = std::clamp(p.aggression + 0.8f * per.tilt_sprint_delta * d, 0.05f, 0.95f);
  }
  if (streak >= 3) {
    // A third of the shift at three kills, two thirds at four, full from five on.
    float d = std::min(float(streak - 2) / 3.0f, 1.0f);
    p.patience = std::clamp(p.patience + 2.0f * per.streak_still_delta * d, 0.05f, 0.95f);
    p.aggression = std::clamp(p.aggression - 1.2f * per.streak_still_delta * d, 0.05f, 0.95f);
  }
  // A short push at exactly these streaks, on top of the calming above; the next kill takes it
  // away again.
  if (streak == 2 || streak == 4 || streak == 6) p.aggression = std::min(p.aggression + 0.08f, 0.95f);
  return p;
}

void bot_kill_event(Bot* victim, Bot* killer, bool killer_is_victim, std::optional<eng::Entity> killer_entity,
                    std::optional<glm::vec3> killer_pos, eng::Entity victim_entity, float now, BotRng& rng) {
  const bool other_killer = killer_entity && !killer_is_victim;
  if (victim) {
    victim->deaths_in_a_row += 1;
    victim->kill_streak = 0;
    // A revenge share of 0.08 or less never holds a grudge; 0.2 gives a chance of 0.36.
    float chance = victim->persona ? std::clamp((victim->persona->revenge_share - 0.08f) * 3.0f, 0.0f, 0.8f) : 0.0f;
    if (other_killer && killer_pos) {
      // Experience 0 gives 0.15 and experience 1 gives 0.6; a bot without a persona gets the value
      // for 0.5.
      float w = victim->persona ? 0.6f * (0.25f + 0.75f * persona_experience(*victim->persona)) : 0.375f;
      interest_note(victim->interest, *killer_pos, w, now);
    }
    // Drawn even when no grudge is possible, so the random stream advances equally for each
    // victim.
    float u = rng.unit();
    // Each death replaces the old grudge, or clears it.
    if (other_killer && killer_pos && u < chance) victim->grudge = Grudge{killer_entity, *killer_pos, now + 40.0f};
    else victim->grudge = Grudge{};
    // Must follow the counter changes, which it reads.
    victim->personality = bot_personality_now(*victim);
  }
  if (other_killer && killer) {
    killer->kill_streak += 1;
    killer->deaths_in_a_row = 0;
    killer->last_kill_at = now;
    killer->reload_after_kill = rng.unit() < 0.4f;
    if (killer->grudge.target == victim_entity) killer->grudge.target.reset();
    killer->personality = bot_personality_now(*killer);
  }
}

void bots_kill_reactions(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  BotRng& rng = bot_rng(world);
  for (const combat::Killed& k : kills) {
    Bot* victim = world.has<Bot>(k.victim) ? world.get_mut<Bot>(k.victim) : nullptr;
    std::optional<glm::vec3> kpos;
    Bot* killer = nullptr;
    bool same = k.attacker && *k.attacker == k.victim;
    if (k.attacker) {
      if (const auto* tf = world.get<eng::Transform>(*k.attacker)) kpos = tf->translation;
      // A bot that killed itself is passed only as the victim, so it earns no streak.
      if (!same && world.has<Bot>(*k.attacker)) killer = world.get_mut<Bot>(*k.attacker);
    }
    bot_kill_event(victim, killer, same, k.attacker, kpos, k.victim, now, rng);
  }
}

}  // namespace bots
