#pragma once
// Rain and snow: seven batches of camera-facing quads (near and far streaks,
// splashes, drips from edges, distant curtains, near and far snowflakes),
// one entity each with its own material. The quads are never moved on the
// CPU: the shader places every one from its number, the clock, the camera
// and the rain map; each frame the CPU only rewrites the uniforms.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"

namespace drelk {
struct Zone;
}

namespace weather::rain {

// Component of a draw: its kind 0..6.
struct RainDraw {
  std::uint32_t kind = 0;
};

inline constexpr std::uint32_t kKinds = 7;
inline constexpr std::uint32_t kCurtains = 4;
struct KindInfo {
  std::uint32_t quads;
  glm::vec3 half;  // the box's half size (curtains: inner, outer radius)
  bool snow;
};
inline constexpr std::array<KindInfo, kKinds> kKindInfo = {{
    {22000, {14, 9, 14}, false},   // near streaks
    {8000, {38, 16, 38}, false},   // far streaks
    {4000, {11, 0, 11}, false},    // splashes
    {1500, {9, 0, 9}, false},      // drips from edges
    {72, {30, 150, 0}, false},     // distant curtains
    {72000, {12, 8, 12}, true},    // near snowflakes
    {60000, {70, 25, 70}, true},   // far snowflakes
}};

// The material's uniform block (std140), followed by the rain map as its
// one texture.
struct RainUniforms {
  glm::vec4 centre{0};    // camera, clock seconds
  glm::vec4 extent{0};    // box half size, share of quads drawn
  glm::vec4 velocity{0};  // m/s, streak length per m/s
  glm::vec4 light{0};     // the air's light, lightning flash
  glm::vec4 kind{0};      // kind, rain-map cell size, cells per side, curtain strength
  glm::vec4 key_dir{0, 1, 0, 0};  // toward the key light, opacity
  glm::vec4 key_light{0};
  std::array<glm::vec4, 16> lamps{};  // snow: (position, reach), (colour, 0) per lamp
};
static_assert(sizeof(RainUniforms) == 23 * 16);

using RainMaterial = eng::CustomMaterial;
inline constexpr const char* kRainVertexPath = "embedded://tarnwick/rain.vert";
inline constexpr const char* kRainFragmentPath = "embedded://tarnwick/rain.frag";
std::string_view rain_vertex_source();
std::string_view rain_fragment_source();

// An additive, two-sided material of the rain stages sampling `heights`.
RainMaterial rain_material(const RainUniforms& u, eng::Handle<eng::Image> heights);
RainUniforms rain_uniforms(const RainMaterial& m);  // zeros for a block of another size
void set_rain_uniforms(RainMaterial& m, const RainUniforms& u);

// n quads: vertices (-1, 0, i), (1, 0, i), (1, 1, i), (-1, 1, i).
eng::Mesh rain_quads_mesh(std::uint32_t n);

// The drops' velocity for a kind under this wind (x, z), and the streak
// length per m/s.
glm::vec4 kind_velocity(std::uint32_t kind, glm::vec2 wind);

// What decides the shares of quads drawn.
struct ShareInputs {
  float rain = 0, snow = 0;
  float density = 1, near = 1, far = 0.7f;  // the tunables
  bool preset = false, ocean = false, live_clock = false;  // the active preset's flags
};
std::array<float, kKinds> rain_shares(const ShareInputs& in);

// A lamp that snowflakes glow by (metres, linear colour).
struct SnowLamp {
  glm::vec3 position{0};
  float reach = 0;
  glm::vec3 colour{0};
};
// The map zone's lamps: its spot and omni lights with a radius, and its
// static models of the lamp kinds.
std::vector<SnowLamp> zone_snow_lamps(const drelk::Zone& zone);
// The eight lamps nearest the camera by distance beyond their reach, among
// those within reach + 40 m, as the block's lamp array.
std::array<glm::vec4, 16> nearest_snow_lamps(const std::vector<SnowLamp>& lamps, glm::vec3 camera);

// The brightest directional light that is not a view model's sun.
struct KeyLight {
  glm::vec3 direction{0, 1, 0};  // toward the light
  glm::vec3 colour{0};
  float illuminance = 0;
};
// `key_light` of the block: the light's colour times its illuminance
// against the reference (the map sun's, or 10000 lux), at most 1.5.
glm::vec3 key_light_of(const std::optional<KeyLight>& key, std::optional<float> map_sun_illuminance);

// The air's light from the light around the camera (`base`).
struct AirInputs {
  glm::vec3 base{0.4f};
  std::optional<KeyLight> key;
  // From the time of day while its showcase flag is set and the map sun is captured.
  bool showcase_sun = false;
  float ambient_brightness = 0, map_sun_ambient = 0, night = 0;
  glm::vec3 ambient_colour{1}, map_sun_colour{1};
};
glm::vec3 air_light(const AirInputs& in);

void spawn_rain_draws(eng::World& world);
void update_rain_draws(eng::World& world);

}  // namespace weather::rain
