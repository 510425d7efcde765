#pragma once
// Shadows for the lightmapped world: contact shadows toward the sun on
// every camera that wants them and, on a showcase map's own row, shadows of
// moving characters from up to eight of the map's lamps. A lamp shadow is a
// real point or spot light with a shadow map at so small a power that it
// lights almost nothing; the world's surface shader knows such lights by
// their power (lamp_shade in the shadows shader) and uses their maps only to
// take baked light away where a character stands between lamp and surface.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "game/settings/settings.hpp"
#include "game/showcase_shadow_shader/shadows_shader.hpp"

namespace showcase_shadows {

// The power (lumens) of a shadow-casting lamp light at full weight.
inline constexpr float LAMP_MARK = 0.01f;

// On each lamp light.
struct LampShadow {
  std::optional<std::uint32_t> lamp;  // into the lamp list; none: the light is free
  float fade = 0;                     // 0..1, how far it has faded in
  bool spot = false;                  // else an omni light
};

// The map change whose lamp list has lamps (0: none yet, or an empty list):
// the lamp shadows write it when they build the list, and the layers that
// let the camera and the skinned meshes see the lamp lights' shadows follow it.
struct LampsBuiltFor {
  std::uint32_t map_changes = 0;
};

// One of the map's lamps, engine units.
struct Lamp {
  bool spot = false;
  float outer_angle = 0, inner_angle = 0;  // radians, spots only
  glm::vec3 position{0};
  glm::vec3 direction{0, -1, 0};  // the way it shines
  glm::vec3 colour{0};            // linear, over its largest channel
  float peak = 0;                 // the largest channel before that
  float range = 0;                // metres
};

// The spot (kind 2) and omni (kind 3) lights with a radius, in list order.
std::vector<Lamp> lamp_list(std::span<const drelk::ComPrimaryLight> lights);

// What the upgrades are decided from.
struct Gate {
  bool own_row = false;                    // a showcase row of the map itself is active
  settings::ShadowQuality shadows = settings::ShadowQuality::High;  // r_shadows
  float all_maps = 1.0f;                   // the "shadows.all_maps" tunable
  std::uint32_t local_players = 1;
};
// Contact shadows (and the sun's upgrades) are on.
bool shadow_upgrades_enabled(const Gate& g);
// Lamp shadows are wanted: the map's own row only, whatever "shadows.all_maps" says.
bool lamps_wanted(const Gate& g);
// The number of shadow-casting lamps from the "shadows.lamps" tunable: 0..8.
std::uint32_t lamp_count(float tunable);

// The first `n` lamps by score among those a character is within range + 1 m
// of and the camera within range + 2 m of; ties keep list order.
std::vector<std::size_t> choose_lamps(std::span<const Lamp> lamps, glm::vec3 camera,
                                      std::span<const glm::vec3> characters, std::uint32_t n);
// A fade moved toward its target (0 or 1) by 2 per second, stopping there.
float fade_toward(float fade, float target, float dt);
// A lamp light's power (lumens): really lit with `lamp_vis`, the debug mark
// with `lamp_debug`, else its fade times the mark times the strength.
float lamp_power(float fade, float strength, float range, bool lamp_vis, bool lamp_debug);

// Apply: the sun's soft and contact shadows and the lamps' shadows and
// layers set each frame (Update, the Present phase), after the frame's
// embers and puddles and before the ocean; the HUD comes before it.
enum class ShowcaseShadowSet : std::uint8_t { Apply };

struct ShowcaseShadowsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace showcase_shadows
