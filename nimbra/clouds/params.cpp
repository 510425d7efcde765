/*
 * Turns quality level, target size, tuned values and sky state into the parameter block for the
 * cloud march. A level picks a row, the row gives a default resolution and step count, and the
 * resolution gives the image size. The screen block is packed first; each cube face's block is a
 * copy of it with fewer steps and its own size. Nothing is kept between calls here.
 */
#include "nimbra/clouds/params.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "nimbra/tune.hpp"

namespace nimbra::clouds {

namespace {

// NaN becomes the low bound, since std::clamp would pass it through.
float clamp_to(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

std::uint32_t saturating_u32(double v) {
  // Written as a negation so that NaN also gives 0; casting NaN or an out-of-range value to an
  // integer is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

int quality_level(float tuned) {
  if (std::isnan(tuned)) return 0;
  return static_cast<int>(std::clamp(std::round(tuned), 0.0f, 3.0f));
}

// Level 0 gets the same row as level 1, so a caller that wants 0 to mean off must test the level
// itself.
Quality quality_row(int level) {
  switch (level) {
    case 3:
      return {3, 1440, 0.75f, 112, 1.0f, 4.5f};
    case 2:
      return {2, 960, 0.5f, 96, 0.85f, 2.8f};
    default:
      return {1, 640, 0.3f, 40, 0.0f, 1.1f};
  }
}

// A 2560-wide target on the lowest row gives min(640 / 2560, 0.3) = 0.25; a 64-wide one gives 0.3.
float default_resolution(const Quality& row, std::uint32_t width) {
  return std::min(row.width_cap / static_cast<float>(std::max(width, 1u)), row.scale_cap);
}

glm::uvec2 clouds_size(glm::uvec2 target, float resolution) {
  const std::uint32_t width = std::max(target.x, 1u), height = std::max(target.y, 1u);
  const float r = clamp_to(resolution, 0.125f, 1.0f);
  // Rounds up: 64 x 32 at 0.3 is 19.2 x 9.6, so 20 x 10.
  const auto side = [&](std::uint32_t n) { return std::max(1u, saturating_u32(std::ceil(static_cast<float>(n) * r))); };
  return {side(width), side(height)};
}

CloudTunables read_cloud_tunables() {
  CloudTunables t;
  t.density = clamp_to(nimbra_tune_get("clouds.density", 1.0f), 0.0f, 4.0f);
  t.erosion = clamp_to(nimbra_tune_get("clouds.erosion", 1.0f), 0.0f, 2.0f);
  t.ambient = clamp_to(nimbra_tune_get("clouds.ambient", 0.45f), 0.0f, 4.0f);
  t.debug = nimbra_tune_get("clouds.debug", 0.0f);
  t.cirrus = clamp_to(nimbra_tune_get("clouds.cirrus", 0.5f), 0.0f, 1.0f);
  t.alto = clamp_to(nimbra_tune_get("clouds.alto", 0.35f), 0.0f, 1.0f);
  t.evolve = clamp_to(nimbra_tune_get("clouds.evolve", 1.0f), 0.0f, 10.0f);
  t.light = clamp_to(nimbra_tune_get("clouds.light", 2.8f), 0.0f, 4.0f);
  t.shadow = clamp_to(nimbra_tune_get("clouds.shadow", 2.0f), 0.0f, 8.0f);
  return t;
}

glm::vec3 bolt_direction(glm::vec3 bolt_dir) {
  const float len = glm::length(bolt_dir);
  // Zero, NaN and infinite lengths fall back to straight up, which keeps the division finite.
  if (!(len > 0.0f) || !std::isfinite(len)) return {0, 1, 0};
  return bolt_dir / len;
}

CloudParams screen_params(const FrameInputs& in, const SkyValues& sky, const CloudTunables& t, const Quality& row) {
  CloudParams p;
  p.world_from_clip = glm::inverse(in.clip_from_world);
  p.prev_clip_from_world = in.prev_clip_from_world;
  p.camera = {in.camera_position, static_cast<float>(in.frame)};
  p.key_dir = {sky.key_dir, sky.night};
  p.key_color = {sky.key_color, sky.darkness};
  p.wind = {sky.drift, sky.cover, sky.tops};
  p.look = {t.density, t.erosion, sky.fog ? 1.0f : 0.0f, static_cast<float>(row.steps)};
  p.horizon = {sky.horizon, sky.storm};
  p.size = {static_cast<float>(in.size.x), static_cast<float>(in.size.y), in.reuse ? 1.0f : 0.0f, 0.0f};
  p.grade = {sky.grade, t.light};
  p.flash = {bolt_direction(sky.bolt_dir), sky.flash};
  p.shape = {row.detail, row.sharpness, t.erosion, t.shadow};
  p.tune = {t.ambient, t.debug, in.elapsed, 0.0f};
  p.layers = {t.cirrus, t.alto, t.evolve, 0.0f};
  return p;
}

CloudParams cube_params(const CloudParams& screen, const Quality& row, std::uint32_t face) {
  CloudParams p = screen;
  // Half the row's steps but at least 32: 112 gives 56, while 40 gives 32 rather than 20.
  p.look.w = std::max(0.5f * static_cast<float>(row.steps), 32.0f);
  // A zero z turns reuse off even when the screen block has it on; w carries the face index.
  p.size = {256.0f, 256.0f, 0.0f, static_cast<float>(face)};
  return p;
}

}  // namespace nimbra::clouds
