// Behaviour choice: utility scores of the eight behaviours weighed by the
// bot's motive, and the plans that carry the winner out (fight, search and
// roaming plans).
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "base/panic.hpp"
#include "game/bots/behaviour.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/fight_rules.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/objective.hpp"
#include "game/bots/probes.hpp"
#include "game/collision/layers.hpp"
#include "game/weapons/state.hpp"

namespace bots {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Drops the height, so that directions are compared on the ground plane only.
glm::vec3 horiz(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// How well a place suits the bot's lane along the front, from 1 in the lane down towards 0. The
// place is measured along the front's axis in half widths from the centre: one half width off the
// lane gives exp(-2), about 0.14. Without a front every place weighs 1.
float front_weight(const TeamContext& team, float lane, glm::vec3 x) {
  if (!team.front || !team.front->exists) return 1.0f;
  const auto& f = *team.front;
  return std::exp(-2.0f * std::abs((glm::dot(x - f.origin, f.axis) - f.centre) / std::max(f.half_width, 1e-3f) - lane));
}

std::vector<glm::vec3> mate_positions(const TeamContext& team) {
  std::vector<glm::vec3> out;
  for (const MateSummary* m : team.mates) out.push_back(m->pos);
  return out;
}

bool mate_within(std::span<const glm::vec3> mates, glm::vec3 p, float r) {
  for (glm::vec3 m : mates)
    if (glm::distance(m, p) < r) return true;
  return false;
}

// ---- fight plans ------------------------------------------------------------

void open_engagement(Bot& bot, eng::Entity target, const ThreatMemory& t, const BotView& v, bool engage,
                     BotRng& rng) {
  // The same target in a running engagement keeps its rolls and its reaction time. The plans call
  // this on every decision, so without this return the bot would start reacting anew each time and
  // might never fire.
  if (bot.engagement != Engagement::None && bot.target == target) return;
  const float now = v.now;
  // The reaction counts from the moment of spotting, not from this decision, so a late decision
  // does not add to the delay.
  const float base = t.spotted ? t.spotted_at : now;
  const float d = glm::distance(v.feet, t.pos);
  const bool reacquire = bot.reaction.kind != ReactionKind::None && bot.reaction.target == target &&
                         now >= bot.reaction.start;
  std::uint8_t scope = 0;
  if (!engage && bot.persona) scope = persona_scope_style(*bot.persona, rng);
  // The exponential keeps the random factor positive: a normal draw of +1 gives 1.28 times the
  // bot's reaction time, -1 gives 0.78.
  float rt = bot.reaction_time * std::exp(0.25f * bot_rng_normal(rng));
  if (reacquire) rt *= 0.35f;
  float f = 1.0f;
  if (engage) {
    // Being hit by this target prepares the bot for it: each hit takes 15 percent off, up to three
    // hits (0.61). This case comes before the turning penalty, which then does not apply.
    if (bot.retaliation.response != Response::None && bot.retaliation.attacker == target) {
      f = std::pow(0.85f, float(std::min(bot.retaliation.hits, 3)));
    } else if (!reacquire) {
      // Otherwise a target off to the side costs time: nothing up to 40 degrees, 1.175 times at
      // 75, 1.35 at 110 and 1.7 straight behind. A facing or offset of zero length counts as 90
      // degrees, which avoids a division by zero.
      glm::vec3 a = horiz(bot.facing), b = horiz(t.pos - v.feet);
      float la = glm::length(a), lb = glm::length(b);
      float c = la > 0 && lb > 0 ? glm::dot(a / la, b / lb) : 0.0f;
      float deg = std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / kPi;
      f = deg < 40.0f ? 1.0f
          : deg < 110.0f ? 1.0f + 0.35f * (deg - 40.0f) / 70.0f
                         : 1.35f + 0.35f * std::min((deg - 110.0f) / 70.0f, 1.0f);
    }
  }
  // Distance adds up to 40 percent more, starting at 29.972 and full at twice that; at 44.958 the
  // factor is 1.2.
  bot.react_until = base + f * rt * (1.0f + 0.4f * std::clamp((d - 29.972f) / 29.972f, 0.0f, 1.0f));
  bool head = false, crouch = false, prone = false;
  if (engage) {
    if (bot.persona) scope = persona_scope_style(*bot.persona, rng);
    // Drawn before the stance rolls and used after them, so the number of stance draws, which
    // varies with distance and style, does not change the head roll.
    float head_draw = rng.unit();
    if (bots_lab_has("crouchfight")) {
      crouch = d > 7.62f && rng.unit() < 0.55f;
    } else if (bot.move_style.crouch_any_range || d > 17.78f) {
      crouch = rng.unit() < bot.move_style.crouch;
    }
    if (d < 16.51f) {
      // Without a set dropshot chance it runs from 0.08 to 0.33, the top needing both aggression
      // and skill at 1.
      float p = bot.move_style.dropshot ? *bot.move_style.dropshot : 0.08f + 0.25f * bot.personality.aggression * bot.skill;
      prone = rng.unit() < p;
    }
    // The head chance falls with distance and levels off at half the bias from 63.5 onwards.
    head = head_draw < bot.personality.head_bias * (1.0f - 0.5f * std::min(d / 63.5f, 1.0f));
  }
  // From here on everything left over from the previous target is overwritten, so no shot timer,
  // aim error or stance roll carries over into the new fight.
  bot.engagement = Engagement::Engaged;
  bot.ads_held = false;
  bot.target = target;
  bot.aim_error_yaw = bot.aim_error_pitch = 0.0f;
  bot.target_seen_at = now;
  bot.seen_at = t.visible_since;
  bot.ads_roll_until = 0.0f;
  bot.ads_roll = 1.0f;
  bot.move_state_since = bot.aim_updated_at = now;
  bot.next_shot_at = bot.ads_fraction_prev = 0.0f;
  bot.aim_head = head;
  bot.fight_crouch = crouch;
  bot.fight_prone = prone;
  bot.ads_wish = bot.was_moving = false;
  bot.sniper_style = scope;
  bot.fire_out_of_reach = bot.hip_fire = 2;
}

// Opens the engagement first, then switches the behaviour. The threat must be a key of
// bot.threats; behaviour_candidates takes it from that map in the same decision.
void engage_plan(Bot& bot, std::optional<eng::Entity> threat, const BotView& v, BotRng& rng) {
  if (!threat) base::panic("engage needs a threat");
  open_engagement(bot, *threat, bot.threats.at(*threat), v, true, rng);
  bot_switch_behaviour(bot, Behaviour::Engage, v.now);
}

void cover_plan(Bot& bot, std::optional<eng::Entity> threat, const BotView& v, BotRng& rng) {
  const float now = v.now;
  // The reaction clock already runs while the bot heads for cover. With engage false no head,
  // crouch or prone roll is made, and the angle to the target does not count.
  if (threat) open_engagement(bot, *threat, bot.threats.at(*threat), v, false, rng);
  // A bot already on its way keeps its spot; choosing again on each decision could make it waver
  // between two.
  if (bot.behaviour == Behaviour::Cover && bot.destination) return;
  // The points to hide from, at eye height: enemies in view and those that hit the bot in the last
  // 3 seconds. If there are none, bot_hidden_spot finds nothing and the fallback below applies.
  std::vector<glm::vec3> points;
  for (const auto& [e, t] : bot.threats)
    if ((t.visible && t.spotted) || (t.hit_me && now - t.hit_me_at < 3.0f))
      points.push_back(t.pos + glm::vec3(0.0f, 1.524f, 0.0f));
  if (v.graph) {
    auto spot = bot_hidden_spot(*v.graph, *v.physics, v.feet, points, mate_positions(*v.team), 15.24f);
    if (spot) {
      bot_switch_behaviour(bot, Behaviour::Cover, now);
      set_destination(bot, *spot);
      return;
    }
  }
  // With nowhere to hide the bot fights on, or hunts if it has no live threat. The engagement
  // opened above survives, since bot_choose_behaviour keeps it when Cover wins with a threat.
  bot_switch_behaviour(bot, threat ? Behaviour::Engage : Behaviour::Hunt, now);
}

// ---- search plans ------------------------------------------------------------

glm::vec3 spread_point(const nav::NavGraph* graph, glm::vec3 p, std::span<const glm::vec3> mates) {
  // Keeps bots from bunching up: p stays as it is unless a mate stands within 6.35 of it.
  // Otherwise the standing node nearest to p that is clear of mates is taken, and p again if there
  // is none.
  if (!graph || !mate_within(mates, p, 6.35f)) return p;
  std::optional<glm::vec3> best;
  float best_d = 0.0f;
  for (std::uint32_t n : nav::nav_nodes_within(*graph, p, 15.24f)) {
    const auto& node = graph->nodes[n];
    if (node.crouch_only || mate_within(mates, node.pos, 6.35f)) continue;
    float d = glm::distance(node.pos, p);
    if (!best || d < best_d) {
      best = node.pos;
      best_d = d;
    }
  }
  return best.value_or(p);
}

void investigate_plan(Bot& bot, eng::Entity lead, const BotView& v) {
  const float now = v.now;
  const ThreatMemory& m = bot.threats.at(lead);
  const glm::vec3 p = m.predicted(now);
  // A running investigation goes on while it follows the same lead and its destination lies within
  // 17.78 of where the enemy is now expected. A new lead or a larger drift picks a new point.
  if (bot.behaviour != Behaviour::Investigate) {
    bot_switch_behaviour(bot, Behaviour::Investigate, now);
  } else if (bot.look_target == lead && bot.destination && glm::distance(*bot.destination, p) < 17.78f) {
    return;
  }
  bot.look_target = lead;
  const auto mates = mate_positions(*v.team);
  glm::vec3 point = p;
  if (v.graph) {
    std::optional<glm::vec3> best;
    float best_s = 0.0f;
    for (std::uint32_t n : nav::nav_nodes_within(*v.graph, p, 17.78f)) {
      const auto& node = v.graph->nodes[n];
      if (node.crouch_only || mate_within(mates, node.pos, 6.35f)) continue;
      // Closeness and lane fit multiply: a node 10.16 from the expected place keeps 0.37 of its
      // weight, so a nearby node off the lane can lose to a farther one in it.
      float s = std::exp(-glm::distance(node.pos, p) / 10.16f) * front_weight(*v.team, bot.lane, node.pos);
      if (!best || s >= best_s) {
        best = node.pos;
        best_s = s;
      }
    }
    point = best ? *best : spread_point(v.graph, p, mates);
  }
  set_destination(bot, point);
}

void flank_plan(Bot& bot, eng::Entity lead, const BotView& v, BotRng& rng) {
  const float now = v.now;
  // One flank per lead: the spot comes from random draws, so picking again would send the bot
  // elsewhere on each decision.
  if (bot.behaviour == Behaviour::Flank && bot.look_target == lead) return;
  const ThreatMemory& m = bot.threats.at(lead);
  const auto mates = mate_positions(*v.team);
  std::optional<glm::vec3> spot;
  if (v.graph) spot = bot_flank_spot(*v.graph, *v.physics, v.feet, m.pos, mates, *v.team, bot.lane, rng);
  if (spot) {
    bot_switch_behaviour(bot, Behaviour::Flank, now);
    bot.look_target = lead;
    set_destination(bot, *spot);
    return;
  }
  // Without a flank spot the bot goes to the expected place directly, moved aside if a mate is
  // already there.
  bot_switch_behaviour(bot, Behaviour::Investigate, now);
  bot.look_target = lead;
  set_destination(bot, spread_point(v.graph, m.predicted(now), mates));
}

void hold_plan(Bot& bot, std::optional<eng::Entity> lead, const BotView& v, BotRng& rng) {
  const float now = v.now;
  // Leaves hold_until alone, so choosing Hold again does not prolong it and bot_choose_behaviour
  // can end it on time.
  if (bot.behaviour == Behaviour::Hold) return;
  bot_switch_behaviour(bot, Behaviour::Hold, now);
  // Drawn for every bot but used only without a persona; a patience of 0.5 then holds for 3.5 to 5
  // seconds.
  float u = rng.unit();
  bot.hold_until = now + (bot.persona ? persona_sample_hold_secs(*bot.persona, rng)
                                      : 1.5f + 1.5f * u + 4.0f * bot.personality.patience);
  // A bot holding against its attacker waits at least until the retaliation ends, but this rule
  // reaches no further than 15 seconds ahead.
  if (bot.retaliation.response == Response::Hold && lead && bot.retaliation.attacker == *lead)
    bot.hold_until = std::max(bot.hold_until, std::min(bot.retaliation.until, now + 15.0f));
  bot.look_target = lead;
  // Decides whether the bot also moves to a nearby spot hidden from the lead: 35 percent for a
  // persona without experience, always at an experience of 1, 67.5 percent without a persona. If
  // this fails, it simply holds without a new destination.
  float u2 = rng.unit();
  float x = bot.persona ? 0.35f + 0.65f * persona_experience(*bot.persona) : 0.675f;
  if (!lead || !v.graph || u2 >= x) return;
  const glm::vec3 point = bot.threats.at(*lead).pos + glm::vec3(0.0f, 1.524f, 0.0f);
  auto spot = bot_hidden_spot(*v.graph, *v.physics, v.feet, std::span(&point, 1), mate_positions(*v.team), 7.62f);
  if (spot) set_destination(bot, *spot);
}

// ---- roaming plans -------------------------------------------------------------

void hunt_plan(Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  if (bot.grudge.target && bot.motive == Motive::Revenge && bot.grudge.until > now) {
    // On arrival the grudge is cleared and the plan ends there. Without a grudge target
    // bot_choose_motive no longer offers Revenge, so the next decision falls to another motive.
    if (glm::distance(v.feet, bot.grudge.pos) < 7.62f) {
      bot.grudge.target.reset();
      return;
    }
    bot_switch_behaviour(bot, Behaviour::Hunt, now);
    set_destination(bot, bot.grudge.pos);
    return;
  }
  // The sources below are tried in order and the first that gives a destination ends the plan, so
  // a hunt under way must not run through them again.
  if (bot.behaviour == Behaviour::Hunt && bot.destination) return;
  bot_switch_behaviour(bot, Behaviour::Hunt, now);
  const float c = bot.persona ? persona_experience(*bot.persona) : 0.5f;
  const auto mates = mate_positions(*v.team);
  auto mate_dest_near = [&](glm::vec3 p) {
    int n = 0;
    for (const MateSummary* m : v.team->mates)
      if (m->destination && glm::distance(*m->destination, p) < 17.78f) ++n;
    return n;
  };
  // 1. Suspected enemies.
  if (auto ip = strongest_interest_in_band(bot.interest, v.feet, 12.7f, 88.9f); ip && ip->weight > 1.0f) {
    // More experienced personas follow a suspicion more often. The bot goes to a flank spot round
    // the point and not to the point itself; without one the next source gets its turn.
    if (rng.unit() < c && v.graph) {
      if (auto spot = bot_flank_spot(*v.graph, *v.physics, v.feet, ip->pos, mates, *v.team, bot.lane, rng)) {
        set_destination(bot, *spot);
        return;
      }
    }
  }
  // 2. The domination flags that draw the team: a node somewhere round one.
  if (const match::Objectives* o = v.team->objectives; o && !o->flags.empty()) {
    if (rng.unit() < 0.6f) {
      std::vector<glm::vec3> choices;
      for (const match::Flag& f : o->flags)
        if (tactical_flag_weight(o->flags, v.team->team, f.position) > 1.0f) choices.push_back(f.position);
      if (!choices.empty()) {
        // The scaled draw can round up to the size of the list, so the index is capped at the last
        // element. The same guard stands at the other random picks.
        const glm::vec3 flag =
            choices[std::min<std::size_t>(std::size_t(rng.unit() * float(choices.size())), choices.size() - 1)];
        const float angle = 2.0f * kPi * rng.unit();
        // Between 6.35 and 15.24 away from the flag, so that bots drawn to the same flag spread
        // out round it.
        const float radius = 6.35f + 8.89f * rng.unit();
        const glm::vec3 around = flag + glm::vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
        if (v.graph)
          if (auto node = nav::nav_nearest_node(*v.graph, around)) {
            set_destination(bot, v.graph->nodes[*node].pos);
            return;
          }
      }
    }
  }
  // 3. The team summary's candidate points.
  if (v.team->summary) {
    // Each mate already heading within 17.78 of a point cuts its weight to 0.3, so two mates leave
    // 0.09. Points within 15.24 of the bot are left out, since going there would hardly move it.
    std::vector<std::pair<glm::vec3, float>> cands;
    for (const auto& [p, w] : v.team->summary->candidates)
      if (glm::distance(p, v.feet) > 15.24f)
        cands.emplace_back(p, w * std::pow(0.3f, float(mate_dest_near(p))) * front_weight(*v.team, bot.lane, p));
    if (!cands.empty()) {
      // Without a persona the chance is 0.55, or 0.33 for an anchor; otherwise the search falls
      // through to the spawns.
      float c2 = bot.persona ? 0.3f + 0.7f * c : 0.65f;
      if (rng.unit() < c2 * (bot.role == Role::Anchor ? 0.5f : 0.85f)) {
        float total = 0.0f;
        for (const auto& [p, w] : cands) total += w;
        // Weighted pick: with weights 1 and 3 and a draw of 0.5, r starts at 2, drops to 1 and
        // then to -2, which takes the second point. The last point is preset in case rounding
        // leaves r just above zero.
        float r = rng.unit() * total;
        glm::vec3 pick = cands.back().first;
        for (const auto& [p, w] : cands) {
          r -= w;
          if (r <= 0.0f) {
            pick = p;
            break;
          }
        }
        set_destination(bot, pick);
        return;
      }
    }
  }
  // 4. Enemy spawns.
  if (rng.unit() < 0.35f) {
    std::vector<glm::vec3> far;
    for (const auto& sp : v.spawns) {
      // Code 0 suits either side. Otherwise 2 minus the team's number selects the starts: team 0
      // goes for code 2 and team 1 for code 1.
      int code = spawn_team_code(sp.kind);
      if ((code == 0 || code == 2 - int(v.team->team)) && glm::distance(sp.position, v.feet) > 20.32f)
        far.push_back(sp.position);
    }
    if (!far.empty()) {
      set_destination(bot, far[std::min<std::size_t>(std::size_t(rng.unit() * float(far.size())), far.size() - 1)]);
      return;
    }
  }
  // 5. Random nodes.
  if (v.graph && !v.graph->nodes.empty()) {
    // Rejection sampling: a random node is kept with a probability equal to its lane weight, if it
    // is far enough off and no mate is heading near it. The limit of twenty tries bounds the work
    // when few nodes qualify.
    for (int i = 0; i < 20; ++i) {
      std::size_t n = std::min<std::size_t>(std::size_t(rng.unit() * float(v.graph->nodes.size())),
                                            v.graph->nodes.size() - 1);
      float u = rng.unit();
      const auto& node = v.graph->nodes[n];
      if (glm::distance(node.pos, v.feet) > 20.32f && !node.crouch_only && mate_dest_near(node.pos) == 0 &&
          u < front_weight(*v.team, bot.lane, node.pos)) {
        set_destination(bot, node.pos);
        return;
      }
    }
  }
  // 6. Any spawn point.
  if (!v.spawns.empty()) {
    std::size_t i = std::min<std::size_t>(std::size_t(rng.unit() * float(v.spawns.size())), v.spawns.size() - 1);
    set_destination(bot, v.spawns[i].position);
  }
}

void post_plan(Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  // A post already taken up stays, with its watch points and its timer.
  if (bot.hold_plan && bot.behaviour == Behaviour::Post) return;
  const tactical::TacticalMap* map = v.team->tactical;
  // behaviour_candidates offers Post only when the map exists and has spots, so any other caller
  // has to check this first.
  if (!map) base::panic("post needs a tactical map");
  // Spots held by mates and the bot's own last one are ruled out, so it moves on after each post.
  std::vector<std::size_t> excluded = v.team->held_spots;
  if (bot.last_post_spot) excluded.push_back(*bot.last_post_spot);
  // Stays unset until the summary has data; the centroid and the weighted centre are then handed
  // to both the choice of spot and its watch points.
  tactical::Trip trip;
  if (v.team->summary && v.team->summary->has) {
    trip.given = true;
    trip.a = v.team->summary->centroid;
    trip.b = v.team->summary->weighted_centre;
  }
  tactical::FrontBand band = v.team->front.value_or(tactical::FrontBand{});
  // Gives an index below n, or 0 when n is 0.
  auto draw = [&](std::size_t n) { return std::min<std::size_t>(std::size_t(rng.unit() * float(n)), n ? n - 1 : 0); };
  // In domination the spots near the flags in play count more.
  std::vector<tactical::ObjectiveEntry> flags;
  if (const match::Objectives* o = v.team->objectives)
    for (const match::Flag& f : o->flags) flags.push_back({f.position, f.owner, f.contested, f.capturing});
  auto spot = tactical::tactical_pick_spot(*map, v.feet, trip, *v.team->intel, v.team->team, excluded,
                                           bot.role == Role::Anchor, band, flags, bot.lane, draw);
  if (!spot) {
    bot_switch_behaviour(bot, Behaviour::Hunt, now);
    return;
  }
  bot_switch_behaviour(bot, Behaviour::Post, now);
  auto watch = tactical::tactical_spot_watch_points(*map, *spot, trip, *v.team->intel, v.team->team);
  const glm::vec3 p = map->spots[*spot].position;
  std::optional<glm::vec3> w;
  // Only the first watch point, raised to eye height, shapes the stance and the aim; without one
  // the stance is asked for with no point.
  if (!watch.empty()) w = watch[0] + glm::vec3(0.0f, 1.524f, 0.0f);
  std::uint8_t stance = bot_fight_stance(*v.physics, p, w, bot.personality.patience, rng);
  float u = rng.unit();
  HoldPlan plan;
  plan.spot = *spot;
  plan.watch = watch;
  // Aiming down the sights while waiting is likelier over a long view: 35 percent beyond 30.48,
  // else 10 percent, also when there is no watch point.
  plan.hold_ads = w && glm::distance(*w, p) > 30.48f ? u < 0.35f : u < 0.1f;
  plan.hold_stance = stance;
  bot.hold_plan = plan;
  bot.last_post_spot = *spot;
  // An anchor with a patience of 0.5 stays 4.5 to 8 seconds before the factor below, others 1.5 to
  // 4. A persona's sample replaces this time, but the anchor factor of 1.3 still applies to it.
  float t = bot.role == Role::Anchor ? rng.range(2.5f, 6.0f) + 4.0f * bot.personality.patience : rng.range(1.5f, 4.0f);
  if (bot.persona) t = persona_sample_hold_secs(*bot.persona, rng);
  if (bot.role == Role::Anchor) t *= 1.3f;
  // The walk is added at 5.08 per second in a straight line, so that the time counts roughly from
  // arrival: a spot 50.8 away adds 10 seconds. Without it a distant post could run out on the way.
  bot.hold_until = now + glm::distance(v.feet, p) / 5.08f + t;
  set_destination(bot, p);
}

}  // namespace

void bot_hunt_plan(Bot& bot, const BotView& v, BotRng& rng) { hunt_plan(bot, v, rng); }
void bot_post_plan(Bot& bot, const BotView& v, BotRng& rng) { post_plan(bot, v, rng); }

// One draw is split into bands: with a noscope share of 0.4 and a quickscope share of 0.3, a draw
// below 0.28 gives 2, below 0.58 gives 1, and the rest 0. Gun classes other than 4 return 0
// without using a draw.
std::uint8_t persona_scope_style(const Persona& p, BotRng& rng) {
  if (p.gun_class != 4) return 0;
  float u = rng.unit();
  if (u < 0.7f * p.noscope_share) return 2;
  if (u < 0.7f * p.noscope_share + p.quickscope_share) return 1;
  return 0;
}

// Kinds other than the two team starts map to 0, which hunt_plan accepts for either team.
int spawn_team_code(content::SpawnKind kind) {
  using K = content::SpawnKind;
  switch (kind) {
    case K::AlliesStart: return 1;
    case K::AxisStart: return 2;
    default: return 0;
  }
}

// Finds the nearest node that no threat point has a clear line to. Candidates are tried from near
// to far and the first that passes is returned, so rays are cast only until one does. The threats
// must already be at eye height.
std::optional<glm::vec3> bot_hidden_spot(const nav::NavGraph& graph, const eng::physics::CollisionWorld& physics,
                                         glm::vec3 origin, std::span<const glm::vec3> threats,
                                         std::span<const glm::vec3> mates, float radius) {
  if (threats.empty()) return std::nullopt;
  // Each node's distance is worked out once, not at every comparison. Only
  // the nearest 60 are tried: they are put in order alone, nearest first and
  // equally near ones in the order they were found.
  struct Near {
    float distance;
    std::uint32_t found;
    std::uint32_t node;
  };
  std::vector<Near> nodes;
  for (std::uint32_t n : nav::nav_nodes_within(graph, origin, radius))
    nodes.push_back({glm::distance(graph.nodes[n].pos, origin), std::uint32_t(nodes.size()), n});
  const std::size_t tried = std::min<std::size_t>(nodes.size(), 60);
  std::partial_sort(nodes.begin(), nodes.begin() + std::ptrdiff_t(tried), nodes.end(),
                    [](const Near& a, const Near& b) {
                      // strong_order ranks every float value, NaN included, so the sort always
                      // gets a valid ordering. The found index settles ties because partial_sort
                      // is not stable.
                      const auto by_distance = std::strong_order(a.distance, b.distance);
                      return by_distance != 0 ? by_distance < 0 : a.found < b.found;
                    });
  float d0 = std::numeric_limits<float>::max();
  for (glm::vec3 s : threats) d0 = std::min(d0, glm::distance(origin, s));
  for (std::size_t i = 0; i < tried; ++i) {
    const auto& node = graph.nodes[nodes[i].node];
    if (node.crouch_only || mate_within(mates, node.pos, 6.35f)) continue;
    float dn = std::numeric_limits<float>::max();
    for (glm::vec3 s : threats) dn = std::min(dn, glm::distance(node.pos, s));
    // Hiding must not lead towards the enemy: with the closest threat 20 away, a node 18 from a
    // threat is skipped while one at 18.5 is still allowed.
    if (dn < d0 - 1.6256f) continue;
    const glm::vec3 head = node.pos + glm::vec3(0.0f, 1.2192f, 0.0f);
    bool seen = false;
    for (glm::vec3 s : threats) {
      glm::vec3 seg = head - s;
      float len = glm::length(seg);
      // A head exactly at the threat point counts as seen, and testing the length first avoids
      // dividing by zero.
      if (!(len > 0.0f) || !physics.ray_blocked(eng::physics::Ray{s, seg / len, len}, {})) {
        seen = true;
        break;
      }
    }
    if (!seen) return node.pos;
  }
  return std::nullopt;
}

// Looks for a node with a view of x that is not on the bot's own side of it. Nodes are sampled at
// random, so bots flanking the same place tend to take different spots; the cheapest one that
// passes is returned, or nothing.
std::optional<glm::vec3> bot_flank_spot(const nav::NavGraph& graph, const eng::physics::CollisionWorld& physics,
                                        glm::vec3 feet, glm::vec3 x, std::span<const glm::vec3> mates,
                                        const TeamContext& team, float lane, BotRng& rng) {
  std::vector<std::uint32_t> nodes = nav::nav_nodes_within(graph, x, 27.94f);
  if (nodes.empty()) return std::nullopt;
  glm::vec3 a = horiz(feet - x);
  // If the bot stands exactly over x the direction is zero, and the angle test below then rejects
  // no node.
  a = glm::length(a) > 0.0f ? glm::normalize(a) : glm::vec3(0.0f);
  const glm::vec3 e = x + glm::vec3(0.0f, 1.2192f, 0.0f);
  std::optional<glm::vec3> best;
  float best_cost = 0.0f;
  for (int i = 0; i < 80; ++i) {
    std::size_t k = std::min<std::size_t>(std::size_t(rng.unit() * float(nodes.size())), nodes.size() - 1);
    const auto& n = graph.nodes[nodes[k]];
    glm::vec3 h = horiz(n.pos - x);
    float hl = glm::length(h);
    // The minimum distance also ensures that hl is not zero in the division below.
    if (hl < 8.89f || n.crouch_only || mate_within(mates, n.pos, 6.35f)) continue;
    // Rejects nodes within about 53 degrees of the bot's own direction as seen from x; from there
    // it would be a frontal approach.
    if (glm::dot(h / hl, a) > 0.6f) continue;
    glm::vec3 eye = n.pos + glm::vec3(0.0f, 1.524f, 0.0f);
    glm::vec3 seg = e - eye;
    float len = glm::length(seg);
    // Unlike bot_hidden_spot this wants a clear line, from eye height at the node to a point
    // 1.2192 above x.
    if (len > 0.0f && physics.ray_blocked(eng::physics::Ray{eye, seg / len, len},
                                          eng::physics::QueryFilter::layers(collision::kMaskWorld)))
      continue;
    // The added 0.2 keeps the divisor above zero far from the lane; without a front each node gets
    // the highest weight, 1.2.
    float w = team.front && team.front->exists ? front_weight(team, lane, n.pos) + 0.2f : 1.2f;
    // Distance and lane trade off: a node 20 away in the lane costs 16.7, one 10 away with a
    // weight of 0.4 costs 25, so the farther one wins.
    float cost = glm::distance(n.pos, feet) / w;
    if (!best || cost < best_cost) {
      best = n.pos;
      best_cost = cost;
    }
  }
  return best;
}

// Scores the motives that currently apply and returns the strongest. It leaves the bot unchanged;
// behaviour_candidates stores the result. GetKills is always on the list, so there is always a
// winner.
Motive bot_choose_motive(const Bot& bot, float now, bool low_health, bool outnumbered, bool objective,
                         bool mate_fighting, BotRng& rng) {
  const float aggr = bot.personality.aggression;
  std::vector<std::pair<Motive, float>> c;
  c.emplace_back(Motive::GetKills, 0.5f + 0.5f * aggr);
  // With an aggression of 0.5, low health gives 1.0 and being outnumbered alone 0.7, against 0.75
  // for GetKills.
  if (low_health || outnumbered) c.emplace_back(Motive::Survive, 0.4f + 0.6f * (1.0f - aggr) + (low_health ? 0.3f : 0.0f));
  if (bot.kill_streak == 2 || bot.kill_streak == 4 || bot.kill_streak == 6)
    c.emplace_back(Motive::EarnStreak, 0.55f + 0.3f * aggr);
  if (bot.kill_streak >= 3)
    c.emplace_back(Motive::ProtectStreak, 0.4f + 0.3f * (1.0f - aggr) +
                                              (bot.persona ? 2.0f * std::max(bot.persona->streak_still_delta, 0.0f) : 0.0f));
  // The base of 1.1 lies above the highest GetKills base of 1.0, though noise and the bonus of the
  // current motive can still turn the result.
  if (bot.grudge.target && bot.grudge.until > now) c.emplace_back(Motive::Revenge, 1.1f);
  if (objective) c.emplace_back(Motive::Objective, bot.persona ? 0.3f + 1.6f * bot.persona->near_flag_share : 0.892f);
  // Zero stands for no hit while holding, so the first test keeps a fresh bot from repositioning
  // early in the match.
  if (bot.holding_hit_at > 0.0f && now - bot.holding_hit_at < 6.0f)
    c.emplace_back(Motive::Reposition, bot.persona ? 0.5f + 0.9f * persona_experience(*bot.persona) : 0.95f);
  if (mate_fighting) c.emplace_back(Motive::HelpTeammate, 0.55f + 0.25f * aggr);
  // A little noise keeps bots with equal traits from always agreeing.
  for (auto& [m, w] : c) w += 0.1f * rng.unit();
  // The current motive gets a head start, larger in its first 2 seconds, so that noise alone
  // seldom flips it back and forth.
  for (auto& [m, w] : c)
    if (m == bot.motive) w += now - bot.motive_since < 2.0f ? 0.25f : 0.1f;
  std::size_t best = 0;
  for (std::size_t i = 1; i < c.size(); ++i)
    if (std::strong_order(c[i].second, c[best].second) >= 0) best = i;
  return c[best].first;
}

float motive_factor(Motive m, Behaviour b) {
  // Rows follow the numeric order of Motive and columns that of Behaviour, so reordering either
  // enum changes the meaning of the table. The masks below keep both indexes inside it.
  static constexpr float t[8][8] = {
      {1.15f, 1.15f, 1.0f, 1.15f, 1.15f, 1.0f, 1.0f, 1.0f},  // get kills
      {1.0f, 0.75f, 1.4f, 0.75f, 1.0f, 1.4f, 1.0f, 1.0f},    // survive
      {1.3f, 1.0f, 1.0f, 1.3f, 1.3f, 1.0f, 1.0f, 1.0f},      // earn streak
      {1.0f, 1.0f, 1.4f, 0.7f, 0.7f, 1.4f, 1.4f, 1.0f},      // protect streak
      {3.0f, 1.0f, 1.0f, 1.3f, 1.3f, 1.0f, 0.5f, 1.0f},      // revenge
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f},      // objective
      {1.3f, 1.0f, 1.3f, 1.0f, 1.3f, 0.25f, 0.25f, 1.0f},    // reposition
      {1.0f, 1.0f, 1.0f, 1.35f, 1.35f, 1.0f, 1.0f, 1.0f},    // help teammate
  };
  return t[std::size_t(m) & 7][std::size_t(b) & 7];
}

// Collects the facts of the moment and scores the behaviours that are possible now. It is not a
// pure query: it draws random numbers and updates bot.motive. A behaviour can appear more than
// once, and its best entry counts.
std::vector<Candidate> behaviour_candidates(Bot& bot, const BotView& v, BotRng& rng, ChoiceFacts* facts_out) {
  const float now = v.now;
  const float s = bot.skill + 0.4f;
  const float aggr = bot.personality.aggression, pat = bot.personality.patience;
  // Health as a share of the full amount, 30 in hardcore and 100 otherwise, so low means below 15
  // or below 50.
  const float hf = v.health / (v.hardcore ? 30.0f : 100.0f);
  const bool low = hf < 0.5f;
  const bool busy = !v.weapon || v.weapon->busy != 0 || v.weapon->clip == 0;
  ChoiceFacts f;
  int n_live = 0;
  float best_d = 0.0f;
  for (const auto& [e, t] : bot.threats) {
    // An enemy stays live for 0.6 seconds after it was last seen, so a brief loss of sight does
    // not end the fight.
    bool live = t.spotted && (t.visible || now - t.seen_at < 0.6f);
    if (live) {
      ++n_live;
      float d = glm::distance(v.feet, t.pos);
      // A recent shooter counts as half as far away: one at 40 is rated 20 and goes before a quiet
      // enemy at 25.
      if (t.hit_me && now - t.hit_me_at < 2.0f) d *= 0.5f;
      if (!f.threat || d < best_d) {
        f.threat = e;
        best_d = d;
      }
    } else if (now - t.known_at < 15.0f) {
      // Enemies that are not live become leads for 15 seconds, the most recently known first. The
      // age terms below rely on this limit, as 1 - age / 15 stays above zero.
      if (!f.lead || t.known_at > bot.threats.at(*f.lead).known_at) f.lead = e;
    }
    if (t.hit_me && now - t.hit_me_at < 1.5f) f.under_fire = true;
  }
  f.n_live = n_live;
  const float experience = bot.persona ? persona_experience(*bot.persona) : 0.0f;
  // The running behaviour gets 0.2 extra, more than the 0.08 of noise added later, so that near
  // ties do not make the bot switch.
  auto bonus = [&](Behaviour b) { return bot.behaviour == b ? 0.2f : 0.0f; };
  bool long_duel = false;
  if (f.threat) {
    const ThreatMemory& t = bot.threats.at(*f.threat);
    // A duel at range that has gone on for more than 1.6 seconds since the first shot makes Engage
    // less attractive and Cover more so.
    long_duel = glm::distance(v.feet, t.pos) > 15.24f && bot.engagement == Engagement::Fired && bot.target == *f.threat &&
                now - bot.first_shot_at > 1.6f;
  }
  std::vector<Candidate> c;
  // Hunt has no condition, so there is something to choose even with no enemy, map or task.
  c.push_back({Behaviour::Hunt, 0.3f + bonus(Behaviour::Hunt)});
  if (v.team->tactical && !v.team->tactical->spots.empty() && hf >= 0.5f) {
    // With a patience of 0.5 and no persona an anchor scores 0.67, others 0.21 and a rusher 0.04,
    // so in practice it is mostly anchors that post.
    float r = bot.role == Role::Anchor ? 0.8f + 0.3f * pat : bot.role == Role::Rusher ? 0.05f : 0.15f + 0.3f * pat;
    float p = bot.persona ? 0.25f + 0.9f * experience : 0.7f;
    c.push_back({Behaviour::Post, r * p + bonus(Behaviour::Post)});
  }
  if (f.threat) {
    // For an aggression of 0.5 and a skill of 0.6 the score starts at 1.2; low health takes off
    // 0.45 and each further live enemy 0.25. A busy or empty weapon takes off 2, which leaves it
    // well below Cover.
    float score = 1.0f + 0.4f * aggr - (low ? 0.45f * s : 0.0f) - (busy ? 2.0f : 0.0f) -
                  0.25f * float(std::max(n_live - 1, 0)) - (long_duel ? 0.7f * s : 0.0f) + bonus(Behaviour::Engage);
    // Without a weapon the stats are null. The reach only matters when it is finite, and a bot
    // with an aggression of 1 ignores it altogether.
    const auto* ws = v.weapon ? v.weapon->stats.get() : nullptr;
    // A spread gun's target a little beyond its reach makes the fight less worth it.
    if (const float reach = shotgun_reach(ws, bots_lab_has("noreach")); std::isfinite(reach) &&
        glm::distance(v.feet, bot.threats.at(*f.threat).pos) > reach * 1.3f)
      score -= 0.5f * (1.0f - aggr);
    c.push_back({Behaviour::Engage, score});
  }
  // A bot in Cover that has no destination left is offered Cover again only while its weapon is
  // busy or its health is low; otherwise it goes back to fighting.
  if ((f.threat || f.under_fire) && (bot.behaviour != Behaviour::Cover || bot.destination || busy || low)) {
    // An empty clip at an aggression of 0.5 gives 1.8 here against -0.8 for Engage, so the bot
    // reloads out of sight.
    c.push_back({Behaviour::Cover, (low ? 0.8f * s + 0.35f : 0.35f) + (busy ? 1.6f : 0.0f) +
                                       0.3f * float(std::max(n_live - 1, 0)) - 0.3f * aggr + (long_duel ? 0.5f : 0.0f) +
                                       bonus(Behaviour::Cover)});
  }
  if (f.lead) {
    const ThreatMemory& m = bot.threats.at(*f.lead);
    const float age = now - m.known_at;
    const float dm = glm::distance(v.feet, m.pos);
    const float far = m.source == ThreatSource::Heard && dm > 50.8f ? 0.6f : 1.0f;
    // The pull of a lead fades with distance and is halved at 101.6; something only heard beyond
    // 50.8 counts for less still.
    const float near = far / (1.0f + dm / 101.6f);
    int n_inv = 0, n_fl = 0;
    bool mate_holds = false;
    for (const MateSummary* ms : v.team->mates) {
      // Counts only the mates working on the same lead, so that the team does not send everybody
      // after one enemy.
      if (ms->focus != f.lead) continue;
      if (ms->behaviour == Behaviour::Investigate || ms->behaviour == Behaviour::Hold) ++n_inv;
      if (ms->behaviour == Behaviour::Flank) ++n_fl;
      if (ms->behaviour == Behaviour::Hold) mate_holds = true;
    }
    // A bot already on this lead ignores its mates there. Otherwise two bots on one lead would
    // each lower the other's score and might both drop it.
    if ((bot.behaviour == Behaviour::Investigate || bot.behaviour == Behaviour::Flank) && bot.look_target == f.lead)
      n_inv = n_fl = 0;
    const int crowd_n = n_inv + n_fl;
    const float crowd = crowd_n == 0 ? 1.0f : crowd_n == 1 ? 0.55f : 0.3f;
    // Leads off the bot's lane lose weight but keep at least 0.35 of it.
    const float front = v.team->front && v.team->front->exists
                            ? 0.35f + 0.65f * front_weight(*v.team, bot.lane, m.pos)
                            : 1.0f;
    const float rf = bot.role == Role::Anchor ? (dm > 25.4f ? 0.4f : 0.9f) : bot.role == Role::Rusher ? 1.0f : 0.75f;
    c.push_back({Behaviour::Investigate, ((0.45f + 0.35f * aggr) + 0.25f * (1.0f - age / 15.0f)) * near * rf * crowd *
                                             front * (n_inv > 0 ? 0.7f : 1.0f) +
                                             bonus(Behaviour::Investigate)});
    // Mates press or hold the lead and nobody flanks it yet, so one more bot from the side
    // completes the attack.
    const bool pincer = n_fl == 0 && n_inv > 0;
    // Besides flankers and a pincer, a lead that is almost still and older than a second
    // qualifies, since a fast one would be gone before the bot got round it.
    if (age < 12.0f && (bot.role == Role::Flanker || pincer || (glm::length(m.vel) < 1.016f && age > 1.0f))) {
      // For those who are not flankers the value peaks at an aggression of 0.6 and falls off to
      // both sides.
      float ra = bot.role == Role::Flanker ? 0.75f : 0.4f + 0.3f * (1.0f - std::abs(aggr - 0.6f));
      float q = bot.persona ? 0.45f + 0.75f * experience : 0.825f;
      c.push_back({Behaviour::Flank, (ra * q + (pincer ? 0.2f : 0.0f)) * near * crowd + bonus(Behaviour::Flank)});
    }
    c.push_back({Behaviour::Hold, (0.15f + 0.5f * pat * (1.0f - age / 15.0f)) / (1.0f + dm / 50.8f) *
                                          (mate_holds ? 0.5f : 1.0f) +
                                      bonus(Behaviour::Hold)});
    // A lead that shot the bot gets an extra entry of 1.2 to 1.4 for one to three hits, usually
    // enough to beat the plain entries above. The response's numeric value picks the behaviour, so
    // the array must match the order of that enum.
    if (bot.retaliation.response != Response::None && bot.retaliation.attacker == *f.lead && !f.threat) {
      static constexpr Behaviour kResp[4] = {Behaviour::Investigate, Behaviour::Hold, Behaviour::Flank, Behaviour::Hunt};
      Behaviour r = kResp[std::min<std::size_t>(std::size_t(bot.retaliation.response), 3)];
      c.push_back({r, 1.1f + 0.1f * float(std::min(bot.retaliation.hits, 3)) + bonus(r)});
    }
  }
  f.task = objective_choose_task(bot, v.pawn, v.feet, *v.team, now);
  if (f.task) {
    using K = ObjectiveTask::Kind;
    // Defusing ranks highest and guarding lowest. An owned flag beats a foreign one, whose value
    // rises with aggression but reaches 1.2 only at 1.
    float base = 0.0f;
    switch (f.task->kind) {
      case K::Flag: base = f.task->owned ? 1.2f : 0.95f + 0.25f * aggr; break;
      case K::Pickup: base = 1.4f; break;
      case K::Plant: base = 1.6f; break;
      case K::Guard: base = 0.9f; break;
      case K::Defuse: base = 1.8f; break;
      case K::Hq: base = 1.2f; break;
      case K::Crate: base = 1.3f; break;
    }
    c.push_back({Behaviour::Objective, base + bonus(Behaviour::Objective)});
  }
  // A hurt bot with no live enemy may rest even without a lead; hold_plan accepts an empty one.
  if (low && !f.threat) c.push_back({Behaviour::Hold, 0.5f + 0.4f * pat + bonus(Behaviour::Hold)});

  // The motive weighs every candidate.
  bool mate_fighting = false;
  for (const MateSummary* ms : v.team->mates)
    if (ms->behaviour == Behaviour::Engage && glm::distance(ms->pos, v.feet) < 38.1f) mate_fighting = true;
  Motive m = bot_choose_motive(bot, now, low, n_live >= 2, v.team->objectives && f.task, mate_fighting, rng);
  // The start time moves only on a real change, because bot_choose_motive measures its early bonus
  // from it.
  if (m != bot.motive) {
    bot.motive = m;
    bot.motive_since = now;
  }
  for (Candidate& k : c) k.score *= motive_factor(m, k.behaviour);
  if (facts_out) *facts_out = f;
  return c;
}

// Makes one decision: scores the candidates, strikes out those not allowed now, and runs the
// winner's plan. The facts gathered during scoring are passed on to the plans, so they act on the
// same threat and lead that were scored.
void bot_choose_behaviour(Bot& bot, const BotView& v, BotRng& rng) {
  const float now = v.now;
  std::erase_if(bot.objective_blacklist, [&](const auto& e) { return !(e.second > now); });
  ChoiceFacts f;
  std::vector<Candidate> c = behaviour_candidates(bot, v, rng, &f);
  // A live enemy leaves only fighting or hiding. Engage is always among the candidates in this
  // case, so the list cannot run empty here.
  if (f.threat)
    std::erase_if(c, [](const Candidate& k) { return k.behaviour != Behaviour::Engage && k.behaviour != Behaviour::Cover; });
  for (Candidate& k : c) k.score += 0.08f * rng.unit();
  // A hold or post that has run out is struck off, as its bonus could otherwise win it the choice
  // again. A finished post also bars new posts for 6 to 14 seconds.
  if ((bot.behaviour == Behaviour::Hold || bot.behaviour == Behaviour::Post) && now > bot.hold_until) {
    const Behaviour cur = bot.behaviour;
    std::erase_if(c, [&](const Candidate& k) { return k.behaviour == cur; });
    if (cur == Behaviour::Post) bot.post_cooldown_until = now + 6.0f + 8.0f * rng.unit();
  }
  if (bot.post_cooldown_until > now)
    std::erase_if(c, [](const Candidate& k) { return k.behaviour == Behaviour::Post; });
  if (c.empty()) return;
  std::size_t best = 0;
  // The comparison lets the later of two equal scores win.
  for (std::size_t i = 1; i < c.size(); ++i)
    if (std::strong_order(c[i].score, c[best].score) >= 0) best = i;
  const Behaviour b = c[best].behaviour;
  switch (b) {
    case Behaviour::Engage: engage_plan(bot, f.threat, v, rng); break;
    case Behaviour::Cover: cover_plan(bot, f.threat, v, rng); break;
    case Behaviour::Investigate:
      // Investigate and Flank are only added inside the lead branch of behaviour_candidates, so
      // the panics guard that link between the two functions.
      if (!f.lead) base::panic("investigate needs a memory");
      investigate_plan(bot, *f.lead, v);
      break;
    case Behaviour::Flank:
      if (!f.lead) base::panic("flank needs a memory");
      flank_plan(bot, *f.lead, v, rng);
      break;
    case Behaviour::Hold: hold_plan(bot, f.lead, v, rng); break;
    case Behaviour::Hunt: hunt_plan(bot, v, rng); break;
    case Behaviour::Post: post_plan(bot, v, rng); break;
    case Behaviour::Objective:
      // The task asked for this decision is the one pursued: the choice is
      // not asked a second time, so the plan always works on the task that
      // made the behaviour win.
      if (!f.task) base::panic("objective needs a goal");
      objective_pursue(bot, *f.task, *v.team, v.graph, v.feet, now, rng);
      break;
  }
  // Ends the engagement when the bot turns to anything but the fight. Taking cover from a live
  // threat keeps it, so the reaction does not start over when the bot comes back out at the same
  // target.
  if (!(b == Behaviour::Engage || (b == Behaviour::Cover && f.threat))) bot.engagement = Engagement::None;
}

}  // namespace bots
