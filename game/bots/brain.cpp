/*
 * Turns what happened in the world this frame into view angles and into weapon and movement inputs
 * for the bots' pawns. bot_brain_system first does the shared work: pawn facts and an index over
 * them, hits, kills, team summaries, the roster, and sight lines cast on the task pool. It then
 * takes the bots in turn through a memory update, a behaviour choice if one is due, a step that
 * fills a command, and bot_output, which applies overrides and writes the inputs. The frame's
 * lists are passed on as spans and pointers, so they must stay in place until the loop ends.
 * Callouts and sightings gathered in the loop are handed on after it, so they reach the bots in a
 * later frame.
 */
#include "game/bots/brain.hpp"
#include "game/bots/equipment.hpp"
#include "game/bots/motion.hpp"

#include <algorithm>
#include <functional>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/learned.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/switches.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/match/records/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/last_stand.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/spread.hpp"
#include "game/weapons/state.hpp"
#include "game/world/records.hpp"

namespace bots {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using Clock = std::chrono::steady_clock;
std::uint64_t nanos_since(Clock::time_point t) {
  return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
}
// Raises the stored value to v without a lock. A failed exchange reloads cur, so the loop ends as
// soon as another thread has stored something at least as large as v.
void atomic_max(std::atomic<std::uint64_t>& a, std::uint64_t v) {
  std::uint64_t cur = a.load();
  while (v > cur && !a.compare_exchange_weak(cur, v)) {
  }
}

// Floors to a 32-bit integer and clamps at the ends, because converting an out-of-range float to
// an integer is undefined in C++. NaN gives 0. The literal 2147483647.0f rounds up to 2^31 as a
// float, which is the first value that no longer fits, hence the >= test.
std::int32_t sat_floor(float v) {
  if (std::isnan(v)) return 0;
  float f = std::floor(v);
  if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(f);
}

// Linear search; the first fact of an entity wins. The pointer leads into the caller's list and is
// good only as long as that list is.
const PawnFact* find_fact(std::span<const PawnFact> facts, eng::Entity e) {
  for (const PawnFact& f : facts)
    if (f.entity == e) return &f;
  return nullptr;
}

// Through the index when there is one.
const PawnFact* find_fact(std::span<const PawnFact> facts, const FactIndex* index, eng::Entity e) {
  // The index has to be built over the same facts as the span, since the span is not consulted
  // when an index is given.
  return index ? index->find(e) : find_fact(facts, e);
}
const PawnFact* find_fact(perception::PawnList facts, const EnemySet* enemies, eng::Entity e) {
  if (enemies) return enemies->find(e);
  for (const PawnFact& f : facts)
    if (f.entity == e) return &f;
  return nullptr;
}

// In a free-for-all the pawn ids are compared, not the entities, so two pawns that carry the same
// id are not enemies. In both modes a pawn is not its own enemy, which is how self-inflicted hits
// drop out in bot_memory_update.
bool is_enemy(const PawnFact& me, const PawnFact& other, bool ffa) {
  return ffa ? other.id != me.id : other.team != me.team;
}

// A bot without a persona gets dflt. bot_memory_update passes -1 as a marker and checks
// bot.persona before each use of the value, so the -1 does not enter a formula.
float experience_or(const Bot& bot, float dflt) { return bot.persona ? persona_experience(*bot.persona) : dflt; }

}  // namespace

// Builds a direct table from entity index to place in the facts, with -1 where there is no fact.
// It is as long as the highest entity index plus one, and empty for no facts. Filling runs from
// the back, so where two facts share an index the earlier one is written last and wins, as in the
// linear search.
FactIndex::FactIndex(std::span<const PawnFact> facts) : facts_(facts) {
  std::uint32_t top = 0;
  for (const PawnFact& f : facts) top = std::max(top, f.entity.index + 1);
  at_.assign(top, -1);
  for (std::size_t i = facts.size(); i-- > 0;) at_[facts[i].entity.index] = std::int32_t(i);
}



// One set of counters for the whole process, created at the first call. The counters are shared by
// all worlds that run the brain.
BrainCounters& brain_counters() {
  static BrainCounters c;
  return c;
}

// Closes the timing of one frame. The set-up frame wipes the counters instead of adding to them,
// so its one-off costs stay out of the totals and the worst case, and it is not counted as a frame
// either.
void brain_frame_end(BrainCounters& c, std::uint64_t whole_ns, bool setup_frame) {
  if (setup_frame) {
    for (std::atomic<std::uint64_t>* n : {&c.shared_ns, &c.perception_ns, &c.decide_ns, &c.act_ns, &c.think_ns,
                                          &c.worst_think_ns, &c.frame_count, &c.route_ns, &c.worst_route_ns,
                                          &c.route_count, &c.search_count, &c.follow_ns, &c.motion_ns, &c.sight_ns,
                                          &c.sight_gather_ns, &c.callouts_ns})
      n->store(0);
    // This total is kept by the navigation code outside BrainCounters, so it needs its own reset
    // to cover the same frames as the rest.
    nav::nav_expanded_total().store(0);
    return;
  }
  c.think_ns += whole_ns;
  atomic_max(c.worst_think_ns, whole_ns);
  c.frame_count += 1;
}

// Buckets a position into cells 4.064 wide and 2.54 high. Flooring keeps the two sides of zero
// apart: x = 5 falls in cell 1, x = 1 in cell 0 and x = -1 in cell -1, where plain truncation
// would put the last two together.
RouteCell route_cell_of(glm::vec3 p) {
  return {sat_floor(p.x / 4.064f), sat_floor(p.y / 2.54f), sat_floor(p.z / 4.064f)};
}

// Unit view direction for angles in radians: yaw 0 and pitch 0 look along -z, positive yaw turns
// toward -x and positive pitch looks up. The inverse for yaw is atan2(-x, -z), which bot_output
// uses for headings, so the signs have to change together.
glm::vec3 facing_of(float yaw, float pitch) {
  return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

// Gives candidates far from the team the greater weight: each is rated by its distance to the
// nearest team position, then passed through a softmax measured from the farthest one. With
// nearest distances 0 and 50, tau is 0.12 * 50 + 2.54 = 8.54, the raw weights are about 0.003 and
// 1, and the near candidate falls under the 0.01 cut. With no team positions the candidates weigh
// the same.
std::vector<std::pair<glm::vec3, float>> spot_weights(std::span<const glm::vec3> candidates,
                                                      std::span<const glm::vec3> team_positions) {
  std::vector<float> d;
  for (glm::vec3 c : candidates) {
    float best = std::numeric_limits<float>::max();
    for (glm::vec3 p : team_positions) best = std::min(best, glm::distance(c, p));
    d.push_back(best);
  }
  float f = 0.0f;
  for (float x : d) f = std::max(f, x);
  float tau = 0.12f * f + 2.54f;
  std::vector<float> w;
  float sum = 0.0f;
  for (float x : d) {
    w.push_back(std::exp(-(f - x) / tau));
    sum += w.back();
  }
  std::vector<std::pair<glm::vec3, float>> out;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // The shares are not rescaled after the cut, so those that remain can add up to slightly less
    // than 1, and with a great many equal candidates none may remain.
    float wi = w[i] / std::max(sum, 1e-6f);
    if (wi > 0.01f) out.emplace_back(candidates[i], wi);
  }
  return out;
}

// Summarises where a team stands and which spawn points lie away from it. The result keeps has =
// false without a tactical map, without a pawn of the team, or when no candidate keeps enough
// weight. The centres mean nothing then, so test has before reading them, as the front band code
// does.
TeamSummary team_spread(std::span<const PawnFact> pawns, std::span<const content::SpawnPoint> spawns,
                        const tactical::TacticalMap* map, std::uint8_t team) {
  TeamSummary s;
  if (!map) return s;
  std::vector<glm::vec3> mine;
  for (const PawnFact& p : pawns)
    if (p.team == team) mine.push_back(p.feet);
  // A team with nobody on the map stands nowhere: no candidates, no band.
  if (mine.empty()) return s;
  std::vector<glm::vec3> cand;
  for (const auto& sp : spawns)
    if (sp.kind == content::SpawnKind::Tdm || sp.kind == content::SpawnKind::Dm) cand.push_back(sp.position);
  s.candidates = spot_weights(cand, mine);
  s.has = !s.candidates.empty();
  for (const auto& [p, w] : s.candidates) s.weighted_centre += w * p;
  if (s.has) {
    // mine cannot be empty here because of the early return above, so the division below is by at
    // least one.
    for (glm::vec3 p : mine) s.centroid += p;
    s.centroid /= float(mine.size());
  }
  return s;
}

// Adds the cells of the route still ahead, from cursor on, and leaves cells sorted and without
// duplicates. Node numbers outside the graph are skipped, which covers a route planned on a graph
// with more nodes. Cells already in the vector are kept and sorted in with the new ones.
void route_cells_collect(std::span<const std::uint32_t> route, std::uint64_t cursor, const nav::NavGraph& graph,
                         std::vector<RouteCell>& cells) {
  for (std::uint64_t i = cursor; i < route.size(); ++i)
    if (route[i] < graph.nodes.size()) cells.push_back(route_cell_of(graph.nodes[route[i]].pos));
  // unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// Snapshot of a bot's plan for its mates. It is taken for the whole roster before the loop and
// once more at the end of the bot's own turn. Without a graph route_cells stays empty.
MateSummary mate_summary_build(eng::Entity pawn, const Bot& bot, std::uint8_t team, glm::vec3 pos, glm::vec3 vel,
                               const nav::NavGraph* graph) {
  MateSummary m;
  m.destination = bot.destination;
  m.pawn = pawn;
  m.focus = bot.look_target;
  m.pos = pos;
  m.vel = vel;
  m.team = team;
  m.behaviour = bot.behaviour;
  if (graph) route_cells_collect(bot.route, bot.route_cursor, *graph, m.route_cells);
  return m;
}

// ---- memory upkeep -------------------------------------------------------

namespace {
// A pawn of the frame that is none of the bot's enemies (a mate, a dead
// enemy): one lookup where the enemies are flagged over the frame's facts.
bool pawn_not_enemy(const MemoryFrame& frame, eng::Entity e) {
  // The short path is valid only if the enemy flags were laid over this very index, since one
  // place number is then used for both. A pawn that is not in the frame's facts gives false on
  // either path.
  if (frame.pawn_index && frame.enemy_index && frame.enemy_index->index == frame.pawn_index) {
    const auto at = frame.pawn_index->place(e);
    return at && !frame.enemy_index->enemy_at(*at);
  }
  return find_fact(frame.pawns, frame.pawn_index, e) && !find_fact(frame.enemies, frame.enemy_index, e);
}
}  // namespace

// Brings the bot's memory up to date, before any behaviour choice of the frame. The order counts:
// a respawn is handled before anything is sensed, hits are noted after dead enemies are dropped,
// and the retaliation upkeep comes after both, so it can lift a threat that blindness has just
// reset. Several steps set next_think_at to now, which makes a new choice due in the same frame.
void bot_memory_update(Bot& bot, const BotView& view, const MemoryFrame& frame, BotRng& rng) {
  const float now = view.now;
  const glm::vec3 feet = view.feet;
  const float exp_v = experience_or(bot, -1.0f);
  // bm is the interest gained per second of watching a still enemy, bk the time constant in
  // seconds with which interest fades. Experience 0 to 1 takes bm from 0.0875 to 0.35 and bk from
  // 40 to 200. The values without a persona, 0.21875 and 120, are those of experience 0.5.
  const float bm = bot.persona ? (exp_v * 0.75f + 0.25f) * 0.35f : 0.21875f;
  const float bk = bot.persona ? exp_v * 160.0f + 40.0f : 120.0f;

  // A move of more than 7.62 since the last update counts as a respawn, so a teleport would reset
  // the bot as well. last_pos must be overwritten only after this test.
  if (glm::distance(feet, bot.last_pos) > 7.62f) bot_respawn_reset(bot, feet, now);
  bot.last_pos = feet;

  // A blinded bot keeps its threats but loses sight and notice of them, and scans nothing.
  // next_perceive_at is left alone, so a scan is normally due as soon as the blindness ends.
  if (frame.blinded) {
    std::size_t lost = 0;
    for (const auto& [e, t] : bot.threats) lost += t.spotted ? 1 : 0;
    if (lost && view.sim)
      eng::log::info_to("tarnwick::bots", "flash: {} blinded ({:.2f}), lost {} noticed, in {}", frame.name, frame.blind_amount, lost,
                    behaviour_name(bot.behaviour));
    for (auto& [e, t] : bot.threats) {
      t.spotted = 0;
      t.noticed = 0.0f;
      t.visible = false;
    }
  } else if (now - bot.next_perceive_at >= 0.05f) {
    // Despite its name, next_perceive_at holds the time of the last scan with a small jitter, and
    // the next one falls due 0.05 s after it. The jitter is up to 0.01 s either way for a draw
    // between 0 and 1 and spreads the bots' scans over frames. The cap keeps a long gap, such as a
    // flash, from counting as more than 0.25 s of watching.
    const float elapsed = std::min(now - bot.next_perceive_at, 0.25f);
    bot.next_perceive_at = now + (0.02f * rng.unit() - 0.01f);
    // Lines cast ahead are there when cast_sight_scans found this scan due. If they are absent,
    // for example because a reset just above made the scan due, the same perception casts against
    // the physics world here.
    const glm::vec3 facing = facing_of(view.view.x, view.view.y);
    auto seen = frame.sight_lines
                    ? perception::perceive_sight(bot.threats, *frame.sight_lines, view.eye, facing, frame.enemies,
                                                 *frame.shots, bot.skill, now, elapsed)
                    : perception::perceive_sight(bot.threats, *view.physics, view.eye, facing, frame.enemies,
                                                 *frame.shots, bot.skill, now, elapsed);
    // A fresh sighting is put aside for the team and not added to the live callouts, so mates
    // later in this frame's loop do not hear of it yet. It also makes a behaviour choice due at
    // once.
    for (eng::Entity e : seen) {
      auto it = bot.threats.find(e);
      if (it == bot.threats.end()) continue;
      frame.new_callouts->push_back({e, it->second.pos, frame.team, now});
      frame.sightings->emplace_back(frame.team, it->second.pos);
      bot.next_think_at = now;
    }
    auto noises = perception::perceive_noises(bot.threats, feet, frame.enemies, *frame.shots, now, rng);
    // The switch goes by both of its names.
    const bool old_start = bots_lab_has("oldstartle") || bots_lab_has("oldstart");
    for (const auto& [e, shot] : noises) {
      const PawnFact* p = find_fact(frame.enemies, frame.enemy_index, e);
      if (!p) continue;
      auto dir = glm::length(p->feet - feet) > 0.0f ? glm::normalize(p->feet - feet) : glm::vec3(0.0f);
      // A dot product under 0.26 means more than about 75 degrees off the view direction. A noise
      // from the bot's own position has a zero direction, gives 0 and so counts as outside the
      // view.
      bool outside = glm::dot(facing, dir) < 0.26f;
      bool far = shot && glm::distance(p->feet, feet) >= 15.24f && !old_start;
      // Odds of turning to a noise. At skill 0.5 a shot nearer than 15.24 has 0.6 + 0.175 = 0.775
      // and a noise that is no shot 0.35 + 0.25 = 0.6, while a shot from farther away has 0.2
      // whatever the skill. The lab switch makes far shots count as near ones.
      float chance = far ? 0.2f : shot ? 0.6f + 0.35f * bot.skill : 0.35f + 0.5f * bot.skill;
      // Just one noise can start a reaction: once it has, kind is no longer None and the remaining
      // noises are passed over. An engaged bot ignores them altogether.
      if (outside && bot.reaction.kind == ReactionKind::None && bot.engagement == Engagement::None) {
        if (rng.unit() < chance) {
          bot.reaction.kind = ReactionKind::Noticed;
          bot.reaction.target = e;
          // The exponential makes the delay vary by a factor that stays positive: a normal draw of
          // 1 stretches it by about 1.28 and a draw of -1 shortens it to about 0.78. The 1.3 makes
          // a noise slower to answer than a hit, which uses the plain reaction time further down.
          bot.reaction.start = now + bot.reaction_time * 1.3f * std::exp(0.25f * bot_rng_normal(rng));
          bot.reaction.end = bot.reaction.start + (far ? 0.8f : 1.5f);
          bot.reaction.next_update = 0.0f;
          bot.reaction.far = far;
        }
      }
    }
    // Mates' callouts mean nothing in a free-for-all. In team play the list already folded per
    // team is used if it is in order, otherwise the full list, filtered by team.
    if (!frame.free_for_all) {
      if (frame.team_callouts && frame.team_callouts->in_order)
        perception::absorb_callouts(bot.threats, *frame.team_callouts, now);
      else
        perception::absorb_callouts(bot.threats, frame.team, *frame.callouts, now);
    }
    // Drops pawns that are gone from the world and enemies out of sight whose last knowledge is 20
    // s old or older.
    std::erase_if(bot.threats, [&](const auto& kv) {
      return !find_fact(frame.pawns, frame.pawn_index, kv.first) || (!kv.second.visible && now - kv.second.known_at >= 20.0f);
    });
    // An enemy seen nearly standing still raises interest in its spot in proportion to the time
    // since the last scan. This belongs inside the scan branch: run every frame, it would count
    // the same elapsed time again and again.
    for (const auto& [e, t] : bot.threats)
      if (t.visible && t.spotted && glm::length(t.vel) < 0.762f) interest_note(bot.interest, t.pos, elapsed * bm, now);
  }

  // A dead enemy is gone until it comes back: it is not kept as a target in
  // sight, so no bot keeps firing at a body.
  if (!frame.blinded)
    std::erase_if(bot.threats, [&](const auto& kv) {
      return pawn_not_enemy(frame, kv.first);
    });

  // Interest fades with the bot's memory time.
  {
    // Fading goes in steps of at least half a second, and one step covers at most 5 s even after a
    // longer gap. With bk = 120 a step of 0.5 s leaves 99.6% of the weight, and a spot of weight 1
    // reaches the 0.05 cut after about 360 s.
    float dt = std::clamp(now - bot.interest_decayed_at, 0.0f, 5.0f);
    if (dt >= 0.5f) {
      bot.interest_decayed_at = now;
      for (InterestPoint& p : bot.interest) p.weight *= std::exp(-dt / bk);
      std::erase_if(bot.interest, [](const InterestPoint& p) { return p.weight <= 0.05f; });
    }
  }

  // Hits taken.
  const PawnFact* me = find_fact(frame.pawns, frame.pawn_index, view.pawn);
  // Works through the frame's hits on this bot. Damage from itself, from a mate or from a pawn
  // without a fact is passed over, and nothing is noted if the bot has no fact of its own.
  for (const auto& [victim, attacker] : frame.hits) {
    if (victim != view.pawn || !me) continue;
    const PawnFact* a = find_fact(frame.pawns, frame.pawn_index, attacker);
    if (!a || !is_enemy(*me, *a, frame.free_for_all)) continue;
    perception::note_attacker(bot.threats, attacker, a->feet, now, rng);
    bot.next_think_at = now;
    // How long the grudge lasts: with patience 0.5 and no persona it is 8 + 5 + 3 = 16 s. The 3
    // equals the persona term at experience 0.5.
    const float until = now + 8.0f + 10.0f * bot.personality.patience + (bot.persona ? 6.0f * exp_v : 3.0f);
    if (!bots_lab_has("nogrudge")) {
      Retaliation& r = bot.retaliation;
      // Another hit by the same attacker extends the running grudge and keeps the response already
      // drawn. A different attacker, or a grudge that has run out, leads to a new draw.
      if (r.response != Response::None && r.attacker == attacker && now < r.until) {
        r.hits += 1;
        r.until = until;
      } else {
        float wa = bot.personality.aggression + 0.2f, wp = bot.personality.patience + 0.2f;
        float wf = bot.persona ? exp_v * 0.8f + 0.1f : 0.5f;
        // Weighted draw over three stretches laid end to end. With aggression 0.5, patience 0.5
        // and no persona the stretches are 0.7, 0.7 and 0.5, in total 1.9: x below 0.7 gives
        // Investigate, from there to below 1.4 Hold, and the rest Flank. A draw of 0.5 makes x =
        // 0.95, which is Hold.
        float x = (wf + wa + wp) * rng.unit();
        r.response = wa > x ? Response::Investigate : wa + wp > x ? Response::Hold : Response::Flank;
        r.attacker = attacker;
        r.until = until;
        r.hits = 1;
      }
    }
    auto it = bot.threats.find(attacker);
    // An attacker already noticed and in sight needs no startled turn, so the rest of the hit's
    // handling is left out.
    if (it != bot.threats.end() && it->second.visible && it->second.spotted) continue;
    if (bot.shot_memory.state == ShotMemoryState::Idle && view.sim) {
      bot.shot_memory = ShotMemory{ShotMemoryState::Searching, 0.0f, attacker, now, now, 0.0f};
    }
    if (bot.behaviour == Behaviour::Hold || bot.behaviour == Behaviour::Post) bot.holding_hit_at = now;
    // A reaction to this attacker that is already running is left as it is. Otherwise each bullet
    // of a burst would push its start further into the future and the bot would not turn while
    // under fire. A reaction to someone else is replaced.
    if (bot.reaction.kind != ReactionKind::None && bot.reaction.target == attacker) continue;
    bot.reaction.kind = ReactionKind::Noticed;
    bot.reaction.target = attacker;
    bot.reaction.start = now + bot.reaction_time * std::exp(0.25f * bot_rng_normal(rng));
    bot.reaction.end = bot.reaction.start + 1.5f;
    bot.reaction.next_update = 0.0f;
    bot.reaction.far = false;
  }

  // Retaliation upkeep.
  if (bot.retaliation.response != Response::None) {
    // As long as the grudge runs, an unseen attacker is treated as known no longer than 2.5 s ago,
    // which keeps it clear of the 20 s forgetting above. Its notice has a floor of 0.6 after one
    // hit, 0.75 after two and 0.9 from three on. The grudge ends when its time is up or the
    // attacker has left the threats, for example by dying.
    auto it = bot.threats.find(bot.retaliation.attacker);
    if (it != bot.threats.end() && now < bot.retaliation.until) {
      if (!it->second.visible) {
        it->second.known_at = std::max(it->second.known_at, now - 2.5f);
        it->second.noticed =
            std::max(it->second.noticed, 0.45f + 0.15f * float(std::min(bot.retaliation.hits, 3)));
      }
    } else {
      bot.retaliation.response = Response::None;
    }
  }

  // The unseen-shooter measurement (simulation runs only).
  if (bot.shot_memory.state != ShotMemoryState::Idle) {
    ShotMemory& sm = bot.shot_memory;
    float dt = std::clamp(now - sm.tick, 0.0f, 0.1f);
    sm.tick = now;
    if (const PawnFact* s = find_fact(frame.pawns, frame.pawn_index, sm.shooter)) {
      // Counts the time in which the view is within 35 degrees of the shooter's eyes; 0.819 is the
      // cosine of that angle.
      glm::vec3 to = s->feet + glm::vec3(0.0f, s->eye_height, 0.0f) - view.eye;
      if (glm::length(to) > 0.0f && glm::dot(facing_of(view.view.x, view.view.y), glm::normalize(to)) > 0.81915206f)
        sm.looked += dt;
    }
    if (sm.state == ShotMemoryState::Searching) {
      auto it = bot.threats.find(sm.shooter);
      // Only a sighting that began more than half a second after the hit counts as finding the
      // shooter again. found_after is then the time from coming into sight to being noticed.
      if (it != bot.threats.end() && it->second.visible_since > sm.since + 0.5f && it->second.spotted &&
          it->second.visible) {
        sm.state = ShotMemoryState::Found;
        sm.found_after = it->second.spotted_at - it->second.visible_since;
      }
    }
    // The measurement closes after 10 s or at the bot's death, whichever comes first, and returns
    // to Idle so that a later hit can start a new one. The floor of 0.1 guards the division when
    // the bot dies right after the hit.
    if (now - sm.since >= 10.0f || frame.health <= 0.0f) {
      std::string found = sm.state == ShotMemoryState::Found ? fmt::format("{:.2f} s", sm.found_after) : "-";
      eng::log::info_to("tarnwick::bots", "shotmem: {} looked toward its unseen shooter {:.0f}% of 10 s; noticed them again in {}",
                    frame.name, sm.looked * 100.0f / std::max(now - sm.since, 0.1f), found);
      sm.state = ShotMemoryState::Idle;
    }
  }

  // A kill while holding ends the hold, unless the bot likes to camp.
  bool stays = false;
  // Chance to stay in place after a kill, capped at 0.7: a camp_share of 0.05 gives 0.5. The
  // number is drawn in each update of a bot with a persona, kill or no kill, so moving it would
  // shift the sequence of the shared generator.
  if (bot.persona) stays = rng.unit() < std::min(10.0f * bot.persona->camp_share, 0.7f);
  // The first kill by this bot settles the matter and the loop stops there; its own suicide does
  // not count.
  for (const auto& [victim, killer] : frame.kills) {
    if (killer != view.pawn || victim == view.pawn) continue;
    if ((bot.behaviour == Behaviour::Hold || bot.behaviour == Behaviour::Post) && !stays) {
      bot.hold_until = now;
      bot.next_think_at = now;
    }
    break;
  }
}

// ---- the frame -------------------------------------------------------------

namespace {

// Whether the brain has stepped bots in this world yet.
struct BrainSetUp {
  bool done = false;
};

struct ShotTimesLocal {
  perception::ShotTimes times;
};

// The output stage: overrides, aim, turn limits, trigger discipline, inputs.
void bot_output(eng::World& world, eng::Entity pawn, Bot& bot, BotCommand& cmd, const BotView& view,
                std::span<const PawnFact> facts, const PawnFact& me, bool ffa, bool downed, float dt,
                NavTrouble& trouble, MateSummary* own_summary, BotRng& rng) {
  const float now = view.now;
  auto& angles = *world.get_mut<movement::ViewAngles>(pawn);
  // The angles before any turning. The daze limit and the turn rate below are measured from them,
  // so start must not follow the changes to v.
  const glm::vec2 start(angles.yaw, angles.pitch);
  glm::vec2 v = start;

  auto sees_enemy = [&] {
    for (const auto& [e, t] : bot.threats)
      if (t.visible && t.spotted) return true;
    return false;
  };
  // The overrides run from here to the downed check, and a later one overwrites an earlier one.
  // Helicopter aim after a grenade flee, for instance, takes over the view but leaves the feet
  // running. The downed check comes last, so that nothing before it can move a downed pawn.
  if (bot.throw_phase != ThrowPhase::Idle) {
    cmd.yaw = bot.throw_yaw;
    cmd.pitch = bot.throw_pitch;
    cmd.aim_tolerance = 0.02f;
    cmd.look_mode = LookMode::Aim;
    cmd.turn_rate.reset();
    cmd.motion_pitch.reset();
    cmd.fire = false;
    cmd.ads = false;
    bot.look_source = "grenade";
  }
  if (bot.grenade_flee && now >= bot.grenade_flee->start) {
    glm::vec3 d = bot.grenade_flee->point - view.feet;
    d.y = 0.0f;
    // Close enough to the refuge the bot stops. Beyond that distance d cannot be zero, so it can
    // be normalised below. The view turns to the running direction only if no noticed enemy is in
    // sight and no throw is under way.
    if (glm::length(d) < 0.4064f) {
      cmd.move_axes = glm::vec2(0.0f);
    } else {
      if (!sees_enemy() && bot.throw_phase == ThrowPhase::Idle) {
        glm::vec3 de = bot.grenade_flee->point - view.eye;
        cmd.yaw = std::atan2(-de.x, -de.z);
        cmd.pitch = 0.0f;
        cmd.aim_tolerance = 0.1f;
        cmd.look_mode = LookMode::Look;
        cmd.turn_rate.reset();
        cmd.motion_pitch.reset();
        bot.look_source = "flee";
      }
      glm::vec3 u = glm::normalize(d);
      // Turns the direction into key presses relative to the present yaw, not the wanted one. The
      // threshold 0.38 is close to the sine of 22.5 degrees, which splits the circle into eight
      // equal sectors: a target 20 degrees to the side gives plain forward, one at 45 degrees
      // forward and sideways together. Sprinting is left to plain forward.
      float f = glm::dot(u, movement::yaw_forward(angles.yaw));
      float r = glm::dot(u, movement::yaw_right(angles.yaw));
      auto axis = [](float x) { return x > 0.38f ? 1.0f : x < -0.38f ? -1.0f : 0.0f; };
      cmd.move_axes = {axis(f), axis(r)};
      cmd.sprint = f > 0.38f && cmd.move_axes.y == 0.0f;
      cmd.jump = false;
      cmd.stance = 0;
    }
  }
  if (auto heli = heli_aim(bot, view.eye, start, now, rng)) {
    cmd.yaw = heli->yaw;
    cmd.pitch = heli->pitch;
    cmd.aim_tolerance = heli->tolerance;
    cmd.look_mode = LookMode::Aim;
    cmd.turn_rate.reset();
    cmd.motion_pitch.reset();
    cmd.ads = heli->ads;
    cmd.fire = heli->fire;
    bot.look_source = "heli";
  }
  if (auto eq = equipment_aim(bot, view.eye, start, now)) {
    cmd.fire = eq->fire;
    cmd.ads = eq->ads;
    cmd.sprint = false;
    // Equipment can work the trigger without claiming the view, so the angles are taken over only
    // when both are given.
    if (eq->yaw && eq->pitch) {
      cmd.yaw = *eq->yaw;
      cmd.pitch = *eq->pitch;
      cmd.aim_tolerance = 0.03f;
      cmd.look_mode = LookMode::Aim;
      cmd.turn_rate.reset();
      cmd.motion_pitch.reset();
      bot.look_source = "equipment";
    }
  }
  if (downed) {
    cmd.move_axes = glm::vec2(0.0f);
    cmd.jump = false;
    cmd.sprint = false;
    cmd.stance = 2;
  }
  // The key is cleared once counted, so one spot of trouble is counted once and not in each frame
  // that follows.
  if (bot.nav_trouble_key) {
    trouble.counts[*bot.nav_trouble_key] += 1;
    bot.nav_trouble_key.reset();
  }
  // Renews the summary taken before the loop, so that bots later in the loop plan around what this
  // bot has just decided. Bots before it saw the older plan.
  if (own_summary) *own_summary = mate_summary_build(pawn, bot, me.team, view.feet, view.vel, view.graph);

  // The hand moves the view.
  const bool moving = glm::length(glm::vec2(view.vel.x, view.vel.z)) > 0.508f;
  // Moves v toward the command's target. Each later step that changes v also writes last_output,
  // so the aim state stays equal to the view that is really set; a new step here has to do the
  // same.
  bot_aim(bot, view.aim_net, v, AimTarget{cmd.yaw, cmd.pitch, cmd.aim_tolerance, cmd.look_mode}, moving, now, dt,
          rng);
  if (cmd.turn_rate) {
    v.x += *cmd.turn_rate * dt;
    bot.aim_state.last_output = v;
  }
  if (cmd.motion_pitch) {
    // Closes a share of the gap that depends on frame time: a tenth at 60 frames a second. The cap
    // at 1 keeps a long frame from overshooting.
    v.y += (*cmd.motion_pitch - v.y) * std::min(6.0f * dt, 1.0f);
    bot.aim_state.last_output = v;
  }
  // A running bot looks at most 100 degrees off its path.
  const float speed = glm::length(glm::vec2(view.vel.x, view.vel.z));
  if (bot.behaviour != Behaviour::Engage && bot.behaviour != Behaviour::Cover && speed > 2.032f &&
      std::string_view(bot.look_source) != "alarm") {
    // Angle between the view and the direction of travel, wrapped so that it is taken the short
    // way round. What exceeds the limit is worked off at no more than 3.5 radians a second. At 2.0
    // radians off, the excess over 1.745 is 0.255, and steps of 0.058 at 60 frames a second bring
    // it back in five frames.
    float a = wrap_angle(v.x - std::atan2(-view.vel.x, -view.vel.z));
    float limit = bots_lab_has("look75") ? 1.3089969f : 1.7453293f;
    if (std::abs(a) > limit) {
      v.x -= std::copysign(std::min(std::abs(a) - limit, 3.5f * dt), a);
      bot.aim_state.last_output = v;
    }
  }
  // This limit comes after all other changes to the view, so none of them can turn a stunned bot
  // faster than allowed. The test also keeps a daze of zero out of the division in
  // daze_turn_limit.
  if (bot.daze > 0.0f) {
    const auto* pawn_rec = world.get<combat::Pawn>(pawn);
    v = daze_turn_limit(start, v, bot.daze, dt, view.sim, pawn_rec ? std::string_view(pawn_rec->name) : "");
    bot.aim_state.last_output = v;
  }
  bot.turn_rate = wrap_angle(v.x - start.x) / dt;
  angles.yaw = v.x;
  angles.pitch = v.y;

  // Trigger discipline.
  auto& input = *world.get_mut<weapons::WeaponInput>(pawn);
  // input still holds the previous frame's trigger here, so it has to be read before it is
  // overwritten below.
  const bool held = input.fire;
  bool fire = false;
  if (cmd.fire) {
    bool allowed = true;
    glm::vec3 fwd = facing_of(v.x, v.y);
    // Looks along the new view for what a shot would meet, skipping the bot's own hitboxes, which
    // surround its eye. Fire is withheld only if the first hit belongs to a pawn that is not an
    // enemy; a wall or an empty line leaves it allowed.
    eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipHitbox);
    filter.predicate = [&](eng::Entity e) {
      const auto* hb = world.get<combat::Hitbox>(e);
      return !hb || hb->pawn != pawn;
    };
    if (auto hit = world.resource<eng::physics::SpatialQuery>().cast_ray(eng::physics::Ray{view.eye, fwd, 152.4f}, filter)) {
      if (const auto* hb = world.get<combat::Hitbox>(hit->entity))
        if (const PawnFact* o = find_fact(facts, hb->pawn)) allowed = is_enemy(me, *o, ffa);
    }
    const auto* w = view.weapon ? view.weapon->stats.get() : nullptr;
    int fire_type = w ? w->fire_type : 0;
    // Weapons with a fire type outside 1 to 4, and the case of no weapon stats, simply hold the
    // trigger while firing is allowed. Past this test stats exist, and therefore view.weapon does
    // too.
    if (fire_type < 1 || fire_type > 4) {
      fire = allowed;
    } else if (!allowed) {
      fire = false;
    } else {
      std::uint32_t k = view.weapon->burst_count;
      // Type 1 lets go after one shot, types 2 to 4 after that many: with type 3 the trigger stays
      // down until burst_count reaches 3. A new press then waits until the count is below the
      // limit again and next_press_at has passed.
      if ((fire_type == 1 && k >= 1) || (fire_type >= 2 && k >= std::uint32_t(fire_type))) {
        // The pause is set only in the frame in which the trigger is let go; set in later frames
        // too, it would keep moving away. The factor is 1.4 at skill 0 and 0.8 at skill 1, so the
        // pause runs from 0.112 to 0.224 s for the first and from 0.064 to 0.128 s for the second.
        if (held) bot.next_press_at = now + rng.range(0.08f, 0.16f) * (1.4f - 0.6f * bot.skill);
        fire = false;
      } else {
        fire = held || now >= bot.next_press_at;
      }
    }
  }
  input.fire = fire;
  input.aim = cmd.ads;
  input.reload = cmd.reload;

  auto& move = *world.get_mut<movement::MoveInput>(pawn);
  // A jump is held for one frame and then released, even if the command keeps asking for it, so a
  // lasting request becomes a series of separate presses.
  const bool jump = cmd.jump ? !move.jump : false;
  float scale = view.weapon ? weapons::lasergun_speed_blend(*view.weapon) : 1.0f;
  move.forward = cmd.move_axes.x;
  move.right = cmd.move_axes.y;
  // Full daze takes 60% off the speed.
  move.speed_scale = scale * (1.0f - 0.6f * bot.daze);
  move.lean = 0.0f;
  move.stance = cmd.stance;
  move.jump = jump;
  move.sprint = cmd.sprint;
}

}  // namespace

// Lists where killers stood, filed under the victim's team, so a team's heat marks the places from
// which it was killed. Deaths without a killer, pawns without a fact and, outside free-for-all,
// kills within a team are left out.
std::vector<std::pair<std::uint8_t, glm::vec3>> kill_heat_spots(
    std::span<const PawnFact> facts, std::span<const std::pair<eng::Entity, std::optional<eng::Entity>>> kills,
    bool free_for_all) {
  std::vector<std::pair<std::uint8_t, glm::vec3>> out;
  for (const auto& [victim, killer] : kills) {
    if (!killer) continue;
    const PawnFact* v = find_fact(facts, victim);
    const PawnFact* k = find_fact(facts, *killer);
    if (!v || !k) continue;
    if (k->team == v->team && !free_for_all) continue;
    out.emplace_back(v->team, k->feet);
  }
  return out;
}

// Turns the view by the learned network if there is one, otherwise, or when the network step
// returns false, by the hand-written aim model. The network path also records last_output, so the
// aim model can take over in a later frame from the present view.
void bot_aim(Bot& bot, const nets::AimNet* net, glm::vec2& view, const AimTarget& target, bool moving, float now,
             float dt, BotRng& rng) {
  if (net) {
    // No look target is no request: the network's state starts afresh.
    const nets::LookRequest request{target.yaw, target.pitch, target.tolerance, target.mode != LookMode::Keep};
    const std::function<std::uint32_t()> words = [&rng] { return rng.next_u32(); };
    if (nets::nets_aim_step(bot.learned_aim, *net, view.x, view.y, request, moving, dt, words)) {
      bot.aim_state.last_output = view;
      return;
    }
  }
  aim_step(bot.aim_state, bot.aim_profile, view, target, now, dt, rng);
}

// Limits the turn to 35 / daze degrees a second on each axis: 35 at full daze, 70 at 0.5. daze
// must be above zero, and so must dt for the log line. The yaw difference is wrapped, so going
// from 3.1 to -3.1 counts as a turn of 0.08 and not of 6.2.
glm::vec2 daze_turn_limit(glm::vec2 start, glm::vec2 wanted, float daze, float dt, bool sim, std::string_view name) {
  const float m = (35.0f / daze) * (kPi / 180.0f) * dt;
  const float dy = wrap_angle(wanted.x - start.x), dp = wanted.y - start.y;
  if (sim && std::abs(dy) > 1.5f * m)
    eng::log::info_to("tarnwick::bots", "stun: {} at {:.2f} wanted {:.0f}°/s, held to {:.0f}°/s", name, daze,
                      std::abs(dy) / dt * (180.0f / kPi), m / dt * (180.0f / kPi));
  return start + glm::vec2(std::clamp(dy, -m, m), std::clamp(dp, -m, m));
}

// Strength of a flash from 1 down to 0, measured over its last 3.5 s or over its duration if that
// is shorter. A 5 s flash stays at 1 until 3.5 s are left; the brain's limit of 0.35 is then
// crossed with about 1.2 s to go. The floor of 0.01 keeps a duration of zero from dividing.
float flash_blind_amount(const grenades::Flashed* flashed, float now) {
  if (!flashed) return 0.0f;
  return std::clamp((flashed->until - now) / std::max(std::min(flashed->duration, 3.5f), 0.01f), 0.0f, 1.0f);
}

// Full daze while more than 2 s of the stun remain, then an even fall to zero: with 1 s left it is
// 0.5.
float stun_daze(const grenades::Stunned* stunned, float now) {
  return stunned ? std::clamp((stunned->until - now) * 0.5f, 0.0f, 1.0f) : 0.0f;
}

// Collects the other living or dead team pawns' summaries and the posts held by others on the
// team. ctx.mates points into the mates span, so that storage must not be resized while the
// context is in use. Roster entries without a fact carry no real data and are left out; in a
// free-for-all there are no mates.
TeamContext team_context_mates(std::size_t index, eng::Entity pawn, std::uint8_t team, bool free_for_all,
                               std::span<const MateSummary> mates, std::span<const HeldPost> held,
                               std::span<const PawnFact> facts, const FactIndex* fact_index) {
  TeamContext ctx;
  ctx.team = team;
  ctx.free_for_all = free_for_all;
  for (std::size_t j = 0; j < mates.size(); ++j)
    if (j != index && !free_for_all && mates[j].team == team && find_fact(facts, fact_index, mates[j].pawn))
      ctx.mates.push_back(&mates[j]);
  for (const HeldPost& h : held)
    if (h.team == team && h.pawn != pawn) ctx.held_spots.push_back(h.spot);
  return ctx;
}

namespace {

using Hits = std::vector<std::pair<eng::Entity, eng::Entity>>;
using Kills = std::vector<std::pair<eng::Entity, std::optional<eng::Entity>>>;

// Who fired a shot that could be heard: a silenced weapon is not heard.
void note_heard_shots(eng::World& world, perception::ShotTimes& shots, float now) {
  // Remembers the time of each shooter's latest audible shot. The weapon the shooter now holds
  // decides whether it was silenced; the weapon named in the event is asked only if the shooter
  // has no weapon state.
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) {
    const auto* ws = world.get<weapons::WeaponState>(s.shooter);
    const auto* stats = ws ? ws->stats.get() : (s.weapon ? s.weapon.get() : nullptr);
    if (stats && stats->name.find("silencer") != std::string::npos) continue;
    shots[s.shooter] = now;
  }
}

// Every pawn as the bots perceive it, in query order.
std::vector<PawnFact> pawn_facts(const eng::World& world) {
  // Dead pawns are included as long as they have the three components; cast_sight_scans sorts them
  // out. The order matters, because the fact index and the living and enemy flags refer to pawns
  // by their place in this list.
  std::vector<PawnFact> facts;
  for (auto [e, pawn, tf, mover] : world.query<combat::Pawn, eng::Transform, movement::Mover>()) {
    PawnFact f;
    f.entity = e;
    f.id = std::int32_t(pawn.id);
    f.feet = tf.translation;
    f.eye_height = mover.eye_height;
    f.vel = mover.velocity;
    f.stance = mover.stance;
    f.team = static_cast<std::uint8_t>(pawn.team);
    f.sprinting = mover.sprinting;
    facts.push_back(f);
  }
  for (PawnFact& f : facts) f.silent = combat::pawn_has_perk(world, f.entity, "specialty_quieter");
  return facts;
}

// The teams' heat: cleared when the graph is rebuilt, decayed, and raised
// where this frame's killers stood.
void update_kill_heat(tactical::TeamIntel& intel, const nav::NavGraph& graph, std::span<const PawnFact> facts,
                      const Kills& kills, bool ffa, float now) {
  // Heat belongs to one graph generation and is dropped when the graph has been rebuilt. Decay
  // runs before the new kills are added, so fresh heat enters at its full weight of 2.
  if (intel.graph_generation != graph.generation) {
    for (auto& list : intel.heat) list.clear();
    intel.graph_generation = graph.generation;
  }
  tactical::tactical_decay_heat(intel, now);
  for (const auto& [team, at] : kill_heat_spots(facts, kills, ffa)) tactical::tactical_add_heat(intel, graph, team, at, 2.0f);
}

// The bots in query order, each with the summary its mates see of it, and
// the posts they hold.
struct Roster {
  std::vector<eng::Entity> bots;
  std::vector<MateSummary> mates;
  std::vector<HeldPost> held;
};

// Keeps mates parallel to bots, so mates[i] describes bots[i]. A bot without a fact therefore
// still gets an entry, empty but for its pawn, or the later ones would shift.
Roster bot_roster(const eng::World& world, const FactIndex& facts, const nav::NavGraph* graph) {
  Roster r;
  for (auto [e, bot] : world.query<Bot>()) r.bots.push_back(e);
  r.mates.reserve(r.bots.size());
  for (eng::Entity e : r.bots) {
    const Bot& bot = *world.get<Bot>(e);
    const PawnFact* f = facts.find(e);
    if (!f) {
      r.mates.emplace_back();
      r.mates.back().pawn = e;
      continue;
    }
    r.mates.push_back(mate_summary_build(e, bot, f->team, f->feet, f->vel, graph));
    if (bot.hold_plan && bot.hold_plan->spot) r.held.push_back({*bot.hold_plan->spot, f->team, e});
  }
  return r;
}

// Each bot's living enemies and, for the sight scans due this frame, their
// lines of sight, cast first on the task pool from the eye and view each bot
// has now (nothing before its own turn changes them). The workers touch only
// the collision world and these lists. The enemies are gathered once for
// the frame: each pawn is asked once whether it is dead, and each team's
// living enemies are listed once for all its bots; in a free-for-all one
// list of the living pawns serves every bot, its enemies the runs before and
// after its own pawn.
struct SightScans {
  std::vector<std::uint8_t> living;  // by place in the facts
  // What the bots' lists and sets are views of: a list and its flags per
  // team (in a free-for-all the living pawns, and a list of its own for a
  // bot whose pawn id more than one living pawn carries).
  std::deque<std::vector<PawnFact>> lists;
  // Deques, because appending at their end leaves references to earlier elements valid.
  // cast_sight_scans holds a reference to one list while it appends another.
  std::deque<std::vector<std::uint8_t>> flags;
  std::vector<perception::PawnList> enemies_of;
  std::vector<EnemySet> enemy_index_of;
  std::vector<std::optional<std::vector<std::uint8_t>>> lines_of;
};

// Each bot's memo of what blocked its sight lines, kept by the brain from
// scan to scan (a bot no longer playing loses its own): each memo is marked
// with the last frame its bot played.
struct SightMemos {
  struct Kept {
    perception::SightBlockers memo;
    std::uint64_t frame = 0;
  };
  std::unordered_map<eng::Entity, Kept> of;
  std::uint64_t frame = 0;
};

// Works in two passes: the first, on the calling thread, prunes the memos, builds the enemy views
// and notes which bots are due, the second casts their lines. The results run parallel to bots; a
// bot that is not due has no lines, and one without a fact also has an empty enemy list.
SightScans cast_sight_scans(eng::World& world, std::span<const eng::Entity> bots, std::span<const PawnFact> facts,
                            const FactIndex& fact_index, bool ffa, const eng::physics::CollisionWorld& physics, float now,
                            SightMemos& memos) {
  const auto start = Clock::now();
  SightScans out;
  out.enemies_of.resize(bots.size());
  out.enemy_index_of.resize(bots.size());
  out.lines_of.resize(bots.size());
  ++memos.frame;
  for (eng::Entity e : bots)
    if (auto it = memos.of.find(e); it != memos.of.end()) it->second.frame = memos.frame;
  std::erase_if(memos.of, [&](const auto& kv) { return kv.second.frame != memos.frame; });
  if (!bots.empty()) {
    out.living.resize(facts.size());
    for (std::size_t i = 0; i < facts.size(); ++i) out.living[i] = !world.has<movement::Dead>(facts[i].entity);
  }
  // The living enemies of a bot's team, listed at its first bot (team
  // matches), or the living pawns with the places of their pawn ids
  // (free-for-all).
  std::array<std::int32_t, 256> team_list;
  // One slot per possible value of the 8-bit team number; -1 means the team's list is not built
  // yet.
  team_list.fill(-1);
  struct IdPlaces {
    std::uint32_t count = 0;
    std::size_t place = 0;
  };
  std::unordered_map<std::int32_t, IdPlaces> id_places;
  if (ffa && !bots.empty()) {
    std::vector<PawnFact>& all = out.lists.emplace_back();
    for (std::size_t i = 0; i < facts.size(); ++i)
      if (out.living[i]) {
        IdPlaces& p = id_places[facts[i].id];
        // Remembers where an id first occurs and how often. The place is good for cutting the list
        // only while the count is 1.
        if (p.count++ == 0) p.place = all.size();
        all.push_back(facts[i]);
      }
  }
  struct Scan {
    std::size_t bot;
    glm::vec3 eye, facing;
    // Points into the memo map. Elements of an unordered_map stay where they are when others are
    // inserted, so the pointer survives the later try_emplace calls.
    perception::SightBlockers* memo;
  };
  std::vector<Scan> scans;
  for (std::size_t bi = 0; bi < bots.size(); ++bi) {
    const eng::Entity e = bots[bi];
    const PawnFact* me = fact_index.find(e);
    if (!me) continue;
    EnemySet& set = out.enemy_index_of[bi];
    set.index = &fact_index;
    if (ffa) {
      // In a free-for-all the list of living pawns was the first one added, so front() is that
      // list.
      const std::vector<PawnFact>& all = out.lists.front();
      set.flags = out.living;
      set.own_id = me->id;
      const auto own = id_places.find(me->id);
      // The bot's id is not among the living, so every living pawn is its enemy.
      if (own == id_places.end()) {
        out.enemies_of[bi] = perception::PawnList(all);
      } else if (own->second.count == 1) {
        const std::span<const PawnFact> whole(all);
        // Cuts the bot's own pawn out without copying: among living pawns A, B, C, D a bot at
        // place 2 gets the runs A, B and D.
        out.enemies_of[bi] = perception::PawnList(whole.first(own->second.place), whole.subspan(own->second.place + 1));
      } else {
        std::vector<PawnFact>& mine = out.lists.emplace_back();
        for (const PawnFact& f : all)
          if (f.id != me->id) mine.push_back(f);
        out.enemies_of[bi] = perception::PawnList(mine);
      }
    } else {
      std::int32_t& slot = team_list[me->team];
      // The first bot of a team builds the list and its flags, the others reuse them. This works
      // because is_enemy compares just the teams here, so the result is the same for all bots of
      // the team.
      if (slot < 0) {
        slot = std::int32_t(out.lists.size());
        std::vector<PawnFact>& list = out.lists.emplace_back();
        std::vector<std::uint8_t>& flags = out.flags.emplace_back(facts.size(), 0);
        for (std::size_t i = 0; i < facts.size(); ++i)
          if (out.living[i] && is_enemy(*me, facts[i], false)) {
            list.push_back(facts[i]);
            flags[i] = 1;
          }
      }
      out.enemies_of[bi] = perception::PawnList(out.lists[std::size_t(slot)]);
      set.flags = out.flags[std::size_t(slot)];
    }
    const Bot& bot = *world.get<Bot>(e);
    const auto* mover = world.get<movement::Mover>(e);
    const auto* angles = world.get<movement::ViewAngles>(e);
    // The same due test and the same eye position as in the bot's own turn. They have to stay
    // alike, or the lines would be cast for scans that do not happen or from another point than
    // the one perception uses.
    if (mover && angles && now - bot.next_perceive_at >= 0.05f)
      scans.push_back({bi, me->feet + glm::vec3(0.0f, mover->eye_height, 0.0f), facing_of(angles->yaw, angles->pitch),
                       &memos.of.try_emplace(e).first->second.memo});
  }
  brain_counters().sight_gather_ns += nanos_since(start);
  auto cast_lines = [&](std::size_t k) {
    const Scan& s = scans[k];
    // Each scan belongs to a different bot and writes that bot's slot and memo alone, so the
    // workers need no lock. lines_of got its full size beforehand and is not resized during the
    // casts.
    out.lines_of[s.bot] = perception::sight_lines(physics, s.eye, s.facing, out.enemies_of[s.bot], *s.memo);
  };
  auto* pools = world.try_resource_mut<eng::TaskPools>();
  if (pools && scans.size() > 1) pools->compute().parallel_for(scans.size(), cast_lines);
  else
    for (std::size_t k = 0; k < scans.size(); ++k) cast_lines(k);
  return out;
}

}  // namespace

const MotionDatabase* team_motion_database(const MotionDatabase* published) {
  return bots_lab_has("nomotion") ? nullptr : published;
}

// One frame of the brain. Without map information nothing happens. The shared lists are built
// before the loop, and the bots then act in roster order, so an earlier bot's new plan is visible
// to those after it.
void bot_brain_system(eng::World& world) {
  const auto* map = world.try_resource<world::MapInfo>();
  if (!map) return;
  const auto frame_start = Clock::now();
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  // The floor keeps a frame with no elapsed time from dividing by zero in the turn rate and the
  // daze log.
  const float dt = std::max(time.delta_secs(), 0.0001f);
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  const bool hardcore = combat::match_hardcore(world);
  const auto* switches_res = world.try_resource<BotSwitches>();
  const BotSwitches switches = switches_res ? *switches_res : BotSwitches{};
  BrainCounters& counters = brain_counters();
  BotRng& rng = bot_rng(world);
  // The learned aim network of TARNWICK_NETAIM, read at the first frame.
  const std::shared_ptr<const nets::AimNet> aim_net = nets::aim_model_load();

  auto& shots = world.local<ShotTimesLocal>().times;
  note_heard_shots(world, shots, now);
  Hits hits;
  // Damage without an attacker gives nobody to react to and is dropped here, while kills keep
  // their optional killer.
  for (const combat::Damage& d : world.read<combat::Damage>())
    if (d.attacker) hits.emplace_back(d.victim, *d.attacker);
  const std::vector<PawnFact> facts = pawn_facts(world);
  const FactIndex fact_index(facts);
  Kills kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.emplace_back(k.victim, k.attacker);

  const auto* graph = world.try_resource<nav::NavGraph>();
  auto& route_job = world.resource_mut<nav::PathJob>();
  auto& look_ahead = world.local<nav::LookAheadMemo>();
  const auto* tmap = world.try_resource<tactical::TacticalMap>();
  const MotionDatabase* motion_db = team_motion_database(world.try_resource<MotionDatabase>());
  auto& intel = world.resource_mut<tactical::TeamIntel>();
  if (graph) update_kill_heat(intel, *graph, facts, kills, ffa, now);
  const auto shared_start = Clock::now();

  std::array<TeamSummary, 2> summaries{team_spread(facts, map->spawn_points, tmap, 0),
                                       team_spread(facts, map->spawn_points, tmap, 1)};
  std::array<std::optional<tactical::FrontBand>, 2> fronts;
  for (int t = 0; t < 2; ++t)
    if (summaries[t].has && summaries[1 - t].has && tmap)
      fronts[t] = tactical::tactical_front_band(*tmap, summaries[t].weighted_centre, summaries[1 - t].weighted_centre);

  Roster roster = bot_roster(world, fact_index, graph);
  const std::vector<eng::Entity>& bots = roster.bots;

  const auto callouts_start = Clock::now();
  auto& callouts = world.resource_mut<perception::Callouts>();
  // Old callouts are dropped before the lists are folded per team. New ones wait in new_callouts
  // until the loop is over, so the folded lists are not disturbed while the bots read them and all
  // bots hear the same calls.
  callouts.forget(now);
  std::vector<perception::Callout> new_callouts;
  const std::array<const perception::TeamCallouts*, 2> team_callouts{&callouts.folded(0, now),
                                                                     &callouts.folded(1, now)};
  counters.callouts_ns += nanos_since(callouts_start);
  std::vector<std::pair<std::uint8_t, glm::vec3>> sightings;
  auto& trouble = world.resource_mut<NavTrouble>();
  const auto* objectives = world.try_resource<match::Objectives>();
  // A record with no flags, no sites and hq_state at 2 is treated like a missing one, so the team
  // context carries a null pointer in both cases.
  if (objectives && objectives->flags.empty() && objectives->sites.empty() && objectives->hq_state == 2)
    objectives = nullptr;
  const auto* crates = world.try_resource<killstreaks::carepackage::CrateGoals>();
  const eng::physics::CollisionWorld& physics = world.resource<eng::physics::SpatialQuery>().world();
  // This frame's budgets, shared by all its bots: the route searches begun,
  // the behaviour choices made (three a frame), and whether the loop over
  // the bots has begun (the shared work before it is timed once).
  std::uint32_t searches = 0;
  std::uint32_t rethinks = 0;
  bool loop_started = false;

  const auto sight_start = Clock::now();
  const SightScans sight =
      cast_sight_scans(world, bots, facts, fact_index, ffa, physics, now, world.local<SightMemos>());
  counters.sight_ns += nanos_since(sight_start);

  for (std::size_t bi = 0; bi < bots.size(); ++bi) {
    const eng::Entity e = bots[bi];
    // Only the first pass of the loop adds the shared time; in a frame without bots it is not
    // added.
    if (!std::exchange(loop_started, true)) counters.shared_ns += nanos_since(shared_start);
    const PawnFact* me = fact_index.find(e);
    const auto* mover = world.get<movement::Mover>(e);
    const auto* weapon = world.get<weapons::WeaponState>(e);
    const auto* angles = world.get<movement::ViewAngles>(e);
    const auto* health = world.get<combat::Health>(e);
    // A bot without one of these components sits the frame out. Weapon and health may be missing:
    // the view then has no weapon and a health of 100.
    if (!me || !mover || !angles || !world.has<movement::MoveInput>(e) || !world.has<weapons::WeaponInput>(e))
      continue;
    Bot& bot = *world.get_mut<Bot>(e);

    const float blind_amount = flash_blind_amount(world.get<grenades::Flashed>(e), now);
    const bool blinded = blind_amount > 0.35f;
    const auto* pawn_rec = world.get<combat::Pawn>(e);
    bot.daze = stun_daze(world.get<grenades::Stunned>(e), now);

    TeamContext team = team_context_mates(bi, e, me->team, ffa, roster.mates, roster.held, facts, &fact_index);
    // The mask keeps any team number within the two entries; team 2 would read those of team 0.
    // The folded callouts below are given only to teams 0 and 1.
    team.summary = &summaries[me->team & 1];
    team.front = fronts[me->team & 1];
    team.tactical = tmap;
    team.intel = &intel;
    team.trouble = &trouble;
    team.motion = motion_db;
    team.objectives = objectives;
    team.crates = crates;

    BotView view;
    view.pawn = e;
    view.physics = &physics;
    view.graph = graph;
    view.team = &team;
    view.spawns = map->spawn_points;
    view.feet = me->feet;
    view.eye = me->feet + glm::vec3(0.0f, mover->eye_height, 0.0f);
    view.vel = mover->velocity;
    view.health = health ? health->hp : 100.0f;
    view.hardcore = hardcore;
    view.mover = mover;
    view.view = {angles->yaw, angles->pitch};
    view.weapon = weapon;
    view.now = now;
    view.searches = &searches;
    view.route_job = &route_job;
    view.look_ahead = &look_ahead;
    view.sim = switches.sim;
    view.aim_wander = switches.aim_wander;
    view.aim_net = aim_net.get();

    const perception::PawnList enemies = sight.enemies_of[bi];

    const auto perceive_start = Clock::now();
    MemoryFrame mf;
    mf.pawns = facts;
    mf.enemies = enemies;
    mf.pawn_index = &fact_index;
    if (me->team < 2) mf.team_callouts = team_callouts[me->team];
    mf.enemy_index = &sight.enemy_index_of[bi];
    mf.hits = hits;
    mf.kills = kills;
    mf.shots = &shots;
    mf.callouts = &callouts;
    mf.new_callouts = &new_callouts;
    mf.sightings = &sightings;
    mf.blinded = blinded;
    mf.blind_amount = blind_amount;
    if (pawn_rec) mf.name = pawn_rec->name;
    mf.free_for_all = ffa;
    mf.team = me->team;
    mf.health = view.health;
    if (sight.lines_of[bi]) mf.sight_lines = std::span<const std::uint8_t>(*sight.lines_of[bi]);
    // Has to run before the think test below, because a sighting, a hit or a kill can set
    // next_think_at to now and so bring the choice into this frame.
    bot_memory_update(bot, view, mf, rng);
    counters.perception_ns += nanos_since(perceive_start);

    // The budget is spent only by bots that are due, since the count is not touched otherwise.
    // With five due, the first three in roster order choose now; the other two keep their time,
    // stay due and try again next frame. For a draw between 0 and 1 the next choice comes 0.2 to
    // 0.3 s later.
    if (now >= bot.next_think_at && rethinks++ < 3) {
      const auto t0 = Clock::now();
      bot.next_think_at = now + 0.25f * (0.8f + 0.4f * rng.unit());
      bot.facing = facing_of(angles->yaw, angles->pitch);
      bot_choose_behaviour(bot, view, rng);
      counters.decide_ns += nanos_since(t0);
    }

    const auto act_start = Clock::now();
    BotCommand cmd;
    // Runs in each frame with a fresh command, also when no choice was made, so the bot keeps
    // acting on its last behaviour between choices.
    bot_step(cmd, bot, view, rng);
    counters.act_ns += nanos_since(act_start);

    const bool downed = world.has<perks::Downed>(e);
    bot_output(world, e, bot, cmd, view, facts, *me, ffa, downed, dt, trouble, &roster.mates[bi], rng);
  }

  callouts.add(new_callouts);
  // The first frame that steps bots is the brain's set-up.
  bool& stepped_before = world.local<BrainSetUp>().done;
  // Worked out before the flag is updated, or the set-up frame would not be recognised. Frames
  // without bots leave the flag alone, so set-up waits for the first bot.
  const bool setup_frame = !stepped_before && !bots.empty();
  stepped_before = stepped_before || !bots.empty();
  brain_frame_end(counters, nanos_since(frame_start), setup_frame);
  // Sightings add half the heat of a kill and are filed under the team that made them. Added after
  // the loop, they influence choices from the next frame on.
  if (graph)
    for (const auto& [t, p] : sightings) tactical::tactical_add_heat(intel, *graph, t, p, 1.0f);
}

}  // namespace bots
