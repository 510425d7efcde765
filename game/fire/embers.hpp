#pragma once
// The embers' material, draws and the per-frame decisions behind them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/fire.hpp"

namespace fire {

inline constexpr const char* kEmberVertexPath = "embedded://tarnwick/fire_embers.vert";
inline constexpr const char* kEmberFragmentPath = "embedded://tarnwick/fire_embers.frag";
std::string_view ember_vertex_source();
std::string_view ember_fragment_source();
void register_ember_shader(eng::App& app);

// The embers' uniform block: params (clock, share, fires, nearness), air
// (wind x, wind z, rain, 1 round the eye), the sixteen nearest fires (xyz, class).
struct EmberMaterial {
  glm::vec4 params{0.0f};
  glm::vec4 air{0.0f};
  std::array<glm::vec4, 16> emitters{};
};
static_assert(sizeof(EmberMaterial) == 18 * 16);
eng::CustomMaterial ember_custom_material(const EmberMaterial& m);

// The storm the embers blow in (rain as kept, may be out of 0..1; wind x, z
// in m/s).
struct EmberStorm {
  float rain = 0.0f;
  glm::vec2 wind{0.0f};
  friend bool operator==(const EmberStorm&, const EmberStorm&) = default;
};
// Resource, optional: the storm now, which the weather plugin puts in the
// world and copies from its own storm each frame before the embers read it;
// none (or no resource) without a storm.
struct EmberWeather {
  std::optional<EmberStorm> storm;
};

// Marker of an ember draw: 1 for the sparks round the eye, 0 for the fires' sparks.
struct EmberDraw {
  std::uint8_t around_eye = 0;
};

// The fires within 120 m of the eye: how many, the nearest 16 and how near the eye is to any of them.
struct EmberFires {
  std::size_t kept = 0;
  std::uint32_t count = 0;
  std::array<glm::vec4, 16> emitters{};
  float nearness = 0.0f;
};
EmberFires ember_fires(const std::vector<FirePoint>& fires, glm::vec3 eye);
bool ember_draw_shown(const EmberFires& f, float share, bool around_eye);
EmberMaterial ember_material_for(const EmberFires& f, float share, float clock, float rain, glm::vec2 wind,
                                 bool around_eye);

// A mesh of n quads whose vertices carry (corner x, corner y, quad index), placed by a shader:
// corners (-1, bottom), (1, bottom), (1, 1), (-1, 1).
eng::Mesh clock_quads_mesh(std::uint32_t n, float bottom = -1.0f);
// An additive, two-sided material of these stages and this uniform block.
eng::CustomMaterial clock_quads_material(const char* vertex, const char* fragment, const void* block, std::size_t size);
// Spawns a hidden draw named `name` of n such quads with its own material; the caller adds its marker.
eng::Entity spawn_clock_quads(eng::World& world, const char* name, std::uint32_t n, eng::CustomMaterial material);
// Shows or hides a draw (writing only a change); a shown draw's block is replaced by these bytes.
void update_clock_quads(eng::World& world, eng::Entity draw, bool shown, const void* block, std::size_t size);

}  // namespace fire
