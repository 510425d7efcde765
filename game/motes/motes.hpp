#pragma once
// Airborne motes: dust that hangs in the air and lights up in the sun, and
// dry leaves blown on the wind on maps with trees, every particle placed on
// the GPU in a box that follows the eye and wraps, so that they stay put in
// the world; each frame the CPU writes two small uniform blocks.
#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/tune/tunable.hpp"

namespace drelk {
struct Zone;
}

namespace motes {

inline constexpr const char* kMotesVertexPath = "embedded://tarnwick/motes.vert";
inline constexpr const char* kMotesFragmentPath = "embedded://tarnwick/motes.frag";
std::string_view motes_vertex_source();
std::string_view motes_fragment_source();

// The motes' uniform block: params (clock, share, kind, sun light), air
// (wind x, wind z, rain, 0), the direction towards the sun and its colour.
struct MoteMaterial {
  glm::vec4 params{0.0f};
  glm::vec4 air{0.0f};
  glm::vec4 sun{0.0f, 1.0f, 0.0f, 0.0f};
  glm::vec4 sun_color{1.0f};
};
static_assert(sizeof(MoteMaterial) == 4 * 16);
eng::CustomMaterial mote_custom_material(const MoteMaterial& m);

// A mote draw: kind 0 dust, 1 leaves.
struct MoteDraw {
  std::uint8_t kind = 0;
};
inline constexpr std::uint32_t kDustQuads = 5000;
inline constexpr std::uint32_t kLeafQuads = 400;

// Whether a map zone's world has trees: a static model whose name holds "tree".
bool zone_has_trees(const drelk::Zone& zone);

// The sun as the motes see it.
struct MoteSun {
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
  glm::vec3 color{1.0f};
  float light = 0.0f;  // illuminance / 10000, 0..4
};
// The share of a draw's quads shown: the per-map tunable thinned by rain
// (dust by all of it, leaves by 70%), no leaves without trees, times `weight`
// (0 while the motes are forced off).
float mote_share(std::uint8_t kind, float tuned, float rain, bool trees, float weight);
// Resource: while `off`, no motes show, for comparison pictures; without it they show.
struct MotesForcedOff {
  bool off = false;
  bool operator==(const MotesForcedOff&) const = default;
};
// The tunable "<key>.<map>" when the tuning sets it, else "<key>", with the
// declaration's default.
float per_map_tunable(const tune::Tunable& t, std::string_view map);

struct MotesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

void motes_update(eng::World& world);

}  // namespace motes
