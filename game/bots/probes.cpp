/*
 * Answers geometric questions for bots with rays, capsule sweeps, distances over the nav graph,
 * and scans over flags, interest points and remembered threats. Directions for the rays and sweeps
 * first go through try_normalize, so two points at the same place take an explicit branch instead
 * of producing a NaN direction. The route functions build on straight_walk_clear, which joins a
 * body sweep with floor checks. Nothing is kept between calls, but bot_fight_stance advances the
 * caller's random stream.
 */
#include "game/bots/probes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/physics/collision_world.hpp"
#include "engine/physics/shape.hpp"
#include "game/collision/layers.hpp"
#include "game/movement/mantle.hpp"

namespace bots {
namespace {

using eng::physics::QueryFilter;

// Sight and cover rays use this mask, walking sweeps and floor rays the next one, so a layer that
// is only in the second stops a walk without blocking a view.
constexpr std::uint32_t kWorldMask = collision::kMaskWorld;
constexpr std::uint32_t kMoveMask = collision::kMaskWorldPlayerClip;

bool ray_hits(const eng::physics::CollisionWorld& physics, glm::vec3 origin, glm::vec3 dir, float len,
              std::uint32_t mask) {
  return physics.ray_blocked(eng::physics::Ray{origin, dir, len}, QueryFilter::layers(mask));
}

bool capsule_hits(const eng::physics::CollisionWorld& physics, float radius, float segment, glm::vec3 origin,
                  glm::vec3 dir, float len) {
  const auto shape = eng::physics::Shape::capsule(radius, segment);
  return physics
      .cast_shape(shape, eng::physics::Pose{origin, {}}, dir, len, eng::physics::CastMode::StopAtStart,
                  QueryFilter::layers(kMoveMask))
      .has_value();
}

glm::vec3 horizontal(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

// The length is the root of a sum of squares, so it can leave the float range while the components
// are still finite: a vector about 1e20 long overflows to infinity and one about 1e-25 long
// underflows to zero. Both give none.
std::optional<glm::vec3> try_normalize(glm::vec3 v) {
  float len = glm::length(v);
  if (!std::isfinite(len) || len < std::numeric_limits<float>::min()) return std::nullopt;
  glm::vec3 u = v / len;
  if (!std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z)) return std::nullopt;
  return u;
}

bool line_of_sight(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b) {
  auto d = try_normalize(b - a);
  if (!d) return true;
  return !ray_hits(physics, a, *d, glm::distance(a, b), kWorldMask);
}

// Two tests must pass: a level capsule sweep from a to b finds no obstacle, and downward rays
// between the two points find floor.
bool straight_walk_clear(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b) {
  float top = std::isnan(b.y) ? a.y : std::max(a.y, b.y);
  // The sweep runs level at the higher of the two heights. Started from the lower end, it would
  // run into the rising ground of an ordinary slope.
  glm::vec3 o(a.x, top + 0.9398f, a.z);
  glm::vec3 d(b.x - a.x, 0.0f, b.z - a.z);
  auto dir = try_normalize(d);
  // Points one above the other count as clear whatever their height difference. The callers here
  // that pick nodes compare heights before they ask.
  if (!dir) return true;
  if (capsule_hits(physics, 0.3937f, 0.1016f, o, *dir, glm::length(d))) return false;
  // One floor ray per 1.2192 m at most: 3 m gives 2.46, rounded up to n = 3, so rays at 1/3 and
  // 2/3 of the way. Up to 1.2192 m gives n = 1 and no ray at all; the end points are not tested.
  float steps = std::ceil(glm::distance(a, b) / 1.2192f);
  // Converting NaN or an oversized float to an integer is undefined, hence the test and the clamp.
  // The upper limit rounds to 2147483648 as a float, which needs the 64-bit type.
  std::int64_t n = std::isnan(steps) ? 0 : std::int64_t(std::clamp(steps, 0.0f, 2147483647.0f));
  for (std::int64_t i = 1; i < std::max<std::int64_t>(n, 1); ++i) {
    // The ray starts 0.6096 m above the line and is 1.6256 m long, so floor is accepted down to
    // 1.016 m below the line.
    glm::vec3 s = a + (b - a) * (float(i) / float(n)) + glm::vec3(0.0f, 0.6096f, 0.0f);
    if (!ray_hits(physics, s, {0.0f, -1.0f, 0.0f}, 1.6256f, kMoveMask)) return false;
  }
  return true;
}

// Without a graph only the sweep decides. With one, the point 1.2192 m ahead must also lie within
// 1.2192 m of a nav node, which keeps a bot from stepping off the mapped ground.
bool step_clear(const eng::physics::CollisionWorld& physics, const nav::NavGraph* graph, glm::vec3 feet,
                glm::vec3 direction) {
  auto dir = try_normalize(direction);
  // No usable direction means no movement, which counts as free; the node test is then made at the
  // feet.
  bool free = !dir || !capsule_hits(physics, 0.3556f, 0.508f, feet + glm::vec3(0.0f, 1.016f, 0.0f), *dir, 1.2192f);
  if (!graph) return free;
  glm::vec3 ahead = dir ? feet + *dir * 1.2192f : feet;
  auto node = nav::nav_nearest_node(*graph, ahead);
  return free && node && glm::distance(graph->nodes[*node].pos, ahead) < 1.2192f;
}

// Tries close nodes from the nearest outwards. When none passes, it falls back to the nearest node
// without a walk test, so a result does not prove that the node can be reached.
std::optional<std::uint32_t> nearest_reachable_node(const nav::NavGraph& graph,
                                                    const eng::physics::CollisionWorld& physics, glm::vec3 p) {
  std::vector<std::uint32_t> near = nav::nav_nodes_within(graph, p, 2.4384f);
  // strong_order keeps this a valid sort order even if a distance is NaN, where a plain < would
  // not. The stable sort leaves equal distances in the order of the graph query.
  std::stable_sort(near.begin(), near.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::strong_order(glm::distance(graph.nodes[a].pos, p), glm::distance(graph.nodes[b].pos, p)) < 0;
  });
  // At most eight candidates are tried, which bounds the number of sweeps and floor rays per call.
  for (std::size_t i = 0; i < near.size() && i < 8; ++i) {
    const glm::vec3 n = graph.nodes[near[i]].pos;
    // A node under 0.508 m away is taken as already reached, with no sweep.
    if (glm::distance(n, p) < 0.508f || (std::abs(n.y - p.y) < 0.4064f && straight_walk_clear(physics, p, n)))
      return near[i];
  }
  return nav::nav_nearest_node(graph, p);
}

// Searches backwards, so the first success is the furthest. The result is a position in the route,
// not a node id.
std::optional<std::size_t> route_furthest_walkable(std::size_t low, std::size_t high, const nav::NavGraph& graph,
                                                   std::span<const std::uint32_t> route, glm::vec3 p,
                                                   const eng::physics::CollisionWorld& physics) {
  // The test comes before the decrement, so low itself is visited and the unsigned index is never
  // used after wrapping. With low 2, high 5 and a long route it visits 4, 3, 2; with low at or
  // above the end it visits nothing.
  for (std::size_t i = std::min(high, route.size()); i-- > low;) {
    const glm::vec3 n = graph.nodes[route[i]].pos;
    if (std::abs(n.y - p.y) < 0.4064f && straight_walk_clear(physics, p, n)) return i;
  }
  return std::nullopt;
}

// Walks 3.81 m along the path from the feet through the cursor's node and onwards, and returns
// that point raised by the eye height over the feet.
std::optional<glm::vec3> route_lookahead_point(std::span<const std::uint32_t> route, std::uint64_t cursor,
                                               glm::vec3 feet, glm::vec3 eye, const nav::NavGraph& graph) {
  if (route.empty() || cursor >= route.size()) return std::nullopt;
  constexpr float kAhead = 3.81f;
  const glm::vec3 lift(0.0f, eye.y - feet.y, 0.0f);
  glm::vec3 node = graph.nodes[route[cursor]].pos;
  float len = glm::distance(node, feet);
  if (len >= kAhead) return feet + (node - feet) * (kAhead / len) + lift;
  float sum = len;
  glm::vec3 last = node;
  // sum stays below kAhead while the loop runs. The cap of 47 further nodes bounds the work on a
  // route with many tiny segments.
  for (std::size_t i = cursor + 1, used = 0; i < route.size() && used < 47; ++i, ++used) {
    glm::vec3 next = graph.nodes[route[i]].pos;
    float seg = glm::distance(last, next);
    if (sum + seg >= kAhead) {
      // With the first node 2 m away and a next segment of 3 m, f is (3.81 - 2) / 3, about 0.6 of
      // that segment.
      float f = (kAhead - sum) / std::max(seg, 0.001f);
      return last + (next - last) * f + lift;
    }
    sum += seg;
    last = next;
  }
  // The path ended before the full distance. With half a metre or less to go there is no useful
  // direction left to look in.
  if (sum <= 0.508f) return std::nullopt;
  // Otherwise the look point goes the full distance from the eye, level, towards the last node
  // reached. A node straight above or below the feet gives the eye itself.
  auto dir = try_normalize(horizontal(last - feet));
  return dir ? eye + *dir * kAhead : eye;
}

std::uint8_t bot_fight_stance(const eng::physics::CollisionWorld& physics, glm::vec3 feet,
                              std::optional<glm::vec3> threat, float x, BotRng& rng) {
  if (!threat) return 0;
  const glm::vec3 t = *threat;
  const glm::vec3 e1 = feet + glm::vec3(0.0f, 1.0668f, 0.0f);
  auto clear_from = [&](glm::vec3 eye) {
    auto d = try_normalize(t - eye);
    return !d || !ray_hits(physics, eye, *d, glm::distance(eye, t), kWorldMask);
  };
  // Something solid within 2.032 m at 0.6096 m height, with a free line from the crouched eye
  // above it, is low cover worth crouching behind. The chance is 0.6 + 0.3x, so 0.9 at x = 1.
  if (auto h = try_normalize(horizontal(t - feet))) {
    if (ray_hits(physics, feet + glm::vec3(0.0f, 0.6096f, 0.0f), *h, 2.032f, kWorldMask) && clear_from(e1)) {
      if (rng.unit() < 0.3f * x + 0.6f) return 1;
    }
  }
  // One draw serves both bands. At x = 1, below 0.16 goes prone if the low eye sees the threat;
  // failing that, and up to 0.45, it crouches if the crouched eye does; the rest stands.
  float g = rng.unit();
  if (g < 0.08f * x + 0.08f && clear_from(feet + glm::vec3(0.0f, 0.3556f, 0.0f))) return 2;
  if (g < 0.1f * x + 0.35f) return clear_from(e1) ? 1 : 0;
  return 0;
}

bool bot_mantle_probe(const eng::physics::CollisionWorld& physics, glm::vec3 feet, float yaw) {
  movement::MoveContext ctx;
  ctx.world = &physics;
  movement::LedgeProbe ledge = movement::mantle_find_ledge(ctx, feet, 0, yaw);
  if (ledge.kind == 2) return false;
  (void)movement::mantle_check_clearance(ctx, ledge.wall_dir, ledge.ledge, ledge.kind);
  return true;
}

std::optional<InterestPoint> strongest_interest_in_band(std::span<const InterestPoint> points, glm::vec3 p, float near,
                                                        float far) {
  std::optional<InterestPoint> best;
  for (const InterestPoint& ip : points) {
    float d = glm::distance(ip.pos, p);
    if (!(d >= near && d < far)) continue;  // a point at no distance (NaN) is in no band
    // Of equal weights the later point in the list wins.
    if (!best || std::strong_order(ip.weight, best->weight) >= 0) best = ip;
  }
  return best;
}

std::optional<eng::Entity> latest_placed_threat(const std::unordered_map<eng::Entity, ThreatMemory>& memory,
                                                float now) {
  std::optional<eng::Entity> best;
  float best_age = 0.0f;
  for (const auto& [e, t] : memory) {
    float age = now - t.known_at;
    // Written negated so that a NaN age is skipped too. An entry stamped later than now has a
    // negative age and counts as the freshest.
    if (!(age < 10.0f)) continue;
    // Equal ages keep the first one met, and the iteration order of an unordered_map is not
    // specified.
    if (!best || std::strong_order(age, best_age) < 0) {
      best = e;
      best_age = age;
    }
  }
  return best;
}

namespace {

std::optional<glm::vec3> open_flag_offset(const match::Flag& flag, std::size_t index, std::uint8_t team,
                                          std::optional<std::size_t> only, glm::vec3 feet) {
  if (only && *only != index) return std::nullopt;
  const bool worth = flag.owner == match::kNone || flag.owner != team || flag.contested ||
                     (flag.capturing != match::kNone && flag.capturing != flag.owner);
  if (!worth) return std::nullopt;
  const glm::vec3 offset(flag.position.x - feet.x, 0.0f, flag.position.z - feet.z);
  const float across = glm::length(offset);
  const float up = feet.y + 0.0254f - flag.position.y;
  // The flag zone is an upright cylinder reaching from 0.4064 m below the flag's base to its
  // height, with the feet raised by 0.0254 m for the test.
  if (up >= -0.4064f && up <= flag.height && across <= flag.radius) return std::nullopt;  // inside it
  if (!(across < 20.32f)) return std::nullopt;
  return offset;
}

}  // namespace

std::optional<glm::vec3> open_flag_first(std::span<const match::Flag> flags, std::uint8_t team,
                                         std::optional<std::size_t> only, glm::vec3 feet) {
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (auto offset = open_flag_offset(flags[i], i, team, only, feet)) return offset;
  return std::nullopt;
}

float tactical_flag_weight(std::span<const match::Flag> flags, std::uint8_t team, glm::vec3 point) {
  if (flags.empty()) return 1.0f;
  const auto across = [&](const match::Flag& f) { return std::hypot(f.position.x - point.x, f.position.z - point.z); };
  // One pass tracks both minima. any is set by the first flag, and the list is not empty here, so
  // reading it below is valid.
  std::optional<float> in_play, any;
  for (const match::Flag& f : flags) {
    const float d = across(f);
    if (!any || d < *any) any = d;
    const bool taken_by_other = f.capturing != match::kNone && f.capturing != team;
    if ((f.owner != team || f.contested || taken_by_other) && (!in_play || d < *in_play)) in_play = d;
  }
  const float d = in_play ? *in_play : *any;
  // The weight is 2 at the flag, about 1.05 at 17.78 m, and sinks towards 0.5 far away.
  return 0.5f + 1.5f * std::exp(-(d / 17.78f) * (d / 17.78f));
}

std::optional<glm::vec3> open_flag_nearest(std::span<const match::Flag> flags, std::uint8_t team,
                                           std::optional<std::size_t> only, glm::vec3 feet) {
  // The first flag worth moving to, then any nearer one after it (an equal
  // distance keeps the earlier).
  std::optional<glm::vec3> best = open_flag_first(flags, team, only, feet);
  if (!best) return std::nullopt;
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (auto offset = open_flag_offset(flags[i], i, team, only, feet))
      if (glm::length(*offset) < glm::length(*best)) best = offset;
  return best;
}

}  // namespace bots
