#pragma once
// Rain beds: two looping flat sounds under everything else while it rains,
// one heard in the open and one on a roof overhead, following the rain
// amount and how much open sky is around the listener.
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/weather/storm.hpp"

namespace weather::sound {

struct Bed {
  float level = 0.0f;
  bool outdoor = false;
};

// The fraction of the rain cells within 3 m of p that are open to the sky
// (1 without a map or without a cell that counts).
float open_fraction(const occlusion::RainMap* map, glm::vec3 p);

// One step of a bed's loudness toward its target (time constant 0.6 s).
float bed_level_step(float level, float rain, float open, bool outdoor, float dt);

// Every frame: makes the pair of beds when the map changes (the pair of the
// previous map goes first, so one pair at most is alive), then eases and
// applies their volumes.
void update_rain_beds(eng::World& world);

}  // namespace weather::sound
