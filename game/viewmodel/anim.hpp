#pragma once
// Which of the weapon's first-person clips the view model starts each frame:
// grenade phases, knife attacks, the weapon drop of a switch, the reload
// stages, sprint in, loop and out, fire, last shot, aimed fire, rechamber
// and idle; and when the weapon inspect starts. A decision over the pawn's
// values, so it is checked without clips or a world.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entity.hpp"
#include "game/models/anim_clip.hpp"

namespace content {
struct Content;
}
namespace melee {
struct Melee;
}
namespace models {
struct AnimPlayer;
}

namespace viewmodel {

// What the view model last started, so that each action starts its clip once.
struct VmAnim {
  bool melee_playing = false;
  float melee_stamp = 0;
  std::uint8_t reload_stage = 0;
  std::uint32_t reload_stamp = 0;
  std::uint8_t offhand_phase = 255;
  float offhand_stamp = 0;
  std::uint8_t streak_phase = 255;  // the call-in hands' phase last started
  float streak_stamp = 0;
  std::optional<eng::Entity> owner;  // the root this state was set up for
  std::uint32_t shots_seen = 0;
  float aim = 0;
  bool rechamber_pending = false;
  std::uint8_t mode = 0;  // 0 idle, 1 one-shot, 2 reload stage, 3 sprinting, 4 switch drop
};

// Anim slots of the weapon's clip list.
enum AnimSlot : std::uint8_t {
  kIdle = 1, kGrenadeHold = 4, kFire = 3, kLastShot = 5, kRechamber = 6, kMelee = 7, kReload = 9,
  kReloadEmpty = 10, kReloadStart = 11, kReloadEnd = 12, kRaise = 13, kDrop = 15, kAltDrop = 17, kQuickRaise = 18,
  kQuickDrop = 19, kEmptyDrop = 21, kSprintIn = 22, kSprintLoop = 23, kSprintOut = 24, kAdsFire = 28,
  kAdsUp = 31, kAdsDown = 32,
};

enum class ReloadStage : std::uint8_t { Whole = 0, Start = 1, Loop = 2, End = 3 };
// "Whole", "Start", "Loop", "End".
std::string_view reload_stage_name(ReloadStage stage);
enum class OffhandPhase : std::uint8_t { Drop = 0, Pin = 1, Hold = 2, Throw = 3, Raise = 4 };

struct VmAnimInputs {
  bool fire_button = false, aim_button = false, inspect_button = false;
  float aim = 0;
  std::uint32_t shots = 0;  // the weapon's shot counter
  std::uint32_t magazine = 1;
  bool sprinting = false, dead = false;
  struct Offhand {
    OffhandPhase phase;
    float start, end;
  };
  std::optional<Offhand> offhand;
  struct Melee {
    float start, end;
    std::uint8_t variant;
  };
  std::optional<Melee> melee;
  struct Switch {
    std::uint8_t phase, kind, variant;  // phase 0 drop, 1 raise
    float start, end;
  };
  std::optional<Switch> weapon_switch;
  struct Reload {
    ReloadStage stage;
    std::uint32_t stamp;
  };
  std::optional<Reload> reload;
  // Seconds.
  float reload_time = 0, reload_empty_time = 0, reload_start_time = 0, reload_end_time = 0, rechamber_time = 0,
        sprint_in_time = 0, sprint_loop_time = 0, sprint_out_time = 0;
  // The player's current clip.
  bool has_clip = false, clip_loops = false, clip_ended = true;
  std::function<bool(std::size_t)> slot_has_clip = [](std::size_t) { return false; };
};

// Play `slot` with a crossfade; over `span` seconds (rate fitted), or at rate 1 without one.
struct AnimPlay {
  std::size_t slot = 0;
  std::optional<float> span;
  float crossfade = 0;
  friend bool operator==(const AnimPlay&, const AnimPlay&) = default;
};

struct VmAnimFrame {
  std::optional<AnimPlay> play;
  bool idle_action = false;  // the frame reached the idle rule (the inspect may start)
};
// The actions of one frame (steps 6 and 8 of the view model's animation).
VmAnimFrame vm_anim_actions(VmAnim& state, const VmAnimInputs& in);
// A knife swing as the clip choice reads it: its times and kind.
VmAnimInputs::Melee vm_melee_input(const melee::Melee& swing);

// A call-in's hands as the clip choice reads them: the phase (0 gun down,
// 1 item up, 2 held, 3 pressed, 4 item away, 5 gun up, 6 gun kept down)
// with its times, and whether the item is the phone (not a laptop).
struct StreakHands {
  std::uint8_t phase = 0;
  float start = 0, end = 0;
  bool phone = false;
};
struct StreakPlay {
  AnimPlay play;
  bool phone_clip = false;  // the phone's captured clip of the phase, when it has one
};
// The clip a call-in phase starts once (none while the phase and its start
// are those last started); the phase is recorded, the shots seen follow the
// counter and the mode is one-shot. `phone_mocap`: "hands.phone.mocap" is on.
std::optional<StreakPlay> vm_streak_action(VmAnim& state, const StreakHands& hands, std::uint32_t shots,
                                           bool phone_mocap);

// The inspect request after the frame: stays off when dead, a button is down
// or aimed; stays on when on; starts on the inspect button when idle.
bool vm_inspect_request(bool was_on, const VmAnimInputs& in, const VmAnimFrame& frame, const VmAnim& state);

// The playback rate of a clip of `length` seconds fitted to `span`.
float fitted_rate(float length, float span);

// The weapon's first-person clips: one per entry of its animation-name list,
// the index being the anim slot; none where a name is absent, empty or found
// in no zone.
struct WeaponAnims {
  std::vector<models::Clip> clips;
  // The clip of `slot`, or null.
  const models::Clip& at(std::size_t slot) const;
};
WeaponAnims load_weapon_anims(content::Content& zones, const std::vector<std::optional<std::string>>& names);

// Seconds of a clip: frames over frame rate, 0 without a positive rate.
float clip_length(const drelk::DecodedAnim& clip);

// Starts `play.slot` when it holds a clip: at rate 1, or fitted to its span;
// false (and nothing changed) for a missing slot or clip.
bool play_weapon_anim(const WeaponAnims& anims, models::AnimPlayer& player, const AnimPlay& play);

// The aim-down-sights pose layer: "adsDownAnim" at 1 - aim while the aim
// button is up or a reload runs (when it has a clip, else "adsUpAnim" at the
// aim), "adsUpAnim" at the aim while aiming. None for a list of fewer than 32
// entries or a missing clip.
struct AimLayer {
  std::size_t slot = 0;
  float position = 0;
  friend bool operator==(const AimLayer&, const AimLayer&) = default;
};
std::optional<AimLayer> aim_layer(const WeaponAnims& anims, bool aim_button, std::uint8_t mode, float aim);
// Sets the player's pose layer; a different clip than before fades out from
// where it was over 0.1 s.
void set_pose_layer(models::AnimPlayer& player, models::Clip clip, float position, float dt);

// TARNWICK_VMANIM: the clip of that name (ASCII case ignored) played at rate
// 0.3, or kept at that rate when already current. False when the list has
// no such clip and the current one has another name.
bool show_named_clip(const WeaponAnims& anims, models::AnimPlayer& player, std::string_view name);

}  // namespace viewmodel

namespace viewmodel {

// The first clip of a freshly built view model and the span it must fill:
// the grenade's hold over its phase, the quick raise after a throw, the
// switch's raise for its kind (or the alternate raise), else the first raise
// over the weapon's first-raise time. Falls back to idle at rate 1, or none.
struct FirstClipInputs {
  bool grenade_shown = false;
  std::optional<float> offhand_span;  // the Offhand phase's length, with its phase
  bool offhand_raise = false;
  std::optional<VmAnimInputs::Switch> weapon_switch;
  float first_raise_time = 0;
  std::function<bool(std::size_t)> slot_has_clip = [](std::size_t) { return false; };
};
std::optional<AnimPlay> first_clip(const FirstClipInputs& in);

}  // namespace viewmodel
