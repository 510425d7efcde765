/*
 * Finds wall spots along the navigation graph and steers bots that are shot at into them. The scan
 * fills CoverMap a slice at a time; bot_cover turns damage messages into a BotCover through
 * pick_cover_point, then each frame moves that component from running to holding and on to a hop
 * or the leave. Cooldowns outlive BotCover and keep a bot from going straight back. Component
 * changes go through commands while BotCover's own fields change in place, so InCover lags behind
 * in_cover.
 */
#include "game/cover/bots.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace cover::bots {
namespace {

constexpr float kLineHeight = 30 * kInch;
constexpr float kEndStep = 24 * kInch;

float flat_distance(glm::vec3 a, glm::vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The first k of 1..7 at which the wall is missing along `dir`.
std::optional<int> wall_end(const Space& space, const CoverPoint& p, glm::vec3 dir) {
  // Samples every 24 in, so the answer brackets the end: 3 means there was wall at 48 in and none
  // at 72 in. No value means that all samples out to 168 in found wall.
  for (int k = 1; k <= 7; ++k)
    if (!wall_behind(space, p.pos, p.normal, dir * (kEndStep * static_cast<float>(k)))) return k;
  return std::nullopt;
}

// The normal turned a quarter in the horizontal plane, as InCover::along has it: (0, 0, 1) gives
// (-1, 0, 0).
glm::vec3 along_of(glm::vec3 n) { return {-n.z, 0.0f, n.x}; }

}  // namespace

void cover_map_scan(const Space& space, std::span<const glm::vec3> points, CoverMap& map, std::size_t budget) {
  const std::size_t end = std::min(points.size(), map.scanned + budget);
  for (std::size_t i = map.scanned; i < end; ++i) {
    auto spot = find_cover_spot(space, points[i], glm::vec3(0.0f));
    if (!spot) continue;
    // Compares with the latest 60 spots only, which bounds the work per point; with 200 spots the
    // check starts at index 140. A spot close to an older one can therefore be stored again.
    const std::size_t from = map.spots.size() > 60 ? map.spots.size() - 60 : 0;
    bool near = false;
    for (std::size_t j = from; j < map.spots.size(); ++j)
      if (glm::distance(map.spots[j].pos, spot->pos) <= 36 * kInch) {
        near = true;
        break;
      }
    if (!near) map.spots.push_back(*spot);
  }
  // Never steps back: with `scanned` at 120 and only 50 points given, `end` is 50 and the loop
  // does nothing, but 120 stays.
  map.scanned = std::max(map.scanned, end);
}

void cover_map_build(eng::World& world) {
  if (!cover_enabled(world)) return;
  auto& map = world.resource_mut<CoverMap>();
  const auto* graph = world.try_resource<::bots::nav::NavGraph>();
  const std::optional<std::uint64_t> gen = graph ? std::optional(graph->generation) : std::nullopt;
  // A graph that appears, disappears or changes its generation restarts the map, since its spots
  // belong to the old graph. The generation is stored after the reset, which would otherwise wipe
  // it.
  if (gen != map.generation) {
    map = CoverMap{};
    map.generation = gen;
  }
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  if (!graph || map.scanned >= graph->nodes.size()) return;
  std::vector<glm::vec3> points;
  const std::size_t end = std::min(graph->nodes.size(), map.scanned + 120);
  // Sized so that indexes match the node indexes; entries below `scanned` are filler that the scan
  // does not read.
  points.resize(end);
  for (std::size_t i = map.scanned; i < end; ++i) points[i] = graph->nodes[i].pos;
  cover_map_scan(spatial.world(), points, map, 120);
}

glm::vec3 nearest_enemy_position(std::span<const PawnAt> pawns, const combat::Pawn& bot, glm::vec3 bot_position,
                                 glm::vec3 start, std::uint8_t mode) {
  // `start` is itself a candidate: with it 12 m away and enemies at 15 m and 8 m, the result is
  // the one at 8 m. With no enemy nearer, `start` comes back.
  glm::vec3 best = start;
  float best_d = glm::distance(start, bot_position);
  for (const PawnAt& p : pawns) {
    if (!p.pawn || combat::same_side(*p.pawn, bot, mode)) continue;
    const float d = glm::distance(p.position, bot_position);
    if (d < best_d) {
      best = p.position;
      best_d = d;
    }
  }
  return best;
}

std::optional<CoverPoint> pick_cover_point(const Space& space, std::span<const CoverPoint> points, glm::vec3 from,
                                           glm::vec3 threat, float range, bool hop) {
  const float d = flat_distance(from, threat);
  struct Kept {
    std::size_t index;
    float e;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CoverPoint& p = points[i];
    glm::vec3 t(threat.x - p.pos.x, 0.0f, threat.z - p.pos.z);
    const float tl = glm::length(t);
    t = tl > 0.0f ? t / tl : glm::vec3(0.0f);
    // The threat must be behind the wall: straight behind gives -1, level with the wall gives 0
    // and is refused. A threat right above or below the spot leaves a zero vector, which is
    // refused too.
    if (!(glm::dot(t, p.normal) < -0.3f)) continue;
    const float e = glm::distance(from, p.pos);
    if (!(e < range)) continue;
    // When hopping from 20 m away, a spot must lie under 17 m from the threat. Otherwise only a
    // spot exactly at `from` is dropped.
    if (hop ? !(e > 60 * kInch && flat_distance(p.pos, threat) < d - 3.0f) : !(e > 0.0f)) continue;
    kept.push_back({i, e});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.e < b.e; });
  // Caps the rays per call; if the nearest ten are all blocked, the result is none even when a
  // later one is in view.
  const std::size_t tests = std::min<std::size_t>(kept.size(), 10);
  for (std::size_t k = 0; k < tests; ++k) {
    const CoverPoint& p = points[kept[k].index];
    const glm::vec3 a = from + glm::vec3(0, kLineHeight, 0);
    const glm::vec3 b = p.pos + glm::vec3(0, kLineHeight, 0);
    const float len = glm::distance(a, b);
    if (!(len > 0.0f)) return p;
    if (!cover_ray(space, a, b - a, len)) return p;
  }
  return std::nullopt;
}

void bot_leave_cover(eng::Entity bot, float now, bool high, eng::Commands& commands, Cooldowns& cooldowns,
                     std::string_view reason) {
  eng::log::info_to("tarnwick::cover::bots", "bot cover: {} done ({})", bot, reason);
  // Written at once, while the component changes below are queued, so callers may do this in the
  // middle of a query.
  cooldowns[bot] = now + 7.0f;
  commands.remove<BotCover, InCover>(bot);
  commands.insert(bot, LeavingCover{now, high});
}

float bot_hold_seconds(eng::Entity bot) { return 3.0f + 0.15f * static_cast<float>(bot.to_bits() % 20); }

void bot_cover(eng::World& world) {
  if (!cover_enabled(world)) {
    // Hits taken while cover is off are read here and dropped.
    for ([[maybe_unused]] const combat::Damage& d : world.read<combat::Damage>()) {
    }
    return;
  }
  const float now = world.resource<eng::Time>().elapsed_secs();
  Cooldowns& cooldowns = world.local<Cooldowns>();
  auto cmd = world.commands();
  const std::uint8_t mode = combat::match_mode(world);

  // Dead bots leave cover.
  std::vector<eng::Entity> dead;
  for (auto [e, bc, ic] : world.query<const BotCover*, const InCover*>(eng::With<::bots::Bot, movement::Dead>{}))
    if (bc || ic) dead.push_back(e);
  for (eng::Entity e : dead) cmd.remove<BotCover, InCover>(e);

  const auto* map = world.try_resource<CoverMap>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  // Without a map the list is empty: no run starts, and bots already holding leave when their time
  // is up.
  std::vector<CoverPoint> spots = map ? map->spots : std::vector<CoverPoint>{};

  // Shot: run to a spot that puts a wall between the bot and its attacker.
  std::vector<combat::Damage> hits;
  for (const combat::Damage& d : world.read<combat::Damage>()) hits.push_back(d);
  for (const combat::Damage& d : hits) {
    if (!d.attacker) continue;
    // A bot already running or holding ignores further hits, so a new attacker does not change its
    // spot.
    if (!world.has<::bots::Bot>(d.victim) || world.has<movement::Dead>(d.victim) || world.has<BotCover>(d.victim))
      continue;
    if (auto it = cooldowns.find(d.victim); it != cooldowns.end() && it->second > now) continue;
    const auto* attacker = world.get<eng::GlobalTransform>(*d.attacker);
    const auto* victim = world.get<eng::Transform>(d.victim);
    if (!attacker || !victim) continue;
    auto spot = pick_cover_point(spatial.world(), spots, victim->translation, attacker->translation(), 30.0f, false);
    if (!spot) continue;
    eng::log::info_to("tarnwick::cover::bots", "bot cover: {} shot at, runs {:.1f} m to cover", d.victim,
                      glm::distance(victim->translation, spot->pos));
    BotCover b;
    // This field has two uses: the latest arrival time during the run, and the end of the hold
    // once the bot is in cover.
    b.deadline = now + 6.0f;
    b.last_pos = victim->translation;
    b.last_moved_at = now;
    b.spot = spot->pos;
    b.normal = spot->normal;
    b.high = spot->high;
    cmd.insert(d.victim, b);
  }

  std::vector<PawnAt> pawns;
  std::vector<combat::Pawn> pawn_values;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(eng::Without<movement::Dead>{})) {
    pawn_values.push_back(pawn);
    pawns.push_back({tf.translation, nullptr});
  }
  // Pointers are taken only after pawn_values is full, because its growth would move the elements
  // and leave earlier pointers dangling.
  for (std::size_t i = 0; i < pawns.size(); ++i) pawns[i].pawn = &pawn_values[i];

  auto in_cover_mark = [&](const BotCover& b, float since) {
    InCover c;
    c.normal = b.normal;
    c.along = {-b.normal.z, 0.0f, b.normal.x};
    c.since = since;
    c.high = b.high;
    return c;
  };

  for (auto [e, tf, b, input, weapon, pawn, ic] :
       world.query<const eng::Transform, eng::Mut<BotCover>, eng::Mut<movement::MoveInput>,
                   eng::Mut<weapons::WeaponInput>*, const combat::Pawn*, const InCover*>(
           eng::With<::bots::Bot>{}, eng::Without<movement::Dead>{})) {
    const glm::vec3 p = tf.translation;
    if (!b.in_cover) {
      // last_pos moves only after a full 12 in, so slow progress adds up over frames and jitter on
      // the spot still counts as standing still.
      if (glm::distance(p, b.last_pos) > 12 * kInch) {
        b.last_pos = p;
        b.last_moved_at = now;
      }
      const float d = flat_distance(p, b.spot);
      // Tested before arrival, so a bot that is late leaves even if it has reached the spot.
      if (now > b.deadline || now - b.last_moved_at > 1.2f) {
        eng::log::info_to("tarnwick::cover::bots", "bot cover: {} did not arrive, {:.1f} m short", e, d);
        bot_leave_cover(e, now, b.high, cmd, cooldowns, "no arrival");
      } else if (d >= 16 * kInch) {
        input.sprint = true;
        // The branch guarantees a flat distance of at least 16 in, so the division has a nonzero
        // length.
        glm::vec3 dir(b.spot.x - p.x, 0.0f, b.spot.z - p.z);
        dir /= glm::length(dir);
        // Move inputs are relative to the bot's facing, with -z ahead. Unrotated, a spot towards
        // -z gives forward 1, and one towards +x gives right 1.
        const glm::vec3 local = glm::inverse(tf.rotation) * dir;
        input.forward = -local.z;
        input.right = local.x;
      } else {
        eng::log::info_to("tarnwick::cover::bots", "bot cover: {} in cover", e);
        b.in_cover = true;
        b.deadline = now + bot_hold_seconds(e);
        b.next_peek = now + 1.2f;
        cmd.insert(e, in_cover_mark(b, now));
      }
      continue;
    }
    if (now > b.deadline) {
      // Any first enemy serves as the starting candidate for the nearest search. A bot without a
      // Pawn finds none and so leaves cover.
      bool any = false;
      glm::vec3 enemy(0.0f);
      if (pawn)
        for (const PawnAt& o : pawns)
          if (!combat::same_side(*o.pawn, *pawn, mode)) {
            any = true;
            enemy = nearest_enemy_position(pawns, *pawn, p, o.position, mode);
            break;
          }
      std::optional<CoverPoint> hop;
      // Allows hops at counts 0, 1 and 2, so at most three in one stay; the count is kept across
      // hops because BotCover is reused.
      if (any && b.hops <= 2) hop = pick_cover_point(spatial.world(), spots, p, enemy, 18.0f, true);
      if (!hop) {
        bot_leave_cover(e, now, b.high, cmd, cooldowns, "held");
        continue;
      }
      eng::log::info_to("tarnwick::cover::bots", "bot cover: {} on to cover {:.1f} m closer to the enemy (hop {})", e,
                        glm::distance(p, hop->pos), b.hops + 1);
      b.spot = hop->pos;
      b.normal = hop->normal;
      b.high = hop->high;
      b.in_cover = false;
      b.deadline = now + 6.0f;
      ++b.hops;
      b.last_pos = p;
      b.last_moved_at = now;
      // The run to the next spot must not carry the mark of the old wall.
      cmd.remove<InCover>(e);
      continue;
    }
    input.forward = 0.0f;
    input.right = 0.0f;
    input.sprint = false;
    // While peeking the bot stands, and its weapon input is left as the brain wrote it; while
    // hidden, fire and aim are cleared.
    if (now < b.peek_until) {
      input.stance = 0;
      if (ic) cmd.remove<InCover>(e);
    } else {
      input.stance = b.high ? 0 : 1;
      if (weapon) {
        weapon->fire = false;
        weapon->aim = false;
      }
      // Coming back from a peek, the mark is dated 5 s into the past, unlike on arrival, so its
      // age does not read as a fresh entry.
      if (!ic) cmd.insert(e, in_cover_mark(b, now - 5.0f));
    }
    // The first peek comes 1.2 s after arrival; from then on 0.9 s of peeking alternates with 0.9
    // s of hiding.
    if (now > b.next_peek) {
      b.peek_until = now + 0.9f;
      b.next_peek = now + 1.8f;
    }
  }
}

std::optional<float> cover_has_end(const Space& space, const CoverPoint& point) {
  const glm::vec3 along = along_of(point.normal);
  const auto r = wall_end(space, point, along);
  const auto l = wall_end(space, point, -along);
  if (!r && !l) return std::nullopt;
  if (r && !l) return 1.0f;
  if (l && !r) return -1.0f;
  // The smaller step count wins: 3 against and 5 along gives -1. A tie goes to +1.
  return *l < *r ? -1.0f : 1.0f;
}

std::optional<CoverPoint> find_spot_with_edge(const Space& space, std::span<const CoverPoint> points) {
  for (const CoverPoint& p : points) {
    auto side = cover_has_end(space, p);
    if (!side) continue;
    const glm::vec3 along = along_of(p.normal);
    bool wall = true;
    // Looks away from the end found, so a narrow pillar with less than 30 in of wall on that side
    // is passed over.
    for (float inches : {10.0f, 20.0f, 30.0f})
      if (!wall_behind(space, p.pos, p.normal, -along * *side * (inches * kInch))) {
        wall = false;
        break;
      }
    if (wall) return p;
  }
  return std::nullopt;
}

}  // namespace cover::bots
