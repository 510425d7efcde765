/*
 * Builds a bot in layers: random draws based on skill come first, then either a player profile or
 * a persona overwrites parts of them, never both. Weapon, preferred range, rank, class and role
 * are worked out afterwards, so they follow whichever layer applied. The public constructors
 * differ in the profile, persona finder and switches they hand to the one shared builder. The
 * layers draw from one generator in sequence, so adding or moving a draw changes the bots that a
 * given seed produces.
 */
#include "game/match/brain.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "game/bots/draws.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/bots/persona/persona_class.hpp"

namespace match {
namespace {
constexpr float kInch = 0.0254f;

// A player profile's terms over the drawn personality, aim, reaction time
// and movement habits (each only when the profile gives it).
void apply_profile(bots::Bot& bot, bots::Personality& p, float s, const bots::persona::PlayerProfile& pr, bots::BotRng& rng) {
  // A push of 0.2 gives 0.73 before the jitter, just over the Rusher limit in play_role.
  if (pr.push) p.aggression = std::clamp(0.9f * *pr.push + 0.55f + rng.range(-0.12f, 0.12f), 0.05f, 0.95f);
  if (pr.stillness) p.patience = std::clamp(2.0f * (*pr.stillness - 0.1f) + rng.range(-0.12f, 0.12f), 0.05f, 0.95f);
  // A head rate of 0.05 or less gives no head bias. At s = 0.5 the skill factor is 1, so a rate of
  // 0.23 gives 0.5.
  if (pr.head_rate) p.head_bias = std::clamp((0.75f + 0.5f * s) * (*pr.head_rate - 0.05f) / 0.36f, 0.0f, 0.9f);
  if (pr.sprint) p.sprinter = std::clamp(*pr.sprint / 0.35f + rng.range(-0.08f, 0.08f), 0.05f, 0.95f);

  // A lower fitts_b raises the skill used for aim, by at most 0.5 either way: 0.072 leaves s as it
  // is, 0.047 adds 0.5 and 0.097 takes 0.5 off.
  const float aim_skill =
      pr.fitts_b ? std::clamp(s - 0.5f + std::clamp((0.11f - *pr.fitts_b - 0.013f) / 0.05f, 0.0f, 1.0f), 0.0f, 1.0f) : s;
  // Replaces the whole aim profile, so it must come before the single-field overrides below;
  // fields the player profile lacks keep what is drawn here.
  bot.aim_profile = bots::aim_profile_for_skill(aim_skill, rng);
  // Stretches times for weak bots and shortens them for strong ones: 1.4 at s = 0, 1 at 0.5 and
  // 0.6 at 1.
  const float f = 1.0f + 0.8f * (0.5f - s);
  bots::AimProfile& a = bot.aim_profile;
  if (pr.fitts_a) a.fitts_a = std::clamp(*pr.fitts_a - 0.081f, 0.02f, 0.4f) * f * rng.range(0.9f, 1.1f);
  if (pr.fitts_b) a.fitts_b = std::clamp(*pr.fitts_b + 0.013f, 0.02f, 0.4f) * f * rng.range(0.9f, 1.1f);
  if (pr.gain_bias) a.gain_bias = std::clamp(*pr.gain_bias, 0.6f, 1.3f);
  if (pr.gain_sd) a.gain_sd = std::clamp(0.4f * *pr.gain_sd, 0.01f, 0.5f) * f * rng.range(0.9f, 1.1f);
  if (pr.reaction) bot.reaction_time = f * std::clamp(*pr.reaction - 0.1f, 0.08f, 1.0f) * rng.range(0.9f, 1.1f);

  bots::MoveStyle& m = bot.move_style;
  for (std::size_t r = 0; r < 3; ++r) {
    if (pr.strafe_press[r]) m.press[r] = std::clamp(*pr.strafe_press[r], 0.06f, 2.0f);
    if (pr.strafe_pause[r]) m.pause[r] = std::clamp(0.85f * *pr.strafe_pause[r], 0.06f, 6.0f);
    if (pr.strafe_flip[r]) m.flip[r] = std::clamp(1.2f * *pr.strafe_flip[r], 0.0f, 1.0f);
  }
  // The limit applies in inches, before the conversion, so the longest range is 76.2 m.
  if (pr.ads_range) m.ads_range = std::clamp(*pr.ads_range, 0.0f, 3000.0f) * kInch;
  if (pr.fight_crouch) {
    m.crouch = std::clamp(1.25f * *pr.fight_crouch, 0.0f, 1.0f);
    m.crouch_any_range = true;
  }
  if (pr.dropshot) m.dropshot = std::clamp(*pr.dropshot, 0.0f, 1.0f);
  if (pr.crouch_taps) m.crouch_taps = std::clamp(*pr.crouch_taps - 0.6f, 0.0f, 6.0f);
  if (pr.fight_jumps) m.jumps = std::clamp(1.5f * *pr.fight_jumps, 0.0f, 60.0f);
  if (pr.push) m.push = std::clamp(*pr.push, -1.0f, 1.0f);
}
}  // namespace

// Class numbers above 4 share the last band. Class 3 draws from 200 to 450 inches, about 5.1 to
// 11.4 m.
float preferred_range_for(std::uint8_t gun_class, bots::BotRng& rng) {
  static constexpr float kBands[5][2] = {{350, 800}, {700, 1400}, {800, 1500}, {200, 450}, {1500, 2500}};
  const auto& band = kBands[std::min<std::uint8_t>(gun_class, 4)];
  return rng.range(band[0], band[1]) * kInch;
}

// Aggression from 0.6 to 0.72 gives Flanker however patient the bot is.
bots::Role play_role(float aggression, float patience) {
  if (aggression > 0.72f) return bots::Role::Rusher;
  if (patience > 0.5f && aggression < 0.6f) return bots::Role::Anchor;
  return bots::Role::Flanker;
}

float ads_range_for(std::uint8_t gun_class, float ads_range) {
  if (gun_class == 4) return 0.0f;
  if (gun_class == 3) return std::max(ads_range, 22.86f);
  return ads_range;
}

BrainSwitches BrainSwitches::from_lab() {
  return {bots::bots_lab_has("oldskill"), bots::bots_lab_has("oldaim"), bots::bots_lab_has("oldreaction")};
}

// Rank counts as experience from 0 to 1, full at 54 or with any prestige, and a lack of it adds up
// to 0.06. With first_shot_p50 at 0.4, rank 27 and no switches, the result is 0.4 - 0.12 + 0.03 =
// 0.31.
float persona_reaction(const bots::persona::Persona& p, const BrainSwitches& switches) {
  const float e = p.prestige > 0 ? 1.0f : std::clamp(static_cast<float>(p.rank) / 54.0f, 0.0f, 1.0f);
  if (switches.old_skill) return std::clamp(p.first_shot_p50 - 0.05f + 0.06f * (1.0f - e), 0.14f, 0.9f);
  float b = p.first_shot_p50;
  // Medians this low would all end at the 0.12 floor, so an estimate from skill replaces them:
  // skill 0.5 gives 0.32, or 0.2 after the subtraction below.
  if (b < 0.15f && !switches.old_reaction) b = 0.22f + 0.2f * (1.0f - p.skill);
  b -= 0.12f;
  return std::clamp(b + 0.06f * (1.0f - e), 0.12f, 0.6f);
}

bots::Bot bot_brain_build(float skill, const bots::persona::PlayerProfile* profile, const PersonaFinder& find,
                          const BrainSwitches& switches, bots::BotRng& rng) {
  bots::Bot bot;
  // The steps below use this jittered value, not the skill passed in, and so does the persona
  // finder.
  float s = std::clamp(skill + rng.range(-0.05f, 0.05f), 0.0f, 1.0f);
  bots::Personality p;
  p.aggression = rng.range(0.15f, 0.95f);
  p.patience = rng.range(0.1f, 0.9f);
  p.head_bias = std::min(rng.range(0.2f, 0.8f) * s, 0.8f);
  p.sprinter = rng.range(0.4f, 1.0f);
  bot.aim_profile = bots::aim_profile_for_skill(s, rng);
  // Runs from 0.42 at s = 0 to 0.14 at s = 1, before the ten percent spread.
  bot.reaction_time = (0.42f - 0.28f * s) * rng.range(0.9f, 1.1f);

  // The movement habits a bot has when nothing shapes them.
  bot.move_style.press = {0.22f, 0.26f, 0.33f};
  bot.move_style.pause = {0.3f, 0.35f, 1.2f};
  bot.move_style.flip = {0.45f, 0.36f, 0.18f};
  bot.move_style.ads_range = 170.0f * kInch;
  bot.move_style.crouch = 0.35f;
  bot.move_style.crouch_any_range = false;
  bot.move_style.jumps = 0.0f;

  if (profile) apply_profile(bot, p, s, *profile, rng);
  // An empty finder tests false, so callers may pass {} for no persona; calling it would throw.
  const std::optional<bots::persona::Persona> persona = !profile && find ? find(s) : std::nullopt;
  if (persona) {
    const bots::persona::Persona& per = *persona;
    if (!switches.old_skill) {
      // The persona pulls skill its way, but the loss stops at 0.15. From s = 0.6, a persona skill
      // of 1 gives 0.925, while 0 would give 0.375 and is held at 0.45.
      s = std::clamp(std::max(s - 0.15f, s + 0.55f * (per.skill - 0.5f) + 0.05f), 0.0f, 1.0f);
      // Drawn again because s has changed; the tightening below then works on the new profile.
      bot.aim_profile = bots::aim_profile_for_skill(s, rng);
      if (!switches.old_aim) {
        // Counts only the skill above 0.5. At s = 1 it is 0.5, so correction_delay is multiplied
        // by 0.65 and the two fitts terms by 0.825; at 0.5 or below the fitts terms stay as drawn.
        const float e = std::max(s - 0.5f, 0.0f);
        bots::AimProfile& a = bot.aim_profile;
        a.recoil_comp = std::max(a.recoil_comp, 0.55f + 0.35f * s);
        a.pursuit_gain = std::max(a.pursuit_gain, 0.75f + 0.2f * s);
        a.gain_sd *= 0.7f;
        a.correction_delay *= 0.75f - 0.2f * e;
        a.fitts_a *= 1.0f - 0.35f * e;
        a.fitts_b *= 1.0f - 0.35f * e;
      }
    }
    p.aggression = std::clamp((per.aggression - 0.55f) / 0.3f, 0.05f, 0.95f);
    // Standing still weighs 70 percent and hold time 30: a still_share of 0.28 with a hold_p50 of
    // 5 gives 0.35 + 0.15 = 0.5.
    p.patience =
        std::clamp(0.7f * (per.still_share - 0.08f) / 0.4f + 0.3f * (per.hold_p50 - 2.0f) / 6.0f, 0.05f, 0.95f);
    p.head_bias = std::clamp((0.75f + 0.5f * s) * (per.headshot_share - 0.05f) / 0.36f, 0.0f, 0.85f);
    p.sprinter = std::clamp(per.sprint_share / 0.45f, 0.03f, 1.0f);
    // The ratio of fights without ADS to fights with it, scaled so that a share of 0.55 gives 1
    // and hence a range of 170 inches. The 0.02 floor avoids dividing by zero.
    const float r = ((1.0f - per.ads_fight_share) / std::max(per.ads_fight_share, 0.02f)) / 0.8181817f;
    bot.move_style.ads_range = std::clamp(kInch * 170.0f * std::pow(r, 2.0f / 3.0f), 0.508f, 22.86f);
    bot.move_style.crouch = std::clamp(0.35f * (per.crouch_share + per.prone_share) / 0.13f, 0.0f, 0.9f);
    bot.move_style.crouch_any_range = per.crouch_share > 0.2f;
    bot.move_style.jumps = std::min(0.5f * per.jumps_pm, 12.0f);
    // The random factor comes after the clamp in persona_reaction, so the result can pass those
    // limits by ten percent.
    bot.reaction_time = persona_reaction(per, switches) * rng.range(0.9f, 1.1f);
  }

  // Class: the persona's gun class and gun, else a draw from the temperament.
  std::string weapon;
  std::uint8_t gun_class = 0;
  if (persona) {
    gun_class = static_cast<std::uint8_t>(persona->gun_class);
    weapon = persona->gun;
    // A persona without a usable gun gets the first gun of its class's default, which relies on
    // that list not being empty.
    if (weapon.empty() || weapon == "none")
      weapon = bots::persona::persona_default_class(persona->gun_class).guns.front().label;
  } else {
    // Uses the personality as the profile left it, so a pushing player's bot draws its weapon from
    // that temperament.
    std::tie(weapon, gun_class) = bots::bots_pick_primary_weapon(p.aggression, p.patience, rng);
  }
  if (persona) {
    p.preferred_range = std::clamp(persona->kill_dist_p50, 200.0f, 3000.0f) * kInch;
    // Keeps class 3 within 350 inches, however long the persona's usual kill distance.
    if (gun_class == 3) p.preferred_range = std::min(p.preferred_range, 8.89f);
  } else {
    p.preferred_range = preferred_range_for(gun_class, rng);
  }
  // A player profile's own range, varied a little per bot.
  if (profile && profile->preferred_range)
    p.preferred_range = std::clamp(*profile->preferred_range, 150.0f, 3000.0f) * kInch * rng.range(0.8f, 1.25f);
  // Has to wait until the gun class is settled, and it overrides the habit from either layer.
  bot.move_style.ads_range = ads_range_for(gun_class, bot.move_style.ads_range);

  std::int32_t rank = 0, prestige = 0;
  if (persona) {
    rank = persona->rank;
    prestige = persona->prestige;
  } else {
    // A normal draw of zero gives 4 + 50s, so s = 0.5 centres on rank 29; the clamp keeps the
    // tails within 0 to 54.
    rank = static_cast<std::int32_t>(
        std::clamp(std::round(9.0f * bots::bot_rng_normal(rng) + 50.0f * s + 4.0f), 0.0f, 54.0f));
  }
  bot.class_record = bots::bot_class_roll(weapon, gun_class, p, s, rank, prestige, rng);
  if (persona) bot.class_record = bots::persona::persona_build_class(std::move(bot.class_record), *persona, rng);

  bot.personality = p;
  bot.base_personality = p;
  bot.role = play_role(p.aggression, p.patience);
  // Comes after play_role, so a persona that camps becomes an Anchor even with a Rusher's
  // aggression.
  if (persona && (persona->camp_share > 0.06f || persona->still_share > 0.45f)) bot.role = bots::Role::Anchor;
  // Certain from s = 0.6 up; below that the chance falls, to 0.7 at 0.4 and 0.1 at 0.
  bot.hold_reload = rng.unit() < 1.0f - 1.5f * std::max(0.6f - s, 0.0f);
  // Computed in degrees and stored in radians; a normal draw of zero gives -3.5 degrees.
  bot.pitch_bias = (1.5f * bots::bot_rng_normal(rng) - 3.5f) * std::numbers::pi_v<float> / 180.0f;
  bot.skill = s;
  if (persona) bot.persona = bots::persona::to_bot_persona(*persona);
  return bot;
}

// Passes default switches, so the bot lab settings don't affect bots made this way.
bots::Bot bot_brain_new(float skill, bots::BotRng& rng) { return bot_brain_build(skill, nullptr, {}, {}, rng); }

bots::Bot bot_brain_new(const std::string& name, float skill, const bots::persona::PlayerProfile* profile,
                        bots::persona::BotLobby& lobby, bots::BotRng& rng) {
  if (profile || !lobby.personas)
    return bot_brain_build(skill, profile, {}, BrainSwitches::from_lab(), rng);
  // Captures by reference, which holds because the builder calls it before returning. Its draws
  // advance the same generator that the builder uses.
  const PersonaFinder find = [&](float s) -> std::optional<bots::persona::Persona> {
    bots::persona::BotRegistry& registry = *lobby.table;
    {
      // Held across both the membership test and the persona lookup, so the registry can't change
      // between them for code that takes the same lock. The draw for other names needs only rng
      // and runs after the release.
      std::lock_guard guard(registry.lock);
      if (registry.index.contains(name)) return bots::persona::member_persona(registry, name, s);
    }
    return bots::persona::persona_draw(s, rng);
  };
  return bot_brain_build(skill, nullptr, find, BrainSwitches::from_lab(), rng);
}

bots::Bot bot_brain_new_fill_in(float skill, const bots::persona::PlayerProfile* profile, bool personas, bots::BotRng& rng) {
  if (profile || !personas)
    return bot_brain_build(skill, profile, {}, BrainSwitches::from_lab(), rng);
  const PersonaFinder find = [&](float s) { return bots::persona::persona_draw(s, rng); };
  return bot_brain_build(skill, nullptr, find, BrainSwitches::from_lab(), rng);
}

}  // namespace match
