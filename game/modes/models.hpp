#pragma once
// The objective modes' models: a zone model shown under an entity, replacing
// what it showed before.
#include <string_view>

#include "engine/core/entity.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/world.hpp"

namespace modes {

// Makes `entity` show the named zone model (its skeleton and meshes under
// it); the old children go. Without loaded content, or when the zones do
// not hold the model, the entity shows nothing.
void set_objective_model(eng::World& world, eng::Entity entity, std::string_view name);

// Declares on `config` what set_objective_model writes (the model's assets,
// the entities of its skeleton and meshes, the old children it takes away)
// and reads, for the systems that call it.
eng::SystemConfig& declare_objective_model(eng::SystemConfig& config);

}  // namespace modes
