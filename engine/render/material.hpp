#pragma once
// Material parameters shared by the renderer and the material assets.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {

// AlphaToCoverage needs multisampling; without it, it cuts like Mask.
enum class AlphaModeKind : std::uint8_t { Opaque, Mask, Blend, Premultiplied, Add, Multiply, AlphaToCoverage };

struct AlphaMode {
  AlphaModeKind kind = AlphaModeKind::Opaque;
  float cutoff = 0.5f;  // Mask only: fragments with alpha below it are discarded

  static AlphaMode opaque() { return {}; }
  static AlphaMode mask(float cutoff) { return {AlphaModeKind::Mask, cutoff}; }
  static AlphaMode blend() { return {AlphaModeKind::Blend}; }
  static AlphaMode premultiplied() { return {AlphaModeKind::Premultiplied}; }
  static AlphaMode add() { return {AlphaModeKind::Add}; }
  static AlphaMode multiply() { return {AlphaModeKind::Multiply}; }
  static AlphaMode alpha_to_coverage() { return {AlphaModeKind::AlphaToCoverage}; }
  // Drawn after the opaque pass, sorted back to front, without depth writes.
  bool transparent() const {
    return kind != AlphaModeKind::Opaque && kind != AlphaModeKind::Mask && kind != AlphaModeKind::AlphaToCoverage;
  }
  friend bool operator==(const AlphaMode&, const AlphaMode&) = default;
};

// Which faces are culled: none draws both sides.
enum class CullMode : std::uint8_t { None, Front, Back };

// The scalar part of the standard physically based material. Colours are linear.
struct StandardMaterialParams {
  glm::vec4 base_color{1, 1, 1, 1};
  glm::vec3 emissive{0, 0, 0};  // linear radiance added after lighting (before exposure)
  float metallic = 0.0f;
  float perceptual_roughness = 0.5f;
  float reflectance = 0.5f;  // maps to a dielectric F0 of 0.16 * reflectance^2
  float occlusion_strength = 1.0f;
  float lightmap_exposure = 1.0f;  // multiplies the lightmap's texels
  float normal_map_scale = 1.0f;
  AlphaMode alpha_mode;
  CullMode cull_mode = CullMode::Back;
  // Back faces are lit with the normal turned towards the viewer.
  bool double_sided = false;
  float depth_bias = 0.0f;  // constant depth offset in depth-buffer units
  bool unlit = false;
  bool fog_enabled = true;
  bool flip_normal_map_y = false;
};

}  // namespace eng
