#pragma once
// Model lighting each frame: the light grid's intensity follows the night
// and the weather, and each player's gun in hand gets its own sun.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/app.hpp"
#include "game/player/process_wide.hpp"
#include "game/model_lighting/light_grid.hpp"

namespace atmos::climate {
struct Weather;
}

namespace model_lighting {

// Resource: the model-light wetness factor (1 when dry), written each frame
// by the grid's intensity step, the first of the model-lighting systems
// (ModelLightSet::Frame); read by the lamps of the gun in hand and the
// characters' probe shine.
struct ModelLightWetness {
  float factor = 1.0f;
  friend bool operator==(const ModelLightWetness&, const ModelLightWetness&) = default;
};
enum class ModelLightSet : std::uint8_t { Frame };
// The world's wetness factor; 1 in a world without it.
float model_light_wetness(const eng::World& world);

// A first-person switch: TARNWICK_FP_<name> when set ("0" off, anything else
// on), else `fallback`.
bool fp_env_switch(bool fallback, std::string_view name);

// 1 - 0.4 x wetness while a preset owns the weather, else 1.
float wetness_factor(const atmos::climate::Weather* weather);
// The probe's intensity for this frame, or none when it stays (within half
// a percent of its base).
std::optional<float> grid_intensity_update(float current, float base, float wetness, bool grid_off, float night);

// The sun among the directional lights (not the view model's own): the
// first that casts shadows, else the brightest (the last of equal ones).
struct SunCandidate {
  float illuminance = 0;
  bool shadows = false;
};
std::optional<std::size_t> pick_sun(std::span<const SunCandidate> lights);
// The smoothed visibility after a frame of dt seconds with `open` of five rays free.
float smooth_visibility(float visibility, int open, float dt);

// One of the six fill lights of a slot's gun in hand: the face of the
// ambient cube it stands for (+X, -X, +Y, -Y, +Z, -Z of the outside game's axes).
struct VmFill {
  std::uint64_t slot = 0;
  std::uint32_t face = 0;
};
// The cube the fill lights take at an eye: the cell's point cube times the
// grid's scale (black outside the box), every channel raised to `floor`.
AmbientCube fill_cube_at(const LightGrid& grid, glm::vec3 eye, float floor);
// `from` moved towards `to` by the share k.
AmbientCube smooth_cube(const AmbientCube& from, const AmbientCube& to, float k);
// The engine direction a fill light of a face shines along (into the face).
glm::vec3 fill_direction(std::uint32_t face);

// The guns' shine: the target o from the brightness at the first player's
// eye (none: no slot-0 camera or the switch off) against the open air, with
// g = p x night clamped to 0.001..1.
float shine_target(std::optional<glm::vec3> eye_light, float reference, float g);
// The smoothed shine after a frame: the first frame takes the target.
float smooth_shine(float s, float target, float dt);
// A gun's shine.w: polished metal (fresnel minimum above 2.9 or finish
// between 2.5 and 5.5) shines with the light alone, other guns also dim with
// the night and the reflection strength.
float gun_shine(float s, float p, float night, float wetness, bool polished);

// The system after the map load: answers its world::ModelLightingRequest by
// building the map's light grid (with it the flat ambient light is lowered to
// world::kGridLitAmbientShare of itself), or by dropping the previous map's
// grid when the map has none.
void answer_model_lighting(eng::World& world);

struct ModelLightingPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace model_lighting
