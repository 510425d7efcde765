/*
 * Turns chains of map entities into paths and moves vehicles along them frame by frame.
 * build_vehicle_path makes the nodes, and vehicle_step then carries a Vehicle through the segment
 * from node `index` to the next, with `t` running from 0 to 1. Each step settles speed first, then
 * progress, then yaw and bank, and last height and pitch, because each stage uses the one before
 * it. Everything that lasts between frames lives in the Vehicle, except the height, which the
 * caller hands back in.
 */
#include "game/hq/ambient/vehicles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "base/ascii.hpp"
#include "game/killstreaks/targetnames.hpp"
#include "game/models/units.hpp"

namespace hq::ambient {

std::vector<PathNode> build_vehicle_path(std::span<const drelk::MapEntity> entities, std::string_view first) {
  const auto by_name = killstreaks::entities_by_targetname(entities);
  std::unordered_set<std::string> visited;
  std::vector<PathNode> nodes;
  float speed = 0;
  std::string name(first);
  // insert reports false for a name already seen, which ends a circular chain: a, b, a gives two
  // nodes.
  while (visited.insert(name).second) {
    const auto it = by_name.find(name);
    if (it == by_name.end()) break;
    const drelk::MapEntity& e = *it->second;
    const auto origin = drelk::ent_origin(e);
    if (!origin) break;
    PathNode node;
    if (const auto text = drelk::ent_get(e, "speed"))
      if (const auto v = drelk::parse_f32_word(::base::trim_ascii(*text))) {
        node.has_speed = 1;
        // One mile an hour is 17.6 inches a second, so "30" becomes 528. The variable outlives the
        // loop pass, so later nodes without a speed inherit it.
        speed = *v * 17.6f;
      }
    node.speed = speed;
    if (const auto stop = drelk::ent_get(e, "script_stopnode")) node.stop = ::base::trim_ascii(*stop) == "1";
    node.position = models::game_pos_to_engine(*origin);
    nodes.push_back(node);
    const auto next = drelk::ent_get(e, "target");
    if (!next) break;
    name = *next;
  }
  return nodes;
}

glm::vec3 catmull_rom_point(std::span<const PathNode> nodes, std::uint64_t index, float t, bool looped) {
  const auto n = static_cast<std::int64_t>(nodes.size());
  // An empty path must leave here: below, n = 0 would mean a division by zero or a clamp with
  // crossed bounds.
  if (n == 0) return glm::vec3(0);
  auto at = [&](std::int64_t i) {
    // The double remainder keeps negative indices in range: with n = 4, -1 gives -1, then 3. On an
    // open path the end nodes are repeated instead.
    i = looped ? ((i % n) + n) % n : std::clamp<std::int64_t>(i, 0, n - 1);
    return nodes[static_cast<std::size_t>(i)].position;
  };
  const auto i = static_cast<std::int64_t>(index);
  const glm::vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  const float t2 = t * t, t3 = t2 * t;
  // Nodes at 0, 10, 20, 30 with index 1 and t 0.5 give 0.5 * (20 + 10 + 0 + 0) = 15.
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

float heading(glm::vec3 a, glm::vec3 b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  if (dx == 0 && dz == 0) return 0;
  return std::atan2(-dz, dx);
}

float wrap_angle(float a) {
  constexpr float two_pi = 2 * std::numbers::pi_v<float>;
  float m = std::fmod(a + std::numbers::pi_v<float>, two_pi);
  // fmod keeps the sign of its input, so angles below -pi come out negative and need one more
  // turn.
  if (m < 0) m += two_pi;
  return m - std::numbers::pi_v<float>;
}

glm::quat vehicle_rotation(float yaw, float bank, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(bank, glm::vec3(1, 0, 0)) *
         glm::angleAxis(pitch, glm::vec3(0, 0, 1));
}

namespace {

// Approximates the curve by four chords. The floor of 1 mm keeps vehicle_step's division by the
// length finite when two nodes coincide.
float segment_length(const Vehicle& v) {
  float length = 0;
  glm::vec3 prev = catmull_rom_point(v.nodes, v.index, 0, v.looped);
  for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
    const glm::vec3 p = catmull_rom_point(v.nodes, v.index, t, v.looped);
    length += glm::length(p - prev);
    prev = p;
  }
  return std::max(length, 0.001f);
}

}  // namespace

VehicleStep vehicle_step(Vehicle& v, float now, float dt, float previous_height, const GroundProbe& ground) {
  VehicleStep out;
  dt = std::min(dt, 0.1f);
  const std::uint64_t n = v.nodes.size();
  // A pause, a halt or an empty path returns no translation, and the vehicle's state stays
  // untouched.
  if (dt <= 0 || v.hold_until > now || n == 0) return out;
  if (!v.looped && v.index + 1 >= n) {
    out.arrived = true;
    return out;
  }
  const std::uint64_t next = (v.index + 1) % n;
  const float accel = 6.604f * dt;
  // Exponential smoothing factors, which make the turn rate independent of the frame rate. At dt =
  // 0.1, kH is 1 - e^-1, about 0.63.
  const float kY = 1 - std::exp(-2.5f * dt), kB = 1 - std::exp(-3.0f * dt), kH = 1 - std::exp(-10.0f * dt);
  const float length = segment_length(v);
  float wanted = v.target_speed;
  // Braking at 6.604 m/s^2 towards a stop node, down to a crawl of 1.016 m/s.
  if (v.nodes[next].stop) wanted = std::min(wanted, std::max(std::sqrt((1 - v.t) * length * 13.208f), 1.016f));
  v.speed += std::clamp(wanted - v.speed, -accel, accel);
  v.t += v.speed * dt / length;
  if (v.t >= 1) {
    // Progress beyond the node is dropped, so one step never passes more than one node.
    v.t = 0;
    v.index = next;
    const PathNode& reached = v.nodes[next];
    // Inches a second to metres a second: 528 becomes 13.4112. An inherited speed has has_speed 0
    // and changes nothing here.
    if (reached.has_speed) v.target_speed = reached.speed * 0.0254f;
    if (reached.stop) {
      v.speed = 0;
      v.hold_until = now + 8;
    }
  }
  // The last node of an open path was just reached, so no segment is left to sample; a later step
  // reports the arrival.
  if (!v.looped && v.index + 1 >= n) return out;
  const glm::vec3 p = catmull_rom_point(v.nodes, v.index, v.t, v.looped);
  const glm::vec3 a = catmull_rom_point(v.nodes, v.index, std::min(v.t + 0.02f, 1.0f), v.looped);
  const float gx = a.x - p.x, gz = a.z - p.z;
  // Points less than a millimetre apart on the ground give no usable direction, so yaw and bank
  // keep their values.
  if (gx * gx + gz * gz > 1e-6f) {
    const float e = wrap_angle(heading(p, a) - v.yaw);
    v.yaw = wrap_angle(v.yaw + e * kY);
    const float bank_target = v.aircraft ? std::clamp(-1.2f * e, -0.45f, 0.45f) : 0.0f;
    v.bank += (bank_target - v.bank) * kB;
  }
  float height = p.y;
  if (v.aircraft) {
    v.pitch = -0.12f * std::min(v.speed / std::max(v.target_speed, 0.001f), 1.0f);
  } else {
    // The inverse of heading: a yaw of pi/2 faces -z.
    const glm::vec3 f(std::cos(v.yaw), 0, -std::sin(v.yaw));
    const auto front = ground ? ground(p + 1.397f * f) : std::nullopt;
    const auto back = ground ? ground(p - 1.397f * f) : std::nullopt;
    float pitch = 0;
    if (front && back) {
      height = 0.5f * (*front + *back);
      // The probes stand 2.794 m apart. Front 1 and back 0 give height 0.5 and a pitch of about
      // 0.34 rad.
      pitch = std::atan((*front - *back) / 2.794f);
    } else if (front || back) {
      height = front ? *front : *back;
    } else {
      height = p.y - 0.5334f;
    }
    // The first frame takes the ground height at once; later ones ease towards it from the
    // previous height.
    if (v.height_ready) height = previous_height + (height - previous_height) * kH;
    v.height_ready = true;
    v.pitch += (pitch - v.pitch) * kH;
  }
  out.translation = glm::vec3(p.x, height, p.z);
  out.rotation = vehicle_rotation(v.yaw, v.bank, v.pitch);
  return out;
}

}  // namespace hq::ambient
