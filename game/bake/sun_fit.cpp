/*
 * Fits a given sun direction to a simple daily sun path and turns hours back into directions.
 * sun_hour_fit searches model_at for the hour of equal height and stores the remaining turn as a
 * bearing offset, which model_sun_direction adds again. The probe point is separate: it is parsed
 * from the environment once and kept for the process.
 */
#include "game/bake/sun_fit.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/env.hpp"
#include "base/number.hpp"

namespace bake {
namespace {

struct Model {
  float height, bearing;
};
Model model_at(float hour) {
  // The hour angle is 0 at noon and -pi/2 at 6, so height climbs from 0 at 6 to 0.819152 at 12.
  const float H = (hour - 12.0f) / 24.0f * kTwoPi;
  const Vec3 v(std::sin(H), std::cos(H) * 0.819152f, std::cos(H) * 0.5735765f);
  const float L = std::max(glm::length(v), 1e-12f);
  return {std::cos(H) * 0.819152f / L, std::atan2(-std::sin(H) / L, std::cos(H) * 0.5735765f / L)};
}

}  // namespace

float model_sun_height(float hour) { return model_at(hour).height; }

Vec3 model_sun_direction(const SunFit& fit, float hour) {
  const Model m = model_at(hour);
  const float bearing = m.bearing + fit.bearing_offset;
  const float height = std::clamp(m.height, -1.0f, 1.0f);
  const float across = std::sqrt(std::max(0.0f, 1.0f - height * height));
  // Undoes the atan2(x, -y) by which bearings are measured; across gives the vector unit length.
  return Vec3(std::sin(bearing) * across, -std::cos(bearing) * across, height);
}

SunFit sun_hour_fit(Vec3 d, Vec3 colour, float intensity) {
  SunFit f;
  const float length = std::max(glm::length(d), 1e-12f);
  f.height = std::clamp(d.z / length, -1.0f, 1.0f);
  // Bisection works because height only rises between 6 and 12. Fits are therefore morning hours:
  // a height above the model's peak ends at 12, and one at or below 0, or a zero vector, at 6.
  float lo = 6.0f, hi = 12.0f;
  for (int i = 0; i < 30; ++i) {
    const float mid = (lo + hi) / 2.0f;
    if (model_at(mid).height < f.height) lo = mid;
    else hi = mid;
  }
  f.hour = (lo + hi) / 2.0f;
  f.bearing_offset = std::atan2(d.x / length, -d.y / length) - model_at(f.hour).bearing;
  f.dir_x = d.x / length;
  f.dir_back = -d.y / length;
  // The floor keeps a black sun black instead of dividing by zero.
  const float m = std::max({colour.x, colour.y, colour.z, 0.001f});
  f.colour = colour / m;
  f.intensity = intensity;
  return f;
}

std::optional<Vec3> bake_probe_point() {
  static std::optional<Vec3> point;
  static std::once_flag once;
  std::call_once(once, [] {
    auto text = base::env_text("TARNWICK_BAKE_PROBE");
    if (!text) return;
    std::vector<float> v;
    std::string_view s = *text;
    while (true) {
      const auto comma = s.find(',');
      std::string_view piece = s.substr(0, comma);
      while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
      while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
      // Pieces that do not parse are passed over, and the point is set only if exactly three
      // numbers remain.
      if (auto f = base::parse_f32(piece)) v.push_back(*f);
      if (comma == std::string_view::npos) break;
      s.remove_prefix(comma + 1);
    }
    if (v.size() == 3) point = Vec3(v[0], v[1], v[2]);
  });
  return point;
}

}  // namespace bake
