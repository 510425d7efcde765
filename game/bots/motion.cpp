/*
 * Lets bots move like recorded players by matching their situation to moments in demo tracks.
 * add_track turns a track into rows, each with a feature vector, a track id and a clip of 12
 * frames, all under the same index. motion_tree_build then orders the row numbers as a k-d tree,
 * which motion_find searches. motion_step plays the bot's current clip for a quarter of a second,
 * then builds a query from route, velocity, turn and pitch and picks the next clip. The query must
 * use the same feature order and scaling as the rows.
 */
#include "game/bots/motion.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>

#include <glm/geometric.hpp>

#include "base/panic.hpp"
#include "game/bots/lab.hpp"

namespace bots {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInch = 0.0254f;
// Shared by motion_distance and the pruning in nearest; if the two used different weights, the
// search could skip the true nearest row.
constexpr std::array<float, 6> kWeights = {1.0f, 1.0f, 0.6f, 0.6f, 0.8f, 0.3f};

// An angle difference in degrees wrapped into [-180, 180), in radians.
float wrap_degrees(float a) {
  // fmod keeps the sign of its input, hence the correction below. A step from 350 to 10 degrees is
  // -340: fmod gives -160, then 200, and the result is 20 degrees.
  float r = std::fmod(a + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return (r - 180.0f) * (kPi / 180.0f);
}

struct Sample {
  glm::vec2 pos;
  float yaw, pitch;
  std::uint32_t flags;
};
Sample sample_of(const drelk::demo::TrackSample& s) {
  // The last float carries flag bits, so its bits are reinterpreted, not its numeric value
  // converted.
  return {{s[1], s[2]}, s[4], s[5], std::bit_cast<std::uint32_t>(s[6])};
}
glm::vec2 forward_of(float yaw_deg) {
  const float y = yaw_deg * (kPi / 180.0f);
  return {std::cos(y), std::sin(y)};
}
// A quarter turn clockwise from forward_of: at yaw 0 forward is (1, 0) and right is (0, -1).
glm::vec2 right_of(float yaw_deg) {
  const float y = yaw_deg * (kPi / 180.0f);
  return {std::sin(y), -std::cos(y)};
}

void add_track(MotionDatabase& db, const std::vector<drelk::demo::TrackSample>& raw, std::uint32_t id) {
  std::vector<Sample> s;
  s.reserve(raw.size());
  for (const auto& r : raw) s.push_back(sample_of(r));
  const std::size_t n = s.size();
  // Written as a sum because n - 21 would wrap around for short tracks. A track needs at least 23
  // samples to give a row.
  for (std::size_t c = 1; c + 21 < n; ++c) {
    bool skip = false;
    // A row is dropped when either flag is set anywhere from 10 samples before c to 11 after it.
    for (std::size_t j = c >= 10 ? c - 10 : 0; j <= c + 11 && !skip; ++j) skip = (s[j].flags & (0x40u | 0x40000u)) != 0;
    if (skip) continue;
    const glm::vec2 f = forward_of(s[c].yaw), r = right_of(s[c].yaw);
    // d is the way covered in the next 20 samples, one second; v scales a single sample step to
    // units per second.
    const glm::vec2 d = s[c + 20].pos - s[c].pos, v = (s[c + 1].pos - s[c].pos) * 20.0f;
    // Moving straight ahead at a steady 190 units a second gives 0.95 for both forward values and
    // 0 for both right ones.
    db.features.push_back({glm::dot(d, f) / 200.0f, glm::dot(d, r) / 200.0f, glm::dot(v, f) / 200.0f,
                           glm::dot(v, r) / 200.0f, wrap_degrees(s[c].yaw - s[c - 1].yaw) * 20.0f / 3.0f,
                           -2.0f * s[c].pitch * (kPi / 180.0f)});
    db.track_ids.push_back(id);
    MotionClip clip;
    for (std::size_t k = 0; k < 12; ++k) {
      // The clip starts one sample after the matched moment, so its first frame is what the player
      // did next.
      const std::size_t j = c + 1 + k;
      const glm::vec2 vj = (s[j + 1].pos - s[j].pos) * 20.0f;
      MotionFrame& fr = clip.frames[k];
      fr.yaw_step = wrap_degrees(s[j].yaw - s[j - 1].yaw);
      fr.pitch_up = -s[j].pitch * (kPi / 180.0f);
      fr.forward = glm::dot(vj, forward_of(s[j].yaw));
      fr.right = glm::dot(vj, right_of(s[j].yaw));
      fr.crouched = (s[j].flags & 4u) != 0;
      fr.prone = (s[j].flags & 8u) != 0;
    }
    db.clips.push_back(clip);
  }
}

// Walks the implicit tree made by motion_tree_build, so midpoint and axis order must agree with
// it. The nearer half is searched by recursion, the other by the loop.
void nearest(const MotionDatabase& db, std::span<const std::uint32_t> slice, std::size_t depth, const MotionFeature& q,
             float& best, std::optional<std::uint64_t>& best_row) {
  while (!slice.empty()) {
    const std::size_t mid = slice.size() / 2;
    const std::uint32_t row = slice[mid];
    const float dist = motion_distance(q, db.features[row]);
    // Equal distances go to the lower row, which makes the result independent of the tree's
    // layout.
    if (dist < best || (dist == best && best_row && row < *best_row)) {
      best = dist;
      best_row = row;
    }
    const std::size_t axis = depth % 6;
    const float diff = q[axis] - db.features[row][axis];
    const bool after = !(diff < 0.0f);
    const auto before_part = slice.subspan(0, mid), after_part = slice.subspan(mid + 1);
    nearest(db, after ? after_part : before_part, depth + 1, q, best, best_row);
    // The other half lies at least this weighted squared gap away. With weight 0.6 and a gap of
    // 0.5 that is 0.15, so a best of 0.1 skips it. An equal value still goes on, as the tie rule
    // needs.
    if (!(best >= kWeights[axis] * diff * diff)) return;
    slice = after ? before_part : after_part;
    ++depth;
  }
}

}  // namespace

// Puts the median of the current axis in the middle of the slice, then orders both halves by the
// next axis. Only row numbers move; the features stay in place.
void motion_tree_build(const std::vector<MotionFeature>& features, std::span<std::uint32_t> slice, std::size_t depth) {
  while (slice.size() >= 2) {
    const std::size_t axis = depth % 6, mid = slice.size() / 2;
    std::nth_element(slice.begin(), slice.begin() + mid, slice.end(), [&](std::uint32_t a, std::uint32_t b) {
      // strong_order is a total order even for NaN and signed zeros, as nth_element requires.
      return std::strong_order(features[a][axis], features[b][axis]) < 0;
    });
    motion_tree_build(features, slice.subspan(0, mid), depth + 1);
    slice = slice.subspan(mid + 1);
    ++depth;
  }
}

MotionDatabase motion_database_from_tracks(std::span<const std::vector<drelk::demo::PlayerTrack>> demos) {
  MotionDatabase db;
  std::uint32_t id = 0;
  for (const auto& tracks : demos)
    for (const auto& t : tracks) {
      // Ids run on across demos, so rows of different tracks never share one.
      ++id;
      db.tracks += 1;
      db.track_seconds += float(t.samples.size()) / 20.0f;
      add_track(db, t.samples, id);
    }
  db.tree_order.resize(db.clips.size());
  for (std::size_t i = 0; i < db.tree_order.size(); ++i) db.tree_order[i] = static_cast<std::uint32_t>(i);
  motion_tree_build(db.features, db.tree_order, 0);
  return db;
}

MotionDatabase demos_motion_stats(const std::vector<drelk::demo::ParsedDemo>& demos) {
  std::vector<std::vector<drelk::demo::PlayerTrack>> tracks;
  for (const auto& d : demos) tracks.push_back(drelk::demo::demo_player_tracks(d));
  return motion_database_from_tracks(tracks);
}

float motion_distance(const MotionFeature& q, const MotionFeature& p) {
  float d = 0.0f;
  for (std::size_t k = 0; k < 6; ++k) d += kWeights[k] * (q[k] - p[k]) * (q[k] - p[k]);
  return d;
}

// Finds the nearest row but prefers to carry on with the current clip's track. With a distance of
// 1.0 for carrying on, a best of 0.4 keeps it and a best of 0.3 switches.
std::optional<std::uint64_t> motion_find(const MotionDatabase& db, const MotionFeature& query,
                                         std::optional<MotionContinuation> continuation) {
  float best = std::numeric_limits<float>::infinity();
  std::optional<std::uint64_t> row;
  nearest(db, db.tree_order, 0, query, best, row);
  if (!row) return std::nullopt;
  if (continuation) {
    const std::uint64_t c = continuation->row + continuation->elapsed;
    // The id check stops a continuation from running past its track into the rows of the next one.
    if (c < db.features.size() && continuation->row < db.track_ids.size() &&
        db.track_ids[c] == db.track_ids[continuation->row] && best >= 0.35f * motion_distance(query, db.features[c]))
      return c;
  }
  return row;
}

std::optional<MotionFrame> motion_step(Bot& bot, const MotionDatabase& db, std::span<const nav::NavNode> nodes,
                                       glm::vec3 pos, glm::vec3 vel, float yaw, float pitch, float now) {
  if (bot.clip) {
    const float e = now - bot.clip_started;
    // Frames last 0.05 s, so 0.12 s into the clip is frame 2. The lower bound covers a clock that
    // reads earlier than the clip's start.
    const float k = std::max(std::trunc(e * 20.0f), 0.0f);
    if (e < 0.25f && k < 12.0f) return bot.clip->frames[static_cast<std::size_t>(k)];
  }
  // The point a second ahead along the route (at least 170 in away).
  if (bot.route_cursor >= bot.route.size()) return std::nullopt;
  const float look = std::max(std::hypot(vel.x, vel.z) / kInch, 170.0f) * kInch;
  auto node = [&](std::size_t i) {
    const std::uint32_t n = bot.route[i];
    if (n >= nodes.size()) base::panic("a route node outside the graph");
    return nodes[n].pos;
  };
  std::optional<glm::vec3> target;
  glm::vec3 from = pos;
  float walked = 0.0f;
  // Follows the route from the bot's position until the look distance is used up, over at most 64
  // segments.
  for (std::size_t i = bot.route_cursor, segments = 0; i < bot.route.size() && segments < 64; ++i, ++segments) {
    const glm::vec3 to = node(i);
    const float len = glm::distance(from, to);
    if (walked + len >= look) {
      // The floor on the length avoids dividing by zero when two route points coincide.
      target = from + (to - from) * ((look - walked) / std::max(len, 0.001f));
      break;
    }
    walked += len;
    from = to;
  }
  if (!target) {
    // A route that ends early still gives its last point as target, unless 0.508 m or less
    // remains.
    if (!(walked > 0.508f)) return std::nullopt;
    target = from;
  }
  const glm::vec3 f(-std::sin(yaw), 0.0f, -std::cos(yaw)), r(std::cos(yaw), 0.0f, -std::sin(yaw));
  const glm::vec3 d = (*target - pos) / kInch, v = vel / kInch;
  const float turn = bots_lab_has("oldmotion") ? bot.turn_rate : bot.turn_rate * 0.3f;
  const MotionFeature q = {glm::dot(f, d) / 200.0f, glm::dot(r, d) / 200.0f, glm::dot(f, v) / 200.0f,
                           glm::dot(r, v) / 200.0f, turn / 3.0f, 2.0f * pitch};
  std::optional<MotionContinuation> cont;
  // Elapsed time becomes a number of samples: a clip started 0.25 s ago continues at its row plus
  // 5.
  if (bot.clip) cont = MotionContinuation{bot.clip_row, static_cast<std::uint64_t>(std::max(std::round((now - bot.clip_started) * 20.0f), 0.0f))};
  const auto row = motion_find(db, q, cont);
  if (!row) return std::nullopt;
  bot.clip = db.clips[*row];
  bot.clip_row = *row;
  bot.clip_started = now;
  return bot.clip->frames[0];
}

}  // namespace bots
