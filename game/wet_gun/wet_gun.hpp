#pragma once
// Rain on the gun in hand: how wet the gun is and how hard it rains where
// the player stands, and a transparent wet layer over every view-model
// surface (one shared material for the gun, one for the arms) that darkens
// it as a water film does and adds the film's and the drops' reflections.
// Active only while a showcase climate preset is.
#include <array>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/render_plugin.hpp"

namespace weather::occlusion {
struct RainMap;
}

namespace wet_gun {

// The wet layer: a material of its own stages whose block holds `params`
// (wet, rain here, clock seconds modulo 1000, 1 for the arms) then `knobs`
// (beads, darkening, shine, running drops).
using WetLayer = eng::CustomMaterial;
inline constexpr std::string_view kWetGunVertexPath = "embedded://tarnwick/wet_gun.vert";
inline constexpr std::string_view kWetGunFragmentPath = "embedded://tarnwick/wet_gun.frag";
std::string_view wet_gun_vertex_source();
std::string_view wet_gun_fragment_source();

// A wet layer with these uniforms.
WetLayer make_wet_layer(const std::array<float, 4>& params, const std::array<float, 4>& knobs);
// The uniforms of a wet layer (zeros for a block of another size).
std::array<float, 8> wet_layer_uniforms(const WetLayer& layer);

// Resource.
struct Wetness {
  std::optional<eng::Handle<WetLayer>> gun, arms;
  float level = 0;  // how wet, 0..1
  float rain = 0;   // how hard it rains where the player stands; 0 when sheltered
};

// Markers: a view-model surface that has its layer; a layer entity.
struct Layered {};
struct Layer {};

// Whether the camera stands out in the rain: the rain map's cell under it
// holds a height below the camera's height + 0.3 m.
bool out_in_rain(const weather::occlusion::RainMap* map, glm::vec3 camera);
// One frame of the wetness: it climbs by dt x rain / 10 up to the square
// root of the rain while out in a rain above 0.02, else dries by dt / 75;
// `forced` (TARNWICK_GUNWET) sets the level, clamped to 0..1.
void step_wetness(Wetness& w, float dt, float storm_rain, bool out, std::optional<float> forced);

void update_gun_wetness(eng::World& world);
void reset_wetness(eng::World& world);
void attach_wet_layers(eng::World& world);
void update_wet_layers(eng::World& world);

struct WetGunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace wet_gun
