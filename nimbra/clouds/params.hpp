#pragma once
// What the clouds march reads each frame, worked out on the CPU: the
// quality row, the size of the clouds image, and the 320-byte uniform
// block filled from the camera, the sky description and the tunables.
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace nimbra::clouds {

// The march shader's uniform block (std140: every field 16-byte aligned).
struct CloudParams {
  glm::mat4 world_from_clip{1.0f};
  glm::mat4 prev_clip_from_world{1.0f};
  glm::vec4 camera{0.0f};     // xyz position, w frame number
  glm::vec4 key_dir{0.0f};    // xyz toward the key light, w night amount
  glm::vec4 key_color{0.0f};  // rgb, w darkness
  glm::vec4 wind{0.0f};       // xy drift (m), z cover, w extra top height (m)
  glm::vec4 look{0.0f};       // x density, y erosion, z fog flag, w march steps
  glm::vec4 horizon{0.0f};    // rgb, w storm amount
  glm::vec4 size{0.0f};       // xy output size, z 1 when last frame may be reused, w cube face
  glm::vec4 grade{0.0f};      // rgb sky grade, w key light multiplier
  glm::vec4 flash{0.0f};      // xyz unit direction to the bolt, w flash brightness
  glm::vec4 shape{0.0f};      // x detail weight, y edge sharpness, z wispiness, w self-shadowing
  glm::vec4 tune{0.0f};       // x sky light on the clouds, y debug view, z elapsed seconds
  glm::vec4 layers{0.0f};     // x cirrus, y altocumulus, z speed of shape change
};
static_assert(sizeof(CloudParams) == 320);

// One row of the quality table.
struct Quality {
  int q = 2;
  float width_cap = 960;
  float scale_cap = 0.5f;
  int steps = 96;
  float detail = 0.85f;    // shape.x
  float sharpness = 2.8f;  // shape.y
};

// clouds.quality rounded (halves away from zero) and clamped to 0..3.
int quality_level(float tuned);
// The row for a level; 0 uses row 1.
Quality quality_row(int level);

// The clouds image size for a camera target of `target` pixels (0 counts as
// 1) at scale `resolution` (clamped to 0.125..1).
glm::uvec2 clouds_size(glm::uvec2 target, float resolution);
// The default scale: min(W / width, S).
float default_resolution(const Quality& row, std::uint32_t width);

// The look values both sky descriptions carry (drift and tops in metres).
struct SkyLook {
  glm::vec2 drift{0.0f};
  glm::vec3 key_dir{0, 1, 0};
  glm::vec3 key_color{1, 1, 1};
  float night = 0.0f;
  float cover = 0.5f;
  float darkness = 0.0f;
  float tops = 0.0f;
  float flash = 0.0f;
  glm::vec3 bolt_dir{0, 1, 0};
  glm::vec3 horizon{0.0f};
  glm::vec3 grade{1, 1, 1};
};

// The sky values the clouds read, from either sky description.
struct SkyValues : SkyLook {
  float storm = 0.0f;
  bool fog = false;
};

// The tunables, read with their defaults and clamped.
struct CloudTunables {
  float density = 1.0f;
  float erosion = 1.0f;
  float ambient = 0.45f;
  float debug = 0.0f;
  float cirrus = 0.5f;
  float alto = 0.35f;
  float evolve = 1.0f;
  float light = 2.8f;
  float shadow = 2.0f;
};
CloudTunables read_cloud_tunables();

// The per-frame inputs of the screen block besides the sky and tunables.
struct FrameInputs {
  glm::mat4 clip_from_world{1.0f};
  glm::mat4 prev_clip_from_world{1.0f};
  bool reuse = false;  // a stored matrix and no resize this frame
  glm::vec3 camera_position{0.0f};
  std::uint32_t frame = 0;
  glm::uvec2 size{1, 1};
  float elapsed = 0.0f;  // seconds, wrapped
};

CloudParams screen_params(const FrameInputs& in, const SkyValues& sky, const CloudTunables& t, const Quality& row);
// The cube block: the screen block with half the steps (at least 32), a
// 256 x 256 face and face `face`.
CloudParams cube_params(const CloudParams& screen, const Quality& row, std::uint32_t face);

// bolt_dir normalised, or straight up when it has no direction.
glm::vec3 bolt_direction(glm::vec3 bolt_dir);

}  // namespace nimbra::clouds
