#pragma once
// The scope overlays of sniper-style weapons: the style chosen by the
// setting cg_scopestyle ("classic", "lens" or "3d"), the classic picture
// over each local player's view, the lens (a magnified view drawn by a
// second camera into a render target, shown in a circle in the middle of
// the screen) and the hiding of the first-person gun while a picture
// covers the view. The pure rules are free functions; the systems are
// registered by scope_lens_register.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/frame.hpp"
#include "game/ui/scope/scope_camera.hpp"

#include "game/settings/settings.hpp"

namespace ui::scope {

// The root node of one slot's classic picture.
struct Scope {
  std::uint64_t slot = 0;
};
// The image node showing the overlay picture of a slot.
struct ScopePicture {
  std::uint64_t slot = 0;
};
// The lens node (one, for slot 0).
struct Lens {};

// The lens material's values: params (x 1 when the overlay picture is laid
// over the lens, y the lens fade), the lens camera's picture and the overlay.
struct ScopeLensMaterial {
  glm::vec4 params{0, 0, 0, 0};
  eng::render::ImageId view;
  eng::render::ImageId overlay;
  eng::render::MaterialId material;  // the UI material made of them
};

struct ScopeLensTarget {
  eng::render::ImageId image;
};
// The lens camera stays active until this time (real seconds since start,
// not the game clock the settle gate holds) after it was made.
struct ScopeWarmup {
  float until = 0;
};

inline constexpr std::string_view kScopeLensShaderPath = "embedded://tarnwick/scope_lens.frag";
std::string_view scope_lens_shader_source();

// The settings record's typed cg_scopestyle (with TARNWICK_SCOPE over it).
using ScopeStyle = settings::ScopeStyle;

// The part of the window a slot's root covers with 2 to 4 local players
// (x0, y0, x1, y1 as fractions); none with one player or an unknown slot.
std::optional<std::array<float, 4>> split_scope_rect(std::uint32_t players, std::uint64_t slot);

// One slot's weapon as the overlay sees it.
struct SlotWeapon {
  bool overlay = false;  // the weapon record names an overlay material
  bool foreign = false;  // an optional game's weapon
  float aim = 0;
};
// What one slot shows this frame.
struct SlotDecision {
  bool picture_wanted = false;  // resolve the overlay material for the classic picture
  bool hide_gun = false;
  bool lens = false;  // slot 0 only
};
// picture_off: lens or 3D style with one local player; lens_style: lens
// style with one local player; picture_resolved: the classic picture's
// material resolved; fly: the fly camera is on (slot 0).
SlotDecision decide_slot(std::uint64_t slot, const std::optional<SlotWeapon>& weapon, bool picture_off,
                         bool lens_style, bool picture_resolved, bool fly);
// Height of the picture in percent of its root (480 units are 100%) and its aspect ratio.
std::pair<float, float> picture_size(float overlay_width, float overlay_height);
// The lens material's params for the aim fraction.
glm::vec4 lens_params(bool picture, float aim);
// The lens camera's vertical field of view (radians) for a zoom in degrees.
float lens_camera_fov(float zoom_degrees);
// Record names of the optional games start with these.
bool foreign_weapon(std::string_view name);

// Adds the scope's systems (and the lens shader) to the app.
void scope_lens_register(eng::App& app);

}  // namespace ui::scope
