#pragma once
// The soldiers' look material: every dressed mesh part of a soldier model
// (marked Worn) gets the standard material extended by the look block,
// drawn by the look shader, which sorts each pixel into skin, cloth and
// hard gear and adds the base game's own model specular. Decisions are
// made once per source material and match; tuning, the nearest reflection
// probe and the developer A/B switch are applied to all looks at once.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/entity.hpp"
#include "engine/render/material.hpp"

namespace eng {
class Commands;
class World;
struct ExtendedMaterial;
struct Image;
}  // namespace eng

namespace character_look {

// On a mesh entity that still has its standard material and wants a look.
struct Worn {};

// Resource: the look's view mode, TARNWICK_CHARLOOK in ASCII lower case
// (empty when unset), read when the look's plugin is built; a harness that
// sets the mode itself inserts it before. Read, never written, by the
// systems that mark soldiers' meshes and by the look's own.
struct ViewMode {
  std::string mode;
};
// TARNWICK_CHARLOOK now, in ASCII lower case; empty when unset.
std::string view_mode_from_env();
// The world's view mode; empty without the look's plugin.
const std::string& charlook_view_mode(const eng::World& world);
// False when the view mode is "off".
bool charlook_enabled(const eng::World& world);
bool charlook_enabled_for(std::string_view view_mode);
// Queues Worn on every entity unless the look is off (in `view_mode`, or
// the world's).
void charlook_mark_entities(std::string_view view_mode, eng::Commands& commands, std::span<const eng::Entity> entities);
void charlook_mark_entities(const eng::World& world, eng::Commands& commands, std::span<const eng::Entity> entities);

// The developer view code of a view mode: "mask" 1, "wipe" 3, "bands" 4,
// "added" 5, "sun" 6, anything else 0 (2, the standard material, is the
// A side of "ab").
float view_code_of(std::string_view view_mode);

// The tunables in the order the look block takes them, then the view code.
struct Tuning {
  std::array<float, 14> values{};
  friend bool operator==(const Tuning&, const Tuning&) = default;
};
Tuning charlook_tuning(std::string_view view_mode);

// The look block (set 2, binding 0, std140), then the specular map
// (binding 1) and the reflection probe (binding 2, cube).
struct LookBlock {
  glm::vec4 class_{0};  // skin allowed, gear allowed, specular bound, view code
  glm::vec4 skin{0};    // scatter colour, scatter strength
  glm::vec4 cloth{0};   // sheen, sheen roughness, gear reflection, skin's second highlight
  glm::vec4 extra{0};   // wrap, shade lift, wipe position, base game specular strength
  glm::vec4 env{0};     // fresnel min, max, power, sun glint
  glm::vec4 shine{0};   // probe bound, probe's last mip, probe exposure, open air
  glm::vec4 more{0};    // flat ambient kept, eye highlight shell, fresnel cap, 0
};
inline constexpr std::string_view kLookShaderPath = "embedded://tarnwick/character_look.frag";
std::string_view character_look_shader_source();

// The decision for one source material.
struct Verdict {
  bool look = false;
  float skin = 0, gear = 0;
  bool eye = false;  // an eye highlight shell
  friend bool operator==(const Verdict&, const Verdict&) = default;
};
// From the lower-case material and technique-set names, the alpha mode and
// whether the material is unlit.
Verdict look_verdict(std::string_view name, std::string_view technique, eng::AlphaModeKind alpha, bool unlit);
// "None" or "Some((s, g))".
std::string verdict_text(const Verdict& v);

// Block values from the tuning (view code, skin, cloth, extra, more.x, more.z).
void apply_tuning(LookBlock& block, const Tuning& tuning, float wipe);
// TARNWICK_CHARLOOK_WIPE as a number, 0.5 when unset or not a number.
float wipe_position(std::optional<std::string_view> text);

// The "ab" view: whether the look (not the standard material) shows at
// `now` seconds with TARNWICK_SHOT_LATE of `late` seconds.
bool ab_look_shown(double now, double late);
// What the probe's shine vector is made of.
struct ShineInputs {
  float last_mip = 0;         // of the probe nearest the camera
  bool showcase = false;      // a showcase climate preset is active
  float sky_exposure = 1;     // the daylight's showcase sky exposure (counts only with a preset)
  float night = 1;            // the night ambient factor, 1 by day
  float weather_dimming = 1;  // 1 - 0.4 x the weather's wetness, 0.6..1
  float open_air = 0;         // the light grid's open-air brightness, 0 without a grid
};
// (probe bound, its last mip, its exposure, the open air's light).
glm::vec4 probe_shine(const ShineInputs& in);
// Whether new probe values differ enough from the last ones to rewrite the looks.
bool shine_moved(const glm::vec4& last, const glm::vec4& now);

struct IdHash {
  std::size_t operator()(eng::AssetId id) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t{id.generation} << 32) | id.index);
  }
};

struct Looks {
  std::optional<eng::Handle<eng::Image>> probe;
  glm::vec4 shine{0};
  // source standard material -> its look, or none for no look
  std::unordered_map<eng::AssetId, std::optional<eng::Handle<eng::ExtendedMaterial>>, IdHash> cache;
  bool tuned = false;
  Tuning tuning;
};

// The last of the looks' post-update systems: drops the side records of
// materials gone from the store.
void charlook_prune_registry(eng::World& world);

struct CharacterLookPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace character_look
