#pragma once
// The first-person plugin: the switches' defaults follow the player's
// settings; the own body, the feel and the live hands of the local players.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace first_person {

// Sets the switch defaults from the settings whenever they change.
void first_person_settings_follow(eng::World& world);

// The own body's system: post-update, after the third-person posing and the
// transform propagation, while in a match.
void first_person_add_systems(eng::App& app);

struct FirstPersonPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace first_person
