#pragma once
// The rules of a bot's aiming and firing, as plain functions over the values
// the fight stage gathers (distances in metres, angles in radians, times in
// seconds): where it aims on the target, how far its aim wanders, when it
// wants its sights and when it fights from the hip, how far a shotgun
// reaches, how wide its trigger window is and how long its bursts run.
#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace weapons {
struct WeaponStats;
}

namespace bots {

// The height above the target's feet the bot aims at: over the head or at
// the chest of the target's own height with `stance_aim`, else at those of a
// standing body.
float aim_height(bool stance_aim, bool head, float target_height);

// The target's speed across the bot's line to it, on the ground plane.
float lateral_speed(glm::vec3 to_target, glm::vec3 target_velocity);

// How far the aim error wanders.
struct AimWander {
  float distance = 0.0f;
  float lateral_speed = 0.0f;  // m/s
  float skill = 0.0f;
  float rank_factor = 0.5f;
  float daze = 0.0f;
  float scale = 1.0f;          // TARNWICK_AIMWANDER
  bool persona_skill = false;  // a persona's hand, steadier with rank
};
float aim_wander_amplitude(const AimWander& w);

// The chance that the bot wants its sights at `distance`, for its move
// style's sights range (none: always), wider while it moves.
float ads_wish_chance(float ads_range, bool moving, float distance);

// Whether a gun of that name is a sniper rifle.
bool sniper_weapon(std::string_view name);

// The chance a persona bot fights from the hip, by the gun's class (0 rifle,
// 1 mg, 2 smg, 3 spread, 4 pistol, others as rifles) and the range band.
float hip_fire_chance(int weapon_class, int band);
// The same at a distance: three bands to 25 m; beyond, the spread guns and
// the short guns keep the far band to 50 m, the rest nearly never
// (`old_range`: the far band at every distance).
float hip_fire_chance_at(int weapon_class, float distance, bool old_range);
// Whether a bot that chose the hip gives it up at that range.
bool hip_fire_out_of_range(int weapon_class, float distance);
// The range within which a bot without the persona sights rule fires from
// the hip (a sub-machine gun's or pistol's further than the rest).
float hip_fire_range(int weapon_class, float hip_bias);

// Whether a persona bot wants its sights at `distance` (hip choice, zoom,
// target seen, reaction or sights already half up or the target noticed a
// while); never for a close short gun just after a hit on it.
bool persona_wants_ads(const Bot& bot, const ThreatMemory& target, float distance, float zoom_fov, int weapon_class,
                       float ads_fraction, float now);

// The sights as a persona bot's fire gate sees them this frame.
struct SightsState {
  float fraction = 0.0f;  // how far the sights are up, 0..1
  float previous = 0.0f;  // the same a frame ago
  bool full = false;      // all the way up, or the laser fully on
  bool wanted = false;
  float held_for = 0.0f;  // seconds since the bot began wanting them
  float up_time = 0.0f;   // the gun's time to raise them
};
// The gate opens on steady sights (full, or wanted and no longer rising past
// the gun's raise time) or on sights all down or all up and not wanted;
// an aimed movement under way keeps it shut.
bool sights_allow_fire(const SightsState& s, bool aim_moving);
// Whether an aimed movement of the hand is less than 85% done.
bool aim_movement_underway(const AimState& aim, float now);

// How far a spread gun's pellets carry (its minimum-damage range, at least
// 150 inches, less 15%); without limit for other guns, no gun or `off`.
float shotgun_reach(const weapons::WeaponStats* stats, bool off);

// The trigger window on the aim error: the bot starts firing under
// `fire_in` and stops a burst over `release`.
struct FireWindow {
  float error = 0.0f;
  float fire_in = 0.0f;
  float release = 0.0f;
};
enum class FireRule : std::uint8_t {
  Plain,          // the error's length against the target's angular size
  PersonaSpread,  // the error against an ellipse of the body's width and height
  OldSpread,      // the plain window, 1.8 times as eager to start
};
FireWindow fire_window(FireRule rule, float tolerance, float skill, float distance, float yaw_error,
                       float pitch_error, float error);

// A burst's length and the pause after it, drawn by range: long close
// (shorter for a persona's hand, by rank), shorter with pauses further off.
struct Burst {
  float on = 0.0f;
  float gap = 0.0f;
};
Burst burst_length(float distance, bool persona_skill, float rank_factor, BotRng& rng);

}  // namespace bots
