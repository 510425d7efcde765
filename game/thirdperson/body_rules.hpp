#pragma once
// The rules of the body animation driver (`anim.hpp`) as plain functions:
// the gait and direction the movement asks for and how long a change must
// hold before the body shows it, the diagonal blend, the turn on the spot,
// the base animation's name, the overlay's fades, and the base layer's
// crossfade and walk-cycle phase.
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "game/thirdperson/anim.hpp"
#include "game/thirdperson/names.hpp"

namespace thirdperson {

inline constexpr std::uint8_t kIdle = 0, kWalk = 1, kRun = 2, kSprint = 3;
inline constexpr std::uint8_t kForward = 0, kBack = 1, kLeft = 2, kRight = 3;

// Walk and run have four directions; idle and sprint have one.
bool directional(std::uint8_t gait);

// The pawn's ground speed and its velocity's shares of it along the facing
// and to the right (0 when still).
struct MoveAxes {
  float speed = 0, forward = 0, right = 0;
};
MoveAxes move_axes(glm::vec3 velocity, float yaw);

// The gait and direction the movement asks for, with the strafe angle off
// the forward/back line. A body starts moving at 0.381 m/s and stops under
// 0.254 m/s; one already going sideways keeps to the side further round.
struct GaitChoice {
  std::uint8_t gait = kIdle, dir = kForward;
  float strafe = 0;
};
GaitChoice choose_gait(const MoveAxes& move, std::uint8_t shown_gait, std::uint8_t shown_dir, const BodyInputs& in);

// Shows the choice: moving off at once, other changes once they have held
// 0.1 s (stopping 0.05 s).
void debounce_gait(BodyAnimState& state, const GaitChoice& choice, float now);

// The diagonal blend of a walk or run: the forward or back clip with the
// side clip's weight growing to 1 at a right angle.
struct DiagonalBlend {
  std::uint8_t first = kForward, second = kRight;
  float weight = 0;
};
std::optional<DiagonalBlend> diagonal_blend(std::uint8_t gait, bool prone, const MoveAxes& move);

// Legs turning faster than 60 degrees a second on the spot start a step of
// 0.25 s; returns whether one is under way (else the turn is cleared).
bool turn_on_the_spot(BodyAnimState& state, float turn_rate, bool prone, float now);

// The hit reaction's name for the hit direction.
std::string flinch_anim_name(BodyWeaponKind kind, std::uint8_t dir);

// The phase of a knife swing, 0 to 1 over its time.
float melee_phase(float now, float start, float end);
// The action overlay's weight: in over its fade-in, out over 0.15 s after
// its end.
float action_overlay_weight(float now, float start, float fade_in, float end);

// The base layer's name: last stand, a stumble while a hit lasts, blind fire
// from cover, else the ordinary one (`ordinary`, in `ordinary_dir`: the
// blend's first clip's direction when blending).
struct BaseName {
  std::string name;
  bool ordinary = false, blind_fire = false;
};
BaseName base_anim_name(const BodyInputs& in, const BodyAnimState& state, std::uint8_t ordinary_dir, bool flinching,
                        BodyWeaponKind kind);
// The ordinary base name in `dir`; a turn on the spot walks its way.
std::string ordinary_anim_name(const BodyInputs& in, const BodyAnimState& state, std::uint8_t dir,
                               BodyWeaponKind kind);

// The jump's takeoff: the running one from a run not backwards or a sprint.
bool running_takeoff(std::uint8_t gait, std::uint8_t dir);
// The landing after a fall of more than a foot.
const char* landing_anim_name(std::uint8_t gait, BodyWeaponKind kind);

// The base layer's crossfade: long on a stance change, longer stopping than
// starting or going on.
float base_crossfade(bool stance_changed, bool moving, bool was_moving);

// Where a looping cycle starts: one taken over from a cycle keeps its phase;
// a body starting to move starts at a phase of its own, so that bodies do
// not walk in step.
float carried_cycle_time(float old_time, float old_duration, float duration);
float own_cycle_time(std::uint32_t entity_index, float now, float duration);

}  // namespace thirdperson
