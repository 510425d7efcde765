#pragma once
// The first-person plugin: the switches' defaults follow the player's
// settings, and the live hands are attached to the local player.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace first_person {

// Sets the switch defaults from the settings whenever they change.
void first_person_settings_follow(eng::World& world);

struct FirstPersonPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace first_person
