#pragma once
// The body animation driver: per pawn and frame, the base layer (stances,
// gaits in four directions with a diagonal blend, jumps and landings,
// mantles, stance transitions, stumbles, last stand, deaths) and the
// upper-body overlay (throws, reloads, shots, flinches, the pull-out pose,
// melee), played on the body's animator.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "base/random.hpp"
#include "engine/core/world.hpp"
#include "game/models/anim_player.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/state/match_random.hpp"
#include "game/thirdperson/names.hpp"

namespace melee {
struct Melee;
}

namespace thirdperson {

enum class BodyAction : std::uint8_t { OneShot = 0, HeldPose = 1, None = 2 };

inline constexpr std::uint8_t kNone = 255;

struct BodyAnimState {
  std::uint8_t gait = 0, dir = 0;
  std::uint8_t pending_gait = kNone, pending_dir = 0;
  float pending_since = 0;
  float flinch_until = 0;
  std::uint8_t flinch_dir = kNone;
  std::uint8_t turn_dir = kNone;
  float turn_until = 0, turn_amount = 0;
  BodyAction action = BodyAction::None;
  models::Clip action_clip;
  float action_start = 0, action_end = 0, action_fade_in = 0;
  std::uint32_t last_shot_count = 0;
  bool was_reloading = false, throwing = false, dead_started = false;
  std::uint8_t prev_stance = 0;
  float transition_until = 0, land_until = 0;
  bool airborne = false, air_tracking = false;
  float air_since = 0, peak_height = 0;
  bool was_moving = false;
};

// What the driver reads of a pawn in one frame.
struct BodyInputs {
  std::uint8_t stance = 0;
  glm::vec3 velocity{0.0f};  // m/s, y up
  bool on_ground = true, sprinting = false;
  float lean = 0;    // -1..1
  float yaw = 0;     // radians; the view looks along -z at 0
  float height = 0;  // world y, metres
  bool aiming = false, fire_held = false;
  struct Weapon {
    bool reloading = false;
    std::uint32_t shots = 0;
    BodyWeapon kind;
  };
  std::optional<Weapon> weapon;    // none: no weapon state
  std::optional<bool> switching;   // none: no loadout; else a switch shows the pull-out pose
  bool grenade_in_hand = false, throwing = false;
  struct Melee {
    float start = 0, end = 0;
    bool second = false;
  };
  std::optional<Melee> melee;
  std::optional<bool> cover_high;  // in cover: whether it is standing cover
  struct Mantle {
    std::size_t kind = 0;
    float elapsed = 0;
    bool over = false;
    float up_duration = 0;  // the kind's clip in the mantle table
  };
  std::optional<Mantle> mantle;    // mantling with the mantle table present
  bool dead = false, downed = false;
  std::optional<std::string> hub_level;  // relaxed hub naming in force: the hub level's key
  std::uint32_t entity_index = 0;
};

using ClipLookup = std::function<models::Clip(std::string_view)>;

// The hit direction name index for a push from `attacker` to `victim` on a
// victim facing `yaw`: 0 forward (hit from behind), 1 back (from the front),
// 2 left (from the right), 3 right (from the left).
std::uint8_t flinch_direction(glm::vec3 attacker, glm::vec3 victim, float yaw);

// A knife swing as the body reads it: its times and whether it is the lunge,
// whose clip is the second swing's.
BodyInputs::Melee body_melee_input(const melee::Melee& swing);

// One frame of one pawn's body (the steps after the hit messages);
// `random` picks among death animations.
void drive_body(BodyAnimState& state, thirdperson::Gait& gait, models::AnimPlayer& animator, const BodyInputs& in, float now,
                const ClipLookup& lookup, std::uint32_t random);

// The generator of the bodies' death picks in the match `source` runs (a
// fixed one outside a match): seeded from the match's random source without
// drawing from it, so a seeded match picks the same deaths every time.
base::ChaCha12Rng death_pick_generator(const state::MatchRandom* source);

// The update system: hits, then every pawn with a body and an animator.
void drive_body_anims(eng::World& world);

}  // namespace thirdperson
