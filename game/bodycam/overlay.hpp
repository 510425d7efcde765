#pragma once
// The body-camera overlay: a faint film grain shaken over the whole picture
// every frame, a burnt-in timestamp in the top right corner and, after each
// switch of the style, a short notice near the bottom. Spawned hidden at
// every match start; shown or hidden every frame by the style.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "game/bodycam/gunplay.hpp"

namespace eng {
class World;
}

namespace bodycam {

struct Grain {};
struct Timestamp {};
struct Toast {};

inline constexpr std::uint32_t kGrainSize = 256;

// A proleptic Gregorian date from days since 1970-01-01.
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};
CivilDate civil_from_days(std::int64_t days);
// The timestamp's two lines for a time in whole seconds since 1970 (UTC);
// an earlier time shows second 0.
std::string timestamp_text(std::int64_t unix_seconds);
// The notice of a style.
std::string_view toast_text(player::Gunplay style);

// The grain node's place: left and top offsets and size in logical pixels,
// for a window of `physical` pixels at `scale`, shifted by r1, r2 in [0, 1).
struct GrainLayout {
  float left = 0, top = 0, width = 0, height = 0;
};
GrainLayout grain_layout(glm::uvec2 physical, float scale, float r1, float r2);

// The grain image's texels (RGBA, sRGB): grey levels drawn from a generator
// seeded with `seed`, alpha 12.
std::vector<std::uint8_t> grain_texels(std::uint64_t seed);

void spawn_bodycam_overlay(eng::World& world);
void update_bodycam_overlay(eng::World& world);

}  // namespace bodycam
