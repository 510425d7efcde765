// The per-bot step: the fight stages (aiming and firing, fight movement)
// while the bot is engaged, route following and the free look otherwise,
// and the finishing rules of a free step.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <bit>
#include <numbers>
#include <string_view>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/fight_rules.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/probes.hpp"
#include "game/bots/motion.hpp"
#include "game/bots/route_cost.hpp"
#include "game/collision/layers.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace bots {
namespace {

using Clock = std::chrono::steady_clock;
// Elapsed time on the steady clock, which never runs backwards, so the cast to unsigned cannot
// wrap.
std::uint64_t nanos_since(Clock::time_point t) {
  return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
}

// Drops the height and leaves the length as it comes, so callers normalise where they need a
// direction.
glm::vec3 horiz(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

float axis_of(float x) { return x > 0.38f ? 1.0f : x < -0.38f ? -1.0f : 0.0f; }

// Radians: yaw 0 looks down -z and grows to the left, pitch grows upwards.
struct Angles {
  float yaw, pitch;
};
// A point at +x from the eye gives atan2(-1, 0), a yaw of -90 degrees. Pitch is measured against
// the horizontal distance, so it stays within a quarter turn either way.
Angles angles_to(glm::vec3 eye, glm::vec3 q) {
  glm::vec3 d = q - eye;
  return {std::atan2(-d.x, -d.z), std::atan2(d.y, std::hypot(d.x, d.z))};
}

// Sets the four look fields together. The mode also tells later stages that a look was chosen:
// free_look and open_look_step step aside unless it is still Keep.
void look_at(BotCommand& cmd, glm::vec3 eye, glm::vec3 q, float tol, LookMode mode) {
  Angles a = angles_to(eye, q);
  cmd.yaw = a.yaw;
  cmd.pitch = a.pitch;
  cmd.aim_tolerance = tol;
  cmd.look_mode = mode;
}

// Values several stages share.
struct Shared {
  // A threat in sight, or one known for under 2.5 s within 22.86 m; its opposite, calm, is what
  // sprinting asks for.
  bool danger = false;
  // The wider test, under 4 s old within 38.1 m, read by the oldreload rule.
  bool near_recent = false;
  bool calm = true;
  bool goal_far = false;
  // Calm, keen to sprint, far from the goal and with sprint left; checks and glances are dropped
  // so that they don't stop the run.
  bool rush = false;
  // This and the next two keep their middle values for a bot without a persona.
  float experience = 0.5f;
  float rank_factor = 0.5f;
  float hip_bias = 1.0f;
  // The remembered threat that pre-aiming and peeking turn to; chosen after the fight part of the
  // step.
  std::optional<eng::Entity> focus;
  // Stays true without a focus. False therefore means that entry() finds the focus, which the hold
  // stance relies on.
  bool quiet = true;
  bool cover_running = false;  // a Cover bot still running to its cover (no fight yet)
};

// Null for no entity and for one the bot doesn't remember. The pointer leads into the bot's own
// map, so it must not outlive the entry.
const ThreatMemory* entry(const Bot& bot, std::optional<eng::Entity> e) {
  if (!e) return nullptr;
  auto it = bot.threats.find(*e);
  return it == bot.threats.end() ? nullptr : &it->second;
}

// ---- aiming and firing ----------------------------------------------------

struct FightOut {
  // Distance to the target's predicted feet. With the stance (0 standing, 1 crouched, 2 prone) it
  // is what the fight movement takes over from the aiming.
  float d = 0.0f;
  std::uint8_t stance = 0;
};

// What the aiming and firing steps share of one frame.
struct Aim {
  // Null without a weapon; the stats can be null on their own, so the two are tested separately.
  const weapons::WeaponState* w = nullptr;
  const weapons::WeaponStats* ws = nullptr;
  float f = 0.0f;     // how far the sights are up
  glm::vec3 p{0.0f};  // the target's predicted feet
  float d = 0.0f;     // the distance to them
  float dp = 0.0f;    // the same, at least 16 inches
  float tol = 0.0f;   // the target's angular size
};

// The mean-reverting random walk of the aim error: two normal draws a frame,
// yaw then pitch.
void wander_aim_error(Bot& bot, const BotView& v, const ThreatMemory& e, const Aim& a, const Shared& sh, BotRng& rng) {
  const float now = v.now;
  // Capped at 0.1 s, so after a long gap k is at most 0.29 and the old error still fades instead
  // of overshooting.
  float dt = std::min(std::max(now - bot.aim_updated_at, 0.0f), 0.1f);
  bot.aim_updated_at = now;
  // 0.35 s is the time over which an old error fades; at 60 frames a second k is about 0.048.
  float k = dt / 0.35f;
  const float amp = aim_wander_amplitude(AimWander{.distance = a.d,
                                                   .lateral_speed = lateral_speed(a.p - v.feet, e.vel),
                                                   .skill = bot.skill,
                                                   .rank_factor = sh.rank_factor,
                                                   .daze = bot.daze,
                                                   .scale = v.aim_wander,
                                                   .persona_skill = bot.persona && !bots_lab_has("oldskill")});
  float z1 = bot_rng_normal(rng), z2 = bot_rng_normal(rng);
  // The sqrt(2k) factor keeps the spread at about amp whatever the frame rate: a step takes the
  // share k of the error away and adds just enough noise to make up for it. Pitch wanders 0.6 as
  // much as yaw.
  bot.aim_error_yaw += -k * bot.aim_error_yaw + amp * z1 * std::sqrt(2.0f * k);
  bot.aim_error_pitch += -k * bot.aim_error_pitch + 0.6f * amp * z2 * std::sqrt(2.0f * k);
}

// Aims once the reaction time is over; until then the view holds still.
void fight_look(BotCommand& cmd, Bot& bot, const BotView& v, Angles aim, float tol) {
  // The same time gates the trigger in aim_and_fire, so view and gun wake in the same frame.
  if (v.now >= bot.react_until) {
    bot.look_source = "fight";
    cmd.yaw = aim.yaw;
    cmd.pitch = aim.pitch;
    cmd.aim_tolerance = tol;
    cmd.look_mode = LookMode::Aim;
  } else {
    bot.look_source = "react";
    cmd.yaw = v.view.x;
    cmd.pitch = v.view.y;
    cmd.aim_tolerance = 0.05f;
    cmd.look_mode = LookMode::Look;
  }
}

// The sights wish, judged again a moment after the bot starts or stops
// moving and at every new roll (two draws when the roll is due).
void judge_ads_wish(Bot& bot, const BotView& v, float d, BotRng& rng) {
  const float now = v.now;
  // 1.016 m/s is 40 inches a second; a bot without a mover counts as standing.
  const bool moving = v.mover && std::hypot(v.mover->velocity.x, v.mover->velocity.z) > 1.016f;
  if (moving != bot.was_moving) {
    bot.was_moving = moving;
    bot.move_state_since = now;
  }
  // The new state must last a moment before it counts, 0.35 s for moving and 0.15 s for standing,
  // so a short step does not flip the sights.
  bool evaluate = now - bot.move_state_since > (moving ? 0.35f : 0.15f);
  // The roll stays for 1.5 to 3 s while the chance is compared with it anew; a fresh draw every
  // frame would make the sights flicker.
  if (now >= bot.ads_roll_until) {
    bot.ads_roll = rng.unit();
    bot.ads_roll_until = now + 1.5f + 1.5f * rng.unit();
    evaluate = true;
  }
  if (evaluate) bot.ads_wish = ads_wish_chance(bot.move_style.ads_range, moving, d) > bot.ads_roll;
}

// The aim error the command leaves: yaw, pitch and its length.
struct AimError {
  float yaw = 0.0f, pitch = 0.0f, length = 0.0f;
};

// Filled by first_sights, changed by the persona rules and gate_on_sights, then read by the
// trigger and the command.
struct Sights {
  bool want_ads = false;
  bool one_shot = false;  // one shot per pull of the trigger
  bool gate = true;       // bots without persona fire from wherever they are
};

// The sights wanted before the persona rules: the wish while the target is
// seen; a sniper of style 1 (and of style 2 beyond 17.78 m) only for an aimed
// shot that is due, one at a time; one of style 2 closer from the hip.
Sights first_sights(const Bot& bot, const ThreatMemory& e, const Aim& a, bool sniper, const AimError& err,
                    float now) {
  Sights s;
  // A target lost for a second or more lets the sights down, so target_seen_at must be up to date
  // for this frame before the call.
  s.want_ads = now >= bot.react_until && bot.ads_wish && now - bot.target_seen_at < 1.0f;
  s.one_shot = a.ws && a.ws->fire_type == 1;
  if (sniper) {
    if (bot.sniper_style == 1 || (bot.sniper_style == 2 && a.d > 17.78f)) {
      // The scope goes up when the target is in sight, the view is already near it and the pause
      // since the last shot is over. For the body at 50 m the tolerance is about 0.009 rad, so the
      // view must be within some 0.097 rad.
      s.want_ads = now >= bot.react_until && e.spotted && e.visible && err.length < 4.0f * a.tol + 0.06f &&
                   now >= bot.next_shot_at;
      s.one_shot = true;
    } else if (bot.sniper_style == 2) {
      s.want_ads = false;
    }
  }
  return s;
}

// A persona bot decides once per engagement whether it fights from the hip,
// by its gun's class and the range (a draw only with the sights down), gives
// the hip up out of its range, and wants its sights only when not at the hip.
bool persona_hip_and_sights(Bot& bot, const ThreatMemory& e, const Aim& a, int cls, const Shared& sh, float now,
                            BotRng& rng) {
  const bool old_range = bots_lab_has("oldhiprange");
  // 2 means undecided. With the sights already partly up the answer is no, and no draw is made.
  if (bot.hip_fire == 2) {
    const float c = hip_fire_chance_at(cls, a.d, old_range);
    if (a.f <= 0.0f) bot.hip_fire = rng.unit() < std::min(c * sh.hip_bias, 1.0f) ? 1 : 0;
    else bot.hip_fire = 0;
  }
  // Here the choice is withdrawn but not given back: returning into range leaves the bot on its
  // sights.
  if (!old_range && bot.hip_fire == 1 && hip_fire_out_of_range(cls, a.d)) bot.hip_fire = 0;
  // Reads the stats without a test, so the caller must have made sure of them.
  return persona_wants_ads(bot, e, a.d, a.ws->ads_zoom_fov, cls, a.f, now);
}

void hold_sights(Bot& bot, bool want_ads, float now) {
  // ads_since is stamped on the first wanting frame alone. Stamping it each frame would hold the
  // time at zero, and the one-shot and sniper rules that wait on it would not pass.
  if (want_ads && !bot.ads_held) {
    bot.ads_held = true;
    bot.ads_since = now;
  } else if (!want_ads) {
    bot.ads_held = false;
  }
}

// Whether the sights let the bot fire: a persona bot's on steady sights; an
// older persona bot's beyond its hip range only with the sights nearly up
// (and wanting them then); a persona's style-0 sniper only through settled
// sights.
void gate_on_sights(Sights& s, Bot& bot, const ThreatMemory& e, const Aim& a, bool new_gate, bool sniper,
                    const Shared& sh, float now) {
  if (new_gate) {
    // Last frame's fraction is read before it is overwritten, so the state passed on carries two
    // successive values.
    const float previous = bot.ads_fraction_prev;
    bot.ads_fraction_prev = a.f;
    // A laser at 1 counts as full sights, whatever their fraction.
    const SightsState state{.fraction = a.f,
                            .previous = previous,
                            .full = a.f >= 1.0f || (a.w && a.w->laser >= 1.0f),
                            .wanted = s.want_ads,
                            .held_for = now - bot.ads_since,
                            .up_time = a.ws ? a.ws->ads_in_time : 0.0f};
    s.gate = sights_allow_fire(state, bot.engagement == Engagement::Engaged && aim_movement_underway(bot.aim_state, now));
  } else if (bot.persona && !bots_lab_has("hipfire") && !sniper && a.ws && a.ws->weapon_class != 3) {
    const float hr = hip_fire_range(a.ws->weapon_class, sh.hip_bias);
    // A hit taken in the last 0.6 s stretches the hip range by 1.8, so a bot under fire shoots
    // back rather than raising its sights first.
    bool recent_hit = e.hit_me && now - e.hit_me_at < 0.6f && a.d < 1.8f * hr;
    if (!(a.d <= hr || a.ws->ads_zoom_fov <= 0.0f || recent_hit)) {
      s.want_ads = now >= bot.react_until && now - bot.target_seen_at < 1.0f;
      s.gate = a.f >= 0.8f;
    }
  }
  // Short of full sights the shot waits for the weapon's sight time plus 0.15 s; a sight time of
  // 0.4 s means holding them for over 0.55 s.
  if (s.gate && bot.persona && sniper && bot.sniper_style == 0 && !bots_lab_has("oldadsgate") && a.f < 1.0f)
    s.gate = bot.ads_held && now - bot.ads_since > (a.ws ? a.ws->ads_in_time : 0.0f) + 0.15f;
}

// Whether the target is within the gun's reach, or the bot (decided once, a
// draw, likelier the less experienced it is) fires out of reach anyway.
bool within_reach(Bot& bot, const Aim& a, const Shared& sh, float now, BotRng& rng) {
  const float reach = shotgun_reach(a.ws, bots_lab_has("noreach"));
  // 2 means undecided. Experience 0.5 gives a chance of 0.15, experience 1 none at all.
  if (bot.fire_out_of_reach == 2) bot.fire_out_of_reach = rng.unit() < (1.0f - sh.experience) * 0.3f ? 1 : 0;
  return a.d <= reach || (now >= bot.react_until && bot.fire_out_of_reach == 1);
}

// The first shot of an engagement, with its timings at debug level (one line
// per engagement is a flood in a long bot match; shown with a
// "tarnwick::bots=debug" filter).
void note_first_shot(Bot& bot, const ThreatMemory& e, float d, float now, bool sim) {
  // Leaving Engaged is what makes this run once per engagement; the later fire at a target just
  // lost asks for Fired.
  bot.engagement = Engagement::Fired;
  bot.first_shot_at = now;
  // The distance goes back from metres to inches for the log.
  if (sim)
    eng::log::log_to(eng::log::Level::Debug, "tarnwick::bots", "engage: seen->noticed {:.2f}s noticed->shot {:.2f}s seen->shot {:.2f}s at {:.0f}u",
                      e.spotted_at - bot.seen_at, now - e.spotted_at, now - bot.seen_at, d / 0.0254f);
}

// The trigger on a seen target after the reaction time: a burst starts
// within the fire window (its length drawn when the last one's pause is
// over), a wide error cuts it short, a one-shot gun waits between shots.
bool pull_trigger(Bot& bot, const ThreatMemory& e, const Aim& a, const Sights& s, const AimError& err,
                  bool in_reach, const Shared& sh, float now, bool sim, BotRng& rng) {
  const bool old_skill = bots_lab_has("oldskill");
  const bool old_spread = bots_lab_has("oldspread");
  FireRule rule = FireRule::Plain;
  // Picks how the error is measured. Without a persona the rule stays Plain, and so it does for a
  // persona under oldskill without oldspread.
  if (bot.persona && !old_skill && !old_spread) rule = FireRule::PersonaSpread;
  else if (bot.persona && old_spread) rule = FireRule::OldSpread;
  const FireWindow window = fire_window(rule, a.tol, bot.skill, a.dp, err.yaw, err.pitch, err.length);
  // The minimum keeps the first cut: later frames with a wide error cannot push the end of the
  // burst back.
  if (window.error > window.release) bot.burst_until = std::min(bot.burst_until, now + 0.12f);
  // A one-shot gun also needs its sights wanted and held for 0.27 s.
  const bool ok = (!s.one_shot || (s.want_ads && now - bot.ads_since >= 0.27f)) && in_reach && s.gate;
  bool fire = false;
  if (window.error < window.fire_in && ok) {
    // next_burst_at lies past the burst and its pause, so a length is drawn once per cycle: a
    // burst of 0.4 s and a gap of 0.3 s started at 10 s fires until 10.4 s, and the next can start
    // at 10.7 s.
    if (now >= bot.next_burst_at) {
      const Burst burst = burst_length(a.d, bot.persona && !old_skill, sh.rank_factor, rng);
      bot.burst_until = now + burst.on;
      bot.next_burst_at = bot.burst_until + burst.gap;
    }
    fire = now < bot.burst_until;
  } else if (window.error >= window.fire_in) {
    // Outside the fire window a running burst goes on to its end, but none begins.
    fire = ok && now < bot.burst_until;
  }
  // Ending the burst at once leaves a single frame of fire per pull; next_shot_at then keeps
  // first_sights from raising the sniper's scope too soon.
  if (fire && s.one_shot) {
    bot.next_shot_at = now + rng.range(0.35f, 0.7f);
    bot.burst_until = now;
  }
  if (fire && bot.engagement == Engagement::Engaged) note_first_shot(bot, e, a.d, now, sim);
  return fire;
}

FightOut aim_and_fire(BotCommand& cmd, Bot& bot, const BotView& v, const ThreatMemory& e, const Shared& sh,
                      BotRng& rng) {
  const float now = v.now;
  Aim a;
  a.w = v.weapon;
  a.ws = a.w ? a.w->stats.get() : nullptr;
  // No weapon counts as busy, so the firing conditions below need no null test of their own.
  const bool busy = !a.w || a.w->busy != 0;
  a.f = a.w ? a.w->ads : 0.0f;
  // Stamped before the sight and trigger rules, which measure from it how long the target has been
  // gone.
  if (e.spotted && e.visible) bot.target_seen_at = now;
  a.p = e.predicted(now);
  a.d = glm::distance(a.p, v.feet);
  // The floor keeps the tolerance from growing towards half a turn when both stand on one spot.
  a.dp = std::max(a.d, 0.4064f);
  const bool stance_aim = bots_lab_has("stanceaim") || (bot.persona && !bots_lab_has("nostanceaim"));
  // The full angle of a target reaching 0.2286 m either side of its centre, or 0.127 m for the
  // head: at 10 m about 0.046 and 0.025 rad.
  a.tol = 2.0f * std::atan((bot.aim_head ? 0.127f : 0.2286f) / a.dp);

  wander_aim_error(bot, v, e, a, sh, rng);
  Angles aim = angles_to(v.eye, a.p + glm::vec3(0.0f, aim_height(stance_aim, bot.aim_head, e.height), 0.0f));
  // The wander goes into the aim before the command is set. The error measured below is the
  // command against the view, so the bot judges itself on target while it points slightly beside
  // it.
  aim.yaw += bot.aim_error_yaw;
  aim.pitch += bot.aim_error_pitch;
  fight_look(cmd, bot, v, aim, a.tol);

  judge_ads_wish(bot, v, a.d, rng);
  // Yaw is wrapped, so a view at 3.1 and an aim at -3.1 are 0.08 rad apart and not 6.2.
  AimError err{wrap_angle(cmd.yaw - v.view.x), cmd.pitch - v.view.y, 0.0f};
  err.length = std::hypot(err.yaw, err.pitch);
  const bool sniper = a.ws && sniper_weapon(a.ws->name);
  Sights sights = first_sights(bot, e, a, sniper, err, now);
  const bool new_gate = bot.persona && !bots_lab_has("oldadsgate") && !sniper;
  if (new_gate && a.ws)
    sights.want_ads = persona_hip_and_sights(bot, e, a, static_cast<int>(a.ws->weapon_class), sh, now, rng);
  // Comes before the gate, which reads the ads_held and ads_since set here.
  hold_sights(bot, sights.want_ads, now);
  gate_on_sights(sights, bot, e, a, new_gate, sniper, sh, now);
  const bool in_reach = within_reach(bot, a, sh, now, rng);

  FightOut out;
  out.d = a.d;
  out.stance = bot.fight_prone ? 2 : bot.fight_crouch ? 1 : 0;
  // The order of the conditions matters: pull_trigger draws and moves the burst times, so it must
  // not run before the reaction is over or while the target is hidden.
  bool fire = now >= bot.react_until && !busy && e.spotted && e.visible &&
              pull_trigger(bot, e, a, sights, err, in_reach, sh, now, v.sim, rng);
  // A persona bot keeps firing a moment at a target it just lost.
  if (bot.persona && in_reach && !busy && bot.engagement == Engagement::Fired && (!e.visible || !e.spotted))
    fire = now - bot.target_seen_at < 0.15f + 0.35f * bot.personality.aggression;
  // A hidden target is followed in Look mode, which replaces what fight_look set, even during the
  // reaction time.
  if (!(e.spotted && e.visible)) {
    cmd.yaw = aim.yaw;
    cmd.pitch = aim.pitch;
    cmd.aim_tolerance = std::max(a.tol, 0.02f);
    cmd.look_mode = LookMode::Look;
  }
  cmd.fire = fire;
  cmd.ads = sights.want_ads;
  return out;
}

// ---- fight movement -----------------------------------------------------

void fight_movement(BotCommand& cmd, Bot& bot, const BotView& v, const FightOut& fo, BotRng& rng) {
  const float now = v.now;
  const float yaw = v.view.x;
  const glm::vec3 right = movement::yaw_right(yaw);
  // Split at 600 and 1600 inches; the band picks the entry of flip, press and pause.
  const int band = fo.d < 15.24f ? 0 : fo.d < 40.64f ? 1 : 2;
  float away = 0.0f;
  bool mate_near = false;
  // The first mate found within 6.35 m decides, not the nearest. The strafe then leads away from
  // him: -1, left, for a mate on the right.
  for (const MateSummary* m : v.team->mates) {
    if (glm::distance(m->pos, v.feet) < 6.35f) {
      mate_near = true;
      away = glm::dot(right, m->pos - v.feet) >= 0.0f ? -1.0f : 1.0f;
      break;
    }
  }
  bool jump = false;
  if (now >= bot.strafe_change_at) {
    // A random stretch with a mean close to 1: exp(0.35 z - 0.06) averages exp(0.06125 - 0.06).
    float l = std::exp(0.35f * bot_rng_normal(rng) - 0.06f);
    float dur;
    if (bot.strafe_dir != 0.0f) {
      float u = rng.unit();
      float p = bot.move_style.flip[band];
      if (bot.persona && !bots_lab_has("oldstrafe")) p *= 0.5f;
      // A bot already moving away from a near mate is not turned back into him; it pauses instead.
      if (p > u && !(mate_near && away == bot.strafe_dir)) {
        bot.strafe_dir = -bot.strafe_dir;
        dur = bot.move_style.press[band] * l;
      } else {
        bot.strafe_dir = 0.0f;
        // Skill and aggression shorten the pause: skill 0.6 with aggression 0.5 leaves it as it
        // is, skill 0.1 stretches it by 1.4.
        dur = std::clamp(1.0f + 0.8f * (0.6f - bot.skill), 0.7f, 1.4f) * (1.5f - bot.personality.aggression) *
              bot.move_style.pause[band] * l;
      }
    } else {
      // The top bit is the coin. The word is drawn even when a mate settles the side, so the
      // number of draws does not depend on him.
      std::uint32_t word = rng.next_u32();
      bot.strafe_dir = mate_near ? away : (word & 0x80000000u) ? 1.0f : -1.0f;
      dur = bot.move_style.press[band] * l;
    }
    bot.strafe_change_at = now + dur;
    if (bot.move_style.jumps > 0.0f && fo.stance == 0) {
      bot.move_source = "fight";
      // Jumps a minute times the length of this move: 6 a minute and a move of 1 s give a chance
      // of 0.1.
      jump = rng.unit() < dur * bot.move_style.jumps / 60.0f;
    }
    if (bot.move_style.push) {
      float p = *bot.move_style.push;
      float u = rng.unit();
      // The sign of the push is the direction and its size the chance: 0.3 goes forward for draws
      // under 0.3, -0.3 goes back for the same draws, and other draws do neither.
      bot.push_dir = u < std::max(p, 0.0f) ? 1.0f : u < std::abs(p) ? -1.0f : 0.0f;
    }
  }
  // Tested every fight frame, not just at a change: a blocked side is swapped for the other, and
  // with both blocked the strafe stays at zero until the next change.
  if (bot.strafe_dir != 0.0f && !step_clear(*v.physics, v.graph, v.feet, right * bot.strafe_dir)) {
    bot.strafe_dir = -bot.strafe_dir;
    if (!step_clear(*v.physics, v.graph, v.feet, right * bot.strafe_dir)) bot.strafe_dir = 0.0f;
  }
  float forward = 0.0f;
  if (bot.move_style.push) {
    forward = bot.push_dir;
    if (mate_near && forward > 0.0f) forward = 0.0f;
  } else {
    // Without a push style the range decides. With a preferred range of 20 m, a bot of aggression
    // over 0.4 closes in from beyond 28 m and one under 0.5 backs off inside 10 m; out of the
    // gun's reach it goes in whatever its temper, unless a mate is near.
    const float reach = shotgun_reach(v.weapon ? v.weapon->stats.get() : nullptr, bots_lab_has("noreach"));
    if (fo.d > reach) {
      if (!mate_near) forward = 1.0f;
    } else if (fo.d > 1.4f * bot.personality.preferred_range && !mate_near && bot.personality.aggression > 0.4f) {
      forward = 1.0f;
    }
    if (forward <= 0.0f && fo.d < 0.5f * bot.personality.preferred_range && bot.personality.aggression < 0.5f)
      forward = -1.0f;
  }
  std::uint8_t stance = fo.stance;
  glm::vec2 axes(forward, bot.strafe_dir);
  // A domination flag worth taking nearby: the bot drifts onto it while it
  // fights (its own task's flag only, when it has one).
  std::optional<glm::vec3> flag_dir;
  if (const match::Objectives* o = v.team->objectives; o && !o->flags.empty()) {
    std::optional<std::size_t> only;
    // With a flag task of its own the search is limited to that flag, so a fight does not draw the
    // bot to another.
    if (bot.objective_task && bot.objective_task->kind == ObjectiveTask::Kind::Flag) only = bot.objective_task->index;
    if (const auto offset = open_flag_nearest(o->flags, v.team->team, only, v.feet))
      if (const auto dir = try_normalize(*offset); dir && step_clear(*v.physics, v.graph, v.feet, *dir)) flag_dir = dir;
  }
  // The flag replaces both strafe and push. Prone becomes a crouch here, because the other branch
  // takes a prone bot's movement keys away.
  if (flag_dir) {
    const glm::vec3 ahead = movement::yaw_forward(yaw);
    const auto axis = [](float along) { return std::abs(along) > 0.38f ? (along > 0.0f ? 1.0f : -1.0f) : 0.0f; };
    axes = glm::vec2(axis(glm::dot(*flag_dir, ahead)), axis(glm::dot(*flag_dir, right)));
    if (stance == 2) stance = 1;
  } else if (stance == 2) {
    axes = glm::vec2(0.0f);
  }
  float rate = bot.move_style.crouch_taps ? *bot.move_style.crouch_taps : bot.personality.aggression > 0.6f ? 2.9f : 0.0f;
  if (fo.d < 12.7f && rate > 0.3f) {
    if (now >= bot.crouch_toggle_at) {
      bot.crouch_toggle = !bot.crouch_toggle;
      // The interval is 0.6 to 1.4 over the rate: at 2.9 between about 0.21 and 0.48 s.
      bot.crouch_toggle_at = now + (0.6f + 0.8f * rng.unit()) / rate;
    }
    if (bot.crouch_toggle) stance = 1;
  }
  cmd.move_axes = axes;
  cmd.stance = stance;
  cmd.jump = jump;
  cmd.sprint = false;
  cmd.turn_rate.reset();
  cmd.motion_pitch.reset();
}

// ---- route following ------------------------------------------------------

float hold_seconds(const Bot& bot, BotRng& rng) {
  if (bot.persona) return persona_sample_hold_secs(*bot.persona, rng);
  // Without a persona 1.5 to 4 s, plus 4 s times patience.
  return 1.5f + 2.5f * rng.unit() + 4.0f * bot.personality.patience;
}

void arrive(Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  // Goes first, with the route: an empty destination is what the hold look, the peeks and the post
  // stance ask for.
  bot.destination.reset();
  bot.route.clear();
  bot.route_cursor = 0;
  bool holds = false;
  // Investigating or flanking ends in a hold, a hunt asks for a new decision at once, and an
  // objective keeps its behaviour but gets a hold time and plan too.
  if (bot.behaviour == Behaviour::Investigate || bot.behaviour == Behaviour::Flank) {
    bot.behaviour = Behaviour::Hold;
    bot.behaviour_since = now;
    bot.glance = false;
    // 2 is the idle state, so peek_step starts afresh.
    bot.peek_state = 2;
    holds = true;
  } else if (bot.behaviour == Behaviour::Hunt) {
    bot.next_think_at = now;
  }
  if (bot.behaviour == Behaviour::Objective) holds = true;
  if (!holds) return;
  bot.hold_until = now + hold_seconds(bot, rng);
  const tactical::TacticalMap* map = v.team->tactical;
  if (!map) return;
  // The watch plan: the best three lane points in sight, scored for the
  // team's way from its centroid to its weighted centre and its heat.
  static const tactical::TeamIntel kNoIntel;
  // A team without intel is scored with an empty one that lives as long as the program, so the
  // reference stays valid.
  const tactical::TeamIntel& intel = v.team->intel ? *v.team->intel : kNoIntel;
  tactical::Trip trip;
  if (v.team->summary && v.team->summary->has) trip = {true, v.team->summary->centroid, v.team->summary->weighted_centre};
  std::vector<std::pair<float, glm::vec3>> spots;
  for (std::size_t i = 0; i < map->lane_points.size(); ++i) {
    const glm::vec3 p = map->lane_points[i].position;
    float d = glm::distance(p, v.feet);
    // Too near or too far is sorted out before the ray is cast, and the ray goes to eye height, 60
    // inches above the lane point.
    if (!(d > 5.08f && d < 38.1f)) continue;
    if (!line_of_sight(*v.physics, v.eye, p + glm::vec3(0.0f, 1.524f, 0.0f))) continue;
    spots.emplace_back(tactical::tactical_spot_score(*map, i, trip, intel, std::min<std::uint8_t>(v.team->team, 1)), p);
  }
  // Stable, so points of equal score keep the map's order and the pick is repeatable.
  std::stable_sort(spots.begin(), spots.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (spots.size() > 3) spots.resize(3);
  // hold_until is already set, so a bot with nothing to watch still waits, with whatever plan it
  // had.
  if (spots.empty()) return;
  float u = rng.unit();
  HoldPlan plan;
  for (const auto& [s, p] : spots) plan.watch.push_back(p);
  // One hold in ten is spent with the sights up.
  plan.hold_ads = u < 0.1f;
  // The stance is judged for the best point, which the sort has put first.
  plan.hold_stance = bot_fight_stance(*v.physics, v.feet, spots[0].second + glm::vec3(0.0f, 1.524f, 0.0f),
                                      bot.personality.patience, rng);
  bot.hold_plan = plan;
}

// Replanning: one search step a frame for all bots together (the brain's
// frame counts them; a view without a count is not limited). Returns false
// when the destination has no route: the bot gives it up.
bool replan_route(Bot& bot, const BotView& v, glm::vec3 dest, float now) {
  // Planning is due without a route, when the route's time is up, or while a search is under way.
  // True here means walking on along the old route, or straight at the destination when there is
  // none.
  if (!((bot.route.empty() || now >= bot.replan_at || bot.replan_pending) && !(v.searches && *v.searches > 0)))
    return true;
  BrainCounters& counters = brain_counters();
  const nav::NavGraph* graph = v.graph;
  // A search spread over several frames does not push its own deadline forward.
  if (!bot.replan_pending) bot.replan_at = now + 3.0f;
  if (graph && v.route_job) {
    const auto goal = nav::nav_nearest_node(*graph, dest);
    std::optional<std::uint32_t> start;
    if (goal) {
      const auto job = nav::nav_path_job_current(*v.route_job, *graph);
      // A job started over a second ago counts as stale, so a bot that has stopped asking cannot
      // hold the slot for ever.
      const bool fresh = job && now - job->started <= 1.0f;
      if (fresh && job->owner != v.pawn.to_bits()) {
        // Another bot's search holds the slot: try again next frame.
        bot.replan_pending = false;
        bot.replan_at = now;
      } else if (fresh && job->goal == *goal) {
        start = *goal;  // the search resumes from its own start
      } else {
        start = nearest_reachable_node(*graph, *v.physics, v.feet);
      }
    }
    if (goal && start) {
      const auto t0 = Clock::now();
      RouteCostContext ctx;
      ctx.role = bot.role;
      ctx.team = v.team;
      ctx.graph = graph;
      ctx.lane = bot.lane;
      ctx.avoid_cones = bot.avoid_cones;
      ctx.caution = 0.3f + 0.7f * (1.0f - bot.personality.aggression);
      // For each cell, how many mates' route cells fall on it, held at 255, and whether the mate
      // now blocking the way is among them.
      MateCells cells;
      for (const MateSummary* m : v.team->mates)
        for (const RouteCell& rc : m->route_cells) {
          auto& c = cells[rc];
          if (c.first < 255) ++c.first;
          if (m->pawn == bot.blocker && bot.blocker_until > now) c.second = true;
        }
      ctx.mate_cells = &cells;
      if (bot.persona && !bots_lab_has("oldroutes")) {
        ctx.rusher_scale = 0.75f;
        ctx.front_cap = 2.0f;
        ctx.openness_scale = 1.524f;
        ctx.front_weight = 1.778f;
      }
      // The callback reaches ctx and, through it, cells by address; both must live until the
      // search step below returns.
      nav::NavExtraCost extra = [&ctx](std::uint32_t node) { return nav_node_extra_cost(ctx, node); };
      nav::NavJobResult r = nav::nav_path_job(*v.route_job, *graph, v.pawn.to_bits(), *start, *goal, now, extra);
      // A Busy answer uses up neither the frame's search nor a place in the counters.
      if (r.kind != nav::NavJobKind::Busy) {
        if (v.searches) ++*v.searches;
        std::uint64_t ns = nanos_since(t0);
        counters.route_ns += ns;
        counters.search_count += 1;
        std::uint64_t cur = counters.worst_route_ns.load();
        // Raises the shared maximum without a lock: a failed exchange reloads cur, and the loop
        // ends once this value is stored or a larger one is found there.
        while (ns > cur && !counters.worst_route_ns.compare_exchange_weak(cur, ns)) {
        }
      }
      switch (r.kind) {
        case nav::NavJobKind::Path:
          bot.route = std::move(r.path);
          bot.route_cursor = 0;
          bot.replan_pending = false;
          counters.route_count += 1;
          break;
        case nav::NavJobKind::NoPath:
          bot.replan_pending = false;
          // With the destination gone the bot has to choose again, so its next decision is made
          // due now.
          bot.destination.reset();
          bot.next_think_at = now;
          // A hunt whose goal was the grudge's place, within 64 inches, forgets the grudge;
          // otherwise the next decision could pick the same spot with no way to it.
          if (bot.behaviour == Behaviour::Hunt && bot.grudge.target && glm::distance(bot.grudge.pos, dest) < 1.6256f)
            bot.grudge.target.reset();
          // An objective out of reach is left alone for a while.
          if (bot.behaviour == Behaviour::Objective && bot.objective_task) {
            // Entries that have run out go first, so the list does not pile up.
            std::erase_if(bot.objective_blacklist, [&](const auto& e) { return !(e.second > now); });
            bot.objective_blacklist.emplace_back(*bot.objective_task, now + 20.0f);
            eng::log::log_to(eng::log::Level::Debug, "tarnwick::bots", "bot: no route to {}; leaving it {}s",
                             objective_task_text(*bot.objective_task), 20);
          }
          return false;
        // The old route stays in use while the search is pending, and the flag brings the bot back
        // here next frame.
        case nav::NavJobKind::Pending: bot.replan_pending = true; break;
        case nav::NavJobKind::Busy:
          bot.replan_pending = false;
          bot.replan_at = now;
          break;
      }
    }
  }
  return true;
}

// Following the route: nodes reached are passed, a shortcut to a node in
// plain walking reach is taken (or the bot backs up to one when the next is
// blocked), and the link ahead may ask for a jump, a mantle or a crouch.
// Returns where the bot walks to.
glm::vec3 follow_route_nodes(BotCommand& cmd, Bot& bot, const BotView& v, glm::vec3 dest, float now) {
  const nav::NavGraph* graph = v.graph;
  glm::vec3 target = dest;
  if (graph && !bot.route.empty()) {
    auto node_pos = [&](std::size_t i) { return graph->nodes[bot.route[i]].pos; };
    // Several nodes can be passed in one frame. The height test keeps a node on the floor above
    // from counting as reached.
    while (bot.route_cursor < bot.route.size()) {
      glm::vec3 n = node_pos(bot.route_cursor);
      if (glm::length(horiz(n - v.feet)) < 0.7112f && std::abs(n.y - v.feet.y) < 1.016f) ++bot.route_cursor;
      else break;
    }
    // With the last node passed, the rest of the way is straight to the destination.
    if (bot.route_cursor >= bot.route.size()) {
      bot.route.clear();
      bot.route_cursor = 0;
    } else {
      if (now >= bot.next_shortcut_at) {
        bot.next_shortcut_at = now + 0.25f;
        bool took = false;
        // Tried from the far end, at most six nodes ahead, so the longest shortcut wins. The timer
        // limits these world tests to four rounds a second.
        std::size_t hi = std::min<std::size_t>(bot.route.size() - 1, bot.route_cursor + 6);
        for (std::size_t j = hi; j > bot.route_cursor; --j) {
          glm::vec3 n = node_pos(j);
          if (std::abs(n.y - v.feet.y) < 0.4064f && straight_walk_clear(*v.physics, v.feet, n)) {
            bot.route_cursor = j;
            took = true;
            break;
          }
        }
        // A ledge to be mantled fails the walking test below; without this flag the bot would turn
        // back from the climb its route asks for.
        bool mantle_link = false;
        if (bot.route_cursor > 0)
          for (const nav::NavLink& l : graph->nodes[bot.route[bot.route_cursor - 1]].links)
            if (l.to == bot.route[bot.route_cursor] && l.mantle) mantle_link = true;
        glm::vec3 n = node_pos(bot.route_cursor);
        if (!took && !mantle_link && std::abs(n.y - v.feet.y) < 0.4064f && glm::length(horiz(n - v.feet)) > 0.508f &&
            !straight_walk_clear(*v.physics, v.feet, n)) {
          // Backs up by at most three nodes; when none can be walked to, a new plan is due next
          // frame.
          std::size_t lo = bot.route_cursor >= 3 ? bot.route_cursor - 3 : 0;
          if (auto back = route_furthest_walkable(lo, bot.route_cursor, *graph, bot.route, v.feet, *v.physics))
            bot.route_cursor = *back;
          else
            bot.replan_at = now;
        }
      }
      glm::vec3 n = node_pos(bot.route_cursor);
      // The link leading into the current node tells how to get there; the first node of a route
      // has none.
      if (bot.route_cursor > 0) {
        for (const nav::NavLink& l : graph->nodes[bot.route[bot.route_cursor - 1]].links) {
          if (l.to != bot.route[bot.route_cursor]) continue;
          float hd = glm::length(horiz(n - v.feet));
          if (l.jump && hd < 1.4224f) {
            cmd.jump = true;
            bot.move_source = "nav link";
          }
          if (l.mantle && hd < 2.286f && v.mover && !v.mover->mantling()) {
            // Set before the bot faces the ledge: the last rule of bot_step turns the view there,
            // and the jump follows once the view is within about 37 degrees of it.
            bot.mantle_look = n;
            auto dir = try_normalize(horiz(n - v.feet));
            if (dir && glm::dot(movement::yaw_forward(v.view.x), *dir) > 0.8f && v.mover->on_ground &&
                bot_mantle_probe(*v.physics, v.feet, v.view.x)) {
              cmd.jump = true;
              bot.move_source = "mantle";
            }
          }
          break;
        }
      }
      if (graph->nodes[bot.route[bot.route_cursor]].crouch_only) cmd.stance = 1;
      target = n;
    }
  }
  return target;
}

// The move direction, keeping out of team mates' way: a mate moving the
// same way close ahead makes the bot wait a moment and plan again, and
// the last axes are kept while they still lead the right way.
glm::vec2 steer_past_mates(Bot& bot, const BotView& v, glm::vec3 target, float now) {
  // Zero when the bot stands right on its target; then no mate counts as a blocker, and keys are
  // pressed only if a near mate pushes the bot aside.
  glm::vec3 d0 = try_normalize(horiz(target - v.feet)).value_or(glm::vec3(0.0f));
  glm::vec3 d = d0;
  const MateSummary* blocker = nullptr;
  for (const MateSummary* m : v.team->mates) {
    glm::vec3 off = horiz(m->pos - v.feet);
    float md = glm::length(off);
    // Skips mates closer than a metre, which also keeps the division below away from a zero
    // length.
    if (md < 1.0f) continue;
    glm::vec3 u = off / md;
    // Within about 45 degrees of the way ahead. A mate there moving along it at over 1.524 m/s is
    // the blocker, and the last one found counts.
    if (md < 5.08f && glm::dot(u, d0) > 0.7f) {
      auto mv = try_normalize(horiz(m->vel));
      if (mv && glm::dot(*mv, d0) > 0.5f && glm::length(m->vel) > 1.524f) blocker = m;
    }
    // The push grows as the mate nears: at 1.016 m it is 0.6 against a way of length 1, so it
    // bends the path without turning it round.
    if (md < 2.032f) d -= u * 1.2f * (1.0f - md / 2.032f);
  }
  glm::vec2 axes(0.0f);
  bool waiting = false;
  if (blocker) {
    // The first blocked frame alone sets the times: blocked_since has to stand still for the 0.6 s
    // wait to end. For 6 s the plans mark this mate's cells as the blocker's.
    if (!bot.blocked_by_mate) {
      bot.blocked_by_mate = true;
      bot.blocked_since = now;
      bot.blocker = blocker->pawn;
      bot.blocker_until = now + 6.0f;
      bot.replan_at = now;
    }
    if (now - bot.blocked_since < 0.6f) {
      waiting = true;
      // Waiting for a mate is no lack of progress; moving the stamp keeps unstick from counting
      // it.
      bot.spawn_pos_at = now;
    }
  } else {
    bot.blocked_by_mate = false;
  }
  if (!waiting) {
    const glm::vec3 fwd = movement::yaw_forward(v.view.x);
    const glm::vec3 right = movement::yaw_right(v.view.x);
    auto du = try_normalize(d);
    if (du) {
      axes = {axis_of(glm::dot(*du, fwd)), axis_of(glm::dot(*du, right))};
      glm::vec2 prev = bot.move_axes_prev;
      if (axes != prev && prev != glm::vec2(0.0f)) {
        // Keeps last frame's keys while they lead within 35 degrees of the way, so the bot does
        // not jitter between two of the eight directions.
        auto pw = try_normalize(fwd * prev.x + right * prev.y);
        if (pw && glm::dot(*pw, *du) > 0.81915206f && step_clear(*v.physics, v.graph, v.feet, *pw)) axes = prev;
      }
      // A view that was steering last frame already turns towards the path, so plain forward will
      // do: within 45 degrees of the way, or 65 when the bot was already running straight ahead.
      if (std::string_view(bot.prev_look_source) == "steer") {
        float lim = prev == glm::vec2(1.0f, 0.0f) ? 0.42261824f : 0.70710677f;
        if (glm::dot(fwd, *du) > lim && step_clear(*v.physics, v.graph, v.feet, fwd)) axes = {1.0f, 0.0f};
      }
    }
    // Stored before the back-off replaces the axes, so that brief move is not taken next frame for
    // keys worth keeping.
    bot.move_axes_prev = axes;
    if (bot.backoff && now < bot.backoff_until) axes = {-0.3f, bot.backoff_strafe};
    else bot.backoff = false;
  }
  return axes;
}

// Progress and the three remedies for a bot that stopped moving: back off
// with a strafe, then drop the route (jumping at a node above), then give
// up the destination.
void unstick(BotCommand& cmd, Bot& bot, const BotView& v, BotRng& rng, float now) {
  const nav::NavGraph* graph = v.graph;
  // spawn_pos serves as the place progress is measured from; getting 0.8128 m away from it clears
  // the count.
  if (glm::distance(v.feet, bot.spawn_pos) > 0.8128f) {
    bot.spawn_pos = v.feet;
    bot.spawn_pos_at = now;
    bot.stuck_count = 0;
  } else if (now - bot.spawn_pos_at > float(bot.stuck_count) + 1.0f) {
    // The waits grow by a second: the remedies come after more than 1, then 2, then 3 s without
    // progress, some 6 s in all.
    bot.stuck_count += 1;
    bot.spawn_pos_at = now;
    if (bot.stuck_count == 1) {
      bot.backoff = true;
      bot.backoff_strafe = (rng.next_u32() & 0x80000000u) ? 1.0f : -1.0f;
      bot.backoff_until = now + 0.5f;
    } else if (bot.stuck_count == 2) {
      if (bot.route_cursor < bot.route.size()) {
        // The troublesome node is noted while the route still exists; the clearing below would
        // lose it.
        bot.nav_trouble_key = bot.route[bot.route_cursor];
        if (graph && graph->nodes[bot.route[bot.route_cursor]].pos.y > v.feet.y + 0.36576f) {
          cmd.jump = true;
          bot.move_source = "unstick";
        }
      } else {
        bot.nav_trouble_key.reset();
      }
      // An empty route is what makes replan_route ask for a new search.
      bot.route.clear();
      bot.route_cursor = 0;
    } else {
      bot.destination.reset();
      bot.route.clear();
      bot.route_cursor = 0;
      bot.stuck_count = 0;
      bot.next_think_at = now;
    }
  }
}

// Walks the bot towards its destination along its route.
void follow_route(BotCommand& cmd, Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  if (!bot.destination) return;
  const glm::vec3 dest = *bot.destination;
  // Height is tested on its own, so a bot right under its goal on another floor has not arrived.
  if (glm::length(horiz(dest - v.feet)) < 1.016f && std::abs(dest.y - v.feet.y) < 1.524f) {
    arrive(bot, v, rng);
    return;
  }
  // The bot has given up its destination by now, so the walk ends for this frame.
  if (!replan_route(bot, v, dest, now)) return;
  const glm::vec3 target = follow_route_nodes(cmd, bot, v, dest, now);
  bot.move_target = target;
  cmd.move_axes = steer_past_mates(bot, v, target, now);
  // Comes last because it may clear the route the target was just taken from.
  unstick(cmd, bot, v, rng, now);
}

// ---- prefire, glances, peeks, the open look and sway ---------------------------

// A short burst at the corner a remembered enemy will come round, for bots
// with that habit.
void prefire_step(BotCommand& cmd, Bot& bot, const BotView& v, const ThreatMemory& e, BotRng& rng) {
  const float now = v.now;
  const bool old = bots_lab_has("oldprefire");
  const float key = old ? 0.0f : e.seen_at;
  // The habit is decided once per target and sighting: a new seen_at brings a new draw. 2 means
  // undecided.
  if (bot.prefire == 2 || bot.prefire_for != bot.preaim_target || bot.prefire_key != key) {
    const float f = old ? 4.0f : 1.5f;
    // 1.5 times the persona's rate, at most 0.8: a rate of 0.2 gives 0.3. The persona is read
    // without a test, so the caller must have checked it.
    bot.prefire = rng.unit() < std::min(f * bot.persona->prefire_rate, 0.8f) ? 1 : 0;
    bot.prefire_for = bot.preaim_target;
    bot.prefire_key = key;
  }
  const glm::vec3 to = bot.preaim_point - v.eye;
  const float d = glm::length(to), hd = std::hypot(to.x, to.z);
  const float age = now - e.known_at;
  // The point must lie 7.62 to 30.48 m away, the view be on it within 0.06 rad, and the shot not
  // drop by more than 0.45 of its horizontal distance.
  bool allowed = d >= 7.62f && d < 30.48f && age < 2.5f &&
                 std::hypot(wrap_angle(cmd.yaw - v.view.x), cmd.pitch - v.view.y) < 0.06f && !(-to.y > 0.45f * hd);
  if (allowed && !old) {
    // A threat known neither by sight nor by a hit gets -1, which an age of zero or more is not
    // below, so it is ruled out.
    const float window = e.source == ThreatSource::Hit ? 2.0f : e.source == ThreatSource::Seen ? 3.0f : -1.0f;
    // The enemy's predicted place must still be near the corner; taking 1.524 m off brings the
    // point down from eye height to compare it with feet.
    allowed = age < window &&
              glm::distance(e.predicted(now), bot.preaim_point - glm::vec3(0.0f, 1.524f, 0.0f)) < 4.826f &&
              std::abs(to.y) < 0.27f * hd;
  }
  const bool loaded = v.weapon && v.weapon->clip > 0 && v.weapon->busy == 0;
  if (bot.prefire == 1 && allowed && loaded && now >= bot.next_prefire_at) {
    bot.prefire_until = now + rng.range(0.2f, 0.5f);
    bot.next_prefire_at = now + rng.range(2.5f, 5.0f);
    // One burst per decision; the next draw comes with a new target or sighting.
    if (!old) bot.prefire = 0;
  }
  // A burst begun runs to its end even if the conditions above have lapsed.
  if (now < bot.prefire_until) {
    cmd.fire = true;
    bot.look_source = "prefire";
  }
}

constexpr float kRadPerDeg = 0.017453292f;

// The free distance along a unit direction from the eye, up to `max`.
float free_distance(const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 dir, float max) {
  // dir must have length 1, or the range and the hit distance would not be metres.
  auto hit =
      physics.cast_ray(eng::physics::Ray{eye, dir, max}, eng::physics::QueryFilter::layers(collision::kMaskWorld));
  return hit ? hit->distance : max;
}

// `dir` (horizontal) turned by `degrees` about the vertical.
glm::vec3 turned(glm::vec3 dir, float degrees) {
  // (0, 0, 1) turned by 90 degrees comes out as (1, 0, 0).
  const float a = degrees * kRadPerDeg, c = std::cos(a), s = std::sin(a);
  return {dir.x * c + dir.z * s, 0.0f, -dir.x * s + dir.z * c};
}

// A lane point worth a glance, drawn by weight: near enough, not behind the
// bot, in sight at eye height.
std::optional<glm::vec3> pick_glance_spot(const tactical::TacticalMap& map, const eng::physics::CollisionWorld& physics,
                                          glm::vec3 eye, glm::vec3 feet, glm::vec3 dir, const tactical::Trip& trip,
                                          const tactical::TeamIntel& intel, std::uint8_t team, BotRng& rng) {
  std::vector<std::pair<glm::vec3, float>> cands;
  double sum = 0.0;
  for (std::size_t i = 0; i < map.lane_points.size(); ++i) {
    const glm::vec3 p = map.lane_points[i].position;
    const float d = glm::distance(p, feet);
    if (!(d >= 3.81f && d < 45.72f)) continue;
    const float inv = 1.0f / d;
    const float c = std::isfinite(inv) ? glm::dot((p - feet) * inv, dir) : 0.0f;
    // Lets in points up to about 107 degrees off the way.
    if (c < -0.3f) continue;
    if (!line_of_sight(physics, eye, p + glm::vec3(0.0f, 1.524f, 0.0f))) continue;
    // A point straight ahead weighs 1.4 times its score, one square to the side 0.4. As the draw
    // goes by the square, equal scores make the first about 12 times likelier.
    const float w = (std::max(c, 0.0f) + 0.4f) * tactical::tactical_spot_score(map, i, trip, intel, team);
    cands.emplace_back(p + glm::vec3(0.0f, 1.1684f, 0.0f), w);
    sum += double(w) * w;
  }
  if (cands.empty() || !(sum > 0.0)) return std::nullopt;
  // r runs down the list until it is used up: weights 2 and 1 have squares 4 and 1, so the first
  // is drawn four times in five.
  double r = rng.unit() * sum;
  for (const auto& [p, w] : cands) {
    r -= double(w) * w;
    if (r <= 0.0) return p;
  }
  // Reached when rounding leaves a trace of r after the last point.
  return cands.back().first;
}

void glance_and_steer(BotCommand& cmd, Bot& bot, const BotView& v, const Shared& sh, BotRng& rng) {
  const float now = v.now;
  const bool walking = bot.move_target.has_value();
  if (bot.glance && now > bot.glance_until) bot.glance = false;
  if (sh.rush) bot.check = bot.glance = false;
  if (bot.check && now > bot.check_until) {
    bot.check = false;
    // Less skill means longer between checks: skill 0.6 gives 3 to 6 s, skill 0.1 gives 4.5 to 9
    // s.
    bot.next_check_at = now + rng.range(3.0f, 6.0f) * (1.6f - bot.skill);
  }
  const glm::vec3 travel =
      walking ? try_normalize(horiz(*bot.move_target - v.feet)).value_or(movement::yaw_forward(v.view.x))
              : movement::yaw_forward(v.view.x);
  const tactical::TacticalMap* map = v.team ? v.team->tactical : nullptr;
  if (walking && map && !bot.check && !sh.rush && now >= bot.next_check_at) {
    // Set before the search, so one that finds nothing is not repeated for half a second.
    bot.next_check_at = now + 0.5f;
    std::optional<glm::vec3> point;
    // A point of interest comes before the map's lane points, and a persona's experience is the
    // chance that the bot thinks of it.
    if (auto ip = strongest_interest_in_band(bot.interest, v.feet, 7.62f, 45.72f); ip && ip->weight > 0.4f) {
      const float c = bot.persona ? sh.experience : 0.5f;
      if (rng.unit() < c && line_of_sight(*v.physics, v.eye, ip->pos + glm::vec3(0.0f, 1.524f, 0.0f)))
        point = ip->pos + glm::vec3(0.0f, 1.1684f, 0.0f);
    }
    if (!point) {
      static const tactical::TeamIntel kNoIntel;
      tactical::Trip trip;
      if (bot.destination) trip = {true, v.feet, *bot.destination};
      const tactical::TeamIntel& intel = v.team->intel ? *v.team->intel : kNoIntel;
      point = pick_glance_spot(*map, *v.physics, v.eye, v.feet, travel, trip, intel, std::min<std::uint8_t>(v.team->team, 1),
                               rng);
    }
    if (point) {
      // Some checks make the bot stop as well, more often a patient one: at patience 1 a tenth of
      // them with a persona, 0.18 without. bot_step reads stop_to_look_until and halts it.
      const float p = bot.persona ? 0.06f * bot.personality.patience + 0.04f : 0.1f * bot.personality.patience + 0.08f;
      if (rng.unit() < p) {
        bot.check_until = now + rng.range(0.8f, 2.2f);
        bot.stop_to_look_until = bot.check_until;
      } else {
        bot.check_until = now + rng.range(0.35f, 0.8f);
      }
      bot.check = true;
      bot.check_point = *point;
    }
  }
  if (bot.check) {
    // Renewed for 0.1 s each frame, so the glance runs out by itself soon after the check ends.
    bot.glance = true;
    bot.glance_point = bot.check_point;
    bot.glance_until = now + 0.1f;
  }
  if (walking && !map && !sh.rush && !bot.glance && now >= bot.next_sweep_at) {
    bot.next_sweep_at = now + rng.range(1.2f, 3.5f);
    std::optional<std::pair<glm::vec3, float>> best;
    // Without a map the longest open line of six stands in for a lane point; one of 10.16 m or
    // less is not worth a glance.
    for (float deg : {-100.0f, -60.0f, -30.0f, 30.0f, 60.0f, 100.0f}) {
      const glm::vec3 dir = turned(travel, deg);
      const float free = free_distance(*v.physics, v.eye, dir, 76.2f);
      if (free > 10.16f && (!best || free > best->second)) best = {{dir, free}};
    }
    if (best) {
      bot.glance = true;
      bot.glance_point = v.eye + best->first * std::min(best->second, 38.1f);
      bot.glance_until = now + rng.range(0.35f, 0.9f);
    }
  }
  if (walking && now >= bot.lookahead_at) {
    bot.lookahead_at = now + 0.1f;
    std::optional<glm::vec3> la;
    if (v.graph) la = route_lookahead_point(bot.route, bot.route_cursor, v.feet, v.eye, *v.graph);
    // Blended 65 to 35 with the last point, so the view glides round corners; a jump of 5.08 m or
    // more is taken whole.
    if (la && bot.lookahead && glm::distance(*la, *bot.lookahead) < 5.08f) la = 0.65f * *bot.lookahead + 0.35f * *la;
    bot.lookahead = la;
  }
  std::optional<glm::vec3> q;
  // A glance wins over the path; without a point on the route the bot looks 7.62 m ahead along its
  // way.
  if (bot.glance) q = bot.glance_point;
  else if (walking && bot.lookahead) q = bot.lookahead;
  else if (walking) q = v.eye + travel * 7.62f;
  if (!q) return;
  look_at(cmd, v.eye, *q, 0.05f, LookMode::Look);
  // The word "steer" is compared next frame in steer_past_mates, through prev_look_source, so the
  // two must change together.
  bot.look_source = bot.check ? "check" : bot.glance ? "glance" : "steer";
}

// A bot in cover or holding steps out sideways to see a remembered enemy
// round its corner, sights up, and back.
void peek_step(BotCommand& cmd, Bot& bot, const BotView& v, const Shared& sh, BotRng& rng) {
  const float now = v.now;
  const ThreatMemory* fe = entry(bot, sh.focus);
  // A bot on its way somewhere, out of rounds or without a fresh threat goes back to state 2, even
  // from a peek half done.
  const bool may = (bot.behaviour == Behaviour::Cover || bot.behaviour == Behaviour::Hold) && v.weapon &&
                   v.weapon->clip > 0 && v.weapon->busy == 0 && !bot.destination && !sh.quiet && fe;
  if (!may) {
    bot.peek_state = 2;
    return;
  }
  const glm::vec3 t = fe->predicted(now) + glm::vec3(0.0f, 1.524f, 0.0f);
  // State 2 is behind the corner, 0 stepping out, 1 stepping back.
  if (bot.peek_state == 2) {
    if (now < bot.next_peek_at) return;
    bool found = false;
    // With the enemy's head already in view there is nothing to step out for, and the next try is
    // a second away.
    if (!line_of_sight(*v.physics, v.eye, t)) {
      const glm::vec3 right = movement::yaw_right(v.view.x);
      for (float side : {1.0f, -1.0f}) {
        // A side will do when an eye 1.4224 m over sees the target and the step is clear; right is
        // tried first.
        if (line_of_sight(*v.physics, v.eye + right * (1.4224f * side), t) &&
            step_clear(*v.physics, v.graph, v.feet, right * side)) {
          bot.peek_dir = side;
          found = true;
          break;
        }
      }
    }
    if (found) {
      bot.peek_until = now + rng.range(0.3f, 0.6f);
      bot.peek_state = 0;
    } else {
      bot.next_peek_at = now + 1.0f;
      return;
    }
  }
  cmd.ads = true;
  if (bot.peek_state == 0) {
    cmd.move_axes.y = bot.peek_dir;
    if (now >= bot.peek_until) {
      bot.peek_state = 1;
      // Stepping back gets a draw of its own, so the bot need not end where it began.
      bot.peek_until = now + rng.range(0.3f, 0.6f);
    }
  } else {
    cmd.move_axes.y = -bot.peek_dir;
    if (now >= bot.peek_until) {
      bot.peek_state = 2;
      // Aggression 0.5 leaves 0.8 to 2.5 s between peeks; less of it makes them rarer.
      bot.next_peek_at = now + rng.range(0.8f, 2.5f) * (1.5f - bot.personality.aggression);
    }
  }
}

// A bot standing with nothing to look at and its face near a wall turns to
// the most open of eight directions.
void open_look_step(BotCommand& cmd, Bot& bot, const BotView& v) {
  // No look chosen: no look point and no motion turn (a motion-idle bot has neither).
  if (cmd.look_mode != LookMode::Keep || cmd.turn_rate || bots_lab_has("oldlook")) return;
  if (!(std::hypot(v.vel.x, v.vel.z) < 0.508f)) return;
  // The eight rays are cast once per standing place; the result serves until the bot is over
  // 1.2192 m from it.
  if (!bot.open_look || !(glm::distance(bot.open_look->from, v.feet) <= 1.2192f)) {
    glm::vec3 best_dir(0.0f, 0.0f, 1.0f);
    // Below any distance, so a bot boxed in on all sides still gets a direction.
    float best = -1.0f;
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 dir = turned({0.0f, 0.0f, 1.0f}, 45.0f * float(k));
      const float free = free_distance(*v.physics, v.eye, dir, 50.8f);
      if (free > best) {
        best = free;
        best_dir = dir;
      }
    }
    bot.open_look = OpenLook{v.feet, v.eye + best_dir * std::min(best, 25.4f)};
  }
  const glm::vec3 fwd = facing_of(v.view.x, v.view.y);
  // The stored point is used just while something stands within 5.08 m in front; an open view is
  // left as it is.
  if (free_distance(*v.physics, v.eye, fwd, 5.08f) < 5.08f) {
    look_at(cmd, v.eye, bot.open_look->point, 0.05f, LookMode::Look);
    bot.look_source = "open";
  }
}

// A slow wander of the pitch, and the bot's own carriage of its view.
void sway_step(BotCommand& cmd, Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  const float dt = std::min(std::max(now - bot.sway_at, 0.0f), 0.1f);
  bot.sway_at = now;
  // The same kind of walk as the aim error, but fading over 1.5 s: at skill 0.5 its spread is
  // about 4 degrees. It runs on in frames that do not use it.
  bot.sway += -dt * bot.sway / 1.5f +
              (1.3f - 0.6f * bot.skill) * 4.0f * kRadPerDeg * std::sqrt(2.0f * dt / 1.5f) * bot_rng_normal(rng);
  const std::string_view src = bot.look_source;
  // An aim at a threat must not be swayed, so fights, reactions, alarms and prefire are left out.
  const bool excluded = bot.behaviour == Behaviour::Engage || bot.behaviour == Behaviour::Cover || src == "react" ||
                        src == "fight" || src == "alarm" || src == "prefire";
  if (cmd.look_mode == LookMode::Look && !cmd.turn_rate && (!excluded || bots_lab_has("oldlook")))
    cmd.pitch += bot.sway + bot.pitch_bias;
}


// A motion frame as the command: the clip's turn and pitch instead of a look
// point, its speed as movement keys where the way is clear, its crouch.
void play_motion(BotCommand& cmd, Bot& bot, const BotView& v, const MotionFrame& f) {
  const float now = v.now;
  const bool old = bots_lab_has("oldmotion");
  bot.check = bot.glance = false;
  bot.look_source = "motion";
  // The clip's turn per step times 20: 0.05 rad a step becomes 1 rad/s.
  float rate = f.yaw_step * 20.0f, pitch;
  if (!old) {
    const glm::vec3 to = horiz(*bot.move_target - v.feet);
    if (glm::length(to) > 0.2032f) {
      // The clip does not know this bot's route. Beyond 20 degrees off the target the excess is
      // pulled back at 1.5 a second: 30 degrees off adds about 0.26 rad/s.
      const float e = wrap_angle(std::atan2(-to.x, -to.z) - v.view.x);
      if (std::abs(e) > 0.34906584f) rate += 1.5f * (e - std::copysign(0.34906584f, e));
    }
    bot.turn_rate_smoothed +=
        (rate - bot.turn_rate_smoothed) * std::min(std::clamp(now - bot.turn_rate_at, 0.0f, 0.1f) / 0.35f, 1.0f);
    bot.turn_rate_at = now;
    // A smoothed turn under 12 degrees a second is cut to zero, so the view does not creep.
    rate = std::abs(bot.turn_rate_smoothed) < 0.20943952f ? 0.0f : bot.turn_rate_smoothed;
    pitch = std::clamp(f.pitch_up, -0.25f, 0.25f);
  } else {
    pitch = std::clamp(f.pitch_up, -0.6f, 0.6f);
  }
  cmd.turn_rate = rate;
  cmd.motion_pitch = pitch;
  const float size = std::hypot(f.forward, f.right);
  if (size < 40.0f) {
    cmd.move_axes = glm::vec2(0.0f);
    // Once the bot itself has nearly stopped, turn and pitch are dropped too; with the look mode
    // still at Keep this hands the view to open_look_step.
    if (!old && std::hypot(v.vel.x, v.vel.z) < 0.508f) {
      bot.look_source = "motion-idle";
      cmd.turn_rate.reset();
      cmd.motion_pitch.reset();
    }
  } else {
    const glm::vec3 world_dir =
        (movement::yaw_forward(v.view.x) * f.forward + movement::yaw_right(v.view.x) * f.right) / size;
    // When the clip's way is blocked, the keys chosen by steer_past_mates stay in force.
    if (step_clear(*v.physics, v.graph, v.feet, world_dir)) cmd.move_axes = {axis_of(f.forward / size), axis_of(f.right / size)};
  }
  if (f.crouched && !f.prone) cmd.stance = 1;
  bot.motion_sprint = size > 230.0f;
}

// ---- free look --------------------------------------------------------------

void free_look(BotCommand& cmd, Bot& bot, const BotView& v, const Shared& sh, BotRng& rng) {
  // A bot fighting from cover already has its aim, which must not be replaced. After that the
  // stages run from the most pressing down, and one that settles the look returns.
  if (cmd.look_mode != LookMode::Keep) return;
  const float now = v.now;
  // Alarm: a turn towards a noticed threat.
  Reaction& r = bot.reaction;
  if (r.kind != ReactionKind::None && now > r.end) r.kind = ReactionKind::None;
  if (r.kind != ReactionKind::None && now >= r.start) {
    // A target forgotten or now in plain sight gets no alarm turn; the stages below take over.
    auto it = bot.threats.find(r.target);
    if (it != bot.threats.end() && !(it->second.spotted && it->second.visible)) {
      // The point is worked out every 0.3 s and kept in between, which spares rays and holds the
      // view steady.
      if (now >= r.next_update) {
        r.next_update = now + 0.3f;
        const bool old = bots_lab_has("oldlook");
        glm::vec3 p = it->second.predicted(now);
        glm::vec3 h = try_normalize(horiz(p - v.eye)).value_or(glm::vec3(0.0f));
        const glm::vec3 up = p + glm::vec3(0.0f, 1.524f, 0.0f);
        // The far turn looks 15.24 m towards the noise at eye height; a near
        // one looks at the head when it is in sight, else at the route's
        // corner towards it.
        const glm::vec3 base = old ? up : v.eye + h * 15.24f;
        glm::vec3 point = base;
        if (!(r.far && !old)) {
          if (line_of_sight(*v.physics, v.eye, up)) point = up;
          else if (v.graph)
            if (auto corner = nav::nav_route_points(*v.graph, *v.physics, v.feet, v.eye, p, v.look_ahead)) point = *corner;
        }
        r.kind = ReactionKind::Looking;
        r.point = point;
      }
      if (r.kind == ReactionKind::Looking) {
        look_at(cmd, v.eye, r.point, 0.08f, r.far ? LookMode::Look : LookMode::Aim);
        bot.look_source = "alarm";
        return;
      }
    }
  }
  // Hold: watch the plan's points.
  if ((bot.behaviour == Behaviour::Hold || bot.behaviour == Behaviour::Post || bot.behaviour == Behaviour::Objective) &&
      !bot.destination && bot.hold_plan && sh.quiet) {
    HoldPlan& plan = *bot.hold_plan;
    if (!plan.watch.empty()) {
      if (now >= plan.watch_until) {
        plan.watch_until = now + (bot.persona ? std::clamp(bot.persona->angle_hold_p50 *
                                                                 std::exp(0.4f * bot_rng_normal(rng)),
                                                             0.5f, 10.0f)
                                              : rng.range(2.0f, 6.0f));
        // The best point gets 0.55 plus its share of the other draws: 0.70 in all with three
        // points.
        plan.watch_index = rng.unit() < 0.55f ? 0 : std::uint64_t(rng.unit() * float(plan.watch.size()));
      }
      glm::vec3 q = plan.watch[std::min<std::size_t>(plan.watch_index, plan.watch.size() - 1)] +
                    glm::vec3(0.0f, 1.1684f, 0.0f);
      look_at(cmd, v.eye, q, 0.02f, LookMode::Look);
      // At most 15 degrees up or down, so a near point on another level does not pull the view to
      // the floor or the sky.
      if (!bots_lab_has("oldlook")) cmd.pitch = std::clamp(cmd.pitch, -0.2617994f, 0.2617994f);
      bot.look_source = "hold";
      cmd.ads = plan.hold_ads;
      cmd.stance = plan.hold_stance;
      return;
    }
  }
  // Pre-aim at a remembered enemy.
  if (const ThreatMemory* e = entry(bot, sh.focus); e && !sh.cover_running && now >= bot.preaim_pause_until) {
    float rr = glm::distance(v.feet, e->pos);
    bool walking = bot.move_target.has_value();
    bool ok;
    auto to_e = try_normalize(horiz(e->pos - v.feet));
    auto to_t = walking ? try_normalize(horiz(*bot.move_target - v.feet)) : std::nullopt;
    // For an enemy more than about 50 degrees off the way, the look aside needs news under 3 s old
    // and a distance under 20.32 m; otherwise up to 63.5 m will do.
    if (walking && to_e && to_t && glm::dot(*to_e, *to_t) < 0.64f) ok = now - e->known_at < 3.0f && rr < 20.32f;
    else ok = rr < 63.5f && !(rr > 30.48f && bot.behaviour == Behaviour::Flank && sh.goal_far);
    if (ok) {
      if (!(now < bot.preaim_recheck_at && bot.preaim_target == *sh.focus)) {
        bot.preaim_recheck_at = now + 0.4f;
        // How far skill falls short of 0.6. At skill 0.35 it is 0.25: three times in ten the bot
        // lets its pre-aim slip for 0.8 to 1.6 s, and it aims 0.98 m above the feet instead of
        // 1.524.
        float s = std::max(0.6f - bot.skill, 0.0f);
        float u = rng.unit();
        // The pause takes hold from the next frame; this one still aims.
        if (u > 1.0f - 1.2f * s) bot.preaim_pause_until = now + 0.8f + 0.8f * rng.unit();
        glm::vec3 point = e->predicted(now) + glm::vec3(0.0f, 1.524f - 2.159f * s, 0.0f);
        if (line_of_sight(*v.physics, v.eye, point)) {
          bot.preaim_target = *sh.focus;
          bot.preaim_point = point;
        } else if (v.graph) {
          auto corner = nav::nav_route_points(*v.graph, *v.physics, v.feet, v.eye, e->predicted(now), v.look_ahead);
          if (corner) {
            bot.preaim_target = *sh.focus;
            bot.preaim_point = *corner;
          } else {
            bot.preaim_target = eng::Entity::null();
          }
        } else {
          bot.preaim_target = eng::Entity::null();
        }
      }
      // A null target stands for no point found, and the stages below then get their turn.
      if (!bot.preaim_target.is_null()) {
        look_at(cmd, v.eye, bot.preaim_point, 0.03f, LookMode::Look);
        bot.look_source = "preaim";
        cmd.ads = !bot.destination && bot.behaviour == Behaviour::Hold && bot.hold_plan ? bot.hold_plan->hold_ads : false;
        if (bot.persona) prefire_step(cmd, bot, v, *e, rng);
        return;
      }
      // With nothing to aim at, the prefire habit becomes undecided again.
      bot.prefire = 2;
    }
  }
  // Motion: the recorded players' movement while walking a route.
  if (v.team && v.team->motion && !bot.route.empty() && v.graph && bot.move_target) {
    const auto t0 = Clock::now();
    const auto frame = motion_step(bot, *v.team->motion, v.graph->nodes, v.feet, v.vel, v.view.x, v.view.y, now);
    brain_counters().motion_ns += nanos_since(t0);
    if (frame) {
      play_motion(cmd, bot, v, *frame);
      return;
    }
  } else {
    // Away from a route the clip is dropped, so an old one is not carried into the next.
    bot.clip.reset();
  }
  // Also reached when motion_step offers no frame.
  glance_and_steer(cmd, bot, v, sh, rng);
}

// A persona's habit of jumping as it runs about: checks spaced as a Poisson
// process at 0.8 x its jumps a minute; a check jumps when the bot moves on
// the ground, standing, and is not holding a place.
void habit_jump(BotCommand& cmd, Bot& bot, const BotView& v, BotRng& rng) {
  if (!bot.persona || v.now < bot.next_habit_at) return;
  const float r = 0.8f * bot.persona->jumps_pm;
  // An exponential wait with a mean of 60 / r: 5 jumps a minute give r = 4 and 15 s. The two
  // floors keep the division off zero and the logarithm finite.
  bot.next_habit_at = v.now - (60.0f / std::max(r, 0.05f)) * std::log(std::max(1.0f - rng.unit(), 0.0001f));
  // The next check is already set, so a bot that may not jump now loses this one.
  const bool moving = cmd.move_axes.x != 0.0f || cmd.move_axes.y != 0.0f;
  if (moving && v.mover && v.mover->on_ground && bot.behaviour != Behaviour::Hold &&
      bot.behaviour != Behaviour::Post && cmd.stance == 0) {
    cmd.jump = true;
    bot.move_source = "habit";
  }
}

}  // namespace

// Builds one frame's command from nothing. An engaged bot fights and returns; others walk, look,
// peek and then pass the finishing rules. Later stages overwrite fields set by earlier ones, so
// their order is part of the behaviour, and so is the order of the draws: one more draw shifts
// those that follow.
void bot_step(BotCommand& cmd, Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  cmd = BotCommand{};
  // Starting from the present view means that a command nobody changes leaves it where it is.
  cmd.yaw = v.view.x;
  cmd.pitch = v.view.y;
  // Saved before the reset, because steer_past_mates asks what led the view last frame.
  bot.prev_look_source = bot.look_source;
  bot.look_source = "none";
  // Cleared each frame; a value later in the step therefore means that follow_route is walking the
  // bot now.
  bot.move_target.reset();
  bot.mantle_look.reset();

  Shared sh;
  for (const auto& [e, t] : bot.threats) {
    float age = now - t.known_at;
    float dist = glm::distance(t.pos, v.feet);
    if ((t.spotted && t.visible) || (age < 2.5f && dist < 22.86f)) sh.danger = true;
    if (age < 4.0f && dist < 38.1f) sh.near_recent = true;
  }
  sh.calm = !sh.danger;
  sh.goal_far = bot.destination && glm::distance(*bot.destination, v.feet) > 15.24f;
  sh.rush = sh.calm && bot.sprint_wish && sh.goal_far && v.mover && v.mover->sprint_left > 0.5f;
  if (bot.persona) {
    const Persona& p = *bot.persona;
    sh.experience = persona_experience(p);
    // One prestige or more counts as the top; below that rank 27 gives 0.5.
    sh.rank_factor = p.prestige >= 1 ? 1.0f : std::clamp(float(p.rank) / 54.0f, 0.0f, 1.0f);
    sh.hip_bias = std::clamp(1.15f - 0.3f * p.ads_fight_share, 0.85f, 1.15f);
  }

  // The fight gate.
  bool fight = bot.behaviour == Behaviour::Engage;
  if (bot.behaviour == Behaviour::Cover) {
    // Over 5.588 m from its cover and not hit in the last 0.4 s, the bot runs on without fighting;
    // a hit on the way makes it shoot back.
    bool running = bot.destination && glm::distance(*bot.destination, v.feet) > 5.588f;
    bool shot_at = false;
    for (const auto& [e, t] : bot.threats)
      if (t.hit_me && now - t.hit_me_at < 0.4f) shot_at = true;
    fight = !(running && !shot_at) && !bot.threats.empty();
    sh.cover_running = !fight;
  }
  if (fight) {
    // The target may be gone from memory while the bot is still engaged, so the fight has to cope
    // without an entry.
    const ThreatMemory* e = bot.engagement != Engagement::None ? entry(bot, bot.target) : nullptr;
    FightOut fo;
    if (e) fo = aim_and_fire(cmd, bot, v, *e, sh, rng);
    if (bot.behaviour == Behaviour::Engage) {
      if (e) {
        fight_movement(cmd, bot, v, fo, rng);
        cmd.reload = v.weapon && v.weapon->clip == 0;
      } else {
        // With nobody to fight the bot stands still and keeps its view.
        cmd.move_axes = glm::vec2(0.0f);
        cmd.fire = false;
        cmd.ads = false;
        cmd.stance = 0;
        cmd.look_mode = LookMode::Keep;
      }
      // An engaged bot skips the route, the free look and the finishing rules, which is why its
      // reload is settled just above.
      return;
    }
    // A bot in cover goes on below: its aim stands, as free_look leaves a chosen look alone, while
    // it still follows its route.
    if (e) cmd.stance = fo.stance;
  }

  // The free part.
  if (!sh.focus) {
    // A look target counts while the bot remembers it; otherwise the focus comes from the threats
    // themselves.
    if (bot.look_target && bot.threats.contains(*bot.look_target)) sh.focus = bot.look_target;
    else sh.focus = latest_placed_threat(bot.threats, now);
  }
  if (const ThreatMemory* fe = entry(bot, sh.focus))
    sh.quiet = glm::distance(fe->pos, v.feet) >= 63.5f || now - fe->known_at >= 6.0f;
  {
    const auto t0 = Clock::now();
    // Runs before the look and the peek: the look stages need move_target, and a peek replaces the
    // sideways key set here.
    follow_route(cmd, bot, v, rng);
    brain_counters().follow_ns += nanos_since(t0);
  }
  free_look(cmd, bot, v, sh, rng);
  peek_step(cmd, bot, v, sh, rng);

  // Finishing rules: reload, straighten, sprint, habit jumps, stop to look, stance.
  if (v.weapon && v.weapon->stats) {
    const std::uint32_t rounds = v.weapon->clip;
    const std::uint32_t clip = v.weapon->stats->clip_size;
    cmd.reload = rounds == 0;
    bool seen_recent = false;
    for (const auto& [e, t] : bot.threats)
      if (t.spotted && now - t.seen_at < 1.5f) seen_recent = true;
    if (bots_lab_has("oldreload")) {
      if (!(bot.hold_reload && sh.near_recent) && rounds < clip * 3 / 5) cmd.reload = true;
    } else if (seen_recent) {
      // With a clip of 30 the limit is under 21 rounds, and having just seen an enemy, hold_reload
      // can forbid it. Otherwise under 27 is enough within 3 s of a kill, once per
      // reload_after_kill.
      if (rounds * 10 < clip * 7 && !bot.hold_reload) cmd.reload = true;
    } else if (rounds * 10 < clip * 7) {
      cmd.reload = true;
    } else if (rounds * 10 < clip * 9 && bot.reload_after_kill && now - bot.last_kill_at < 3.0f) {
      cmd.reload = true;
      bot.reload_after_kill = false;
    }
  }
  if (sh.rush && bot.move_target && cmd.move_axes.x > 0.5f) {
    auto to = try_normalize(horiz(*bot.move_target - v.feet));
    // Sprinting below asks for a zero sideways key, so a rushing bot facing within about 41
    // degrees of its way gives up the diagonal.
    if (to && glm::dot(movement::yaw_forward(v.view.x), *to) > 0.75f) cmd.move_axes.y = 0.0f;
  }
  if (now >= bot.sprint_roll_at) {
    // The wish stands for 2 to 4 s; drawn every frame it would make the bot stutter between
    // running and walking.
    bot.sprint_roll_at = now + 2.0f + 2.0f * rng.unit();
    bot.sprint_wish = rng.unit() < bot.personality.sprinter;
  }
  const bool candidate = cmd.move_axes.x > 0.5f && bot.move_target && cmd.move_axes.y == 0.0f;
  cmd.sprint = candidate && !bot.glance && !bot.check && !cmd.ads && sh.calm ? bot.sprint_wish : false;
  // A motion clip sprints when the recorded player did: a keen sprinter also
  // on its own wish, a reluctant one only when both agree.
  if (std::string_view(bot.look_source) == "motion")
    cmd.sprint = (bot.personality.sprinter >= 0.6f ? bot.motion_sprint || (candidate && bot.sprint_wish)
                                                   : bot.motion_sprint && bot.sprint_wish) &&
                 sh.calm;
  // For its first 5 s after spawning a persona bot runs without asking its wish.
  if (bot.persona && !bots_lab_has("oldspawn") && candidate && !cmd.ads && sh.calm && now - bot.spawned_at < 5.0f)
    cmd.sprint = true;
  // Comes before the keys may be cleared below, because it tests them for movement.
  habit_jump(cmd, bot, v, rng);
  if (now < bot.stop_to_look_until && bot.behaviour != Behaviour::Engage && bot.behaviour != Behaviour::Cover &&
      sh.quiet) {
    cmd.move_axes = glm::vec2(0.0f);
    cmd.sprint = false;
  }
  if (bot.behaviour == Behaviour::Post && !bot.destination && bot.hold_plan) {
    cmd.stance = bot.hold_plan->hold_stance;
  } else if (bot.behaviour == Behaviour::Hold && !bot.move_target) {
    // 255 marks an empty cache. The stance is judged again after moving 0.762 m rather than each
    // frame, since the judgement takes the world and the generator.
    if (bot.hold_stance_cache == 255 || glm::distance(v.feet, bot.hold_stance_cache_pos) > 0.762f) {
      glm::vec3 t;
      // Not quiet implies that the focus has an entry, so the pointer in the other branch is not
      // null.
      if (sh.quiet) t = v.eye + facing_of(v.view.x, v.view.y) * 25.4f;
      else t = entry(bot, sh.focus)->predicted(now) + glm::vec3(0.0f, 1.524f, 0.0f);
      bot.hold_stance_cache = bot_fight_stance(*v.physics, v.feet, t, bot.personality.patience, rng);
      bot.hold_stance_cache_pos = v.feet;
    }
    cmd.stance = bot.hold_stance_cache;
  } else if ((bot.behaviour == Behaviour::Investigate || bot.behaviour == Behaviour::Flank) && !cmd.sprint &&
             !sh.quiet && cmd.stance == 0) {
    const ThreatMemory* fe = entry(bot, sh.focus);
    if (fe && glm::distance(fe->pos, v.feet) < 17.78f) {
      // Chance without a draw: the start time of the behaviour is hashed, and the top 24 bits of
      // the product over 2^24 give a number from 0 up to 1. It stays the same as long as the
      // behaviour does, so the bot does not bob up and down; patience 0.5 crouches for values
      // under 0.325.
      std::uint64_t bits = std::bit_cast<std::uint32_t>(bot.behaviour_since);
      float h = float((bits * 0x9E3779B97F4A7C15ull) >> 40) * (1.0f / 16777216.0f);
      if (h < 0.15f + 0.35f * bot.personality.patience) cmd.stance = 1;
    }
  }
  // Follows the stages that may choose a look, as it acts when the mode is still Keep; the sway
  // comes after it to cover this look too.
  open_look_step(cmd, bot, v);
  sway_step(cmd, bot, v, rng);
  // The mantle look comes last: the ledge's node level with the eye, standing, not sprinting.
  if (bot.mantle_look) {
    // Replaces whatever look, sway or stance was chosen above, because follow_route_nodes lets the
    // mantle jump go only once the bot faces the ledge.
    look_at(cmd, v.eye, *bot.mantle_look, 0.05f, LookMode::Look);
    cmd.pitch = 0.0f;
    cmd.turn_rate.reset();
    cmd.motion_pitch.reset();
    cmd.sprint = false;
    cmd.stance = 0;
    bot.look_source = "mantle";
  }
}

}  // namespace bots
