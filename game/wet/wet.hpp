#pragma once
// Wet surfaces and snow cover: carries the weather to the map's surfaces.
// The wet map mirrors the rain map as half floats (how high rain reaches in
// each 0.5 m cell), so that only surfaces under open sky get wet; every
// world mesh carries the weather packed into its mesh tag, which the world
// surface shader reads per instance without rebuilding materials.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace wet {

inline constexpr std::uint16_t kOpenHalf = 0xFB53;  // -60000: rain reaches everywhere

// The wet map's image at creation: 128 x 128 half floats, all -60000.
eng::Image wet_map_image();
// The handle of this app's wet map; none before its plugin built.
std::optional<eng::Handle<eng::Image>> wet_map_handle(const eng::World& world);

// The rain map's 32-bit float texels as half floats: at or below -1000000
// becomes -60000 first; nearest value, beyond the range infinite.
std::vector<std::uint8_t> heights_to_halves(std::span<const std::uint8_t> floats);

// The weather tag: wetness (bits 0..7), rain (8..15), bit 16 set, snow
// cover (17..23), reflection (24..31), each clamped to 0..1 and rounded.
std::uint32_t pack_weather_tag(float wetness, float rain, float snow_cover, float reflection);

// What the tag is made of this frame.
struct TagInputs {
  bool climate_active = false;
  float snow_cover = 0, wetness = 0, rain = 0;  // the climate's
  std::optional<float> forced_snow_cover{};     // TARNWICK_SNOWCOVER
  std::optional<float> forced_wetness{};        // TARNWICK_WETNESS
  float night_ambient = 1, reflection_strength = 1;
};
std::uint32_t weather_tag(const TagInputs& in);

void mirror_wet_map(eng::World& world);
void tag_wet_meshes(eng::World& world);

struct WetPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace wet
