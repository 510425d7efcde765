/*
 * Chooses a spawn point in stages: search and destroy points, then the team's start points, then
 * the best scored free point of one kind, and last a random point from the whole list. Each stage
 * falls through to the next when it finds nothing. Scores are summed from distances and dangers
 * first, and sight lines are tested only for candidates that can still win. The generator is the
 * state that a choice changes, so the order and number of draws decide what a seed gives. Further
 * helpers turn a choice into a place or a log line and sum the danger of air strikes.
 */
#include "game/combat/spawn.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/number.hpp"
#include "engine/core/log.hpp"

namespace combat {
namespace {

constexpr float kFreeDistance = 1.016f;  // 40 inches
constexpr float kEye = 1.27f;            // 50 inches

std::uint8_t kind_number(SpawnKind k) { return static_cast<std::uint8_t>(k); }

bool has_kind(std::span<const SpawnPoint> points, std::uint8_t kind) {
  return std::any_of(points.begin(), points.end(), [&](const SpawnPoint& p) { return kind_number(p.kind) == kind; });
}

// With nobody in the occupied list every point is free.
bool is_free(const SpawnPoint& p, const SpawnRequest& r) {
  return std::all_of(r.occupied.begin(), r.occupied.end(),
                     [&](glm::vec3 o) { return glm::distance(o, p.position) > kFreeDistance; });
}

// The list must not be empty, because size() - 1 would wrap to a huge upper bound.
template <class T>
const T& pick(const std::vector<T>& list, std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> d(0, list.size() - 1);
  return list[d(rng)];
}

// Uniform in [0, 1) from the top 23 bits of one draw.
float unit_draw(std::mt19937& rng) { return static_cast<float>(rng() >> 9) * (1.0f / 8388608.0f); }

// A key whose integer order is the float's total order.
std::int32_t total_order_key(float f) {
  // Negative floats order backwards as integers, so for them the mask flips all bits but the sign:
  // -0.0 becomes -1 while 0.0 stays 0. NaN gets a fixed place too, which the sort needs for a
  // consistent order.
  auto bits = std::bit_cast<std::int32_t>(f);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

float inches(float metres) { return metres / kInch; }

struct Flags {
  bool ffa = false, dom = false, sab = false;
};

float score_point(const SpawnPoint& p, const SpawnRequest& r, const Flags& f, std::mt19937& rng) {
  float score = 0.0f;
  if (f.ffa) {
    if (r.enemies.empty()) {
      score = 0.2f * unit_draw(rng);
    } else {
      float near = 0.0f, spread = 0.0f;
      for (const SpawnEnemy& e : r.enemies) {
        const float d = inches(glm::distance(e.position, p.position));
        if (d < 1200.0f) near += (1200.0f - d) / 1200.0f;
        spread += std::fabs(d - 1600.0f);
      }
      const float n = static_cast<float>(r.enemies.size());
      // Enemies about 1600 inches away score best. One enemy at 1600 gives 1.0, while one at 600
      // gives 0.375 - 1.0 = -0.625, before a random part below 0.2.
      score = (1600.0f - spread / n) / 1600.0f - 2.0f * near + 0.2f * unit_draw(rng);
    }
  } else {
    float enemy_sum = 0.0f, team_sum = 0.0f, crowd = 0.0f;
    for (const SpawnEnemy& e : r.enemies) enemy_sum += inches(glm::distance(e.position, p.position));
    for (glm::vec3 t : r.teammates) {
      const float d = inches(glm::distance(t, p.position));
      team_sum += d;
      // Crowding starts within 160 inches: a teammate at 80 adds 0.5, which costs 500 points
      // below.
      crowd += std::max(0.0f, 1.0f - d / 160.0f);
    }
    const std::size_t n = r.enemies.size() + r.teammates.size();
    // Teammate distance counts double against the point. An enemy at 2000 inches and a teammate at
    // 500 give (2000 - 1000) / 2 = 500. With nobody around the score stays 0 and no division takes
    // place.
    if (n > 0) score = (enemy_sum - 2.0f * team_sum) / static_cast<float>(n);
    if (!r.teammates.empty()) score -= 1000.0f * crowd;
  }
  // A flag's pull fades to nothing at 38.1 m, and its weight sets the sign: a flag of weight 1 at
  // half that distance adds 12500.
  if (f.dom)
    for (const SpawnFlag& flag : r.flags)
      score += 25000.0f * std::max(0.0f, 1.0f - glm::distance(flag.position, p.position) / 38.1f) * flag.weight;
  if (r.last_point && glm::distance(*r.last_point, p.position) <= kInch) score -= 50000.0f;
  // The cost of a point just used by the team fades over 10 s: 200 after 5 s, and the clamp keeps
  // older spawns from adding score.
  for (const SpawnTeamSpawn& s : r.team_spawns)
    if (glm::distance(s.position, p.position) <= kInch) score -= 400.0f * std::max(0.0f, 1.0f - s.age / 10.0f);
  for (const SpawnEnemySpawn& s : r.enemy_spawns) {
    if (glm::distance(s.position, p.position) > kInch) continue;
    const float b = inches(s.distance);
    if (b < 800.0f) score -= 1000.0f * (1.0f - (b / 800.0f) * (b / 800.0f)) * (1.0f - s.age / 10.0f);
  }
  for (glm::vec3 g : r.grenades)
    if (inches(glm::distance(g, p.position)) < 250.0f) score -= 100000.0f;
  if (r.danger) score -= 100000.0f * r.danger(p.position);
  return score;
}

float visibility_penalty(const SpawnPoint& p, const SpawnRequest& r) {
  float penalty = 0.0f;
  const float s = std::sin(p.yaw), c = std::cos(p.yaw);
  const glm::vec3 eye = p.position + glm::vec3(0, kEye, 0);
  for (const SpawnEnemy& e : r.enemies) {
    const glm::vec3 d = e.position - p.position;
    // Yaw 0 faces -z, so a positive sum means the enemy is behind the point's facing.
    const bool behind = s * d.x + c * d.z > 0.0f;
    // The offset runs from the point to the enemy, so a view along it leads away from the point.
    // Only when both hold is the sight test skipped.
    const bool looks_away = glm::dot(e.view, d) > 0.0f;
    if (behind && looks_away) continue;
    if (r.visible && r.visible(e.position + glm::vec3(0, kEye, 0), eye)) penalty -= 100000.0f;
  }
  return penalty;
}

}  // namespace

SpawnRequest first_spawn_request(Team team, std::uint8_t mode, std::uint8_t attacking_side,
                                 std::vector<glm::vec3> occupied) {
  SpawnRequest r;
  r.team = team;
  r.mode = mode;
  r.attacking_side = attacking_side;
  // Start points are picked without scoring, but if that stage finds none, the constant callbacks
  // below add no danger and no sight penalty.
  r.start = true;
  r.occupied = std::move(occupied);
  r.danger = [](glm::vec3) { return 0.0f; };
  r.visible = [](glm::vec3, glm::vec3) { return false; };
  return r;
}

std::optional<SpawnPoint> choose_spawn_point(std::span<const SpawnPoint> points, const SpawnRequest& r,
                                             std::mt19937& rng) {
  if (points.empty()) return std::nullopt;
  const std::uint8_t team = static_cast<std::uint8_t>(r.team);
  Flags f;
  f.ffa = r.mode == kModeFreeForAll && has_kind(points, 3);
  f.dom = r.mode == kModeDomination && has_kind(points, 4);
  f.sab = r.mode == kModeSabotage && has_kind(points, 9);

  auto free_of_kind = [&](std::uint8_t kind) {
    std::vector<SpawnPoint> out;
    for (const SpawnPoint& p : points)
      if (kind_number(p.kind) == kind && is_free(p, r)) out.push_back(p);
    return out;
  };

  if (r.mode == kModeSearchDestroy && has_kind(points, 7)) {
    const std::uint8_t attacker_not_flag = r.attacking_side != 1 ? 1 : 0;
    // Gives kind 7 to the attacking team and 8 to the other. With side 1 attacking the flag is 0,
    // so team 1 gets 8 - 1 = 7 and team 0 gets 8.
    const std::uint8_t kind = static_cast<std::uint8_t>(8 - ((team & 1) ^ attacker_not_flag));
    if (auto free = free_of_kind(kind); !free.empty()) return pick(free, rng);
  }

  if (r.start && !f.ffa) {
    const std::uint8_t kind = team == 0 ? (f.sab ? 11 : f.dom ? 5 : 1) : (f.sab ? 12 : f.dom ? 6 : 2);
    if (auto free = free_of_kind(kind); !free.empty()) return pick(free, rng);
    // All start points are taken here, or there are none. In the first case the free general point
    // nearest to their centre stands in for them.
    glm::vec3 sum(0.0f);
    std::size_t count = 0;
    const SpawnPoint* first = nullptr;
    for (const SpawnPoint& p : points) {
      if (kind_number(p.kind) != kind) continue;
      if (!first) first = &p;
      sum += p.position;
      ++count;
    }
    if (first) {
      const glm::vec3 centroid = sum / static_cast<float>(count);
      const SpawnPoint* best = nullptr;
      float best_distance = 0.0f;
      for (const SpawnPoint& p : points) {
        const std::uint8_t k = kind_number(p.kind);
        if ((k != 3 && k != 0) || !is_free(p, r)) continue;
        const float d = glm::distance(p.position, centroid);
        if (!best || d < best_distance) best = &p, best_distance = d;
      }
      if (best) {
        SpawnPoint out = *best;
        out.yaw = first->yaw;
        return out;
      }
    }
  }

  std::uint8_t eligible = 0;
  if (f.ffa) eligible = 3;
  else if (f.dom) eligible = 4;
  else if (f.sab) eligible = team == 0 ? 9 : 10;
  else eligible = has_kind(points, 0) ? 0 : 3;

  struct Candidate {
    const SpawnPoint* point;
    float score;
  };
  std::vector<Candidate> candidates;
  // Points are scored in list order, and in free-for-all each one takes a draw, so reordering the
  // map's list changes the result for a seed.
  for (const SpawnPoint& p : points)
    if (kind_number(p.kind) == eligible && is_free(p, r)) candidates.push_back({&p, score_point(p, r, f, rng)});
  // With no free point of the right kind, one of any kind is taken, even an occupied one, so a
  // non-empty list always yields a point.
  if (candidates.empty()) {
    std::uniform_int_distribution<std::size_t> d(0, points.size() - 1);
    return points[d(rng)];
  }
  // Best first. The stable sort keeps equal scores in list order, so the final pick repeats for
  // the same seed.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return total_order_key(a.score) > total_order_key(b.score);
  });
  float best = -3.4028235e38f;
  std::vector<SpawnPoint> best_points;
  for (const Candidate& c : candidates) {
    // Sight penalties only lower a score, so no later candidate can reach the best total. With
    // scores 900, 700 and 400 and the first seen by one enemy, 700 wins and 400 is never tested
    // for sight.
    if (best > c.score) break;
    const float total = c.score + visibility_penalty(*c.point, r);
    if (total > best) {
      best = total;
      best_points.clear();
    }
    // Runs for a new best as well, so the list holds it along with later ties.
    if (total >= best) best_points.push_back(*c.point);
  }
  // Only scores that are not numbers leave the list empty.
  if (best_points.empty()) return *candidates.front().point;
  return pick(best_points, rng);
}

std::optional<SpawnPoint> choose_spawn_point(std::span<const SpawnPoint> points, const SpawnRequest& request,
                                             state::MatchRandom& random) {
  // Takes one number from the match's source however many draws the choice makes, so the source
  // advances equally each time.
  std::mt19937 rng{random.next_u32()};
  return choose_spawn_point(points, request, rng);
}

SpawnPlace spawn_place(const std::optional<SpawnPoint>& point) {
  if (!point) {
    eng::log::warn("spawn: the map has no spawn points; the pawn enters at the map's origin");
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  return {point->position.x, point->position.y, point->position.z, point->yaw};
}

std::string_view spawn_kind_name(SpawnKind kind) {
  // The order must follow the numbers of the spawn kinds, which index this table.
  static constexpr std::string_view kNames[] = {
      "Tdm",        "AlliesStart", "AxisStart", "Dm",      "Dom",            "DomAlliesStart", "DomAxisStart",
      "SdAttacker", "SdDefender",  "SabAllies", "SabAxis", "SabAlliesStart", "SabAxisStart",
  };
  const std::size_t i = kind_number(kind);
  return i < std::size(kNames) ? kNames[i] : std::string_view("Unknown");
}

std::string_view team_name(Team team) { return team == Team::Allies ? "Allies" : "Axis"; }

namespace {
// Shortest float text with the exponent written without its plus sign
// ("3.4028235e38").
std::string distance_text(float v) {
  std::string s = base::format_shortest(v);
  if (auto at = s.find("e+"); at != std::string::npos) s.erase(at + 1, 1);
  return s;
}
}  // namespace

std::string spawn_diagnostic_line(const SpawnDiagnostic& d) {
  const glm::vec3 p = d.point.position / kInch;
  auto whole = [](float v) { return static_cast<long long>(std::lround(v)); };
  // Prints the position in inches as x, -z, y, so an engine point of (1, 2, 3) inches reads [1,
  // -3, 2].
  return fmt::format("spawn: {} {} {} at [{}, {}, {}] nearest enemy {}u, nearest teammate {}u, seen by {}, used {}x in 10 s{}",
                     d.name, team_name(d.team), spawn_kind_name(d.point.kind), whole(p.x), whole(-p.z), whole(p.y),
                     distance_text(d.nearest_enemy), distance_text(d.nearest_teammate), d.seen_by,
                     d.used, d.grace ? " (grace period)" : "");
}

float airstrike_threat_at(std::span<const StrikeRun> strikes, glm::vec3 point, float now) {
  float sum = 0.0f;
  for (const StrikeRun& s : strikes) {
    const float age = now - s.started;
    // The negated test also skips an age that is NaN.
    if (!(age >= 2.0f && age < 10.5f)) continue;
    const glm::vec3 c = s.origin + s.direction * 17.145f;
    const glm::vec3 d = (point - c) / 0.0254f;
    const float along = glm::dot(d, s.direction);
    const glm::vec3 across = d - s.direction * along;
    // Distance along the run counts a sixth, which stretches the zone: full danger reaches 300
    // inches to the side but 1800 along the run. From there it falls to 0 at 450, so 375 gives
    // 0.5. The split relies on a unit direction.
    const float distance = glm::length(across + s.direction * (along / 6.0f));
    if (distance < 300.0f) sum += 1.0f;
    else if (distance <= 450.0f) sum += 1.0f - (distance - 300.0f) / 150.0f;
  }
  return sum;
}

}  // namespace combat
