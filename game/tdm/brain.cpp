/*
 * Rolls a bot's starting state from one skill number and a caller-supplied random stream.
 * Personality is drawn first because the weapon pick, preferred range, class roll and role all
 * depend on it. The draws share one rng in sequence, so adding or reordering one shifts the values
 * that later draws receive.
 */
#include "game/tdm/brain.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/bots/draws.hpp"

namespace tdm {

float preferred_range_for(std::uint8_t gun_class, bots::BotRng& rng) {
  static constexpr float kBands[5][2] = {{350, 800}, {700, 1400}, {800, 1500}, {200, 450}, {1500, 2500}};
  // Classes above 4 share the last row instead of reading past the table. Rows are in inches:
  // class 3 draws 200 to 450, returned as about 5.1 to 11.4 m.
  const auto& band = kBands[std::min<std::uint8_t>(gun_class, 4)];
  return rng.range(band[0], band[1]) * 0.0254f;
}

bots::Role play_role(float aggression, float patience) {
  if (aggression > 0.72f) return bots::Role::Rusher;
  // Aggression from 0.6 to 0.72 gives Flanker however high the patience.
  if (patience > 0.5f && aggression < 0.6f) return bots::Role::Anchor;
  return bots::Role::Flanker;
}

float ads_range_for(std::uint8_t gun_class, float ads_range) {
  if (gun_class == 4) return 0.0f;
  if (gun_class == 3) return std::max(ads_range, 22.86f);
  return ads_range;
}

bots::Bot bot_brain_new(float skill, bots::BotRng& rng) {
  bots::Bot bot;
  const float s = std::clamp(skill + rng.range(-0.05f, 0.05f), 0.0f, 1.0f);
  bots::Personality p;
  p.aggression = rng.range(0.15f, 0.95f);
  p.patience = rng.range(0.1f, 0.9f);
  p.head_bias = std::min(rng.range(0.2f, 0.8f) * s, 0.8f);
  p.sprinter = rng.range(0.4f, 1.0f);
  bot.aim_profile = bots::aim_profile_for_skill(s, rng);
  // Before the 10% jitter this runs from 0.42 at s = 0 down to 0.14 at s = 1.
  bot.reaction_time = (0.42f - 0.28f * s) * rng.range(0.9f, 1.1f);

  const auto [weapon, gun_class] = bots::bots_pick_primary_weapon(p.aggression, p.patience, rng);
  p.preferred_range = preferred_range_for(gun_class, rng);
  // With a normal draw of 0, s = 0.5 gives rank 29.
  const std::int32_t rank =
      static_cast<std::int32_t>(std::clamp(std::round(9.0f * bots::bot_rng_normal(rng) + 50.0f * s + 4.0f), 0.0f, 54.0f));
  bot.class_record = bots::bot_class_roll(weapon, gun_class, p, s, rank, 0, rng);

  // The movement habits a bot has when nothing shapes them.
  bot.move_style.press = {0.22f, 0.26f, 0.33f};
  bot.move_style.pause = {0.3f, 0.35f, 1.2f};
  bot.move_style.flip = {0.45f, 0.36f, 0.18f};
  bot.move_style.ads_range = ads_range_for(gun_class, 4.318f);
  bot.move_style.crouch = false;
  bot.move_style.jumps = 0.0f;

  bot.personality = p;
  bot.base_personality = p;
  bot.role = play_role(p.aggression, p.patience);
  // The threshold is 1 from s = 0.6 up and falls to 0.1 at s = 0.
  bot.hold_reload = rng.unit() < 1.0f - 1.5f * std::max(0.6f - s, 0.0f);
  bot.pitch_bias = (1.5f * bots::bot_rng_normal(rng) - 3.5f) * std::numbers::pi_v<float> / 180.0f;
  bot.skill = s;
  return bot;
}

}  // namespace tdm
