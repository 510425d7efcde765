#pragma once
// Lamps for the gun in hand: the four nearest of the map's own lamps that
// the eye can see light the view model, on its render layer.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"

namespace vm_lights {

// One of the map's primary lights in engine units.
struct MapLamp {
  bool spot = false;
  float outer = 0, inner = 0;  // spot half-angles (radians); 0 for an omni light
  glm::vec3 position{0};       // metres
  glm::vec3 direction{0, -1, 0};
  glm::vec3 colour{0};         // linear, as stored
  float range = 0;             // metres
};

// The spot (kind 2) and omni (kind 3) lights with a radius, in list order.
std::vector<MapLamp> map_lamps(std::span<const drelk::ComPrimaryLight> lights);

// The debug line of one lamp of the list: its place in metres and in the
// outside game's inches, colour, range, kind and direction (in inches' axes).
std::string lamp_line(const MapLamp& lamp);

// Up to four lamps within range of the eye that it can see, nearest first;
// `blocked` tells whether a ray from the eye towards a lamp, `length` long, hits.
std::vector<std::size_t> choose_lamps(std::span<const MapLamp> lamps, glm::vec3 eye,
                                      const std::function<bool(glm::vec3 dir, float length)>& blocked);

// A lamp's light: its colour over its largest channel and the intensity.
struct LampLight {
  glm::vec3 colour{1};
  float intensity = 0;
};
LampLight lamp_light(const MapLamp& lamp, float wetness);

// Marker of the eight lamp lights.
struct VmLamp {};

// Each frame (Update, the Present phase, after the models' lighting): the
// lamp lights of the gun in hand placed at the map's lamps nearest the view.
void update_vm_lamps(eng::World& world);

struct VmLightsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace vm_lights
