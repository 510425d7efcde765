#pragma once
// The attack helicopter: a pending call becomes one helicopter over the map
// for the caller's side; it flies the map's routes (a start route, one lap of
// the loop, then out), picks enemy pawns, fires bursts of its nose cannon and
// rockets, takes damage from the other side, and when shot down spins along
// a crash route (or falls) and explodes. Only the machine that runs the
// match runs it.
//
// Units: speeds and accelerations in the component are the outside game's
// inches per second; positions, velocities and the transform are engine
// metres with y up. Model offsets are inches in the model's frame (forward
// +x, left +y, up +z).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/hitbox.hpp"
#include "game/killstreaks/air_support.hpp"
#include "game/killstreaks/records/helicopter.hpp"
#include "game/killstreaks/heli_paths.hpp"

namespace eng {
class World;
namespace physics {
class SpatialQuery;
}
}  // namespace eng

namespace killstreaks::helicopter {

// Allies' row for false, Axis' for true.
const killstreaks::helicopter::HeliModel& heli_model(bool axis);
// A model offset in engine metres in the helicopter's own frame.
glm::vec3 model_offset(const killstreaks::helicopter::Offset& o);

// The pending calls (`Calls`), the route table (`HeliPaths`) and the
// `ShotDown` message are the shared records of air_support.hpp.

// The component as the spawn step makes it, at a start node.
killstreaks::helicopter::Helicopter new_helicopter(const HeliNode& start, std::size_t start_index, eng::Entity owner, bool axis, float now);

// Uniform draws in [0, 1).
using Uniform = std::function<float()>;

// Sends the helicopter out: to a drawn exit point, or 203.2 m straight up.
void start_leaving(killstreaks::helicopter::Helicopter& h, std::span<const glm::vec3> exits, glm::vec3 position, const Uniform& uniform);

// A smoke or fire trail to play on one of the helicopter's anchors.
struct Trail {
  std::string_view effect;
  eng::Entity anchor;
  friend bool operator==(const Trail&, const Trail&) = default;
};
// The trails of this frame: every 0.1 s, fire at the body once burning,
// else black smoke from 880 damage, else white smoke from 500; and white
// smoke at the tail once shot down. Moves the smoke timer on.
std::vector<Trail> damage_trails(killstreaks::helicopter::Helicopter& h, float now);

// What one flight step asks of the world.
struct FlightOutcome {
  bool gone = false;          // reached its exit point: despawn
  bool explode = false;       // end of the crash: explode
  bool secondary = false;     // the crash's secondary explosion happened
  bool dying_sounds = false;  // 0.25 s after being shot down
  std::vector<Trail> trails;  // damage smoke to play this frame
};
// One frame of flight: route advance, pause end, steering, arrival, heading,
// attitude and the crash timers. Writes the transform's translation and
// rotation.
FlightOutcome fly_helicopter(killstreaks::helicopter::Helicopter& h, eng::Transform& tf, const HeliPaths& paths, float now, float dt,
                             const Uniform& uniform);

// The body's rotation for a heading, velocity and turn (radians).
glm::quat heli_attitude(float yaw, glm::vec3 velocity, float old_yaw, float dt);

// Friend or foe of a pawn, by the owner's pawn when it exists (team modes:
// its team; free-for-all: its player number), else by the helicopter's team.
struct Side {
  std::optional<std::uint8_t> owner_team;
  std::optional<std::uint32_t> owner_id;  // set together with owner_team
  std::uint8_t heli_team = 0;
  bool ffa = false;
};
bool on_side(const Side& side, std::uint8_t team, std::uint32_t id);

// One possible target as the scan sees it.
struct Candidate {
  eng::Entity pawn;
  std::uint8_t team = 0;
  std::uint32_t id = 0;
  bool dead = false;
  bool is_owner = false;
  float distance = 0;              // metres from the helicopter
  std::optional<float> alive_since;
  bool visible = false;            // two of three sight rays clear
  std::uint32_t counter = 0;
};
// The scored enemies, best first: in range, alive for more than 5 s and
// visible; score from distance, the last attacker's bonus, the counter and
// the penalties, at least 1.
std::vector<std::pair<eng::Entity, float>> rank_targets(std::span<const Candidate> candidates, const Side& side,
                                                        float now, std::optional<eng::Entity> last_attacker,
                                                        const std::unordered_map<eng::Entity, float>& penalties);

// Three rays from `origin` to a pawn's feet + 8 in, its middle and its eye
// (mask 2, each 2 in short): the fraction that hits nothing.
float sight_fraction(const eng::physics::SpatialQuery& spatial, glm::vec3 origin, glm::vec3 feet, glm::vec3 eye);

// `aim` turned towards `wanted` (both unit) by at most `max_angle` radians
// along the great circle.
glm::vec3 turn_towards(glm::vec3 aim, glm::vec3 wanted, float max_angle);
// `aim` tilted away from itself by sqrt(u1) degrees towards azimuth 2π·u2.
glm::vec3 cannon_spread(glm::vec3 aim, float u1, float u2);

// Damage that a blast does to the helicopter's fuselage, or none when it
// does not reach it. Centre and fuselage centre in metres; radius in inches.
std::optional<float> blast_amount(glm::vec3 centre, float radius, float inner, float outer, glm::vec3 fuselage_centre,
                                  float fuselage_radius_in);
// What a cannon shell hit, as the impact effects read it: 2 no hit box, 4 a
// hit box of something that is not a pawn, 1 a pawn's head, 0 its body.
std::int32_t cannon_hit_kind(bool hit_box, bool owner_pawn, combat::HitLocation part);

// Whether a weapon's damage counts in full (explosives, grenades, kill-streak
// weapons, or once the helicopter is damaged); else 0.3 of it counts.
bool counts_in_full(std::string_view weapon, bool known_explosive, float damage_so_far);

// A pawn as the helicopter's weapons see it.
struct HeliPawn {
  eng::Entity e;
  glm::vec3 feet{0.0f};
  glm::vec3 eye{0.0f};
  std::uint8_t team = 0;
  std::uint32_t id = 0;
  std::uint32_t counter = 0;
  bool dead = false;
};
// The living pawn `e` names among `pawns`, or none.
const HeliPawn* living_pawn(std::span<const HeliPawn> pawns, std::optional<eng::Entity> e);
// Whether `point` is within about 73 degrees of the nose (cosine 0.3).
bool ahead_of(glm::vec3 origin, glm::vec3 forward, glm::vec3 point);

// A rocket back, up to three: 10 s after the last undamaged, 5 s damaged,
// 2.5 s badly damaged.
void reload_rockets(killstreaks::helicopter::Helicopter& h, float now);
// Target keeping: an idle cannon takes the best target and starts aiming
// (forgiving its penalty, and setting the primary rocket 2 s on when the
// target is ahead); an aiming one drops a target that died; a spinning or
// firing one moves to a better target.
void keep_target(killstreaks::helicopter::Helicopter& h, std::span<const HeliPawn> pawns, glm::vec3 origin, glm::vec3 forward, float now);
// The cannon's aim point: the target's middle (feet + 40 in), or, while a
// burst's sight of it (`sight`, the clear fraction, given only while firing)
// is under half, where it was when sight was lost; without a target, where it
// was last seen, if anywhere.
std::optional<glm::vec3> cannon_aim_point(killstreaks::helicopter::Helicopter& h, const HeliPawn* target, std::optional<float> sight);

// What one step of the cannon asks of the world.
enum class CannonStep : std::uint8_t { None, PrimaryRocket, StartedFiring, Shells };
// The cannon's states: aiming until lined up within 3 degrees of `wanted`
// (then 0.75 s of spin-up), or the primary rocket when it falls due; firing
// its shells; after the cooldown the target pays 100 penalty and the cannon
// aims again at the same best target, else idles.
CannonStep step_cannon(killstreaks::helicopter::Helicopter& h, std::optional<glm::vec3> wanted, bool target_living, float now);

// Systems, in this order in the kill streaks' Update chain.
void helicopter_spawn(eng::World& world);
void helicopter_damage(eng::World& world);
void helicopter_flight(eng::World& world);
void helicopter_weapons(eng::World& world);

// The final explosion: log, effect and sound at the spot, despawn with
// children. It does no damage.
void explode(eng::World& world, eng::Entity helicopter);

// The helicopter's uniform draws, from the match's random source.
float heli_uniform(eng::World& world);

}  // namespace killstreaks::helicopter
