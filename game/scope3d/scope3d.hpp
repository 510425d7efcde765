#pragma once
// The three-dimensional scope: with cg_scopestyle "3d" and one local
// player, the lens parts of the gun in hand get a glass material showing a
// second camera's picture (the scope camera looking along the gun's axis
// with a narrow field of view), with its own reticle and a dark rim outside
// the eye's reach; the main view gets a depth-of-field blur while aiming,
// the gun moves forward by the eye relief and its crosshair parts hide.
#include <optional>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/scope3d/scope_camera.hpp"
#include "game/weapons/scope_aim.hpp"
#include "game/weapons/stats.hpp"

namespace scope3d {

// The glass: a custom material whose block holds params (x fade, y reticle
// kind 1 duplex or 2 chevron, z image scale, w reach), axis (xyz the scope's
// axis in world space) and lens (xy centre, z radius, w ring; all zero when
// not fitted), and whose texture is the scope camera's picture.
using ScopeGlass = eng::CustomMaterial;
inline constexpr std::string_view kScopeGlassShaderPath = "embedded://tarnwick/scope3d.frag";
std::string_view scope_glass_shader_source();

// On a lens part while it wears the glass: its own material.
struct Unglazed {
  eng::Handle<eng::StandardMaterial> material;
};

struct ScopeView {
  eng::Handle<eng::Image> image;  // 768 x 768, RGBA 16-bit float
  eng::Handle<ScopeGlass> material;
  float warm_until = 0;
};

struct GlassValues {
  glm::vec4 params{0, 1, 2.5f, 0};
  glm::vec4 axis{0, 0, -1, 0};
  glm::vec4 lens{0, 0, 0, 0};
  friend bool operator==(const GlassValues&, const GlassValues&) = default;
};
ScopeGlass make_scope_glass(const GlassValues& values, eng::Handle<eng::Image> view);
GlassValues glass_values_of(const ScopeGlass& glass);

// ACOG or sniper scopes: an overlay material, or none and "acog" in the name.
bool eligible_weapon(const weapons::WeaponStats* record);
// Above half aim with the style active on an eligible weapon.
bool scope_shown(bool active, const weapons::WeaponStats* record, float ads);
float scope_fade(bool shown, float ads);

// A lens part's candidate (xy its centre off the axis, z its radius, w the
// ring), in tangent units as the eye at `eye` sees it; none when the part is
// scaled to nothing or lies behind the eye.
std::optional<glm::vec4> scope_lens_fit(const glm::mat4& m, glm::vec3 centre, float radius, glm::vec3 eye,
                                        glm::vec3 n, glm::vec3 sr, glm::vec3 su, float ring);

// The ring tunable while shown (0.55 to 1.5), else 0.86.
float scope_ring(bool shown, const weapons::WeaponStats* record);

// One frame's picture: the glass and the scope camera's field of view (radians).
struct ScopeFrame {
  GlassValues glass;
  float camera_fov = 0;
};
// `record` may be null when not shown; `fitted` is the winning candidate;
// main_fov is the player's field of view (degrees) and `scaling` the aimed-view scaling flag.
ScopeFrame scope_frame(bool shown, const weapons::WeaponStats* record, float ads, bool axis_known, glm::vec3 n,
                       const std::optional<glm::vec4>& fitted, float main_fov, bool scaling);

// The depth-of-field strength: b * a^2 against the script's blur.
float scope_blur_strength(bool active, bool eligible, float ads, std::optional<float> env_blur, float script_blur);

void scope3d_register(eng::App& app);

// Moves the view model forward by the eye relief while aiming a scope;
// after the view models are posed (their plugin orders it).
void scope3d_eye_relief(eng::World& world);

}  // namespace scope3d
