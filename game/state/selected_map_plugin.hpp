#pragma once
// The plugin that puts the map the app plays in the app. A feature whose
// systems read state::SelectedMap as always there names it
// (eng::needs<Feature, state::SelectedMapPlugin>); the game's app gives it the
// map of the command line, a test app's default gives an empty name. A
// campaign mission, the hub and the menus put another map in its place later.
#include <utility>

#include "engine/core/app.hpp"
#include "game/state/match_config.hpp"

namespace state {

struct SelectedMapPlugin : eng::Plugin {
  SelectedMap map;
  SelectedMapPlugin() = default;
  explicit SelectedMapPlugin(SelectedMap start) : map(std::move(start)) {}
  void build(eng::App& app) override;
};

}  // namespace state
