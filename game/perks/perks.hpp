#pragma once
// The perks plugin: last stand (going down, lying prone and still before the
// movement step, bleeding out after the fire system) and scoped local
// players' sway and held breath before the fire system sees their view.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace perks {

void downed_move_input(eng::World& world);
// A pawn that just went down loses its grenades and the one in its hand.
void last_stand_enter(eng::World& world);
// Health held at 1; bleeding out, or giving up by holding use, finishes the
// pawn with the damage of whoever downed it.
void last_stand_bleed(eng::World& world);
// The damage rules' questions about last stand, answered from the perks.
void install_last_stand_rule(eng::World& world);
void hold_breath_sway(eng::World& world);

struct PerksPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace perks
