/*
 * Lets bots run from live frags and throw grenades of their own. Each call of bot_grenades first
 * copies pawns, live grenades and shared settings into a GrenadeFrame, then takes the bots one at
 * a time: avoidance, then a step of a throw under way, then, for an idle bot, the choice of a new
 * one. Choosing gives a kind and a target, and the setup turns these into yaw, pitch and cook time
 * by way of the arc solver. What must last between frames lives in Bot; the throw itself is driven
 * only through the buttons in GrenadeInput.
 */
#include "game/bots/grenade.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/aim.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/probes.hpp"
#include "game/bots/rng.hpp"
#include "game/bots/switches.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/live.hpp"
#include "game/movement/mover.hpp"

namespace bots {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
constexpr const char* kTarget = "tarnwick::bots";

using grenades::GrenadeKind;

// The filter holds only kMaskWorld, so both sight checks and simulated arcs are stopped by that
// mask alone. dir must have unit length, as len and the result are distances along it.
std::optional<float> ray_distance(const eng::physics::CollisionWorld& physics, glm::vec3 from, glm::vec3 dir,
                                  float len) {
  auto hit =
      physics.cast_ray(eng::physics::Ray{from, dir, len}, eng::physics::QueryFilter::layers(collision::kMaskWorld));
  if (!hit) return std::nullopt;
  return hit->distance;
}

bool ray_blocked(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b) {
  glm::vec3 d = b - a;
  float len = glm::length(d);
  // Two equal points count as unblocked. The test also stops d / len from dividing by zero, and
  // its negated form catches a NaN length.
  if (!(len > 0.0f)) return false;
  return ray_distance(physics, a, d / len, len).has_value();
}

struct PawnInfo {
  eng::Entity e;
  std::uint32_t id = 0;
  combat::Team team = combat::Team::Allies;
  glm::vec3 pos{0.0f};
  bool dead = false;
};

// The band takes in lo but not hi, and the age must be under max_age. On equal distances the
// threat met first stays, as only a strictly nearer one replaces it.
std::optional<eng::Entity> nearest_enemy_in_band(const Bot& bot, glm::vec3 feet, float now, float max_age, float lo,
                                                 float hi, bool hidden_only) {
  std::optional<eng::Entity> best;
  float best_d = 0.0f;
  for (const auto& [e, t] : bot.threats) {
    if (hidden_only && t.visible) continue;
    if (!(now - t.known_at < max_age)) continue;
    float d = glm::distance(t.pos, feet);
    if (d < lo || d >= hi) continue;
    if (!best || d < best_d) {
      best = e;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

std::optional<ThrowArc> solve_throw_arc(const eng::physics::CollisionWorld& physics, glm::vec3 from, glm::vec3 target,
                                        float speed, float speed_up) {
  // Yaw 0 looks along -z, hence the two minus signs. A target straight along +x gives atan2(-1,
  // 0), a yaw of -pi/2, and h comes out as (1, 0).
  const float yaw = std::atan2(-(target.x - from.x), -(target.z - from.z));
  const glm::vec2 h(-std::sin(yaw), -std::cos(yaw));
  // Inches per second become metres per second: 600 gives 15.24. The upward part is added to vy
  // whatever the pitch, so even a downward throw gets some lift.
  const float v = speed * 0.0254f, vu = speed_up * 0.0254f;
  // An arc that sinks more than 5.08 m below the start is given up as a miss, which ends throws
  // over a ledge early.
  const float floor = from.y - 5.08f;
  std::optional<ThrowArc> fallback;
  float fallback_err = 0.0f;
  for (int i = 0; i < 36; ++i) {
    const float p = float(2 * i - 10) * kDeg;
    const glm::vec3 dir(h.x * std::cos(p), std::sin(p), h.y * std::cos(p));
    glm::vec3 q = from + dir * 0.4064f;
    const float vx = v * std::cos(p) * h.x, vz = v * std::cos(p) * h.y;
    float vy = v * std::sin(p) + vu;
    float t = 0.0f;
    std::optional<glm::vec3> impact;
    while (true) {
      // Gravity acts before the move, 0.6096 m/s in each 0.03 s step, or 20.32 m/s². Changing the
      // step length means changing this number with it.
      vy -= 0.6096f;
      const glm::vec3 s(vx * 0.03f, vy * 0.03f, vz * 0.03f);
      const float sl = glm::length(s);
      if (sl > 0.0f) {
        // The ray covers the whole step before q moves, so a fast grenade cannot skip through a
        // thin wall between two positions.
        if (auto k = ray_distance(physics, q, s / sl, sl)) {
          impact = q + s * (*k / sl);
          break;
        }
      }
      q.y += s.y;
      if (q.y < floor) break;
      q.x += s.x;
      q.z += s.z;
      // Only finished steps count: a hit during the 11th step gives a flight of 0.30 s, and one
      // during the first gives 0.
      t += 0.03f;
      if (t > 3.0f) break;
    }
    if (!impact) continue;
    // Height error and ground error are added, not combined as a straight distance. Landing 0.5 m
    // too high and 0.8 m off to the side scores 1.3, which is under the limit for taking the arc
    // at once.
    const float err = std::abs(impact->y - target.y) + glm::length(glm::vec2(impact->x - target.x, impact->z - target.z));
    if (err < 1.46304f) return ThrowArc{yaw, p, t};
    // The strict comparison keeps the lower pitch when two arcs miss by the same amount.
    if (err < 2.4384f && (!fallback || err < fallback_err)) {
      fallback = ThrowArc{yaw, p, t};
      fallback_err = err;
    }
  }
  return fallback;
}

namespace {

// What one frame of the bots' grenades looks at.
struct GrenadeFrame {
  const grenades::GrenadeDefs* defs = nullptr;
  const eng::physics::CollisionWorld* physics = nullptr;
  // Stays null when the world has no NavGraph; avoidance then skips the search for spots and runs
  // straight away from the frag.
  const nav::NavGraph* graph = nullptr;
  float now = 0;
  bool ffa = false;
  bool sim = false;
  float r_frag = 0;    // the frag's radius
  float frag_min = 0;  // the nearest a frag is thrown
  std::vector<PawnInfo> pawns;
  struct Live {
    eng::Entity e;
    combat::LiveGrenade g;
    glm::vec3 pos;
  };
  std::vector<Live> live;
};

// Avoidance: a bot that sees a live enemy frag (or its own) about to go off
// near it runs to the nearest walkable spot out of its reach, after its
// reaction time.
void grenade_avoidance(const GrenadeFrame& f, BotRng& rng, eng::Entity e, Bot& bot, const combat::Pawn& pawn,
                       glm::vec3 feet, glm::vec3 eye) {
  const float now = f.now, r_frag = f.r_frag;
  const auto& physics = *f.physics;
  const auto* graph = f.graph;
  const auto& pawns = f.pawns;
  const auto& live = f.live;
  const bool ffa = f.ffa, sim = f.sim;
  // In free-for-all the team is ignored and only the bot's own id counts as its side.
  auto same_side = [&](const PawnInfo& o) { return ffa ? o.id == pawn.id : o.team == pawn.team; };
  // While a flight is on, no other frag is looked at. Once its time is past it is cleared, and the
  // same call can start a new one.
  if (bot.grenade_flee) {
    if (now <= bot.grenade_flee->until) return;
    bot.grenade_flee.reset();
  }
  for (const GrenadeFrame::Live& l : live) {
    if (l.g.kind != std::uint8_t(GrenadeKind::Frag) || bot.last_grenade_seen == l.e) continue;
    const bool own = l.g.thrower == e;
    if (!own) {
      // A thrower that is no longer among the pawns cannot be matched to a side, so its frag is
      // treated as an enemy's.
      auto it = std::find_if(pawns.begin(), pawns.end(), [&](const PawnInfo& p) { return p.e == l.g.thrower; });
      if (it != pawns.end() && same_side(*it)) continue;
    }
    // A frag still moving at 5.08 m/s or more is ignored for now, since where it will end up is
    // not settled. It is not marked as seen, so a later frame can pick it up.
    if (!l.g.resting && glm::length(l.g.velocity) >= 5.08f) continue;
    const float d = glm::distance(feet, l.pos);
    if (d > r_frag + 1.016f || l.g.explode_at - now > 3.0f) continue;
    // Within 3.81 m a frag is noticed without a line of sight. Farther off the ray aims 0.1016 m
    // above it, so that the ground it lies on does not hide it.
    if (d > 3.81f && ray_blocked(physics, eye, l.pos + glm::vec3(0.0f, 0.1016f, 0.0f))) continue;
    // Set before the reaction roll, so a bot that fails the roll still skips this frag for as long
    // as it remains the last one seen.
    bot.last_grenade_seen = l.e;
    // The chance to react runs from 0.5 at skill 0 to 0.95 at skill 1. The bot's own frag needs no
    // roll and draws no random number.
    if (!own && !(rng.unit() <= 0.45f * bot.skill + 0.5f)) continue;
    glm::vec3 away(feet.x - l.pos.x, 0.0f, feet.z - l.pos.z);
    // A bot standing exactly over the frag has no direction to run in. Normalizing a zero vector
    // would give NaN, so away stays zero and the fallback point is the bot's own feet.
    away = glm::length(away) > 0.0f ? glm::normalize(away) : glm::vec3(0.0f);
    std::optional<glm::vec3> point;
    if (graph) {
      std::vector<glm::vec3> spots;
      for (std::uint32_t n : nav::nav_nodes_within(*graph, feet, r_frag + 7.62f)) {
        glm::vec3 s = graph->nodes[n].pos;
        if (std::abs(s.y - feet.y) >= 1.016f || glm::length(s - l.pos) == 0.0f) continue;
        // A spot will do if it is outside the blast with a margin, or if the world stands between
        // it and the frag. Spots 1.016 m or more above or below the feet were dropped just before.
        if (glm::distance(s, l.pos) > r_frag + 1.016f ||
            ray_blocked(physics, l.pos + glm::vec3(0.0f, 0.2032f, 0.0f), s + glm::vec3(0.0f, 0.762f, 0.0f)))
          spots.push_back(s);
      }
      std::stable_sort(spots.begin(), spots.end(), [&](glm::vec3 a, glm::vec3 b) {
        return glm::distance(a, feet) < glm::distance(b, feet);
      });
      // The walk test runs on the 12 nearest spots at most, which bounds the number of probes. If
      // none of them passes, the fallback below is used even when farther spots exist.
      for (std::size_t i = 0; i < spots.size() && i < 12; ++i)
        if (straight_walk_clear(physics, feet, spots[i])) {
          point = spots[i];
          break;
        }
    }
    if (!point) point = feet + away * r_frag;
    // The flight lasts until 0.2 s after the explosion time, so the bot does not turn back just
    // before the blast.
    bot.grenade_flee = GrenadeFlee{*point, now + bot.reaction_time, l.g.explode_at + 0.2f};
    if (sim) eng::log::info_to(kTarget, "grenade: {} runs from one {:.0f}u away", pawn.name, d / 0.0254f);
    return;
  }
}

// A throw under way: aiming until the view is on the arc, holding (cooking)
// until the fuse left matches the planned cook, then the release. Tells
// whether a throw is under way.
bool grenade_throw_step(const GrenadeFrame& f, Bot& bot, grenades::GrenadeInput& input, const grenades::Offhand* off,
                        const movement::ViewAngles& view) {
  const float now = f.now;
  const auto* defs = f.defs;
  // Any kind other than a frag goes to the special button.
  auto kind_button = [&](bool held) {
    if (bot.throw_kind == std::uint8_t(GrenadeKind::Frag)) input.frag = held;
    else input.special = held;
  };
  // The yaw difference is wrapped, so that views on either side of the half-turn count as close.
  // The result joins yaw and pitch into one error in radians.
  const float view_err = std::hypot(wrap_angle(bot.throw_yaw - view.yaw), bot.throw_pitch - view.pitch);
  if (bot.throw_phase == ThrowPhase::Aiming) {
    // About 2.3 degrees. The button goes down in the same frame, and hold_since starts the wait
    // for the offhand to appear.
    if (view_err < 0.04f) {
      bot.throw_phase = ThrowPhase::Holding;
      bot.hold_since = now;
      kind_button(true);
    } else if (now - bot.aim_since > 1.5f) {
      // The view did not reach the arc within 1.5 s, so the throw is dropped. The 8 s pause set
      // when it began still applies.
      bot.throw_phase = ThrowPhase::Idle;
    }
    return true;
  }
  if (bot.throw_phase == ThrowPhase::Holding) {
    if (!bot.released) {
      kind_button(true);
      if (off) {
        if (off->phase == grenades::Phase::Hold) {
          const grenades::GrenadeDef* def = defs->find(bot.throw_kind);
          const float fuse = def ? def->fuse : 0.0f;
          // Without cooking, a view on target is enough. With it, the fuse left must have fallen
          // to fuse minus cook_time: a 4 s fuse and a 1 s cook let go once 3 s or less remain. The
          // limit of 0.06 is wider than the 0.04 used to start holding, so a small drift does not
          // block the release.
          bool let_go = view_err < 0.06f && (!off->cooking || off->cook_deadline - now <= fuse - bot.cook_time);
          if (let_go) {
            input.frag = input.special = false;
            bot.released = true;
          }
        }
      } else if (now - bot.hold_since > 0.6f) {
        // The button has been held for over 0.6 s and no offhand has appeared, so the throw did
        // not start and the bot returns to idle.
        input.frag = input.special = false;
        bot.throw_phase = ThrowPhase::Idle;
      }
    } else {
      input.frag = input.special = false;
      // After the release the bot stays busy until the offhand is gone or has reached Raise, which
      // keeps a new decision from starting in the middle of the throw.
      if (!off || off->phase == grenades::Phase::Raise) bot.throw_phase = ThrowPhase::Idle;
    }
    return true;
  }
  return false;
}

// What an idle bot decides to throw, and at what: a smoke to cover a fight
// at range or a plant or defuse, else a flash or stun at a hidden enemy
// while investigating or flanking, else a frag at a hidden enemy or at the
// most suspicious place in range; nothing while it fights.
struct GrenadeChoice {
  std::uint8_t kind = 0;
  glm::vec3 target{0.0f};
};
std::optional<GrenadeChoice> choose_grenade(const GrenadeFrame& f, BotRng& rng, const Bot& bot,
                                            const grenades::Grenades& stock, glm::vec3 feet) {
  const float now = f.now, frag_min = f.frag_min;
  const float skill = bot.skill, aggr = bot.personality.aggression;
  // The persona's rates scale the chance around 1: flash_pm and stun_pm adding up to 0.25 give
  // (0.25 + 0.05) / 0.3 = 1, the same as having no persona. The clamp keeps the factor from 0.1 to
  // 6.
  const float special_rate =
      bot.persona ? std::clamp((bot.persona->flash_pm + bot.persona->stun_pm + 0.05f) / 0.3f, 0.1f, 6.0f) : 1.0f;
  const float frag_rate = bot.persona ? std::clamp((bot.persona->frag_pm + 0.02f) / 0.06f, 0.1f, 6.0f) : 1.0f;
  const float suspicion = bot.persona ? persona_experience(*bot.persona) * 0.04f : 0.02f;
  std::optional<std::uint8_t> kind;
  glm::vec3 target(0.0f);
  if (stock.special_kind == std::uint8_t(GrenadeKind::Smoke) && stock.specials > 0) {
    bool wanted = false;
    if (bot.behaviour == Behaviour::Cover)
      for (const auto& [k, t] : bot.threats)
        if (t.hit_me && now - t.hit_me_at < 2.0f && glm::distance(t.pos, feet) > 20.32f) wanted = true;
    // For a plant or defuse, smoke is wanted only when the bot is within 10.16 m of its
    // destination or has none.
    if (bot.behaviour == Behaviour::Objective && bot.objective_task &&
        (bot.objective_task->kind == ObjectiveTask::Kind::Plant || bot.objective_task->kind == ObjectiveTask::Kind::Defuse) &&
        (!bot.destination || glm::distance(*bot.destination, feet) < 10.16f))
      wanted = true;
    auto enemy = nearest_enemy_in_band(bot, feet, now, 6.0f, 15.24f, 76.2f, false);
    if (enemy && wanted && rng.unit() < 0.4f * skill + 0.5f) {
      glm::vec3 d = bot.threats.at(*enemy).pos - feet;
      float len = glm::length(d);
      // The smoke goes 35% of the way to the enemy, kept between 7.62 and 17.78 m from the bot. An
      // enemy at 40 m gives 14 m; one at 60 m would give 21 and is cut to 17.78.
      target = len > 0.0f ? feet + d * (std::clamp(0.35f * len, 7.62f, 17.78f) / len) : feet;
      kind = std::uint8_t(GrenadeKind::Smoke);
    }
  }
  if (!kind) {
    bool fighting = false;
    for (const auto& [k, t] : bot.threats)
      if (t.visible && t.spotted) fighting = true;
    // Comes after the smoke branch, so a bot in a fight can still throw smoke but neither a flash,
    // a stun nor a frag.
    if (fighting) return std::nullopt;
    const bool special_ok = (stock.special_kind == std::uint8_t(GrenadeKind::Flash) ||
                             stock.special_kind == std::uint8_t(GrenadeKind::Stun)) &&
                            stock.specials > 0;
    auto hidden = nearest_enemy_in_band(bot, feet, now, 4.0f, 6.35f, 22.86f, true);
    // The roll stands last, so random numbers are drawn only when everything else holds. With
    // skill 0.5, aggression 0.5 and a rate of 1 the chance is 1.0 * 0.14, or 14% per check.
    if (hidden && (bot.behaviour == Behaviour::Investigate || bot.behaviour == Behaviour::Flank) && special_ok &&
        rng.unit() < (skill + 0.5f) * (aggr * 0.12f + 0.08f) * special_rate) {
      kind = stock.special_kind;
      target = bot.threats.at(*hidden).pos;
    }
  }
  if (!kind && stock.frags > 0) {
    auto hidden = nearest_enemy_in_band(bot, feet, now, 4.0f, frag_min, 38.1f, true);
    if (hidden && rng.unit() < frag_rate * (skill + 0.5f) * (aggr * 0.05f + 0.02f)) {
      kind = std::uint8_t(GrenadeKind::Frag);
      target = bot.threats.at(*hidden).pos;
    } else {
      // Also reached when a hidden enemy was found but its roll failed, so one check can roll
      // twice for a frag.
      const InterestPoint* best = nullptr;
      for (const InterestPoint& ip : bot.interest) {
        float d = glm::distance(ip.pos, feet);
        if (d < frag_min || d >= 38.1f) continue;
        // With equal weights the later point wins.
        if (!best || ip.weight >= best->weight) best = &ip;
      }
      if (best && best->weight > 1.0f && rng.unit() < frag_rate * suspicion) {
        kind = std::uint8_t(GrenadeKind::Frag);
        target = best->pos;
      }
    }
  }
  if (!kind) return std::nullopt;
  return GrenadeChoice{*kind, target};
}

// Sets up the chosen throw: none with a teammate near the target; the aim
// scattered by skill, the arc solved, the cook planned.
void start_grenade_throw(const GrenadeFrame& f, BotRng& rng, eng::Entity e, Bot& bot, const combat::Pawn& pawn,
                         glm::vec3 feet, glm::vec3 eye, const GrenadeChoice& choice) {
  const auto* defs = f.defs;
  const auto& physics = *f.physics;
  const float r_frag = f.r_frag, now = f.now;
  const bool ffa = f.ffa, sim = f.sim;
  const float skill = bot.skill;
  auto same_side = [&](const PawnInfo& o) { return ffa ? o.id == pawn.id : o.team == pawn.team; };
  const grenades::GrenadeDef* def = defs->find(choice.kind);
  if (!def) return;
  bool mate_near = false;
  // The distance is the frag's radius whatever the kind, and it is measured from the chosen target
  // before scatter. The dead and the thrower do not hold a throw back.
  for (const PawnInfo& p : f.pawns)
    if (p.e != e && !p.dead && same_side(p) && glm::distance(p.pos, choice.target) < r_frag) mate_near = true;
  if (mate_near) return;
  const float a = 2.0f * kPi * rng.unit();
  // The spread is 160 inches (4.064 m) at skill 0 and 40 inches (1.016 m) at skill 1, times the
  // size of a normal draw, in the random direction a.
  const float r = ((1.0f - skill) * 120.0f + 40.0f) * 0.0254f * std::abs(bot_rng_normal(rng));
  const glm::vec3 aim(choice.target.x + r * std::cos(a), choice.target.y + 0.2032f, choice.target.z + r * std::sin(a));
  auto arc = solve_throw_arc(physics, eye, aim, def->speed, def->speed_up);
  // Nothing in the bot has changed up to here, so a target without an arc leaves it idle, to
  // decide again at its next check.
  if (!arc) return;
  bot.cook_time = 0.0f;
  // Keeps half a second of fuse beyond the flight. A 4 s fuse and a 1.5 s flight leave at most 2 s
  // to cook, and the random factor picks from 0.6 to 2 s of it. When the flight uses up the fuse,
  // the cook time is 0.
  if (def->cook && rng.unit() < skill) bot.cook_time = std::max(def->fuse - arc->flight - 0.5f, 0.0f) * rng.range(0.3f, 1.0f);
  bot.throw_phase = ThrowPhase::Aiming;
  bot.throw_yaw = arc->yaw;
  bot.throw_pitch = arc->pitch;
  bot.aim_since = now;
  bot.released = false;
  bot.throw_kind = choice.kind;
  bot.next_grenade_check = now + 8.0f;
  if (sim)
    eng::log::info_to(kTarget, "grenade: {} throws a {} at someone {:.0f}u away (pitch {:.0f}, flight {:.1f}s, cooked {:.1f}s)",
                      pawn.name, grenades::display_name(GrenadeKind(choice.kind)), glm::distance(feet, aim) / 0.0254f,
                      arc->pitch / kDeg, arc->flight, bot.cook_time);
}

}  // namespace

void bot_grenades(eng::World& world) {
  const auto* defs = world.try_resource<grenades::GrenadeDefs>();
  if (!defs) return;
  const grenades::GrenadeDef* frag = defs->find(std::uint8_t(GrenadeKind::Frag));
  // The frag's radius feeds avoidance, the least throwing distance and the teammate check, so
  // without its definition no bot does anything here.
  if (!frag) return;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  GrenadeFrame f;
  f.defs = defs;
  f.physics = &spatial.world();
  f.now = world.resource<eng::Time>().elapsed_secs();
  f.graph = world.try_resource<nav::NavGraph>();
  f.ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  const auto* switches = world.try_resource<BotSwitches>();
  f.sim = switches && switches->sim;
  BotRng& rng = bot_rng(world);
  f.r_frag = frag->radius * 0.0254f;
  // The blast radius plus a margin, but at least 8.89 m: a radius of 300 inches gives 7.62 + 1.524
  // = 9.144 m, and one of 200 inches falls back to 8.89.
  f.frag_min = std::max(f.r_frag + 1.524f, 8.89f);
  for (auto [e, pawn, tf] : world.query<combat::Pawn, eng::Transform>())
    f.pawns.push_back({e, pawn.id, pawn.team, tf.translation, world.has<movement::Dead>(e)});
  for (auto [e, g, tf] : world.query<combat::LiveGrenade, eng::Transform>()) f.live.push_back({e, g, tf.translation});
  std::vector<eng::Entity> bots;
  for (auto [e, bot] : world.query<Bot>()) bots.push_back(e);

  for (eng::Entity e : bots) {
    const auto* pawn = world.get<combat::Pawn>(e);
    const auto* tf = world.get<eng::Transform>(e);
    const auto* mover = world.get<movement::Mover>(e);
    const auto* angles = world.get<movement::ViewAngles>(e);
    const auto* stock = world.get<grenades::Grenades>(e);
    if (!pawn || !tf || !mover || !angles || !stock || world.has<movement::Dead>(e)) continue;
    if (!world.has<grenades::GrenadeInput>(e)) {
      // The rest of the loop body writes through this component, so a bot without one gets it here
      // and sits out this pass.
      world.commands().insert(e, grenades::GrenadeInput{});
      continue;
    }
    Bot& bot = *world.get_mut<Bot>(e);
    auto& input = *world.get_mut<grenades::GrenadeInput>(e);
    const glm::vec3 feet = tf->translation;
    const glm::vec3 eye = feet + glm::vec3(0.0f, mover->eye_height, 0.0f);
    // Runs before the decision, so a flight that starts now already blocks a new throw below. A
    // throw under way goes on while the bot flees.
    grenade_avoidance(f, rng, e, bot, *pawn, feet, eye);
    if (grenade_throw_step(f, bot, input, world.get<grenades::Offhand>(e), *angles)) continue;
    // Idle: decide.
    input.frag = input.special = false;
    if (world.get<grenades::Offhand>(e) || f.now < bot.next_grenade_check || bot.grenade_flee) continue;
    // Set before the choice, so a check that picks nothing also waits half a second. The chances
    // in choose_grenade are therefore per check, not per frame.
    bot.next_grenade_check = f.now + 0.5f;
    if (auto choice = choose_grenade(f, rng, bot, *stock, feet)) start_grenade_throw(f, rng, e, bot, *pawn, feet, eye, *choice);
  }
}

}  // namespace bots
