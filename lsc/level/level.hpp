#pragma once
// The level runtime: the host side of the level scripts. One LevelState per
// running level keeps a record for every entity the scripts can reach, answers
// the scripts' builtins and built-in fields (it is the script machine's host),
// advances movers, vehicles, turrets, actors, rockets and triggers once per
// frame, and writes whatever the game must do into a list of requests.
// Positions are the outside game's inches with z up; angles pitch, yaw, roll
// in degrees.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "lsc/enemy.hpp"
#include "lsc/vm.hpp"

namespace lsc::level {

using Vec3 = std::array<float, 3>;

inline constexpr std::uint64_t PLAYER_ID = 4294967296ull;
inline constexpr std::uint64_t FIRST_RUNTIME_ID = 100000;
// Script speeds in miles per hour become inches per second by this factor.
inline constexpr float kMphToIps = 17.6f;
inline constexpr std::size_t kMaxLivingActors = 32;

enum class EntityKind : std::uint8_t { MapEntity = 0, Spawner = 1, Player = 2, Actor = 3, Scripted = 4, Vehicle = 5 };

struct EntityLink {
  std::uint64_t parent = 0;
  Vec3 offset{};
  Vec3 angle_offset{};
};

struct BrushPlane {
  Vec3 normal{};
  float dist = 0;
};
// The exact shape of a brush entity: convex pieces, each a list of planes,
// relative to the entity's origin. Shared and never changed once built.
struct BrushShape {
  std::vector<std::vector<BrushPlane>> pieces;
};

struct TagPose {
  Vec3 offset{};
  Vec3 angles{};
};

struct Notetrack {
  std::string name;
  float fraction = 0;
};

struct AnimSlot {
  std::string name;
  std::vector<Notetrack> notetracks;
  float length = 1;
  bool looping = false;
  bool delta = false;
  bool no_root = false;
  std::optional<std::string> notify;
  double start_time = 0;
  std::size_t next_note = 0;
  bool scripted = false;
  Vec3 start_origin{};
  Vec3 start_angles{};
  float rate = 1;
  float start_fraction = 0;
  bool relative = false;
  bool ended = false;
};

struct MoveState {
  bool moving = false;
  double start = 0, duration = 0;
  Vec3 from{}, to{};
};

enum class RotateMode : std::uint8_t { Idle, Timed, Velocity };
struct RotateState {
  RotateMode mode = RotateMode::Idle;
  Vec3 velocity{};
  double start = 0, duration = 0;
  Vec3 from{}, to{};
};

struct Box {
  Vec3 mins{}, maxs{};
};

// Bytes the level holds for its scripts, counted in the script values'
// memory (lsc/value.hpp) so that one budget bounds all a script makes: a
// builtin whose work takes the total past the budget fails with the budget's
// error. Given back when the holder goes.
class ScriptBytes {
 public:
  ScriptBytes() = default;
  ScriptBytes(const ScriptBytes& o) : bytes_(o.bytes_) { value_memory::add(bytes_); }
  ScriptBytes(ScriptBytes&& o) noexcept : bytes_(std::exchange(o.bytes_, 0)) {}
  ScriptBytes& operator=(const ScriptBytes& o) {
    if (this != &o) {
      value_memory::add(o.bytes_ - bytes_);
      bytes_ = o.bytes_;
    }
    return *this;
  }
  ScriptBytes& operator=(ScriptBytes&& o) noexcept {
    if (this != &o) {
      value_memory::sub(bytes_);
      bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
  }
  ~ScriptBytes() { value_memory::sub(bytes_); }
  void add(std::int64_t n) {
    bytes_ += n;
    value_memory::add(n);
  }
  // Gives back at most what was counted.
  void sub(std::int64_t n) {
    n = n < bytes_ ? n : bytes_;
    bytes_ -= n;
    value_memory::sub(n);
  }
  std::int64_t bytes() const { return bytes_; }

 private:
  std::int64_t bytes_ = 0;
};

struct LevelEntity {
  std::uint64_t id = 0;
  std::string classname;
  Vec3 origin{};
  Vec3 angles{};
  std::string model;
  std::optional<Box> bounds;
  bool hidden = false;
  bool solid = true;
  std::shared_ptr<const BrushShape> brush;
  bool radius_trigger = false;
  float radius = 0;
  float height = 0;
  std::int32_t spawnflags = 0;
  std::string team;
  std::optional<EntityLink> link;
  MoveState move_state;
  RotateState rotate_state;
  std::int32_t health = 100;
  std::int32_t maxhealth = 100;
  bool alive = false;
  bool trigger_enabled = true;
  std::string hint_string;
  std::optional<Vec3> goal_pos;
  bool player_touching = false;
  bool fired = false;
  std::vector<std::pair<std::string, std::string>> spawn_keys;
  std::optional<AnimSlot> anim;
  std::optional<AnimSlot> anim2;
  std::map<std::string, TagPose> tags;
  std::vector<std::string> wanted_tags;
  std::optional<std::string> link_tag;
  std::vector<std::pair<std::string, std::string>> attachments;
  EntityKind kind = EntityKind::Scripted;
  // What storing the record counted in LevelState::entity_bytes.
  std::int64_t counted_bytes = 0;
};

struct PathNode {
  std::string classname;
  vm::ObjId object = 0;
  std::unordered_map<std::string, std::string> keys;
};

// ---- Requests to the game, in their declaration order.
namespace req {
struct Blur { float radius = 0, time = 0; };
struct Shellshock { std::string name; float duration = 0; };
struct Shoot { std::uint64_t ai = 0; std::optional<std::uint64_t> target; Vec3 at{}; std::string weapon; float accuracy = 0; };
struct SpawnAi {
  std::uint64_t spawner = 0, ai = 0;
  Vec3 origin{}, angles{};
  std::string team, classname, model;
  bool force = false;
};
struct Delete { std::uint64_t id = 0; };
struct SetModel { std::uint64_t id = 0; std::string model; };
struct Show { std::uint64_t id = 0; bool visible = false; };
struct Solid { std::uint64_t id = 0; bool solid = false; };
struct PlaySound { std::optional<std::uint64_t> ent; std::string alias; Vec3 at{}; bool looped = false; std::optional<std::string> notify; };
struct StopSound { std::uint64_t id = 0; };
struct PlayFx { std::string fx; Vec3 at{}, forward{}; };
struct LoopFx { std::uint64_t ent = 0; std::string fx; Vec3 at{}, forward{}; float delay = 0; };
struct PlayFxOnTag { std::string fx; std::uint64_t ent = 0; std::string tag; };
struct Earthquake { float scale = 0, time = 0; Vec3 at{}; float radius = 0; };
struct Print { std::string text; bool bold = false; };
struct Objective { std::int32_t index = 0; std::string state, text; std::optional<Vec3> at; };
struct ObjectiveCurrent { std::int32_t index = 0; };
struct MissionFailed {};
struct MissionSuccess {};
struct ChangeLevel { std::string level; };
struct Fog { float near = 0, half = 0; Vec3 color{}; float time = 0; };
struct Vision { std::string name; float time = 0; };
struct Music { std::optional<std::string> alias; };
struct Call { std::uint64_t ent = 0; std::string name; std::vector<ScriptValue> args; };
}  // namespace req

using LevelRequest =
    std::variant<req::Blur, req::Shellshock, req::Shoot, req::SpawnAi, req::Delete, req::SetModel, req::Show,
                 req::Solid, req::PlaySound, req::StopSound, req::PlayFx, req::LoopFx, req::PlayFxOnTag,
                 req::Earthquake, req::Print, req::Objective, req::ObjectiveCurrent, req::MissionFailed,
                 req::MissionSuccess, req::ChangeLevel, req::Fog, req::Vision, req::Music, req::Call>;

// The debug text of a request: variant and field names, as trace lines print them.
std::string level_request_debug(const LevelRequest& r);
// Estimate of the memory one queued request holds.
std::int64_t level_request_bytes(const LevelRequest& r);

// The requests of a frame, in order, until the game takes them. What they
// hold counts against the script values' budget while they wait, so that a
// script queueing without end fails instead of taking all memory.
class RequestQueue {
 public:
  void push_back(LevelRequest r) {
    bytes_.add(level_request_bytes(r));
    items_.push_back(std::move(r));
  }
  // The requests, leaving the queue empty.
  std::vector<LevelRequest> take() {
    bytes_.sub(bytes_.bytes());
    return std::exchange(items_, {});
  }
  void clear() { take(); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  const LevelRequest* data() const { return items_.data(); }
  const LevelRequest& operator[](std::size_t i) const { return items_[i]; }
  std::vector<LevelRequest>::const_iterator begin() const { return items_.begin(); }
  std::vector<LevelRequest>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<LevelRequest> items_;
  ScriptBytes bytes_;
};

// ---- Feature tables.
struct SoundWait {
  double due = 0;
  std::uint64_t ent = 0;
  std::string notify;
};
struct TimedRemoval {
  std::uint64_t ent = 0;
  double due = 0;
};
struct RocketFlight {
  bool homing = false;
  std::uint64_t target = 0;
  std::uint64_t projectile = 0;
  double end_time = 0;
  Vec3 offset{};
  Vec3 vector{};
};
struct GrenadeFuse {
  std::string weapon;
  std::uint64_t grenade = 0;
  double time = 0;
  std::optional<std::uint64_t> attacker;
};
struct SpawnedEffect {
  std::string fx;
  Vec3 forward{};
};
struct VelocitySample {
  Vec3 velocity{};
  Vec3 last_origin{};
  double last_time = 0;
};
struct Explosion {
  std::string fx, sound;
  float radius = 0, inner = 0, outer = 0;
};
struct WeaponDef {
  std::string weapon_class = "rifle";
  std::int32_t clip_size = 30;
  float fire_time = 0.1f;
  std::int32_t fire_type = 0;
  float fight_dist = 768;
  float max_dist = 4096;
  bool bolt_action = false;
  std::string model;
  std::int32_t max_ammo = 0;
  std::optional<Explosion> explosion;
  std::int32_t projectile_speed = 0;  // inches per second; 0: lands at once
};
struct PlayerLink {
  std::optional<std::string> tag;
  std::uint64_t ent = 0;
  float right = 180, left = 180, top = 180, bottom = 180;
  bool delta = false;
  bool ride = false;
  Vec3 offset{0, 0, 0};  // inches (forward, left, up), turned with the linked entity's yaw
};
struct VehiclePath {
  std::optional<std::uint64_t> current, next, wait;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> switch_nodes;
  std::optional<Vec3> goal;
  double last_update = 0;
  bool updated = false;
  float speed = 0, target_speed = 0, saved_speed = 0;
  float accel = 0;
  float near_goal_dist = 0;
  bool on_path = false, end_notified = false, near_goal_notified = false;
};
struct TurretAim {
  std::optional<std::uint64_t> target;
  Vec3 point{};
  std::uint32_t valid = 0;
  float yaw = 0, pitch = 0;
  bool stopped = false;
};
struct HudFade {
  double start = 0;
  float duration = 0;
  float from_alpha = 1;
  Vec3 from_color{1, 1, 1};
};
struct HudMove {
  double start = 0;
  float duration = 0;
  float from_x = 0, from_y = 0;
};
struct HudScale {
  double start = 0;
  float duration = 0;
  float from_width = 0, from_height = 0;
};
struct HudPulse {
  double start = 0;
  float per_letter = 0, decay_start = 0, decay_duration = 0;
};
struct HudElem {
  std::optional<HudFade> fade;
  std::optional<HudMove> move;
  std::optional<HudScale> scale;
  std::optional<HudPulse> pulse;
  std::string text;
  std::optional<std::string> shader;
  float width = 0, height = 0;
};
struct Objective {
  std::string state;
  std::string text;
  std::optional<Vec3> position;
};

enum class TemporaryGoalKind : std::uint8_t { Plain = 0, UntilSeen = 1, None = 2 };
struct ActorState {
  std::string mode;
  std::string move_mode;
  std::vector<Vec3> path;
  std::vector<vm::ObjId> reacquire_nodes;
  std::optional<std::string> anim_mode;
  std::optional<std::pair<std::string, ScriptValue>> orient;
  std::optional<std::pair<std::string, float>> motion_anim;
  std::optional<vm::FuncId> custom_thread;
  std::optional<float> motion_yaw;
  std::optional<Vec3> enemy_seen_pos;
  std::optional<vm::ObjId> goal_node;
  std::optional<vm::ObjId> at_node;
  std::optional<Vec3> path_goal;
  bool reacquire_pending = false;
  Vec3 reacquire_pos{};
  Vec3 temp_goal_pos{};
  TemporaryGoalKind temp_goal_kind = TemporaryGoalKind::None;
  double temp_goal_start = 0;
  double last_think = 0;
  bool thought = false;
  bool cover_arrival = false;
  Vec3 cover_arrival_pos{};
  float cover_arrival_yaw = 0;
  bool pain_pending = false;
  bool arrival_notified = false;
};

struct PathGraphNode {
  std::vector<std::pair<std::uint64_t, float>> neighbours;
  Vec3 position{};
  std::int32_t type = 0;
  float angle = 0;
};

// The game's animation service.
struct AnimInfo {
  float length = 1;
  std::vector<Notetrack> notetracks;
  bool looping = false;
  bool delta = false;
  bool secondary = false;
  bool no_root = false;
};
struct RootMotion {
  Vec3 translation{};
  float yaw = 0;
};
class AnimSource {
 public:
  virtual ~AnimSource() = default;
  virtual std::optional<AnimInfo> info(std::string_view name) const = 0;
  virtual RootMotion root_motion(std::string_view name, float fraction) const = 0;
};
// Knows no animation: every info none, every root motion zero.
class NoAnimSource : public AnimSource {
 public:
  std::optional<AnimInfo> info(std::string_view) const override { return std::nullopt; }
  RootMotion root_motion(std::string_view, float) const override { return {}; }
};

// ---- Traces: the physics' ray casts, lent to the level for a frame.
struct TraceHit {
  float fraction = 1;
  Vec3 position{};
  Vec3 normal{};
};
// Trace kinds: 0 bullet, 1 sight, 2 physics, 3 ground (vehicles and actors).
class TraceService {
 public:
  virtual ~TraceService() = default;
  virtual std::optional<TraceHit> trace(const Vec3& start, const Vec3& end, std::uint8_t kind) = 0;
};
// The service lent for the current thread, or null.
TraceService* current_trace_service();
// Lends a service for the lifetime of the guard, restoring the previous one after.
class TraceLend {
 public:
  explicit TraceLend(TraceService* s);
  ~TraceLend();
  TraceLend(const TraceLend&) = delete;
  TraceLend& operator=(const TraceLend&) = delete;

 private:
  TraceService* previous_;
};
std::optional<TraceHit> level_trace(const Vec3& start, const Vec3& end, std::uint8_t kind);

// The sight results are the enemy search's sight table.
using PairHash = SightKeyHash;

// ---- The level state. It is the script machine's host.
struct LevelState : public ScriptHost {
  std::vector<LevelEntity> entities;
  std::unordered_map<std::uint64_t, std::size_t> index_by_id;
  std::uint64_t next_id = 1;
  double time = 0;
  std::vector<PathNode> path_nodes;
  RequestQueue requests;
  // Settings; scripts write them through level_set_dvar, which counts them.
  std::unordered_map<std::string, std::string> dvars;
  ScriptBytes dvar_bytes;
  // The stored entity records (level_store_entity, level_delete_entity).
  ScriptBytes entity_bytes;
  std::vector<std::string> effect_names;
  std::unordered_map<std::uint64_t, SpawnedEffect> spawned_effects;
  std::vector<SoundWait> sound_notifies;
  std::vector<std::string> trace_lines;
  std::optional<std::string> notetrack_filter;
  std::vector<RocketFlight> projectiles;
  std::vector<GrenadeFuse> explosions;
  std::vector<TimedRemoval> timed_deaths;
  std::vector<std::string> weapons;
  std::optional<std::string> current_weapon;
  std::unordered_map<std::string, std::int32_t> clip_ammo, stock_ammo;
  std::vector<std::string> held_commands;
  std::map<std::string, std::vector<std::string>> command_notifies;
  std::string stance = "stand";
  float ads = 0;
  std::map<std::string, WeaponDef> weapon_defs;
  std::unordered_map<std::string, std::vector<std::vector<std::string>>> string_tables;
  std::set<std::string> threat_bias_groups;
  std::optional<PlayerLink> player_link;
  std::map<std::uint64_t, ActorState> actors;
  std::unordered_map<std::uint64_t, std::pair<Vec3, Vec3>> grenade_throws;
  std::map<std::uint64_t, VehiclePath> vehicles;
  std::map<std::uint64_t, TurretAim> turrets;
  std::set<std::uint64_t> unusable_turrets;
  std::unordered_map<std::uint64_t, std::string> vehicle_weapons;
  std::unordered_map<std::uint64_t, VelocitySample> velocities;
  std::map<vm::ObjId, HudElem> hud_elems;
  std::map<std::int32_t, Objective> objectives;
  std::set<std::uint64_t> damage_targets;
  std::shared_ptr<const AnimSource> anim_source = std::make_shared<NoAnimSource>();
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, bool, PairHash> sight_results;
  std::unordered_map<std::uint64_t, double> suppressed_until;
  std::vector<PathGraphNode> path_graph;
  bool actor_think = false;
  bool first_trigger_pass_done = false;

  // The script host interface.
  std::optional<base::Result<ScriptValue>> run_builtin(vm::Vm& vm, std::string_view name, const ScriptValue* self,
                                                       std::span<const ScriptValue> args) override;
  std::optional<ScriptValue> get_field(vm::Vm& vm, std::uint64_t entity, std::string_view field) override;
  bool set_field(vm::Vm& vm, std::uint64_t entity, std::string_view field, const ScriptValue& value) override;
  void end_of_frame(vm::Vm& vm) override;
};

// ---- Records.
const LevelEntity* level_entity_record(const LevelState& s, std::uint64_t id);
LevelEntity* level_entity_record_mut(LevelState& s, std::uint64_t id);
LevelEntity level_entity_new(std::string classname, Vec3 origin);
// Stores a record under the next id; answers the id.
std::uint64_t level_store_entity(LevelState& s, LevelEntity e);
void level_store_entity_as(LevelState& s, LevelEntity e, std::uint64_t id);
void level_delete_entity(LevelState& s, vm::Vm& vm, std::uint64_t id);
// Sets a setting as setdvar does, counting what it adds against the script
// values' budget; false (nothing changed) when that does not fit.
bool level_set_dvar(LevelState& s, std::string name, std::string value);
void level_set_entity_origin(LevelState& s, std::uint64_t id, Vec3 origin);
void level_set_entity_pose(LevelState& s, std::uint64_t id, Vec3 origin, Vec3 angles);
std::optional<std::string> level_spawn_key_value(const LevelEntity& e, std::string_view key);
std::uint64_t level_spawn_thrown_grenade(LevelState& s, vm::Vm& vm, std::string_view weapon, Vec3 origin);

// ---- Map load and script objects.
// One map entity's key/value pairs in file order, repeated keys kept (the
// map reader's drelk::parse_entity_string gives them).
using EntityPairs = std::vector<std::pair<std::string, std::string>>;
LevelState level_load_map_entities(const std::vector<EntityPairs>& ents, const std::vector<Box>& brush_boxes);
// The brush model number of a model text "*N" (a plus sign may stand before
// the digits); none for anything else or a number that does not fit.
std::optional<std::size_t> brush_model_number(std::string_view model);
void level_spawn_map_objects(LevelState& s, vm::Vm& vm, const std::vector<EntityPairs>& ents);
void level_spawn_actor(LevelState& s, vm::Vm& vm, std::uint64_t actor, std::uint64_t source_id,
                       const LevelEntity& source, const std::string& team, bool force);
ScriptValue spawn_key_script_value(std::string_view key, std::string_view value);
std::string team_of_actor_classname(std::string_view classname);

// ---- Geometry.
struct Axes3 {
  Vec3 forward, right, up;
};
Axes3 level_angles_to_axes(const Vec3& angles);
Vec3 local_to_world(const Vec3& origin, const Vec3& angles, const Vec3& local);
std::pair<Vec3, Vec3> level_tag_world_origin(const LevelEntity& e, std::string_view tag);
bool point_in_trigger(const LevelEntity& e, const Vec3& p);
std::optional<Vec3> trigger_world_centre(const LevelEntity& e);
Vec3 link_angle_offset(const Vec3& parent, const Vec3& child);
Vec3 relative_angles(const Vec3& parent, const Vec3& child);
float anim_play_fraction(const AnimSlot& slot, double time);
// A linked child's angles: the parent's rotation followed by the link's angle
// offset in the parent's frame (plain sums with LSC_OLD_LINKS set).
Vec3 link_child_angles(const Vec3& parent, const Vec3& offset);
std::string weapon_class_name(std::int64_t index);

// ---- Queries.
std::vector<Vec3> level_damage_target_points(const LevelState& s, const vm::Vm& vm);
std::vector<Vec3> level_touch_trigger_points(const LevelState& s, const vm::Vm& vm);
bool node_key_equals(const PathNode& n, std::string_view key, std::string_view value);
bool entity_matches_key(const LevelEntity& e, std::string_view key, std::string_view value, const vm::Vm& vm);
bool weapon_is_not_grenade(const LevelState& s, std::string_view weapon);
bool spawner_of_team(const LevelEntity& e, std::string_view team);
std::optional<std::string> node_type_mode(std::string_view type, bool has_enemy);
std::vector<vm::ObjId> actor_find_cover_nodes(const LevelState& s, const vm::Vm& vm, std::uint64_t actor,
                                              std::size_t limit);
std::optional<std::string> brush_entity_description(const LevelState& s, const std::set<std::uint64_t>& ids,
                                                    const Vec3& near, const Vec3& query);
std::string entity_field_text(const vm::Vm& vm, std::uint64_t id, std::string_view field);
bool level_is_vehicle_node(const LevelState& s, std::uint64_t id);
std::vector<std::uint64_t> drop_vehicle_nodes(const LevelState& s, std::vector<std::uint64_t> ids);
void level_set_sound_end(LevelState& s, std::uint64_t ent, std::string_view notify, float length);

// ---- HUD elements.
struct HudSnapshot {
  std::optional<std::uint32_t> visible_letters;
  std::string alignx, aligny, horzalign, vertalign, text, font;
  std::optional<std::string> shader;
  float width = 0, height = 0;
  std::optional<std::pair<Vec3, float>> glow;
  float x = 0, y = 0;
  float alpha = 1;
  Vec3 color{1, 1, 1};
  float sort = 0;
  float fontscale = 1;
  bool foreground = false;
};
HudSnapshot hud_elem_snapshot(const LevelState& s, const vm::Vm& vm, vm::ObjId obj, const HudElem& e, double now);
std::string hud_string_field(const vm::Vm& vm, vm::ObjId obj, std::string_view field, std::string_view def);
std::array<float, 4> level_hud_elem_fade(const LevelState& s, vm::ObjId id, float alpha, const Vec3& color);
std::pair<float, float> level_hud_elem_move(const LevelState& s, vm::ObjId id, float x, float y);
std::vector<HudSnapshot> level_hud_elem_list(const LevelState& s, const vm::Vm& vm);

// ---- Per-frame update and its features.
void level_think_frame(LevelState& s, vm::Vm& vm, double t);
void level_entity_anim_pose(LevelState& s, std::uint64_t id, double t);
std::optional<std::uint64_t> level_next_vehicle_node(const LevelState& s, std::uint64_t node);
void level_check_triggers(LevelState& s, vm::Vm& vm);
void level_check_triggers_once(LevelState& s, vm::Vm& vm);
void level_mount_turret(LevelState& s, vm::Vm& vm);
void level_pickup_weapon(LevelState& s, vm::Vm& vm, std::uint64_t pickup);
std::optional<std::string> level_use_trigger_hint(const LevelState& s);
void level_menu_response(LevelState& s, vm::Vm& vm, std::string_view menu, std::string_view response);
void level_notify_named_group(LevelState& s, vm::Vm& vm, std::string_view command);
std::optional<std::pair<std::uint64_t, std::string>> level_player_vehicle(const LevelState& s, const vm::Vm& vm);
void level_notify_turret_fire(vm::Vm& vm, std::uint64_t id);
void level_radius_damage(LevelState& s, vm::Vm& vm, Vec3 point, float radius, float inner, float outer,
                         std::optional<std::uint64_t> attacker, std::string_view means = "MOD_GRENADE_SPLASH");
void level_radius_damage_player(LevelState& s, vm::Vm& vm, Vec3 point, float radius, float inner, float outer);
void level_actor_think(LevelState& s, vm::Vm& vm, double t);
void actor_set_mode(vm::Vm& vm, vm::ObjId obj, ActorState& st, const std::string& mode, const std::string& move_mode);
std::optional<std::size_t> path_nearest_node(const std::vector<PathGraphNode>& graph, const Vec3& p);
std::optional<std::vector<Vec3>> level_find_path(const LevelState& s, const Vec3& start, const Vec3& end);
std::vector<std::pair<std::uint64_t, std::uint64_t>> level_sight_pairs(const LevelState& s, const vm::Vm& vm);
void level_shot_suppression(LevelState& s, const Vec3& start, const Vec3& end, std::string_view team);
// The damage routine. `means` is the means of death the notify carries.
void level_damage_entity(LevelState& s, vm::Vm& vm, std::uint64_t target, std::int32_t amount,
                         std::optional<std::uint64_t> attacker, Vec3 dir, Vec3 point, std::string_view location,
                         std::string_view means = "MOD_RIFLE_BULLET");
void level_damage_torso_upper(LevelState& s, vm::Vm& vm, std::uint64_t target, std::int32_t amount,
                              std::optional<std::uint64_t> attacker, Vec3 dir, Vec3 point);
void level_shot(LevelState& s, vm::Vm& vm, Vec3 start, Vec3 end, std::int32_t amount, std::string_view means);
void level_bullet_damage(LevelState& s, vm::Vm& vm, Vec3 start, Vec3 end, std::int32_t amount);
void level_melee_hit(LevelState& s, vm::Vm& vm, Vec3 start, Vec3 dir);
void level_entity_death(LevelState& s, vm::Vm& vm, std::uint64_t id);
bool level_make_room_for_actor(LevelState& s, vm::Vm& vm);
// An actor's shot with `weapon` landing on another entity of the level: the
// damage names the shooting actor as attacker and carries the weapon's means
// of death (a rocket's splash, a pistol's or a rifle's bullet).
void level_actor_hit(LevelState& s, vm::Vm& vm, std::uint64_t shooter, std::uint64_t target, std::int32_t amount,
                     std::string_view weapon, Vec3 dir, Vec3 point);

// ---- Small shared helpers.
bool is_sentient(EntityKind k);
std::string ascii_lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
float horizontal_distance(const Vec3& a, const Vec3& b);
float distance3(const Vec3& a, const Vec3& b);
// A live thread of `func` whose first frame has `self` as self.
bool live_thread_of(const vm::Vm& vm, vm::FuncId func, vm::ObjId self);
void notify_entity(vm::Vm& vm, std::uint64_t id, std::string_view event, std::vector<ScriptValue> args = {});
void notify_entity_or_new(vm::Vm& vm, std::uint64_t id, std::string_view event, std::vector<ScriptValue> args = {});
// Appends a Call request for `ent` with copies of the arguments.
void level_forward_call(LevelState& s, std::uint64_t ent, std::string_view name, std::span<const ScriptValue> args);
bool env_set(const char* name);

}  // namespace lsc::level
