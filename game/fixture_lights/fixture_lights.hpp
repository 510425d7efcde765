#pragma once
// Live lights at the map's switched-on lamp models: a cool point light in
// fluorescent fittings, a warm downward spot light in every other lamp, all
// kept at the tunables lamps.light (lumens) and lamps.range (metres).
#include <optional>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "drelk/zone/kinds.hpp"
#include "engine/core/app.hpp"
#include "game/fixture_lights/lamps_set.hpp"

namespace fixture_lights {

struct FixtureLight {};

enum class LampKind { Fluorescent, Other };
// The kind of lamp a model name is (tested in lower case), or none for a
// model that is not a switched-on lamp.
std::optional<LampKind> lamp_kind(std::string_view model_name);

// Where a lamp's light sits: 6 inches below the middle of the model's box,
// placed by the instance (engine metres).
glm::vec3 lamp_light_position(const drelk::XModelAsset& model, const drelk::StaticModelInstance& instance);

struct FixtureLightsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace fixture_lights
