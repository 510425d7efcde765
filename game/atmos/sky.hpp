#pragma once
// The dynamic sky: in place of the map's painted skybox, a cube of the
// program's own (the map's skybox blurred, its fog at the horizon, drifting
// clouds and a sun disc, and in the showcase a physical sky with moon, stars,
// storm banks and lightning). The sky shader writes the cube a strip of one
// face per frame: a compute pass of the render world ("dynamic_sky") writes
// the planned rows and faces straight into the cube before the cameras draw.
// The older way, kept for comparison (SkyWritePath::face_cameras), has face
// cameras draw the rows into a face image with the same shader on a
// screen-filling quad and copy them into the cube (eng::CubeFaceCopy). The
// same state goes to the cloud package as nimbra::clouds::HostSky.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "game/atmos/climate.hpp"
#include "game/tune/map_look.hpp"

namespace atmos::sky {

// The sky shader's uniform block (std140, 224 bytes).
struct SkyParams {
  glm::vec3 sun_dir{0, 1, 0};
  float sun_size = 0;
  glm::vec3 sun_color{0};
  float coverage = 0;
  glm::vec3 horizon{0};
  float fog = 0;
  glm::vec2 wind{0};
  float darkness = 0;
  std::uint32_t face_base = 0;
  std::uint32_t row_base = 0;
  std::uint32_t face_size = 0;  // the target cube's face width (the block's padding)
  std::uint32_t pad0[2] = {};
  glm::vec3 moon_dir{0, -1, 0};
  float night = 0;
  glm::vec3 bolt_dir{0, 1, 0};
  float flash = 0;
  glm::vec3 key_dir{0, 1, 0};
  float physical = 0;
  glm::vec3 key_color{0};
  float cloud_extra = 0;
  float time = 0;
  float bolt_seed = 0;
  float pad1[2] = {};
  glm::vec4 look{0};
  glm::vec4 night_look{0};
  glm::vec4 grade{0};
  float clouds = 0;
  float pad2[3] = {};
};
static_assert(sizeof(SkyParams) == 224);

inline constexpr std::uint32_t kBigFaceSize = 1024;
inline constexpr std::uint32_t kFastFaceSize = 384;
inline constexpr std::uint32_t kSmallFaceSize = 256;
inline constexpr std::uint32_t kNoiseSize = 128;
inline constexpr float kSunSize = 0.0093f;  // radians

// Main-world resource: the two cubes, their plans and parameter blocks.
struct DynamicSky {
  SkyParams small_params, big_params;
  eng::Handle<eng::Image> big_cube, small_cube, noise, map_skybox;
  std::uint32_t small_faces = 6, small_rows = kSmallFaceSize;
  std::uint32_t big_faces = 6, big_rows = kBigFaceSize;
  std::uint32_t frame_counter = 0;
  std::uint32_t big_face_size = kBigFaceSize;
  bool screen_clouds = false;
  bool dynamic = false;
};

// Resource, optional: whether the settle gate is still closed (the settle
// gate's systems keep it); the fog's sky glow waits until it opens.
struct SkyGate {
  bool settling = false;
};

// A face camera of one cube (0 big, 1 small) and face.
struct SkyFaceCamera {
  std::uint32_t cube = 0, face = 0;
};
// The screen-filling quad a face camera draws.
struct SkyFaceQuad {
  std::uint32_t cube = 0, face = 0;
};
// The render layers of the face cameras: big faces 48..53, small 54..59.
inline constexpr unsigned kFaceLayerBase = 48;

inline constexpr const char* kSkyVertexShader = "embedded://tarnwick/sky.vert";
inline constexpr const char* kSkyShader = "embedded://tarnwick/sky.frag";
inline constexpr const char* kSkyComputeShader = "embedded://tarnwick/sky.comp";
const char* sky_vertex_shader_source();
const char* sky_shader_source();
// Set 0: the block (0), the map skybox (1), the target cube as six layers
// (2, write-only) and the noise volume (3).
const char* sky_compute_shader_source();

// Resource: how the cube is written. The compute pass by default; face
// cameras (the older way) when set, for comparison in benchmarks and tests.
struct SkyWritePath {
  bool face_cameras = false;
};

// Render-world resource, rebuilt every frame: the passes prepared for the
// dispatch, each with its block, target cube, faces, rows and face width.
struct SkyPass {
  SkyParams params;
  eng::Handle<eng::Image> target;
  std::uint32_t faces = 0, rows = 0, width = 0;
};
struct SkyBindGroup {
  std::vector<SkyPass> passes;
};
// The workgroups of one pass: ceil(width / 8) x ceil(rows / 8) x faces.
glm::uvec3 sky_workgroups(const SkyPass& pass);

// True when the active showcase preset is a generic row rather than the map's own.
bool showcase_gate(const eng::World& world);
// The sky is dynamic when an active preset asks for it (flag 3), else when
// the r_sky text is exactly "dynamic".
bool sky_is_dynamic(const climate::ShowcasePreset* preset, std::string_view r_sky);

// The big cube's face size: 384 under a preset with precipitation or snow.
std::uint32_t wanted_face_size(const climate::ShowcasePreset* preset);
// Under a preset with precipitation or snow the whole sky is redrawn fast.
bool fast_mode(const climate::ShowcasePreset* preset);

// Strips a face is cut into: 16, or in wind above 7 m/s (active weather) the
// tuned storm strips held to 1..16.
std::uint32_t strips_per_face(const climate::Weather& weather, float storm_strips);

// What one cube writes this frame.
struct CubePlan {
  std::uint32_t face_base = 0, faces = 6, row_base = 0, rows = 0;
  friend bool operator==(const CubePlan&, const CubePlan&) = default;
};
struct FramePlan {
  CubePlan big, small;
  std::uint32_t counter = 0;  // the frame counter after a screen-clouds change
};
// The plan of frame counter `k`: `flash` a flash in progress, `fast` the
// fast mode, `clouds_changed` the screen-clouds choice changed this frame.
FramePlan plan_frame(std::uint32_t k, std::uint32_t strips, std::uint32_t face_size, bool flash, bool fast,
                     bool clouds_changed);

// The value-noise volume: 128^3 texels, x fastest, tiling every 32 cells.
std::uint8_t noise_texel(std::uint32_t x, std::uint32_t y, std::uint32_t z);
std::vector<std::uint8_t> noise_volume();

// The per-map cloud defaults (cover, darkness); cover -1 takes the cover
// from the skybox. `map` none without a current map.
std::pair<float, float> map_cloud_defaults(std::optional<std::string_view> map);

// A tunable's value: `key` (followed by a dot and the current map's name
// when `per_map`), else `default_value`.
using TuneFn = std::function<float(std::string_view key, bool per_map, float default_value)>;
// The tuning store's values.
float tuning_store(std::string_view key, bool per_map, float default_value);

// The sun light the sky follows: direction toward it and colour, largest channel 1.
struct SkySun {
  glm::vec3 toward{0, 1, 0};
  glm::vec3 colour{1, 1, 1};
};

// Everything one frame of the parameters reads besides the tunables.
struct SkyInputs {
  SkySun sun;
  float skybox_factor = 1;                 // skybox brightness x 2^-EV100 / 1.2
  std::optional<glm::vec3> map_fog;        // linear, when the map's fog is on
  climate::TimeOfDay tod;
  climate::Weather weather;
  const climate::ShowcasePreset* preset = nullptr;
  bool showcase_gate = false;
  std::optional<tune::BuiltinLook> look;
  std::optional<std::string_view> map;
  float elapsed = 0;                       // seconds
  std::uint32_t strips = 16;
  std::uint32_t counter = 0;               // the frame counter this frame
  float previous_flash = 0;                // last frame's big block
  bool screen_clouds = false;
};

// Kept between frames: the flashes begun so far and the frozen drift.
struct SkyMemory {
  std::uint32_t flashes = 0;
  std::optional<std::pair<std::uint32_t, float>> drift;  // strips, drift time
};

// Both blocks' common values (face, row and clouds left for the caller) and
// the rain strength given to the cloud package.
struct SkyFrame {
  SkyParams params;
  float rain = 0;
};
SkyFrame sky_params(const SkyInputs& in, const TuneFn& tune, SkyMemory& memory);

// The fog's sun glow: (sun colour, 0.012) when TARNWICK_SKYFOG is exactly
// "1" and the sky is dynamic, else zero.
glm::vec4 fog_glow(std::optional<std::string_view> skyfog_env, bool dynamic, glm::vec3 sun_colour);
// The glow onto every distance fog, held back while `SkyGate` says the
// settle gate is closed.
void sky_fog_glow(eng::World& world);

// The big cube's face size: 0 follows the preset (1024, or 384 under rain
// or snow); any other value is used as it is (small offscreen renders).
struct SkySize {
  std::uint32_t big = 0;
  std::uint32_t face(const climate::ShowcasePreset* preset) const;
};

struct SkyPlugin : eng::Plugin {
  std::uint32_t face_size = 0;  // SkySize::big
  bool face_cameras = false;    // SkyWritePath::face_cameras
  void build(eng::App& app) override;
};

}  // namespace atmos::sky
