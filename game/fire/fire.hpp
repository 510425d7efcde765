#pragma once
// Fires of the map's placed effects: a process-wide list that the map-effect
// code fills by effect name, a pool of flickering point lights near the
// camera, the smoke-light list the effect lighting reads, the sparks that
// rise from them (embers.cpp) and the night look (night.cpp), and the
// forced-off state the three read.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "game/tune/tunable.hpp"

namespace eng {
class World;
}

namespace fire {

struct At {
  glm::vec3 position{0.0f};
  friend bool operator==(const At&, const At&) = default;
};
struct Entity {
  eng::Entity entity;
  friend bool operator==(const Entity&, const Entity&) = default;
};
// Where a fire is: a fixed world point or an entity's world translation.
using FireSource = std::variant<At, Entity>;

struct FireEntry {
  FireSource source;
  float fire_class = 2;  // 1 small, 2 medium, 3 large
  float phase = 0;       // 0..100
  std::uint32_t map = 0;  // the map change counter when it was added
};

// One fire as the lights and embers see it this frame.
struct FirePoint {
  glm::vec3 position{0.0f};
  float fire_class = 2;
  float phase = 0;
};

// A fire light as the effect smoke sees it: colour includes intensity and the smoke factor.
struct SmokeLight {
  glm::vec3 position{0.0f};
  float range = 0;  // metres
  glm::vec3 color{0.0f};
};

// Resource: the fires the map's effects placed, for the fire lights and the
// embers (the fire plugin inserts it; the map effects fill it).
struct FireList {
  std::vector<FireEntry> entries;
};
// Resource: the fire lights as the effect smoke sees them, replaced every
// frame by the fire lights.
struct SmokeLights {
  std::vector<SmokeLight> lights;
};
// Resource: the night ambient factor (1 by day), written by the night look
// and read by the character look, the wet look and the model lighting.
struct NightAmbient {
  float factor = 1.0f;
};

// The fire class an effect name gives (1 small, 2 medium, 3 large), none when it is no fire.
std::optional<float> fire_class_of(std::string_view effect_name);
// Registers a placed effect as a fire when its name says so; the previous
// map's fires are dropped on the first registration after a map change.
void fire_effect_light_class(FireList& list, std::string_view effect_name, const FireSource& source);
// The current map's fires, in list order; fires whose entity is gone are skipped.
std::vector<FirePoint> fire_list_collect(const eng::World& world);

// Resource: while `off`, the fires give no light and no embers and the
// night look stays away, for comparison pictures; without it they show.
struct FiresForcedOff {
  bool off = false;
  bool operator==(const FiresForcedOff&) const = default;
};
// Whether the fires show: not while FiresForcedOff is off.
bool fires_shown(const eng::World& world);

// The fire smoke lights of this frame (none in a world without them).
const std::vector<SmokeLight>& fire_smoke_lights(const eng::World& world);

// Marker of a pooled fire-light entity.
struct FireLight {};

// One fire light's look at clock t (seconds): i its rank by distance, with
// `shadowed` lights held still.
struct FireLightLook {
  glm::vec3 position{0.0f};
  float range = 0, radius = 0;
  glm::vec3 color{0.0f};
  float intensity = 0;
  bool shadows = false;
};
FireLightLook fire_light_look(const FirePoint& fire, std::size_t i, std::size_t n_shadow, float strength, double t);
// The fires that get lights: within 60 m, nearest first (stable), at most n.
std::vector<FirePoint> nearest_fires(std::vector<FirePoint> fires, glm::vec3 eye, float max_distance, std::size_t n);

// A tunable clamped to its declared range; its default when it is not a number.
float tune_clamped(const tune::Tunable& t);
// The world position of the main camera when exactly one entity carries the marker.
std::optional<glm::vec3> single_main_camera(const eng::World& world);

// The night ambient factor (1 by day, and in a world without it).
float night_ambient_factor(const eng::World& world);

struct FirePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Systems (public for tests).
void fire_lights(eng::World& world);
void fire_embers(eng::World& world);
void night_look(eng::World& world);

}  // namespace fire
