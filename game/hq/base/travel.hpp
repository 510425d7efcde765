#pragma once
// The hub's travel pads: six spots between which the use key moves the
// player. Pad positions are game inches, yaws degrees.
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

namespace hq::base {

struct TravelPad {
  const char* name;
  float x, y, z, yaw;
};
std::span<const TravelPad> travel_pads();

// The first pad within 40 inches horizontally and less than 120 inches of
// height 16 of a game position, or none.
std::optional<std::int64_t> travel_pad_at(glm::vec3 game_pos);
// Where the travel to pad d starts its floor search: 60 inches out along the
// pad's yaw, 116 inches up, in engine metres.
glm::vec3 travel_start(std::size_t d);
// The height of the arrival: one inch above a floor found `hit` metres
// below the start, else 17 inches.
float travel_height(std::optional<float> hit);

// Resource: the travel pad the hub's player stands on (-1 none) and the
// destination it offers, written by the pads and read by the hub's use key
// and the HUD.
struct TravelPadAt {
  std::int64_t current = -1;
  std::uint32_t destination = 0;
};

// One frame of the pads for the player at `game_pos` (none: no position):
// the destination pad to travel to, when the raised `request` is taken on a
// pad. The request is lowered on a pad and off every pad alike; `at` follows
// the pad stood on, and on a pad the selection step `step` of the player's
// wheel (-1, 0, +1) moves its destination, passing over the pad stood on.
std::optional<std::size_t> travel_step(std::optional<glm::vec3> game_pos, bool& request, TravelPadAt& at,
                                       int step = 0);

}  // namespace hq::base
