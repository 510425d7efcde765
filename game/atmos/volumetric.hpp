#pragma once
// Sun shafts: the sunlight made visible in the air, drawn by the renderer's
// volumetric fog pass with the program's own raymarch in place of its
// shader. At the "high" volumetric quality with one local player the world
// cameras carry the volumetric fog, the sun lights scatter in it and one air
// volume (125 m across) follows the camera, tinted and thickened by the
// map's haze and lit by the live sun scaled up to daylight.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/render/post/effects.hpp"
#include "game/atmos/map_fog.hpp"

namespace atmos::volumetric {

enum class VolumetricMode : std::uint8_t { Off, Low, High };
const char* mode_name(VolumetricMode mode);

// Marks the air volume entity ("air").
struct Air {};

// High at the exact quality "high" with fewer than two local players and
// some directional light; else Off.
VolumetricMode volumetric_mode(std::string_view quality, std::uint32_t local_players, bool any_light);

// The haze the air takes from the map's fog: its tint (halfway between white
// and the fog's hue) and its extinction per metre (light halves over the
// fog's half-way distance); white and 0.006 without fog.
struct Haze {
  glm::vec3 tint{1, 1, 1};
  float k = 0.006f;
};
Haze air_haze(const atmos::MapFog* fog);

// The live sun scaled up to daylight: clamp(12000 / max(lux, 1), 1, 20) x gain.
float light_intensity(float lux, float gain);

// The air volume for a haze, the per-map multiplier, the floor height
// (metres) and the light intensity.
eng::render::FogVolume air_volume(const Haze& haze, float multiplier, float floor_height, float intensity);

// The mean height of the spawn points, 0 without any.
float floor_height(std::span<const glm::vec3> spawn_positions);

// Raymarch steps: the tuned count less 40 % in full rain, nearest integer, 8..64.
std::uint32_t raymarch_steps(float tuned, float rain);

// TARNWICK_VOLUMETRIC_GAIN as a float; 1 when unset or not a number.
float volumetric_gain();

// The log line of a rebuild.
std::string rebuild_line(VolumetricMode mode, float lux);

inline constexpr const char* kRaymarchShader = "embedded://eng/render/post/volumetric_fog.frag";
const char* raymarch_shader_source();

struct VolumetricPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace atmos::volumetric
