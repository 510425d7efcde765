/*
 * Works out aiming and firing decisions from the values passed in, keeping no state between calls.
 * The results are made to feed one another: the sideways speed is an input of the wander
 * amplitude, and the check for a hand movement under way supplies the flag that shuts the sights
 * gate. Only the burst draw changes anything outside itself, by advancing the caller's random
 * generator.
 */
#include "game/bots/fight_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "game/bots/probes.hpp"
#include "game/weapons/stats.hpp"

namespace bots {

float aim_height(bool stance_aim, bool head, float target_height) {
  return stance_aim ? (head ? target_height + 0.1016f : target_height * 0.71f) : (head ? 1.5748f : 1.1176f);
}

// Subtracts the part of the velocity that runs along the line, leaving the part across it. A
// target straight above or below has no ground direction and gives 0.
float lateral_speed(glm::vec3 to_target, glm::vec3 target_velocity) {
  const auto dir = try_normalize(glm::vec3(to_target.x, 0.0f, to_target.z));
  if (!dir) return 0.0f;
  const glm::vec3 hv(target_velocity.x, 0.0f, target_velocity.z);
  return glm::length(hv - glm::dot(hv, *dir) * *dir);
}

// Multiplies independent factors, so each scales the others: full sideways speed (2.5) with a daze
// of 1 (4) gives ten times the wander. Skill is clamped here, but rank and daze are used as given.
float aim_wander_amplitude(const AimWander& w) {
  return (1.0f + 0.28f * std::clamp((w.distance - 14.986f) / 29.972f, 0.0f, 1.0f)) *
         (w.persona_skill ? 0.55f - 0.15f * w.rank_factor : 1.0f) *
         (0.0125f - 0.0069f * std::clamp(w.skill, 0.0f, 1.0f)) * w.scale *
         (1.0f + 1.5f * std::min(w.lateral_speed / 4.826f, 1.0f)) * (1.0f + 3.0f * w.daze);
}

// The chance is one half where distance equals the range and rises beyond it: for a range of 10 m,
// about 0.26 at 5 m and 0.74 at 20 m. The floor on distance prevents a division by zero.
float ads_wish_chance(float ads_range, bool moving, float distance) {
  const float r = ads_range * (moving ? 1.8f : 1.0f);
  return r <= 0.0f ? 1.0f : 1.0f / (1.0f + std::pow(r / std::max(distance, 0.0254f), 1.5f));
}

bool sniper_weapon(std::string_view name) {
  for (const char* p : {"barrett", "m40a3", "m21", "dragunov", "remington700"})
    if (name.starts_with(p)) return true;
  return false;
}

float hip_fire_chance(int weapon_class, int band) {
  static constexpr float kTable[5][3] = {
      {0.62f, 0.26f, 0.16f}, {0.74f, 0.60f, 0.49f}, {0.64f, 0.38f, 0.27f}, {0.98f, 0.95f, 0.95f}, {0.70f, 0.43f, 0.34f}};
  // Both indices are forced into the table, an unknown class to the first row and the band to its
  // nearest end.
  return kTable[weapon_class >= 0 && weapon_class <= 4 ? weapon_class : 0][std::clamp(band, 0, 2)];
}

float hip_fire_chance_at(int weapon_class, float distance, bool old_range) {
  const int band = distance < 10.0076f ? 0 : distance < 25.019f ? 1 : 2;
  float c = hip_fire_chance(weapon_class, band);
  // Replaces the far-band value past 25.019 m: class 2 keeps its 0.27 at 30 m but drops to 0.02 at
  // 60 m.
  if (!(distance < 25.019f || old_range))
    c = distance < 50.038f ? (weapon_class >= 2 ? hip_fire_chance(weapon_class, 2) : 0.05f) : 0.02f;
  return c;
}

bool hip_fire_out_of_range(int weapon_class, float distance) {
  return (weapon_class <= 1 && distance > 28.771849f) || (weapon_class >= 2 && weapon_class != 3 && distance > 57.543697f);
}

float hip_fire_range(int weapon_class, float hip_bias) {
  return (weapon_class == 2 ? 11.43f : weapon_class == 4 ? 8.89f : 7.62f) * hip_bias;
}

bool persona_wants_ads(const Bot& bot, const ThreatMemory& e, float d, float zoom_fov, int cls, float f, float now) {
  // Comes before the other conditions, so a recent close hit overrules even sights that are
  // already up.
  if (e.hit_me && now - e.hit_me_at < 0.6f && d < 10.16f && (cls == 2 || cls == 3 || cls == 4)) return false;
  return bot.hip_fire != 1 && d >= 5.08f && zoom_fov > 0.0f && now - bot.target_seen_at < 1.0f &&
         (now >= bot.react_until || f > 0.5f || (e.spotted && now >= e.spotted_at + 0.4f * bot.reaction_time));
}

bool sights_allow_fire(const SightsState& s, bool aim_moving) {
  // The small tolerance lets a fraction that has stopped rising count as steady despite rounding.
  // With a raise time of 0.3 s, the sights must have been wanted for more than 0.45 s.
  const bool steady = s.full || (s.wanted && s.fraction <= s.previous + 0.0001f && s.held_for > s.up_time + 0.15f);
  return !aim_moving && (steady || ((s.fraction == 0.0f || s.fraction >= 1.0f) && !s.wanted));
}

bool aim_movement_underway(const AimState& aim, float now) {
  // The floor keeps a zero duration from dividing by zero. A movement of 0.2 s stops counting
  // after 0.17 s.
  return aim.submove_active && (now - aim.submove_start) / std::max(aim.submove_duration, 0.001f) < 0.85f;
}

float shotgun_reach(const weapons::WeaponStats* ws, bool off) {
  // The range is in inches until the 0.0254 factor: 400 inches become 10.16 m, and 8.636 m after
  // the cut.
  if (ws && ws->weapon_class == 3 && ws->pellets >= 2 && !off)
    return std::max(ws->min_damage_range, 150.0f) * 0.0254f * 0.85f;
  return std::numeric_limits<float>::infinity();
}

FireWindow fire_window(FireRule rule, float tol, float skill, float dp, float e_yaw, float e_pitch, float err) {
  FireWindow out;
  out.fire_in = tol * (1.6f - skill) + 0.015f - 0.011f * skill;
  out.release = tol * (4.0f - 2.0f * skill) + 0.045f - 0.02f * skill;
  out.error = err;
  // Here the error is measured in ellipse radii instead of radians, so 1 is the edge. For skill
  // from 0 to 1 the release stays at 1.6 or more, above the starting threshold.
  if (rule == FireRule::PersonaSpread) {
    const float htol = (2.6f - 0.8f * skill) * std::atan(0.2794f / dp) + 0.004f;
    const float vtol = (2.6f - 0.8f * skill) * std::atan(0.6858f / dp) + 0.004f;
    out.error = std::hypot(e_pitch / vtol, e_yaw / htol);
    out.fire_in = 1.0f;
    out.release = std::min(tol / std::min(htol, vtol), 2.0f) * (0.6f * (1.0f - skill) + 0.6f) + 1.6f;
  } else if (rule == FireRule::OldSpread) {
    out.fire_in *= 1.8f;
  }
  return out;
}

// Each branch draws twice, length before gap. Changing the number or order of draws would shift
// every later value taken from the same generator.
Burst burst_length(float d, bool persona_skill, float rank_factor, BotRng& rng) {
  Burst b;
  if (d < 15.24f) {
    if (persona_skill) {
      b.on = rng.range(0.35f, 0.9f) * (1.2f - 0.4f * rank_factor);
      b.gap = rng.range(0.05f, 0.12f);
    } else {
      b.on = rng.range(0.6f, 1.5f);
      b.gap = rng.range(0.05f, 0.15f);
    }
  } else if (d < 38.1f) {
    b.on = rng.range(0.25f, 0.5f);
    b.gap = rng.range(0.15f, 0.35f);
  } else {
    b.on = rng.range(0.08f, 0.18f);
    b.gap = rng.range(0.25f, 0.5f);
  }
  return b;
}

}  // namespace bots
