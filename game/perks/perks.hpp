#pragma once
// The perks plugin: a downed pawn lies prone and still before the movement
// step, and scoped local players sway (and can hold their breath) before the
// fire system sees their view.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace perks {

void downed_move_input(eng::World& world);
void hold_breath_sway(eng::World& world);

struct PerksPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace perks
