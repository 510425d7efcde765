#pragma once
// Gun surfaces: the material-name rules that sort a gun model's surfaces
// into weapon, mastery-finish, lens and crosshair surfaces, the lens
// geometry, the gun-look switch, the components the gun-model builder puts
// on mesh entities, and the two gun materials (camo detail over the
// standard material, and the reflex sight's dot).
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/render_plugin.hpp"

namespace gunmodel {

// The texture name hash of a material's detail map.
inline constexpr std::uint32_t kDetailMapHash = 0xEB529B4D;

struct GunSurface {};
struct ScopeCrosshair {};
struct ScopeLens {};
struct LensGeom {
  std::optional<std::uint32_t> bone;
  glm::vec3 centre{0};
  float radius = 0;
  friend bool operator==(const LensGeom&, const LensGeom&) = default;
};
struct ReflexDot {
  eng::Handle<eng::Image> dot;
  std::optional<eng::Handle<eng::Image>> grain;
  glm::vec2 dot_scale{25.0f, 25.0f};
  std::uint8_t shape = 0, colour = 0, size = 0;
};

const drelk::MaterialAsset* zone_material(const drelk::Zone& zone, std::size_t asset);

bool material_takes_camo(const drelk::Zone& zone, std::size_t asset);
bool material_takes_mastery_finish(const drelk::Zone& zone, std::size_t asset);
// Lens rule (crosshair false) or crosshair rule; the model name only goes
// into the TARNWICK_LENSDEBUG line.
bool lens_material_match(const drelk::Zone& zone, std::size_t asset, std::string_view model, bool crosshair);
LensGeom lens_geometry(const drelk::XModelAsset& model, std::size_t surface);

// TARNWICK_GUNLOOK read once: "harnak" in any case is the base game's look.
bool gun_look_improved();
bool gun_look_improved_from(std::optional<std::string_view> value);

// Camo modes (the z of `scale`).
enum class CamoMode : std::uint8_t {
  BaseCamo = 0, GrenmarkCamo = 1, GrenmarkGold = 2, Platinum = 3, Gold = 4, Diamond = 5, Custom = 6, CustomMasked = 7,
};

// The camo extension's values. The block (set 2, binding 0) holds scale,
// env, shine, look and micro in that order; the textures follow at bindings
// 1 to 4: detail, specular, probe (cube), color. An absent image binds the
// renderer's neutral image.
struct CamoDetail {
  glm::vec4 scale{0};
  std::optional<eng::Handle<eng::Image>> detail, specular, probe;
  glm::vec4 env{0}, shine{0}, look{1, 1, 0, 1};
  std::optional<eng::Handle<eng::Image>> color;
  glm::vec4 micro{0};
};

inline constexpr std::string_view kCamoShaderPath = "embedded://tarnwick/camo.frag";
std::string_view camo_shader_source();
using CamoMaterial = eng::ExtendedMaterial;
CamoMaterial make_camo_material(eng::StandardMaterial base, const CamoDetail& detail);
// The values back out of a camo material's block (images not included).
CamoDetail camo_detail_of(const CamoMaterial& material);
// Sets the strength of the gun's reflection (shine.w) in the material's block.
void set_camo_shine_strength(CamoMaterial& material, float strength);

}  // namespace gunmodel
