#pragma once
// The hub's background life from the training level's own entities: the
// helicopter flying its looping route and the road traffic (vehicles.hpp,
// traffic.hpp), the workers and the obstacle-course recruits (people.hpp).
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/random.hpp"
#include "drelk/entity/entity.hpp"
#include "engine/core/world.hpp"
#include "game/hq/ambient/vehicles.hpp"

namespace hq::ambient {

// Resource: the ambient life's random source (any uniform source will do),
// put in by its first draw.
struct AmbientRng {
  ::base::ChaCha12Rng rng{0x6875625f6c696665ull};
};

struct HelicopterPlan {
  std::string model;
  std::vector<PathNode> path;  // the vehicle itself, then its node chain
  float start_speed = 0;       // m/s
};
// The first script_vehicle of type "blackhawk" with a model, an origin and a
// target whose path has at least three nodes.
std::optional<HelicopterPlan> helicopter_plan(std::span<const drelk::MapEntity> entities);

// Once on entering the hub's match, after the figures.
void spawn_hub_ambient(eng::World& world);
// Every frame while the hub runs.
void drive_vehicles(eng::World& world);
void spawn_road_traffic(eng::World& world);

}  // namespace hq::ambient
