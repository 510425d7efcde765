#pragma once
// The objective modes' models: a zone model shown under an entity, replacing
// what it showed before.
#include <string_view>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace modes {

// Makes `entity` show the named zone model (its skeleton and meshes under
// it); the old children go. Without loaded content, or when the zones do
// not hold the model, the entity shows nothing. A system that calls it
// declares models::writes_model_building: the model's assets, the entities
// of its skeleton and meshes and the old children it takes away are all
// in that set.
void set_objective_model(eng::World& world, eng::Entity entity, std::string_view name);

}  // namespace modes
