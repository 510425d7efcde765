#pragma once
// The keyboard and mouse of each local slot turned into its pawn's input:
// mouse_look turns the view; player_input fills the movement and weapon
// inputs (stance toggles, jump, walk, sprint) and adds auto-lean, which
// leans the player round the edge of a wall while aiming at it.
#include <array>
#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"

namespace player {

// The auto-lean tunables, already chosen by `cg_autolean` "1" (the _high keys).
struct AutoLeanTuning {
  float reach = 22, shoulder = 10, margin = 3, deadband = 5, amount = 1, hold = 0.35f;  // inches, seconds
  static AutoLeanTuning read(bool high);
};

// The lean that brings the eye past a wall's edge seen by two probes
// beside the eye, in [-amount, amount]; 0 for a wall straight ahead, open
// space, or an edge within the deadband.
float auto_lean_probe(const eng::physics::CollisionWorld& world, glm::vec3 eye, float yaw, float last_amount,
                      const AutoLeanTuning& tuning);

// The movement input of a slot's keys and pad for a frame. `toggle` is the
// slot's toggled stance (updated); `pawn_stance` the mover's stance; the
// lean is left 0.
movement::MoveInput key_move_input(const splitscreen::PlayerInput& in, std::uint8_t& toggle, std::uint8_t pawn_stance,
                                   float speed_scale);
// The weapon flags of a slot's keys and mouse buttons.
weapons::WeaponInput key_weapon_input(const splitscreen::PlayerInput& in);

// Per-slot auto-lean memory.
struct AutoLeanSlot {
  float last = 0.0f;
  bool holding = false;
  float hold_start = 0.0f;
};
// One frame of a slot's auto-lean gate: `probe` is this frame's probe (0
// when aiming at nothing or not allowed); a new lean starts only after the
// aim has been held `hold` seconds with an edge in reach.
float auto_lean_gate(AutoLeanSlot& slot, float probe, bool allowed, float now, float hold);

// Whether auto-lean is on: TARNWICK_AUTOLEAN when present ("0" off, else
// on), else the setting.
bool auto_lean_on(bool setting);

void mouse_look(eng::World& world);
void player_input(eng::World& world);

// For a developer driver's own system in InputSet::Read after player_input:
// the first slot's pawn, while its input counts, fires when `press` says so
// (asked once a frame for that pawn).
void press_first_slot_fire(eng::World& world, const std::function<bool()>& press);

}  // namespace player
