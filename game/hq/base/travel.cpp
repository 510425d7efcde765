/*
 * Finds the travel pad under a player and turns a raised request into a destination index. Each
 * frame travel_step updates the caller's TravelPadAt and request. When it yields a pad,
 * travel_start gives the origin for a downward ray and travel_height turns the hit distance into
 * the arrival height.
 */
#include "game/hq/base/travel.hpp"

#include <utility>

#include <cmath>

#include "game/models/units.hpp"
#include "game/splitscreen/input_filters.hpp"

namespace hq::base {
namespace {

constexpr TravelPad kPads[] = {
    {"Hangar", 17, -1081, 16, 144},        {"Drillyard", 622, -24, 16, 90},
    {"Rifle Range", 3552, -905, 16, 90},   {"Frag Pit", 2150, -2100, 16, 270},
    {"Obstacle Course", 300, -2230, 16, 270}, {"Helipad", -2750, -2700, 16, 220},
};

}  // namespace

std::span<const TravelPad> travel_pads() { return kPads; }

std::optional<std::int64_t> travel_pad_at(glm::vec3 p) {
  for (std::size_t i = 0; i < std::size(kPads); ++i) {
    const float dx = p.x - kPads[i].x, dy = p.y - kPads[i].y;
    if (std::sqrt(dx * dx + dy * dy) <= 40 && std::fabs(p.z - 16) < 120) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

glm::vec3 travel_start(std::size_t d) {
  const TravelPad& pad = kPads[d % std::size(kPads)];
  const float yaw = pad.yaw * models::kDegToRad;
  glm::vec3 at = models::game_pos_to_engine(pad.x + 60 * std::cos(yaw), pad.y + 60 * std::sin(yaw), 0);
  at.y = 2.9464f;
  return at;
}

// A floor 16 inches up is hit 2.54 m below the start: 2.9464 - 2.54 + 0.0254 = 0.4318, the same as
// with no hit.
float travel_height(std::optional<float> hit) { return hit ? 2.9464f - *hit + 0.0254f : 0.4318f; }

std::optional<std::size_t> travel_step(std::optional<glm::vec3> game_pos, bool& request, TravelPadAt& at, int step) {
  if (!game_pos) return std::nullopt;
  const auto pad = travel_pad_at(*game_pos);
  if (!pad) {
    at.current = -1;
    request = false;
    return std::nullopt;
  }
  // Runs before the wheel step, so a step in the arrival frame counts from the new default; pad 5
  // offers (5 + 1) % 6 = 0.
  if (std::exchange(at.current, *pad) != *pad) at.destination = static_cast<std::uint32_t>((*pad + 1) % 6);
  at.destination = splitscreen::hub_select(at.destination, step, *pad, std::size(kPads));
  if (!std::exchange(request, false)) return std::nullopt;
  return at.destination % 6;
}

}  // namespace hq::base
