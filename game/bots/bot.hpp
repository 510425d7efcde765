#pragma once
// A bot's brain: `bots::Bot` sits on the bot's pawn and holds everything the
// bot knows, wants and is doing. Only the chained bot systems write it (and
// the spawner, which fills the identity and trait fields).
//
// Times are match seconds (timers are absolute: a timed action runs when now
// reaches the stored time, so a fresh bot's zero timers run at once), angles
// radians (yaw 0 looks along -z, pitch up positive), positions metres.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/bots/nets.hpp"
#include "game/loadout/class.hpp"

namespace bots {

// A row of the player-traits table a bot may be modelled on.
struct Persona {
  std::string name;
  std::vector<std::pair<std::string, std::string>> text;  // the row's text columns by name
  std::int32_t rank = 0;  // 0..54
  std::int32_t prestige = 0;
  float knowledge = 0.5f;
  std::int32_t gun_class = 0;  // 4 is the sniper class
  float sprint_share = 0, still_share = 0, crouch_share = 0, prone_share = 0, jumps_pm = 0, hold_p50 = 0,
        angle_hold_p50 = 0, camp_share = 0, cells_pm = 0, aggression = 0, prefire_rate = 0, first_shot_p50 = 0,
        ads_fight_share = 0, quickscope_share = 0, noscope_share = 0, scope_time_p50 = 0, kill_dist_p50 = 0,
        headshot_share = 0, frag_pm = 0, smoke_pm = 0, flash_pm = 0, stun_pm = 0, claymore_pm = 0, c4_pm = 0,
        tube_pm = 0, utility_pm = 0;
  std::int32_t streaks_called = 0;
  float revenge_share = 0, tilt_sprint_delta = 0, streak_still_delta = 0, near_flag_share = 0;
};

// 0.75 with prestige, else 0.75 x clamp(rank / 54)^0.7; plus 0.25 x knowledge; clamped to 0..1.
float persona_experience(const Persona& p);

class BotRng;
// How long a persona bot holds a place it reached: a camper's uniform 8 s
// to max(8 + 60 x min(camp_share, 0.4), 10) s (chance min(8 x camp_share,
// 0.6)), else hold_p50 x e^(0.45 z) clamped to 0.8..12 s.
float persona_sample_hold_secs(const Persona& p, BotRng& rng);

struct Personality {
  float aggression = 0.5f;
  float patience = 0.5f;
  float preferred_range = 15.0f;  // metres
  float head_bias = 0.3f;
  float sprinter = 0.7f;  // a probability, 0.03..1
  friend bool operator==(const Personality&, const Personality&) = default;
};

// Fight movement style; three values per distance band (close, mid, far).
struct MoveStyle {
  std::array<float, 3> press{0.6f, 0.8f, 1.0f};  // seconds of a strafe press
  std::array<float, 3> pause{0.3f, 0.4f, 0.6f};  // seconds of a pause
  std::array<float, 3> flip{0.6f, 0.5f, 0.4f};   // chance a press flips instead of pausing
  float ads_range = 12.0f;                       // metres
  float crouch = 0.35f;               // chance a fight is fought crouched
  bool crouch_any_range = false;       // that chance holds at every range, not only far
  std::optional<float> dropshot;       // chance a near fight drops prone; none: from temperament
  std::optional<float> crouch_taps;  // crouch flips per second at close range
  float jumps = 0.0f;                // jumps per minute while strafing
  std::optional<float> push;         // -1..1
};

// The hand of a bot's aim, drawn from its skill.
struct AimProfile {
  float fitts_a = 0.1f;
  float fitts_b = 0.13f;
  float gain_bias = 0.93f;
  float gain_sd = 0.14f;
  float dir_sd = 0.09f;
  float correction_delay = 0.15f;
  float pursuit_gain = 0.7f;
  float motion_lag = 0.2f;
  float tremor = 0.004f;
  float recoil_comp = 0.5f;
  float recoil_delay = 0.2f;
  friend bool operator==(const AimProfile&, const AimProfile&) = default;
};

// The class record a pawn's class component carries.
using ClassGun = loadout::ClassGun;
using ClassRecord = loadout::PawnClass;

enum class Behaviour : std::uint8_t { Hunt, Engage, Cover, Investigate, Flank, Hold, Post, Objective };
enum class Role : std::uint8_t { Anchor, Rusher, Flanker };
enum class Motive : std::uint8_t {
  GetKills,
  Survive,
  EarnStreak,
  ProtectStreak,
  Revenge,
  Objective,
  Reposition,
  HelpTeammate
};
const char* behaviour_name(Behaviour b);
// "Anchor", "Rusher" or "Flanker".
const char* role_name(Role r);
const char* motive_label(Motive m);

// A bot's objective task; two tasks are the same task under objective_same_task.
struct ObjectiveTask {
  enum class Kind : std::uint8_t { Flag, Pickup, Plant, Guard, Defuse, Hq, Crate };
  Kind kind = Kind::Hq;
  std::size_t index = 0;  // Flag: flag index; Plant: site index
  bool owned = false;     // Flag: the flag is our team's
  glm::vec3 pos{0.0f};    // Pickup, Guard, Defuse, Crate
  friend bool operator==(const ObjectiveTask&, const ObjectiveTask&) = default;
};

// The task's debug form: "Flag(2, true)", "Guard(x, y, z)", "Hq".
std::string objective_task_text(const ObjectiveTask& t);

enum class ThreatSource : std::uint8_t { Seen, Heard, Told, Hit };

struct ThreatMemory {
  std::uint32_t spotted = 0;  // recognised (a 32-bit bool)
  float spotted_at = 0.0f;
  std::uint32_t hit_me = 0;
  float hit_me_at = 0.0f;
  glm::vec3 pos{0.0f};  // feet, last known or estimated
  glm::vec3 vel{0.0f};  // zero for estimated positions
  float known_at = 0.0f;
  float noticed = 0.0f;  // sight build-up, 0..1
  float visible_since = 0.0f;
  float seen_at = 0.0f;
  float height = 0.0f;
  bool visible = false;
  ThreatSource source = ThreatSource::Seen;
  // pos + vel x min(t - known_at, 0.75)
  glm::vec3 predicted(float t) const;
};

struct InterestPoint {
  glm::vec3 pos{0.0f};
  float weight = 0.0f;
  float time = 0.0f;
};

enum class Response : std::uint8_t { Investigate = 0, Hold = 1, Flank = 2, Hunt = 3, None = 255 };
struct Retaliation {
  eng::Entity attacker;
  float until = 0.0f;
  std::int32_t hits = 0;
  Response response = Response::None;
};

struct Grudge {
  std::optional<eng::Entity> target;
  glm::vec3 pos{0.0f};
  float until = 0.0f;
};

enum class ReactionKind : std::uint32_t { Noticed = 0, Looking = 1, None = 2 };
struct Reaction {
  ReactionKind kind = ReactionKind::None;
  glm::vec3 point{0.0f};
  eng::Entity target;
  float start = 0.0f;
  float end = 0.0f;
  float next_update = 0.0f;
  bool far = false;
};

struct KickSample {
  float time = 0.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
};
// The aim controller's memory. Angle pairs are (yaw, pitch).
struct AimState {
  std::deque<KickSample> kick_queue;
  bool submove_active = false;
  glm::vec2 submove_delta{0.0f};
  float submove_start = 0.0f;
  float submove_duration = 0.0f;
  float submove_done = 0.0f;
  glm::vec2 target_velocity{0.0f};
  glm::vec2 tremor_offset{0.0f};
  std::optional<glm::vec2> prev_target;
  std::optional<glm::vec2> last_output;
  float next_submove_at = 0.0f;
  std::uint32_t submove_count = 0;
};

enum class Engagement : std::uint32_t { Engaged = 0, Fired = 1, None = 2 };

struct HoldPlan {
  std::optional<std::size_t> spot;  // tactical spot index
  std::vector<glm::vec3> watch;     // up to three points
  std::uint64_t watch_index = 0;
  float watch_until = 0.0f;
  bool hold_ads = false;
  std::uint8_t hold_stance = 0;
};

// A played motion clip: 12 frames (0.6 s) of recorded control.
struct MotionFrame {
  float yaw_step = 0.0f;   // radians per frame
  float pitch_up = 0.0f;   // radians
  float forward = 0.0f;    // in/s
  float right = 0.0f;      // in/s
  bool crouched = false;
  bool prone = false;
};
struct MotionClip {
  std::array<MotionFrame, 12> frames{};
};

struct GrenadeFlee {
  glm::vec3 point{0.0f};
  float start = 0.0f;
  float until = 0.0f;
};
enum class ThrowPhase : std::uint32_t { Aiming = 0, Holding = 1, Idle = 2 };

struct AvoidCone {
  eng::Entity entity;
  glm::vec3 apex{0.0f};
  glm::vec3 direction{1.0f, 0.0f, 0.0f};
};

struct EquipmentOrder {
  enum class Kind : std::uint8_t { Claymore = 0, Rocket = 1, RocketHeli = 2, C4 = 3 };
  Kind kind = Kind::Claymore;
  float yaw = 0.0f;  // Claymore, C4
  float pitch = 0.0f;
  eng::Entity target;  // Rocket
};
enum class EquipPhase : std::uint32_t { Using = 0, Used = 1, Idle = 2 };

enum class ShotMemoryState : std::uint8_t { Searching, Found, Idle };
struct ShotMemory {
  ShotMemoryState state = ShotMemoryState::Idle;
  float found_after = 0.0f;
  eng::Entity shooter;
  float since = 0.0f;
  float tick = 0.0f;
  float looked = 0.0f;
};

struct OpenLook {
  glm::vec3 from{0.0f};
  glm::vec3 point{0.0f};
};

struct Bot {
  // ---- identity, persona and traits (filled by the spawner) ----
  std::optional<Persona> persona;
  float skill = 0.5f;
  float reaction_time = 0.25f;
  Personality personality;
  Personality base_personality;
  MoveStyle move_style;
  AimProfile aim_profile;
  ClassRecord class_record;
  bool hold_reload = true;
  float pitch_bias = 0.0f;

  // ---- decision ----
  Behaviour behaviour = Behaviour::Hunt;
  float behaviour_since = 0.0f;
  Role role = Role::Anchor;
  Motive motive = Motive::GetKills;
  float motive_since = 0.0f;
  std::optional<eng::Entity> look_target;
  float next_think_at = 0.0f;
  float hold_until = 0.0f;
  float holding_hit_at = 0.0f;
  float post_cooldown_until = 0.0f;
  float lane = 0.0f;  // place across the team's front band
  std::optional<ObjectiveTask> objective_task;
  std::vector<std::pair<ObjectiveTask, float>> objective_blacklist;
  std::optional<glm::vec3> destination;
  // The care-package crate the objective pursuit watches and since when.
  struct CrateWatch {
    glm::vec3 at{0.0f};
    float since = 0.0f;
  };
  std::optional<CrateWatch> crate_watch;
  bool use_objective = false;

  // ---- memory of enemies ----
  std::unordered_map<eng::Entity, ThreatMemory> threats;
  std::vector<InterestPoint> interest;  // at most 12
  float interest_decayed_at = 0.0f;
  Retaliation retaliation;
  Grudge grudge;
  std::uint32_t deaths_in_a_row = 0;
  std::uint32_t kill_streak = 0;
  float last_kill_at = -1000.0f;
  bool reload_after_kill = false;
  Reaction reaction;

  // ---- engagement and fighting ----
  Engagement engagement = Engagement::None;
  eng::Entity target;
  float react_until = 0.0f;
  bool aim_head = false;
  bool fight_crouch = false;
  bool fight_prone = false;
  std::uint8_t sniper_style = 0;
  float seen_at = 0.0f;
  float first_shot_at = 0.0f;
  bool ads_held = false;
  float ads_since = 0.0f;
  float aim_error_yaw = 0.0f;
  float aim_error_pitch = 0.0f;
  float aim_updated_at = 0.0f;
  float target_seen_at = 0.0f;
  float ads_roll = 1.0f;
  float ads_roll_until = 0.0f;
  bool ads_wish = false;
  bool was_moving = false;
  float move_state_since = 0.0f;
  float ads_fraction_prev = 0.0f;
  float next_shot_at = 0.0f;
  std::uint8_t fire_out_of_reach = 2;
  std::uint8_t hip_fire = 2;
  float burst_until = 0.0f;
  float next_burst_at = 0.0f;
  float strafe_dir = 0.0f;
  float strafe_change_at = 0.0f;
  float push_dir = 0.0f;
  bool crouch_toggle = false;
  float crouch_toggle_at = 0.0f;
  float next_press_at = 0.0f;
  float next_melee_check = 0.0f;

  // ---- aim ----
  AimState aim_state;
  nets::AimNetState learned_aim;  // the learned aim network's, while one is loaded
  float turn_rate = 0.0f;
  glm::vec3 facing{0.0f, 0.0f, -1.0f};
  float daze = 0.0f;

  // ---- route and movement ----
  std::vector<std::uint32_t> route;
  std::uint64_t route_cursor = 0;
  float replan_at = 0.0f;
  bool replan_pending = false;
  float next_shortcut_at = 0.0f;
  std::optional<glm::vec3> move_target;
  glm::vec2 move_axes_prev{0.0f};
  bool blocked_by_mate = false;
  float blocked_since = 0.0f;
  eng::Entity blocker;
  float blocker_until = 0.0f;
  std::optional<glm::vec3> mantle_look;
  bool backoff = false;
  float backoff_strafe = 0.0f;
  float backoff_until = 0.0f;
  std::uint8_t stuck_count = 0;
  std::optional<HoldPlan> hold_plan;
  std::optional<std::size_t> last_post_spot;
  std::optional<std::uint32_t> nav_trouble_key;
  std::uint8_t hold_stance_cache = 255;
  glm::vec3 hold_stance_cache_pos{0.0f};
  float sprint_roll_at = 0.0f;
  bool sprint_wish = false;
  float next_habit_at = 0.0f;
  float stop_to_look_until = 0.0f;
  // looks (free look, pre-aim, peeking)
  eng::Entity preaim_target;
  glm::vec3 preaim_point{0.0f};
  float preaim_recheck_at = 0.0f;
  float preaim_pause_until = 0.0f;
  eng::Entity prefire_for;
  float prefire_key = 0.0f;
  std::uint8_t prefire = 2;
  float prefire_until = 0.0f;
  float next_prefire_at = 0.0f;
  bool glance = false;
  glm::vec3 glance_point{0.0f};
  float glance_until = 0.0f;
  bool check = false;
  glm::vec3 check_point{0.0f};
  float check_until = 0.0f;
  float next_check_at = 0.0f;
  float next_sweep_at = 0.0f;
  std::optional<glm::vec3> lookahead;
  float lookahead_at = 0.0f;
  float turn_rate_smoothed = 0.0f;
  float turn_rate_at = 0.0f;
  bool motion_sprint = false;
  std::optional<OpenLook> open_look;
  std::uint8_t peek_state = 2;  // 0 out, 1 back, 2 idle
  float peek_dir = 0.0f;
  float peek_until = 0.0f;
  float next_peek_at = 0.0f;
  float sway = 0.0f;
  float sway_at = 0.0f;
  // motion matching
  std::optional<MotionClip> clip;
  std::uint64_t clip_row = 0;
  float clip_started = 0.0f;

  // ---- grenades and equipment ----
  std::optional<GrenadeFlee> grenade_flee;
  std::optional<eng::Entity> last_grenade_seen;
  ThrowPhase throw_phase = ThrowPhase::Idle;
  float hold_since = 0.0f;
  float throw_yaw = 0.0f;
  float throw_pitch = 0.0f;
  float cook_time = 0.0f;
  float aim_since = 0.0f;
  bool released = false;
  std::uint8_t throw_kind = 0;
  float next_grenade_check = 0.0f;
  std::vector<AvoidCone> avoid_cones;
  std::vector<eng::Entity> seen_claymores;
  std::optional<glm::vec3> last_claymore_at;
  std::optional<glm::vec3> heli_target;
  EquipPhase equip_phase = EquipPhase::Idle;
  float equip_used_at = 0.0f;
  EquipmentOrder equip_order;
  float equip_since = 0.0f;
  std::uint32_t equip_ammo_before = 0;
  bool equip_in_hand = false;
  bool equip_detonate = false;
  float next_equip_check = 0.0f;

  // ---- perception pacing and respawn tracking ----
  float next_perceive_at = 0.0f;
  glm::vec3 last_pos{0.0f};
  float spawned_at = 0.0f;
  glm::vec3 spawn_pos{0.0f};
  float spawn_pos_at = 0.0f;

  // ---- labels and measurements ----
  const char* look_source = "none";
  const char* prev_look_source = "none";
  const char* move_source = "";
  ShotMemory shot_memory;
};

// What a respawn (a jump of more than 7.62 m between frames) resets: aim
// state, behaviour (back to Hunt), route, destination, engagement,
// retaliation and shot memory; seen threats are forgotten, the others lose
// their recognition but keep their positions.
void bot_respawn_reset(Bot& bot, glm::vec3 feet, float now);

// A bot's behaviour switch: nothing when already b; else the route and the
// destination go, the glance and the peek end, and the hold plan goes unless
// b is Hold or Post.
void bot_switch_behaviour(Bot& bot, Behaviour b, float now);

// Sends the bot to p on a fresh route, unless it already heads for a point
// within 48 in of p (then its route stands).
void set_destination(Bot& bot, glm::vec3 p);

}  // namespace bots
