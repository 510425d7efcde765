// General builtins: entity lookups, spawning and appearance, movers and
// links, sounds, effects, traces and damage, settings and messages, tables
// and weapon data, animation queries.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "lsc/level/call.hpp"

namespace lsc::level {

using vm::Vm;

namespace {

// Degrees per radian (180 / pi). tag_query multiplies atan2 results by it, since entity angles are
// kept in degrees.
constexpr float kRad = 57.29578f;

// Entity builtins work on ids, while script holds objects; each id handed back to script as a
// single value goes through this step.
ScriptValue ent_obj(Call& c, std::uint64_t id) { return vm::vm_entity_object_or_new(c.vm, id); }

// ---- Lookups.

std::vector<std::uint64_t> matching(Call& c) {
  // The value is compared as the script wrote it, but the key name is lowered first, so
  // "TargetName" and "targetname" select the same key.
  const std::string value = c.text(0);
  const std::string key = base::to_ascii_lower(c.text(1));
  std::vector<std::uint64_t> out;
  // Ids come out in the order of the entity list. b_getent relies on that order, because it takes
  // the first id that is left.
  for (const LevelEntity& e : c.s.entities)
    if (entity_matches_key(e, key, value, c.vm)) out.push_back(e.id);
  return out;
}

Out b_getent(Call& c) {
  // The loop body returns on its first pass, so this yields the first match after
  // drop_vehicle_nodes has filtered the list, or undefined when the list is empty.
  for (std::uint64_t id : drop_vehicle_nodes(c.s, matching(c))) return value(ent_obj(c, id));
  return undef();
}
Out b_getentarray(Call& c) {
  // With no arguments there is no key to match, so the result is each entity whose kind isn't
  // Player, still passed through drop_vehicle_nodes.
  if (c.args.empty()) {
    std::vector<std::uint64_t> ids;
    for (const LevelEntity& e : c.s.entities)
      if (e.kind != EntityKind::Player) ids.push_back(e.id);
    return value(vm::vm_entity_array(c.vm, drop_vehicle_nodes(c.s, std::move(ids))));
  }
  return value(vm::vm_entity_array(c.vm, drop_vehicle_nodes(c.s, matching(c))));
}
Out b_getvehiclenode(Call& c) {
  // Uses the raw matches, without drop_vehicle_nodes, because the nodes wanted here are the ones
  // b_getent filters out.
  for (std::uint64_t id : matching(c))
    if (level_is_vehicle_node(c.s, id)) return value(ent_obj(c, id));
  return undef();
}
Out b_getvehiclenodearray(Call& c) {
  std::vector<std::uint64_t> ids;
  for (std::uint64_t id : matching(c))
    if (level_is_vehicle_node(c.s, id)) ids.push_back(id);
  return value(vm::vm_entity_array(c.vm, std::move(ids)));
}
Out b_getallvehiclenodes(Call& c) {
  std::vector<std::uint64_t> ids;
  // Goes by a substring of the classname, unlike the keyed lookups above, which ask
  // level_is_vehicle_node. A class name that merely contains "vehicle_node" counts too.
  for (const LevelEntity& e : c.s.entities)
    if (e.classname.find("vehicle_node") != std::string::npos) ids.push_back(e.id);
  return value(vm::vm_entity_array(c.vm, std::move(ids)));
}
Out b_getnode(Call& c) {
  const std::string value_text = c.text(0), key = base::to_ascii_lower(c.text(1));
  // Path nodes aren't in the entity list. Each carries its own script object id, so the result is
  // built from n.object and no entity id is involved.
  for (const PathNode& n : c.s.path_nodes)
    if (node_key_equals(n, key, value_text)) return value(ScriptValue::of_object(n.object));
  return undef();
}
Out b_getnodearray(Call& c) {
  const std::string value_text = c.text(0), key = base::to_ascii_lower(c.text(1));
  std::vector<vm::ObjId> ids;
  for (const PathNode& n : c.s.path_nodes)
    if (node_key_equals(n, key, value_text)) ids.push_back(n.object);
  // These are object ids, not entity ids, so the array must be built by vm_object_array;
  // vm_entity_array would read the numbers as entities.
  return value(vm::vm_object_array(std::move(ids)));
}
Out b_getallnodes(Call& c) {
  std::vector<vm::ObjId> ids;
  for (const PathNode& n : c.s.path_nodes) ids.push_back(n.object);
  return value(vm::vm_object_array(std::move(ids)));
}
Out b_getspawnerarray(Call& c) {
  std::vector<std::uint64_t> ids;
  for (const LevelEntity& e : c.s.entities)
    if (e.kind == EntityKind::Spawner) ids.push_back(e.id);
  return value(vm::vm_entity_array(c.vm, std::move(ids)));
}
Out b_getspawnerteamarray(Call& c) {
  const std::string team = c.text(0);
  std::vector<std::uint64_t> ids;
  // The team text is passed on unchanged, with no lowering; spawner_of_team alone decides which
  // entities belong.
  for (const LevelEntity& e : c.s.entities)
    if (spawner_of_team(e, team)) ids.push_back(e.id);
  return value(vm::vm_entity_array(c.vm, std::move(ids)));
}
Out b_getaiarray(Call& c) {
  const std::string team = c.text(0);
  std::vector<std::uint64_t> ids;
  // Dead actors are left out even while their records remain. An empty team or "all" selects every
  // living actor; another text must equal the actor's team exactly, including case.
  for (const LevelEntity& e : c.s.entities)
    if (e.kind == EntityKind::Actor && e.alive && (team.empty() || team == "all" || e.team == team)) ids.push_back(e.id);
  return value(vm::vm_entity_array(c.vm, std::move(ids)));
}
// Gives the level's record for an argument, or null when the argument is missing, isn't an entity,
// or has no record. The callers test the pointer first, so the predicates answer 0 for all three
// cases.
const LevelEntity* arg_rec(Call& c, std::size_t i) {
  if (i >= c.args.size()) return nullptr;
  auto id = vm::value_entity_id(c.vm, c.args[i]);
  return id ? level_entity_record(c.s, *id) : nullptr;
}
Out b_isplayer(Call& c) {
  auto id = c.arg(0) ? vm::value_entity_id(c.vm, *c.arg(0)) : std::nullopt;
  // This compares an optional with an id: an empty optional never equals PLAYER_ID, so a missing
  // or non-entity argument gives 0.
  return int_value(id == PLAYER_ID);
}
Out b_isai(Call& c) {
  const LevelEntity* e = arg_rec(c, 0);
  return int_value(e && e->kind == EntityKind::Actor);
}
Out b_isalive(Call& c) {
  const LevelEntity* e = arg_rec(c, 0);
  return int_value(e && e->alive);
}
Out b_issentient(Call& c) {
  const LevelEntity* e = arg_rec(c, 0);
  return int_value(e && is_sentient(e->kind));
}
Out b_isspawner(Call& c) {
  const LevelEntity* e = arg_rec(c, 0);
  return int_value(e && e->kind == EntityKind::Spawner);
}
Out b_getentnum(Call& c) {
  auto id = c.self_ent();
  // Script integers are 32 bits wide, so just the low half of the id is kept. An id of 4294967295
  // would read as -1. Without an entity as self the answer is 0.
  return int_value(id ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*id)) : 0);
}
Out b_get_random_character(Call& c) {
  const float f = c.num(0);
  // The bound is made a whole number from 1 to 4294967295 before it is used. NaN is handled apart,
  // because it would pass through the comparisons in max unpredictably; it counts as 1, which
  // makes the result 0.
  const std::uint64_t n = std::isnan(f) ? 1 : std::min<std::uint64_t>(sat_u64(std::max(f, 1.0f)), 4294967295ull);
  // A reference into the VM, so each call advances the random state shared by the whole VM, even
  // when the bound is 1. The shifts and xors below turn a zero state into zero again, so the state
  // has to start out nonzero.
  std::uint64_t& x = c.vm.rng_state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  // The remainder is taken in 64 bits and narrowed afterwards. A bound of 3 gives 0, 1 or 2.
  return int_value(static_cast<std::int32_t>(x % std::max<std::uint64_t>(n, 1)));
}

// ---- Spawning, models and appearance.

Out b_spawn(Call& c) {
  const std::string cls = c.text(0);
  // The entity is stored first because storing is what assigns the id, and the script object is
  // then looked up by that id. Argument 0 is the class name, argument 1 the origin.
  const std::uint64_t id = level_store_entity(c.s, level_entity_new(cls, c.vec(1)));
  ScriptValue obj = ent_obj(c, id);
  // The class name goes into the script object's field as well as the level record, so that script
  // reads the text it passed in.
  vm::vm_set_field(c.vm, obj.obj(), "classname", vm_str_value(cls));
  return value(obj);
}
Out b_spawnturret(Call& c) {
  const std::uint64_t id = level_store_entity(c.s, level_entity_new("spawnturret", c.vec(1)));
  return value(ent_obj(c, id));
}
Out b_spawnvehicle(Call& c) {
  // Argument order is model, targetname, vehicletype, origin, angles. The origin is needed first
  // here, so argument 3 is read ahead of the others.
  LevelEntity e = level_entity_new("script_vehicle", c.vec(3));
  e.kind = EntityKind::Vehicle;
  e.alive = true;
  e.model = c.args.empty() ? "" : c.as_text(0);
  e.angles = c.vec(4);
  const std::uint64_t id = level_store_entity(c.s, std::move(e));
  ScriptValue obj = ent_obj(c, id);
  // A missing argument is written as undefined, so both fields are set in each case.
  vm::vm_set_field(c.vm, obj.obj(), "targetname", c.arg(1) ? *c.arg(1) : ScriptValue());
  vm::vm_set_field(c.vm, obj.obj(), "vehicletype", c.arg(2) ? *c.arg(2) : ScriptValue());
  vm::vm_set_field(c.vm, obj.obj(), "classname", vm_str_value("script_vehicle"));
  return value(obj);
}

// Turns the spawner that is self into a living actor. It returns undefined when self has no
// record, when the actor limit is reached, or when the spawner's count is used up. With force set,
// the limit may be met by making room instead.
Out do_spawn(Call& c, bool force) {
  auto sid = c.self_ent();
  const LevelEntity* sp = sid ? level_entity_record(c.s, *sid) : nullptr;
  if (!sp) return undef();
  // A copy, not a reference: making room and storing the new actor both change the level's
  // entities, after which the pointer sp may no longer be valid.
  const LevelEntity spawner = *sp;
  std::size_t living = 0;
  for (const LevelEntity& e : c.s.entities)
    if (e.kind == EntityKind::Actor && e.alive) ++living;
  // Room is made only when the limit is reached and force is set, as the conditions are tested in
  // that order. This check comes before the count is touched, so a spawn refused here doesn't use
  // up one of the spawner's turns.
  if (living >= kMaxLivingActors && !(force && level_make_room_for_actor(c.s, c.vm))) return undef();
  auto sobj = vm::vm_entity_object(c.vm, *sid);
  if (sobj) {
    ScriptValue count = vm::vm_get_field(c.vm, *sobj, "count");
    // A count that isn't an integer stands for 1. A spawner with no count therefore spawns once: n
    // is 1, 0 is written back, and the next call finds n = 0 and returns undefined.
    const std::int32_t n = count.is(ValueTag::Int) ? count.as_int() : 1;
    // The count stops entities of kind Spawner only. For another kind it keeps falling below zero
    // and blocks nothing.
    if (n <= 0 && spawner.kind == EntityKind::Spawner) return undef();
    vm::vm_set_field(c.vm, *sobj, "count", ScriptValue::of_int(n - 1));
  }
  LevelEntity a = level_entity_new(spawner.classname, spawner.origin);
  a.kind = EntityKind::Actor;
  a.alive = true;
  a.angles = spawner.angles;
  a.model = spawner.model;
  a.spawnflags = spawner.spawnflags;
  // The team is worked out from the class name, not read from the spawner's own team member.
  const std::string team = team_of_actor_classname(spawner.classname);
  a.team = team;
  a.health = a.maxhealth = 150;
  // A box 30 units wide and deep and 70 high, with the origin at the centre of its base.
  a.bounds = Box{{-15, -15, 0}, {15, 15, 70}};
  const std::uint64_t id = level_store_entity(c.s, std::move(a));
  ScriptValue obj = ent_obj(c, id);
  if (sobj) {
    const auto fields = c.vm.objects[*sobj].fields;  // a copy: setting fields may grow the object table
    // Each field set on the spawner's object is handed on to the actor, which is how keys placed
    // on a spawner reach the character it makes. The count is skipped, as it belongs to the
    // spawner alone.
    for (std::size_t fid = 0; fid < c.vm.field_names.size(); ++fid) {
      const ScriptValue* v = fields.find(static_cast<FieldId>(fid));
      if (!v || vm::vm_field_name(c.vm, static_cast<FieldId>(fid)) == "count") continue;
      vm::vm_set_field_id(c.vm, obj.obj(), static_cast<FieldId>(fid), *v);
    }
    // Written after the copy on purpose: a "team" or "spawner" field copied from the spawner would
    // otherwise replace these values.
    vm::vm_set_field(c.vm, obj.obj(), "team", vm_str_value(team));
    vm::vm_set_field(c.vm, obj.obj(), "spawner", ScriptValue::of_object(*sobj));
  }
  // Runs once the record and the fields are complete, and before "spawned" is sent, so scripts
  // waiting on the spawner receive an actor that has already been through this step.
  level_spawn_actor(c.s, c.vm, id, *sid, spawner, team, force);
  if (sobj) vm::vm_notify(c.vm, *sobj, "spawned", {obj});
  return value(obj);
}
Out b_dospawn(Call& c) { return do_spawn(c, false); }
Out b_stalingradspawn(Call& c) { return do_spawn(c, true); }
// do_spawn reports failure by returning undefined, so testing whether the result passed as
// argument 0 is present tells success from failure.
Out b_spawnfailed(Call& c) { return int_value(!c.present(0)); }
Out b_delete(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  // Sent before the deletion, while the entity still exists for the scripts that wait on it. The
  // player gets no "death" from here, though the delete call below is still made for it.
  if (*id != PLAYER_ID) notify_entity(c.vm, *id, "death");
  level_delete_entity(c.s, c.vm, *id);
  return undef();
}
Out b_setmodel(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  e->model = c.text(0);
  // The record changes at once, so later script calls see the new model; the queued request
  // carries the same change out of the script level.
  c.s.requests.push_back(req::SetModel{e->id, e->model});
  return undef();
}
Out b_attach(Call& c) {
  if (!c.self_ent()) return undef();
  // Each attachment is a pair of model and lowered tag, added at the end. Attaching the same pair
  // twice stores it twice.
  if (LevelEntity* e = c.self_rec()) e->attachments.emplace_back(c.text(0), base::to_ascii_lower(c.text(1)));
  c.forward();
  return undef();
}
Out b_detach(Call& c) {
  if (!c.self_ent()) return undef();
  if (LevelEntity* e = c.self_rec()) {
    // The pair must be built exactly as b_attach builds it, with the tag lowered and the model as
    // given, or find wouldn't match.
    const std::pair<std::string, std::string> p{c.text(0), base::to_ascii_lower(c.text(1))};
    // Removes one entry only: a pair attached twice needs two detaches. Later entries move down,
    // so the indices used by attach_part shift.
    if (auto it = std::find(e->attachments.begin(), e->attachments.end(), p); it != e->attachments.end())
      e->attachments.erase(it);
  }
  c.forward();
  return undef();
}
Out b_detachall(Call& c) {
  if (!c.self_ent()) return undef();
  if (LevelEntity* e = c.self_rec()) e->attachments.clear();
  c.forward();
  return undef();
}
Out b_getattachsize(Call& c) {
  if (!c.self_ent()) return undef();
  LevelEntity* e = c.self_rec();
  // Having no entity as self gives undefined, while an entity without a record counts as having
  // zero attachments.
  return int_value(e ? static_cast<std::int32_t>(e->attachments.size()) : 0);
}
Out attach_part(Call& c, bool model) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  const std::uint64_t i = c.index(0);
  // Valid indices run from 0 to size - 1; beyond that the result is undefined. With attachments A,
  // B and C, index 2 is C, and after A is detached index 2 is out of range.
  if (i >= e->attachments.size()) return undef();
  return str_value(model ? e->attachments[i].first : e->attachments[i].second);
}
Out b_getattachmodelname(Call& c) { return attach_part(c, true); }
Out b_getattachtagname(Call& c) { return attach_part(c, false); }
Out show_hide(Call& c, bool visible) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  // The flag is stored inverted: the request says visible, the record says hidden. Both have to be
  // changed together to agree.
  e->hidden = !visible;
  c.s.requests.push_back(req::Show{e->id, visible});
  return undef();
}
Out b_hide(Call& c) { return show_hide(c, false); }
Out b_show(Call& c) { return show_hide(c, true); }
Out solid(Call& c, bool on) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  e->solid = on;
  c.s.requests.push_back(req::Solid{e->id, on});
  return undef();
}
Out b_solid(Call& c) { return solid(c, true); }
Out b_notsolid(Call& c) { return solid(c, false); }
Out b_forward_only(Call& c) {
  // Used for part visibility, for which no state is kept here: the record is left alone and the
  // call is just passed on.
  c.forward();
  return undef();
}

// ---- Movers, positions, links, triggers.

void start_move(LevelState& s, LevelEntity& e, Vec3 to, double duration) {
  // Stores the start time, the duration and both end points; the origin itself isn't changed here.
  // An entity has a single move state, so a new move replaces a running one and starts from the
  // current origin.
  e.move_state = MoveState{true, s.time, duration, e.origin, to};
}
Out b_moveto(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  start_move(c.s, *e, c.vec(0), c.num(1));
  return undef();
}
Out move_axis(Call& c, int axis) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  Vec3 to = e->origin;
  // The distance is relative to the current origin. At x = 100, movex with 50 over 2 seconds aims
  // at x = 150. A movey issued right after replaces that move, and its target still has x = 100.
  to[axis] += c.num(0);
  start_move(c.s, *e, to, c.num(1));
  return undef();
}
Out b_movex(Call& c) { return move_axis(c, 0); }
Out b_movey(Call& c) { return move_axis(c, 1); }
Out b_movez(Call& c) { return move_axis(c, 2); }
Out b_movegravity(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  const Vec3 v = c.vec(0);
  const float t = c.num(1);
  // Only the horizontal part of the velocity is applied and the height is kept. From (0, 0, 0)
  // with velocity (100, 0, 300) and time 2, the target is (200, 0, 0).
  start_move(c.s, *e, {e->origin[0] + v[0] * t, e->origin[1] + v[1] * t, e->origin[2]}, t);
  return undef();
}
void start_rotate(LevelState& s, LevelEntity& e, Vec3 to, double duration) {
  // The velocity slot stays empty in Timed mode; the turn is described by its start and end
  // angles. As with moves, a new rotation replaces the one in progress.
  e.rotate_state = RotateState{RotateMode::Timed, {}, s.time, duration, e.angles, to};
}
Out b_rotateto(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  start_rotate(c.s, *e, c.vec(0), c.num(1));
  return undef();
}
Out rotate_axis(Call& c, int axis) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  Vec3 to = e->angles;
  // The sum isn't wrapped to 360: a yaw of 350 turned by 20 has the target 370, not 10.
  to[axis] += c.num(0);
  start_rotate(c.s, *e, to, c.num(1));
  return undef();
}
Out b_rotatepitch(Call& c) { return rotate_axis(c, 0); }
Out b_rotateyaw(Call& c) { return rotate_axis(c, 1); }
Out b_rotateroll(Call& c) { return rotate_axis(c, 2); }
Out b_rotatevelocity(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  // In Velocity mode the rate in argument 0 drives the turn. There is no end angle to aim for, so
  // the current angles fill both the start and the end slot.
  e->rotate_state = RotateState{RotateMode::Velocity, c.vec(0), c.s.time, c.num(1), e->angles, e->angles};
  return undef();
}
Out b_setorigin(Call& c) {
  if (!c.self_ent()) return undef();
  if (LevelEntity* e = c.self_rec()) {
    e->origin = c.vec(0);
    // The angles change only when a second argument is given, so a plain setorigin keeps the
    // facing. The teleport names in the table share this handler.
    if (auto a = c.vec_opt(1)) e->angles = *a;
  }
  // Passed on even when self has no record here.
  c.forward();
  return undef();
}
Out b_getorigin(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  return vec_value(e->origin);
}
Out b_getvelocity(Call& c) {
  auto id = c.self_ent();
  if (!c.self_rec()) return undef();
  auto it = c.s.velocities.find(*id);
  // Velocities are kept in a map beside the records, and an entity without an entry there counts
  // as standing still.
  return vec_value(it == c.s.velocities.end() ? Vec3{} : it->second.velocity);
}
Out b_localtoworldcoords(Call& c) {
  if (!c.self_ent()) return undef();
  LevelEntity* e = c.self_rec();
  return vec_value(local_to_world(e ? e->origin : Vec3{}, e ? e->angles : Vec3{}, c.vec(0)));
}
void want_tag(LevelEntity& e, const std::string& tag) {
  // Notes each tag once per entity, however often scripts ask for it, so repeated queries don't
  // make the list grow.
  if (std::find(e.wanted_tags.begin(), e.wanted_tags.end(), tag) == e.wanted_tags.end()) e.wanted_tags.push_back(tag);
}
Out tag_query(Call& c, bool origin) {
  LevelEntity* e = c.self_rec();
  // Unlike most builtins here, a missing record makes the call fail instead of returning
  // undefined.
  if (!e) return base::Result<ScriptValue>(base::fail("no entity"));
  const std::string tag = base::to_ascii_lower(c.text(0));
  want_tag(*e, tag);
  auto [pos, ang] = level_tag_world_origin(*e, tag);
  // While an actor has a "shootpos" vector, its weapon tags report angles that point from the tag
  // to that spot, so effects or shots lined up with the tag follow the aim. The position of the
  // tag isn't affected.
  if (e->kind == EntityKind::Actor && (tag == "tag_flash" || tag == "tag_weapon" || tag == "tag_weapon_right"))
    if (auto o = vm::vm_entity_object(c.vm, e->id)) {
      ScriptValue sp = vm::vm_get_field(c.vm, *o, "shootpos");
      if (sp.is(ValueTag::Vector)) {
        // The vector from the tag to the target. For (100, 0, 100) the yaw is 0 and the pitch is
        // atan2(-100, 100) = -45 degrees, stored as 315.
        const Vec3 d = {sp.vec()[0] - pos[0], sp.vec()[1] - pos[1], sp.vec()[2] - pos[2]};
        const float yaw = d[0] == 0 && d[1] == 0 ? 0 : std::atan2(d[1], d[0]) * kRad;
        // The height is negated because a positive pitch looks down.
        const float pitch = std::atan2(-d[2], std::hypot(d[0], d[1])) * kRad;
        // Negative angles are moved up by 360, so both lie in the range from 0 to 360. Roll is 0,
        // since a direction alone doesn't define it.
        ang = {pitch < 0 ? pitch + 360 : pitch, yaw < 0 ? yaw + 360 : yaw, 0};
      }
    }
  return vec_value(origin ? pos : ang);
}
Out b_gettagorigin(Call& c) { return tag_query(c, true); }
Out b_gettagangles(Call& c) { return tag_query(c, false); }

// Ties self to a parent entity, or to one of its tags. Arguments are parent, tag, offset and angle
// offset; an offset left out is computed so that the child keeps its present place relative to the
// parent.
Out b_linkto(Call& c) {
  if (!c.self_ent()) return undef();
  auto parent_id = c.ent(0);
  if (!parent_id) return undef();
  std::optional<std::string> tag;
  // An empty or non-text tag means no tag, and the link then refers to the parent's own origin and
  // angles.
  if (const ScriptValue* t = c.arg(1); t && t->is_text() && !t->text().empty())
    tag = base::to_ascii_lower(t->text().view());
  Vec3 ppos{}, pang{};
  if (LevelEntity* p = level_entity_record_mut(c.s, *parent_id)) {
    if (tag) {
      // The tag is noted on the parent, because it is the parent's tag that the child will follow.
      want_tag(*p, *tag);
      std::tie(ppos, pang) = level_tag_world_origin(*p, *tag);
    } else {
      ppos = p->origin;
      pang = p->angles;
    }
  }
  LevelEntity* e = c.self_rec();
  const Vec3 cpos = e ? e->origin : Vec3{}, cang = e ? e->angles : Vec3{};
  Vec3 offset;
  if (auto v = c.vec_opt(2)) {
    offset = *v;
  } else {
    const Axes3 ax = level_angles_to_axes(pang);
    // World-space difference from parent to child. Its dot products with the parent's axes give
    // the offset in the parent's frame, which stays valid when the parent turns.
    const Vec3 d = {cpos[0] - ppos[0], cpos[1] - ppos[1], cpos[2] - ppos[2]};
    // The second component is negated because it counts towards the left, while the axis points
    // right. With right = (0, -1, 0) and d = (0, 10, 0), the dot product is -10 and the stored
    // component is 10.
    offset = {d[0] * ax.forward[0] + d[1] * ax.forward[1] + d[2] * ax.forward[2],
              -(d[0] * ax.right[0] + d[1] * ax.right[1] + d[2] * ax.right[2]),
              d[0] * ax.up[0] + d[1] * ax.up[1] + d[2] * ax.up[2]};
  }
  const Vec3 aoff = c.vec_opt(3).value_or(link_angle_offset(pang, cang));
  if (e) {
    // The link holds the parent's id, not a pointer, so b_unlink has to look the parent up again
    // and allow for its being gone.
    e->link = EntityLink{*parent_id, offset, aoff};
    e->link_tag = tag;
  }
  return undef();
}

Out b_unlink(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  if (LevelEntity* e = c.self_rec()) {
    // The child's place in the world, worked out while the link still exists. It stays empty when
    // there is no link or the parent has no record.
    std::optional<std::pair<Vec3, Vec3>> world;
    if (e->link)
      if (const LevelEntity* p = level_entity_record(c.s, e->link->parent)) {
        // The base must be chosen as in b_linkto, from the tag if there is one and otherwise from
        // the entity, because the stored offset is relative to that base.
        auto [bpos, bang] = e->link_tag ? level_tag_world_origin(*p, *e->link_tag) : std::pair{p->origin, p->angles};
        Vec3 pos = local_to_world(bpos, bang, e->link->offset);
        // The environment variable LSC_OLD_LINKS selects a plain sum per angle, so that base yaw
        // 90 and offset yaw 30 give 120. Otherwise link_child_angles combines the two.
        Vec3 ang = env_set("LSC_OLD_LINKS")
                       ? Vec3{bang[0] + e->link->angle_offset[0], bang[1] + e->link->angle_offset[1],
                              bang[2] + e->link->angle_offset[2]}
                       : link_child_angles(bang, e->link->angle_offset);
        world = std::pair{pos, ang};
      }
    e = c.self_rec();
    // An animation playing relative to the parent has to go on in world space once the link is
    // gone. Its start is replaced by the child's world place computed above; without one, only the
    // flag changes.
    if (e->anim && e->anim->relative) {
      e->anim->relative = false;
      if (world) {
        e->anim->start_origin = world->first;
        e->anim->start_angles = world->second;
      }
    }
    // Cleared last, since the code above still reads the link and its tag.
    e->link.reset();
    e->link_tag.reset();
  }
  // The player's link is kept separately from the entity links. One marked as a ride isn't ended
  // by unlink.
  if (*id == PLAYER_ID && c.s.player_link && !c.s.player_link->ride) c.s.player_link.reset();
  c.forward();
  return undef();
}

Out b_istouching(Call& c) {
  LevelEntity* a = c.self_rec();
  const LevelEntity* b = arg_rec(c, 0);
  if (!a || !b) return int_value(0);
  // When the argument is a trigger or a map entity with bounds, self is tested as a point inside
  // it. Otherwise the roles are swapped and the argument's origin is tested against self.
  if (b->classname.starts_with("trigger_") || (b->kind == EntityKind::MapEntity && b->bounds)) {
    // A second point 40 units up catches triggers that start above the ground. With self at height
    // 0 and a trigger from 30 to 60, the origin misses but this point is inside.
    const Vec3 raised = {a->origin[0], a->origin[1], a->origin[2] + 40};
    return int_value(point_in_trigger(*b, a->origin) || point_in_trigger(*b, raised));
  }
  return int_value(point_in_trigger(*a, b->origin));
}
Out trigger_switch(Call& c, bool on) {
  if (LevelEntity* e = c.self_rec()) e->trigger_enabled = on;
  return undef();
}
Out b_triggeron(Call& c) { return trigger_switch(c, true); }
Out b_triggeroff(Call& c) { return trigger_switch(c, false); }
Out b_sethintstring(Call& c) {
  if (LevelEntity* e = c.self_rec()) e->hint_string = c.as_text(0);
  return undef();
}
Out b_useby(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  auto user = c.arg(0) ? vm::value_entity_id(c.vm, *c.arg(0)) : std::nullopt;
  // The player using a vehicle is seated, which replaces any player link already there; no
  // "trigger" is sent in that case.
  if (e->kind == EntityKind::Vehicle && user == PLAYER_ID) {
    want_tag(*e, "tag_player");
    c.s.player_link = PlayerLink{"tag_player", e->id, 180, 180, 180, 180, false, true};
    return undef();
  }
  // Every other use becomes a "trigger" notify on self, with the user as its argument, just as
  // scripts waiting on a trigger expect.
  if (auto o = c.self_obj()) vm::vm_notify(c.vm, *o, "trigger", {c.arg(0) ? *c.arg(0) : ScriptValue()});
  return undef();
}

// ---- Sounds and music.

Out play_sound(Call& c, bool looped) {
  auto id = c.self_ent();
  const LevelEntity* e = c.self_rec();
  const Vec3 at = e ? e->origin : Vec3{};
  std::optional<std::string> notify;
  // A notify name is taken only for a one-shot sound, from a non-empty text as second argument. A
  // loop has no end to report, so its second argument is ignored.
  if (!looped && c.args.size() >= 2 && c.args[1].is_text() && !c.args[1].text().empty())
    notify = std::string(c.args[1].text().view());
  const std::string alias = c.text(0);
  if (notify && id) {
    if (env_set("LSC_SOUND_TRACE"))
      std::fprintf(stderr, "lsc sound %s on %llu at %.2f: %s expected\n", alias.c_str(),
                   static_cast<unsigned long long>(*id), c.s.time, notify->c_str());
    // The entry is dated 0.05 seconds past the current level time, not by the length of the sound:
    // at 12.00 it says 12.05. It needs an entity to notify, hence the test of id above.
    c.s.sound_notifies.push_back(SoundWait{c.s.time + 0.05, *id, *notify});
  }
  // Queued even without an entity; the id is then empty and the position is the zero vector.
  c.s.requests.push_back(req::PlaySound{id, alias, at, looped, notify});
  return undef();
}
Out b_playsound(Call& c) { return play_sound(c, false); }
Out b_playloopsound(Call& c) { return play_sound(c, true); }
Out b_stoploopsound(Call& c) {
  // Names only the entity, not an alias, which is why "stopsounds" can share this handler.
  if (auto id = c.self_ent()) c.s.requests.push_back(req::StopSound{*id});
  return undef();
}
Out b_musicplay(Call& c) {
  c.s.requests.push_back(req::Music{c.text(0)});
  return undef();
}
Out b_musicstop(Call& c) {
  // Music and ambient sound share one request type, and an empty name in it means stop.
  c.s.requests.push_back(req::Music{std::nullopt});
  return undef();
}

// ---- Effects, fog, vision and blur.

std::string effect_at(Call& c, std::size_t i) {
  // Scripts hold effects as the index b_loadfx returned. An index outside the list gives an empty
  // name instead of failing.
  const std::uint64_t n = c.index(i);
  return n < c.s.effect_names.size() ? c.s.effect_names[n] : std::string();
}
Out b_loadfx(Call& c) {
  // Names are appended without a search for duplicates, so loading one effect twice gives two
  // indices for the same name. The first effect loaded gets index 0.
  c.s.effect_names.push_back(c.text(0));
  return int_value(static_cast<std::int32_t>(c.s.effect_names.size() - 1));
}
Out b_playfx(Call& c) {
  // An effect played without a direction faces along +x.
  c.s.requests.push_back(req::PlayFx{effect_at(c, 0), c.vec(1), c.vec(2, {1, 0, 0})});
  return undef();
}
Out b_playfxontag(Call& c) {
  const std::string fx = effect_at(c, 0);
  if (auto id = c.ent(1)) c.s.requests.push_back(req::PlayFxOnTag{fx, *id, c.text(2)});
  return undef();
}
Out b_playloopedfx(Call& c) {
  const std::string fx = effect_at(c, 0);
  const float delay = c.num(1);
  const Vec3 at = c.vec(2), fwd = c.vec(4, {1, 0, 0});
  // The effect gets an entity of its own so that the script has something to hold on to. Its loop
  // request is queued at once, in contrast to b_spawnfx.
  const std::uint64_t id = level_store_entity(c.s, level_entity_new("fx_looped", at));
  c.s.requests.push_back(req::LoopFx{id, fx, at, fwd, delay});
  return value(ent_obj(c, id));
}
Out b_spawnfx(Call& c) {
  const std::string fx = effect_at(c, 0);
  const Vec3 at = c.vec(1), fwd = c.vec(2, {1, 0, 0});
  const std::uint64_t id = level_store_entity(c.s, level_entity_new("fx_spawned", at));
  // Nothing is played yet: the name and direction wait under the entity's id until b_triggerfx
  // looks them up.
  c.s.spawned_effects[id] = SpawnedEffect{fx, fwd};
  return value(ent_obj(c, id));
}
Out b_triggerfx(Call& c) {
  auto id = c.ent(0);
  if (!id) return undef();
  auto it = c.s.spawned_effects.find(*id);
  if (it == c.s.spawned_effects.end()) return undef();
  const LevelEntity* e = level_entity_record(c.s, *id);
  // The position is read at this moment, so an entity moved since b_spawnfx plays at its new
  // place, while the direction is still the one given at spawn.
  c.s.requests.push_back(req::LoopFx{*id, it->second.fx, e ? e->origin : Vec3{}, it->second.forward, 0});
  return undef();
}
Out b_earthquake(Call& c) {
  c.s.requests.push_back(req::Earthquake{c.num(0), c.num(1), c.vec(2), c.num(3)});
  return undef();
}
Out b_setexpfog(Call& c) {
  c.s.requests.push_back(req::Fog{c.num(0), c.num(1), {c.num(2), c.num(3), c.num(4)}, c.num(5)});
  return undef();
}
Out b_visionset(Call& c) {
  c.s.requests.push_back(req::Vision{c.text(0), c.num(1)});
  return undef();
}
Out b_setblur(Call& c) {
  c.s.requests.push_back(req::Blur{c.num(0), c.num(1)});
  return undef();
}
Out b_getmapsunlight(Call& c) {
  // White is the answer whenever the dvar is unset or doesn't hold three numbers.
  std::array<float, 3> out = {1, 1, 1};
  if (auto it = c.s.dvars.find("r_lighttweaksuncolor"); it != c.s.dvars.end()) {
    std::vector<float> nums;
    std::size_t i = 0;
    const std::string& t = it->second;
    // Splits the text at white space and drops words that don't parse. "0.9 0.8 0.7" gives those
    // three values; "1 0.5" gives only two, so white is kept.
    while (i < t.size()) {
      while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
      // isspace takes an unsigned char value, so the casts around it matter for characters outside
      // ASCII, which may be negative as plain char.
      std::size_t j = i;
      while (j < t.size() && !std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      if (j > i)
        if (auto f = base::parse_f32(std::string_view(t).substr(i, j - i))) nums.push_back(*f);
      i = j;
    }
    if (nums.size() == 3) out = {nums[0], nums[1], nums[2]};
  }
  return value(vm::vm_float_array(out));
}

// ---- Traces, damage and grenades.

std::optional<TraceHit> trace_args(Call& c, std::uint8_t kind, Vec3* end_out = nullptr) {
  const Vec3 start = c.vec(0), end = c.vec(1);
  // On a miss there is no hit position, so callers that must report one ask for the end point
  // here. The kind is 0 for bullets, 1 for sight and 2 for physics.
  if (end_out) *end_out = end;
  return level_trace(start, end, kind);
}
Out b_bullettrace(Call& c) {
  Vec3 end;
  auto hit = trace_args(c, 0, &end);
  ScriptValue arr = ScriptValue::new_array();
  Array& a = arr.array_mut();
  // All four keys are present on a miss too: fraction 1, the end point as position, a zero normal
  // and surface type "none". Scripts can read them without first testing for a hit.
  vm_array_insert(a, ArrayKey::of_str(Text("fraction")), ScriptValue::of_float(hit ? hit->fraction : 1.0f));
  const Vec3 pos = hit ? hit->position : end, n = hit ? hit->normal : Vec3{};
  vm_array_insert(a, ArrayKey::of_str(Text("position")), ScriptValue::of_vector(pos[0], pos[1], pos[2]));
  vm_array_insert(a, ArrayKey::of_str(Text("normal")), ScriptValue::of_vector(n[0], n[1], n[2]));
  vm_array_insert(a, ArrayKey::of_str(Text("surfacetype")), vm_str_value(hit ? "default" : "none"));
  return value(arr);
}
Out b_bullettracepassed(Call& c) { return int_value(!trace_args(c, 0)); }
Out b_sighttracepassed(Call& c) { return int_value(!trace_args(c, 1)); }
Out b_physicstrace(Call& c) {
  Vec3 end;
  auto hit = trace_args(c, 2, &end);
  return vec_value(hit ? hit->position : end);
}
Out b_kill(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  const LevelEntity* e = c.self_rec();
  // The damage equals the remaining health, but is at least 1 for an entity with a record: health
  // 150 gives 150, and health 0 still gives 1.
  const std::int32_t dmg = e ? (e->health >= 2 ? e->health : 1) : 0;
  level_damage_entity(c.s, c.vm, *id, dmg, std::nullopt, {}, {}, "torso_upper");
  c.forward();
  return undef();
}
Out b_dodamage(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  std::optional<std::uint64_t> attacker;
  // The attacker is the third argument, after the damage and the point it comes from, and it stays
  // empty when absent.
  if (c.args.size() >= 3) attacker = c.ent(2);
  level_damage_entity(c.s, c.vm, *id, c.int_num(0), attacker, {}, c.vec(1), "torso_upper");
  c.forward();
  return undef();
}
Out b_setcandamage(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  // The set holds the ids that scripts have switched on; erasing an id that isn't in it has no
  // effect.
  if (c.truth(0)) c.s.damage_targets.insert(*id);
  else c.s.damage_targets.erase(*id);
  return undef();
}
Out magic_grenade(Call& c, bool manual) {
  auto self = c.self_ent();
  std::string weapon;
  if (self)
    if (auto o = vm::vm_entity_object(c.vm, *self)) {
      ScriptValue w = vm::vm_get_field(c.vm, *o, "grenadeweapon");
      weapon = base::to_ascii_lower(vm_value_to_text(w));
      // An unset field turns into the text "undefined", which mustn't be taken for a weapon name;
      // clearing it leads to the default below.
      if (weapon == "undefined") weapon.clear();
    }
  if (weapon.empty()) weapon = "fraggrenade";
  // The manual form has the position first; the other form has it second. Both have the fuse as
  // argument 2.
  const Vec3 at = c.vec(manual ? 0 : 1);
  float fuse = 3;
  // The manual form counts the fuse in milliseconds, the other in seconds: 2500 and 2.5 both mean
  // two and a half seconds. Without the argument the fuse is 3 seconds.
  if (auto f = c.num_opt(2)) fuse = manual ? *f / 1000.0f : *f;
  LevelEntity g = level_entity_new("grenade", at);
  if (auto it = c.s.weapon_defs.find(weapon); it != c.s.weapon_defs.end()) g.model = it->second.model;
  const std::uint64_t id = level_store_entity(c.s, std::move(g));
  // The grenade goes off by an absolute level time, so the fuse is added to the current time here.
  // The entry also keeps the thrower's id, if there is one.
  c.s.explosions.push_back(GrenadeFuse{weapon, id, c.s.time + fuse, self});
  return undef();
}
Out b_magicgrenade(Call& c) { return magic_grenade(c, false); }
Out b_magicgrenademanual(Call& c) { return magic_grenade(c, true); }
Out b_missile_settarget(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  for (RocketFlight& f : c.s.projectiles)
    if (f.projectile == *id) {
      auto target = c.ent(0);
      // Without a target, homing is switched off and the stored id becomes 0, so homing has to be
      // checked before the target is read.
      f.homing = target.has_value();
      f.target = target.value_or(0);
      f.offset = c.vec(1);
      // Each call gives the flight 10 more seconds counted from now, replacing whatever end time
      // it had.
      f.end_time = c.s.time + 10;
      break;
    }
  return undef();
}

// ---- Settings, messages, mission end, tables, weapon data.

Out b_setdvar(Call& c) {
  // Names are lowered here and in the lookup below, which makes dvars independent of case. A
  // refused write fails the call with the VM's memory error.
  if (!level_set_dvar(c.s, base::to_ascii_lower(c.text(0)), c.as_text(1)))
    return base::Result<ScriptValue>(base::fail(value_memory_error()));
  return undef();
}
const std::string* dvar(Call& c) {
  auto it = c.s.dvars.find(base::to_ascii_lower(c.text(0)));
  return it == c.s.dvars.end() ? nullptr : &it->second;
}
Out b_getdvar(Call& c) {
  const std::string* v = dvar(c);
  return str_value(v ? *v : "");
}
std::optional<double> dvar_number(Call& c) {
  const std::string* v = dvar(c);
  if (!v) return std::nullopt;
  // Empty both when the dvar is unset and when its text isn't a number, so the callers treat the
  // two alike and answer 0.
  return base::parse_f64(base::trim_ascii(*v));
}
Out b_getdvarint(Call& c) {
  auto d = dvar_number(c);
  if (!d || std::isnan(*d)) return int_value(0);
  const double t = std::trunc(*d);
  // The limits are tested before the cast, because converting a double outside the int range is
  // undefined. "7.9" gives 7, "-7.9" gives -7 and "1e12" gives 2147483647. The lowest value is
  // written as a subtraction since 2147483648 doesn't fit an int.
  return int_value(t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? -2147483647 - 1 : static_cast<std::int32_t>(t));
}
Out b_getdvarfloat(Call& c) {
  auto d = dvar_number(c);
  return float_value(d ? static_cast<float>(*d) : 0.0f);
}
Out b_iprintln(Call& c) {
  c.s.requests.push_back(req::Print{c.as_text(0), false});
  return undef();
}
Out b_iprintlnbold(Call& c) {
  c.s.requests.push_back(req::Print{c.as_text(0), true});
  return undef();
}
Out b_missionsuccess(Call& c) {
  c.s.requests.push_back(req::MissionSuccess{});
  return undef();
}
Out b_missionfailed(Call& c) {
  c.s.requests.push_back(req::MissionFailed{});
  return undef();
}
Out b_changelevel(Call& c) {
  c.s.requests.push_back(req::ChangeLevel{c.text(0)});
  return undef();
}
// Reads a column number for b_tablelookup. Missing, undefined and negative arguments all become
// column 0; a value of another type is reported through c.wrong.
std::size_t column(Call& c, std::size_t i) {
  const ScriptValue* v = c.arg(i);
  if (!v) return 0;
  std::int32_t n = 0;
  if (v->is(ValueTag::Int)) n = v->as_int();
  else if (v->is(ValueTag::Float)) n = float_to_int(v->as_float());
  else if (!v->is_undefined()) c.wrong(i, "a number");
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}
Out b_tablelookup(Call& c) {
  std::string name = base::to_ascii_lower(c.as_text(0));
  // Scripts may write table paths with backslashes, while the lookup uses forward slashes and
  // lower case.
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::string search = c.args.size() >= 3 ? c.as_text(2) : std::string();
  const std::size_t col = column(c, 1), result = column(c, 3);
  auto it = c.s.string_tables.find(name);
  if (it == c.s.string_tables.end()) return str_value("");
  for (const auto& row : it->second)
    if (col < row.size() && base::iequals(row[col], search)) return str_value(result < row.size() ? row[result] : "");
  return str_value("");
}
WeaponDef weapon_def(Call& c) {
  auto it = c.s.weapon_defs.find(base::to_ascii_lower(c.text(0)));
  // An unknown weapon yields a default definition, so the weapon queries below answer with its
  // values instead of failing.
  return it == c.s.weapon_defs.end() ? WeaponDef{} : it->second;
}
Out b_weaponclass(Call& c) { return str_value(weapon_def(c).weapon_class); }
Out b_weaponclipsize(Call& c) { return int_value(weapon_def(c).clip_size); }
Out b_weaponfiretime(Call& c) { return float_value(weapon_def(c).fire_time); }
Out b_weaponfightdist(Call& c) { return float_value(weapon_def(c).fight_dist); }
Out b_weaponmaxdist(Call& c) { return float_value(weapon_def(c).max_dist); }
Out b_weaponissemiauto(Call& c) { return int_value(weapon_def(c).fire_type == 1); }
Out b_weaponburstcount(Call& c) {
  // Fire types 2 to 4 double as the number of shots in a burst, so type 3 returns 3; other types
  // return 0.
  const std::int32_t t = weapon_def(c).fire_type;
  return int_value(t >= 2 && t <= 4 ? t : 0);
}
Out b_weaponisboltaction(Call& c) { return int_value(weapon_def(c).bolt_action); }
Out b_createthreatbiasgroup(Call& c) {
  // A set, so creating a group twice changes nothing. The name is lowered here and in the
  // existence test, which must stay alike.
  c.s.threat_bias_groups.insert(base::to_ascii_lower(c.text(0)));
  c.forward();
  return undef();
}
Out b_threatbiasgroupexists(Call& c) {
  return int_value(c.s.threat_bias_groups.contains(base::to_ascii_lower(c.text(0))));
}

// ---- Animation queries.

Out b_getanimlength(Call& c) {
  std::string name;
  if (const ScriptValue* v = c.arg(0)) {
    // Only an animation value supplies a name. A missing or undefined argument leaves it empty,
    // and the length is 0 if the source has no entry for it.
    if (v->is(ValueTag::Anim)) name = std::string(v->anim().name.view());
    else if (!v->is_undefined()) c.wrong(0, "an animation");
  }
  auto info = c.s.anim_source->info(name);
  return float_value(info ? info->length : 0.0f);
}
Out b_animhasnotetrack(Call& c) {
  auto info = c.s.anim_source->info(c.anim_name(0));
  const std::string note = c.text(1);
  if (info)
    for (const Notetrack& n : info->notetracks)
      if (n.name == note) return int_value(1);
  return int_value(0);
}
Out b_getnotetracktimes(Call& c) {
  auto info = c.s.anim_source->info(c.anim_name(0));
  const std::string note = c.text(1);
  std::vector<vm::NamedFloat> tracks;
  if (info)
    for (const Notetrack& n : info->notetracks) tracks.push_back({n.name, n.fraction});
  // All note tracks are handed over with their fractions, and the choice by name is left to the
  // array builder.
  return value(vm::vm_float_array_matching(tracks, note));
}
Out b_getmovedelta(Call& c) {
  const std::string name = c.anim_name(0);
  // The two times default to 0 and 1, the whole animation. The result is the difference between
  // them: if x is 10 at 0.25 and 40 at 0.75, the delta for that span is 30.
  const RootMotion a = c.s.anim_source->root_motion(name, c.num(1, 0)), b = c.s.anim_source->root_motion(name, c.num(2, 1));
  return vec_value({b.translation[0] - a.translation[0], b.translation[1] - a.translation[1],
                    b.translation[2] - a.translation[2]});
}
Out b_getangledelta(Call& c) {
  const std::string name = c.anim_name(0);
  const RootMotion a = c.s.anim_source->root_motion(name, c.num(1, 0)), b = c.s.anim_source->root_motion(name, c.num(2, 1));
  // A plain difference that isn't wrapped, so a turn of more than 360 degrees keeps its full size.
  return float_value(b.yaw - a.yaw);
}
Out b_getstartorigin(Call& c) {
  // Arguments are origin, angles and animation. The root offset at time 0 is carried into the
  // world from that origin, which tells where an actor must stand for the animation to begin.
  const RootMotion m = c.s.anim_source->root_motion(c.anim_name(2), 0);
  return vec_value(local_to_world(c.vec(0), c.vec(1), m.translation));
}
Out b_getstartangles(Call& c) {
  const RootMotion m = c.s.anim_source->root_motion(c.anim_name(2), 0);
  const Vec3 a = c.vec(1);
  // Root motion holds only a yaw, so pitch and roll pass through unchanged.
  return vec_value({a[0], a[1] + m.yaw, a[2]});
}

// Maps script names to handlers. Several names may share one handler, as "spawn" variants and the
// sound and dvar names do, so changing a handler changes every name listed with it.
const BuiltinEntry kGeneral[] = {
    {"getent", b_getent},
    {"getentarray", b_getentarray},
    {"getvehiclenode", b_getvehiclenode},
    {"getvehiclenodearray", b_getvehiclenodearray},
    {"getallvehiclenodes", b_getallvehiclenodes},
    {"getnode", b_getnode},
    {"getnodearray", b_getnodearray},
    {"getallnodes", b_getallnodes},
    {"getspawnerarray", b_getspawnerarray},
    {"getspawnerteamarray", b_getspawnerteamarray},
    {"getaiarray", b_getaiarray},
    {"getaispeciesarray", b_getaiarray},
    {"isplayer", b_isplayer},
    {"isai", b_isai},
    {"isalive", b_isalive},
    {"issentient", b_issentient},
    {"isspawner", b_isspawner},
    {"getentnum", b_getentnum},
    {"getentitynumber", b_getentnum},
    {"get_random_character", b_get_random_character},
    {"spawn", b_spawn},
    {"spawnturret", b_spawnturret},
    {"spawnvehicle", b_spawnvehicle},
    {"dospawn", b_dospawn},
    {"stalingradspawn", b_stalingradspawn},
    {"spawnfailed", b_spawnfailed},
    {"delete", b_delete},
    {"setmodel", b_setmodel},
    {"attach", b_attach},
    {"detach", b_detach},
    {"detachall", b_detachall},
    {"getattachsize", b_getattachsize},
    {"getattachmodelname", b_getattachmodelname},
    {"getattachtagname", b_getattachtagname},
    {"hide", b_hide},
    {"show", b_show},
    {"solid", b_solid},
    {"notsolid", b_notsolid},
    {"hidepart", b_forward_only},
    {"showpart", b_forward_only},
    {"moveto", b_moveto},
    {"movex", b_movex},
    {"movey", b_movey},
    {"movez", b_movez},
    {"movegravity", b_movegravity},
    {"rotateto", b_rotateto},
    {"rotatepitch", b_rotatepitch},
    {"rotateyaw", b_rotateyaw},
    {"rotateroll", b_rotateroll},
    {"rotatevelocity", b_rotatevelocity},
    {"setorigin", b_setorigin},
    {"teleport", b_setorigin},
    {"forceteleport", b_setorigin},
    {"getorigin", b_getorigin},
    {"getvelocity", b_getvelocity},
    {"localtoworldcoords", b_localtoworldcoords},
    {"gettagorigin", b_gettagorigin},
    {"gettagangles", b_gettagangles},
    {"linkto", b_linkto},
    {"unlink", b_unlink},
    {"istouching", b_istouching},
    {"triggeron", b_triggeron},
    {"triggerenable", b_triggeron},
    {"triggeroff", b_triggeroff},
    {"sethintstring", b_sethintstring},
    {"useby", b_useby},
    {"playsound", b_playsound},
    {"playlocalsound", b_playsound},
    {"playsoundasmaster", b_playsound},
    {"playloopsound", b_playloopsound},
    {"stoploopsound", b_stoploopsound},
    {"stopsounds", b_stoploopsound},
    {"musicplay", b_musicplay},
    {"ambientplay", b_musicplay},
    {"musicstop", b_musicstop},
    // Stops what ambientplay started.
    {"ambientstop", b_musicstop},
    {"loadfx", b_loadfx},
    {"playfx", b_playfx},
    {"playfxontag", b_playfxontag},
    {"playloopedfx", b_playloopedfx},
    {"spawnfx", b_spawnfx},
    {"triggerfx", b_triggerfx},
    {"earthquake", b_earthquake},
    {"setexpfog", b_setexpfog},
    {"visionsetnaked", b_visionset},
    {"visionsetnight", b_visionset},
    {"setblur", b_setblur},
    {"getmapsunlight", b_getmapsunlight},
    {"bullettrace", b_bullettrace},
    {"bullettracepassed", b_bullettracepassed},
    {"sighttracepassed", b_sighttracepassed},
    {"physicstrace", b_physicstrace},
    {"playerphysicstrace", b_physicstrace},
    {"kill", b_kill},
    {"dodamage", b_dodamage},
    {"setcandamage", b_setcandamage},
    {"magicgrenade", b_magicgrenade},
    {"magicgrenademanual", b_magicgrenademanual},
    {"missile_settarget", b_missile_settarget},
    {"setdvar", b_setdvar},
    {"setsaveddvar", b_setdvar},
    {"setmissiondvar", b_setdvar},
    {"getdvar", b_getdvar},
    {"getdvarint", b_getdvarint},
    {"getdvarfloat", b_getdvarfloat},
    {"iprintln", b_iprintln},
    {"iprintlnbold", b_iprintlnbold},
    {"missionsuccess", b_missionsuccess},
    {"missionfailed", b_missionfailed},
    {"changelevel", b_changelevel},
    {"tablelookup", b_tablelookup},
    {"weaponclass", b_weaponclass},
    {"weaponclipsize", b_weaponclipsize},
    {"weaponfiretime", b_weaponfiretime},
    {"weaponfightdist", b_weaponfightdist},
    {"weaponmaxdist", b_weaponmaxdist},
    {"weaponissemiauto", b_weaponissemiauto},
    {"weaponburstcount", b_weaponburstcount},
    {"weaponisboltaction", b_weaponisboltaction},
    {"createthreatbiasgroup", b_createthreatbiasgroup},
    {"threatbiasgroupexists", b_threatbiasgroupexists},
    {"getanimlength", b_getanimlength},
    {"animhasnotetrack", b_animhasnotetrack},
    {"getnotetracktimes", b_getnotetracktimes},
    {"getmovedelta", b_getmovedelta},
    {"getangledelta", b_getangledelta},
    {"getstartorigin", b_getstartorigin},
    {"getstartangles", b_getstartangles},
};

}  // namespace

// The span refers to the static table above, so it remains valid for as long as the program runs,
// and callers needn't copy it.
std::span<const BuiltinEntry> general_builtins() { return kGeneral; }

}  // namespace lsc::level
