/*
 * Casts a list of rays given as text against the collision world and logs one line for each.
 * `ray_test` waits for its delay, splits the text with `parse_ray_test` and hands each entry to
 * `ray_test_line`, which casts in engine space and reports hits in the entry's own units and axes.
 */
#include "game/harness/collision/ray_check.hpp"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"

namespace harness::collision {

namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

using base::split;

// Inches to one decimal, without a sign on zero.
float tidy(float v) { return std::round(v * 10.0f) / 10.0f + 0.0f; }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Entries are separated by semicolons and hold six comma-separated numbers, from and then to. An
// entry with another count or an unreadable number is dropped and the rest still run, so a
// trailing semicolon does no harm.
std::vector<RayTestEntry> parse_ray_test(std::string_view spec) {
  std::vector<RayTestEntry> out;
  for (std::string_view entry : split(spec, ';')) {
    const auto pieces = split(entry, ',');
    if (pieces.size() != 6) continue;
    float v[6];
    bool ok = true;
    for (std::size_t i = 0; i < 6 && ok; ++i) {
      auto n = base::parse_f32(trim(pieces[i]));
      ok = n.has_value();
      if (ok) v[i] = *n;
    }
    if (ok) out.push_back({std::string(trim(entry)), {v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
  }
  return out;
}

std::optional<std::string> ray_test_line(const eng::World& world, const RayTestEntry& entry) {
  const glm::vec3 a = ::collision::to_engine(entry.from), b = ::collision::to_engine(entry.to);
  const glm::vec3 d = b - a;
  const float length = glm::length(d);
  // A ray of no length has no direction, and non-finite points cannot be cast; such entries give
  // no line.
  if (!finite(d) || !std::isfinite(length) || !(length > 0.0f)) return std::nullopt;
  const glm::vec3 dir = d / length;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  auto hit = spatial.cast_ray({a, dir, length, true}, eng::physics::QueryFilter::layers(kRayTestMask));
  if (!hit) return fmt::format("raytest {}: clear", entry.text);
  const glm::vec3 h = a + dir * hit->distance;
  std::string layers;
  if (const auto* l = world.get<eng::physics::CollisionLayers>(hit->entity))
    layers = eng::physics::layer_mask_text(l->memberships);
  // Turns the engine's metres back into inches with Z up: an engine hit at (2.54, 1.27, -0.508)
  // prints as (100.0, 20.0, 50.0).
  return fmt::format("raytest {}: hit at ({:.1f}, {:.1f}, {:.1f}) {}", entry.text, tidy(h.x / 0.0254f),
                     tidy(h.z / -0.0254f), tidy(h.y / 0.0254f), layers);
}

void ray_test(eng::World& world) {
  bool& done = world.local<bool>();
  if (done) return;
  const auto* time = world.try_resource<eng::Time>();
  if (!time || time->elapsed_secs() < kRayTestDelaySecs) return;
  // Set before the switch is read, so the check happens once at most, with or without a list.
  done = true;
  const auto spec = base::env_text("TARNWICK_RAYTEST");
  if (!spec) return;
  for (const RayTestEntry& entry : parse_ray_test(*spec))
    if (auto line = ray_test_line(world, entry)) eng::log::info_to("tarnwick::collision", "{}", *line);
}

}  // namespace harness::collision
