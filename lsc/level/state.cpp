// Level records, ids, deletion, the map load, the script objects of the map,
// the geometry functions and the request debug text.
#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/panic.hpp"
#include "lsc/level/level.hpp"

namespace lsc::level {

using vm::Vm;

// ---- Small helpers.

bool is_sentient(EntityKind k) { return k == EntityKind::Player || k == EntityKind::Actor; }
std::string ascii_lower(std::string_view s) { return base::to_ascii_lower(s); }
bool iequals(std::string_view a, std::string_view b) { return base::iequals(a, b); }
// Height is ignored, so two points directly above each other are at distance 0.
float horizontal_distance(const Vec3& a, const Vec3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
float distance3(const Vec3& a, const Vec3& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
bool env_set(const char* name) { return base::env_present(name); }

// Only the first frame of a thread is compared, so a thread that reached `func` through a nested
// call does not count. The test for empty frames must come before `front()`.
bool live_thread_of(const Vm& vm, vm::FuncId func, vm::ObjId self) {
  for (const auto& t : vm.threads) {
    if (t->state == vm::ThreadState::Done || t->frames.empty()) continue;
    const vm::Frame& f = t->frames.front();
    if (f.func == func && f.self.is(ValueTag::Object) && f.self.obj() == self) return true;
  }
  return false;
}

// The event is dropped when the entity has no script object. notify_entity_or_new creates the
// object instead, so the id then has one afterwards.
void notify_entity(Vm& vm, std::uint64_t id, std::string_view event, std::vector<ScriptValue> args) {
  if (auto o = vm::vm_entity_object(vm, id)) vm::vm_notify(vm, *o, event, std::move(args));
}
void notify_entity_or_new(Vm& vm, std::uint64_t id, std::string_view event, std::vector<ScriptValue> args) {
  ScriptValue o = vm::vm_entity_object_or_new(vm, id);
  vm::vm_notify(vm, o.obj(), event, std::move(args));
}

// The name and arguments are copied into the request, because it waits in the queue after the
// caller's span may be gone.
void level_forward_call(LevelState& s, std::uint64_t ent, std::string_view name, std::span<const ScriptValue> args) {
  s.requests.push_back(req::Call{ent, std::string(name), std::vector<ScriptValue>(args.begin(), args.end())});
}

// ---- Trace service slot.

namespace {
// The slot is per thread, so a service lent on one thread is not seen by traces on another.
thread_local TraceService* g_trace = nullptr;
}
TraceService* current_trace_service() { return g_trace; }
// Lending saves the earlier service and the destructor puts it back, so lends can nest. They must
// end in the reverse order of their creation, or the slot is left with the wrong service.
TraceLend::TraceLend(TraceService* s) : previous_(g_trace) { g_trace = s; }
TraceLend::~TraceLend() { g_trace = previous_; }
// With no service lent on this thread the result is nullopt, so callers cannot tell that apart
// from a trace that returned nothing.
std::optional<TraceHit> level_trace(const Vec3& start, const Vec3& end, std::uint8_t kind) {
  if (!g_trace) return std::nullopt;
  return g_trace->trace(start, end, kind);
}

// ---- Records.

const LevelEntity* level_entity_record(const LevelState& s, std::uint64_t id) {
  // The map holds positions in `entities`. The returned pointer lasts only until a record is
  // stored or deleted, since either can move records.
  auto it = s.index_by_id.find(id);
  if (it == s.index_by_id.end()) return nullptr;
  // An index that disagrees with the records is a broken invariant, so this stops at once instead
  // of reading past the end.
  if (it->second >= s.entities.size()) base::panic("level: record index past the end of the records");
  return &s.entities[it->second];
}
// Casting const away is valid here because `s` itself is not const.
LevelEntity* level_entity_record_mut(LevelState& s, std::uint64_t id) {
  return const_cast<LevelEntity*>(level_entity_record(s, id));
}

LevelEntity level_entity_new(std::string classname, Vec3 origin) {
  LevelEntity e;
  e.classname = std::move(classname);
  e.origin = origin;
  return e;
}

namespace {
// Estimates of what a record and a setting take besides their texts: the
// record or the map node, the index entry, the allocators' own.
constexpr std::int64_t kEntityIndexBytes = 64;
constexpr std::int64_t kSpawnKeyBytes = 2 * sizeof(std::string) + 16;
constexpr std::int64_t kDvarEntryBytes = 2 * sizeof(std::string) + 32;

std::int64_t entity_bytes(const LevelEntity& e) {
  std::int64_t n = sizeof(LevelEntity) + kEntityIndexBytes;
  n += static_cast<std::int64_t>(e.classname.size() + e.model.size() + e.team.size());
  for (const auto& [k, v] : e.spawn_keys) n += kSpawnKeyBytes + static_cast<std::int64_t>(k.size() + v.size());
  return n;
}
}  // namespace

// The caller must choose an id that is not in use: a repeated id would point the index at the new
// record and leave the old one unreachable by id. `next_id` is not advanced.
void level_store_entity_as(LevelState& s, LevelEntity e, std::uint64_t id) {
  e.id = id;
  // The size is kept in the record so that deletion subtracts exactly what was added, even if the
  // model or team text has changed length since.
  e.counted_bytes = entity_bytes(e);
  s.entity_bytes.add(e.counted_bytes);
  // The position is the size before the push, so this line must stay ahead of push_back.
  s.index_by_id[id] = s.entities.size();
  s.entities.push_back(std::move(e));
}

std::uint64_t level_store_entity(LevelState& s, LevelEntity e) {
  const std::uint64_t id = s.next_id++;
  level_store_entity_as(s, std::move(e), id);
  return id;
}

// Returns false and leaves the dvar and the byte count untouched when the growth finds no room.
// Replacing a 3-character value with a 10-character one asks for 7 bytes; a new name also pays the
// per-entry cost.
bool level_set_dvar(LevelState& s, std::string name, std::string value) {
  const auto it = s.dvars.find(name);
  const std::int64_t before =
      it == s.dvars.end() ? 0 : kDvarEntryBytes + static_cast<std::int64_t>(it->first.size() + it->second.size());
  const std::int64_t after = kDvarEntryBytes + static_cast<std::int64_t>(name.size() + value.size());
  // A write that shrinks or keeps the size skips the room check, so it succeeds even when memory
  // is full.
  if (after > before && !value_memory_room(static_cast<std::size_t>(after - before))) return false;
  if (after > before)
    s.dvar_bytes.add(after - before);
  else
    s.dvar_bytes.sub(before - after);
  if (it == s.dvars.end())
    s.dvars.emplace(std::move(name), std::move(value));
  else
    it->second = std::move(value);
  return true;
}

// Keys compare without regard to case, and the first match wins when a key is repeated.
std::optional<std::string> level_spawn_key_value(const LevelEntity& e, std::string_view key) {
  for (const auto& [k, v] : e.spawn_keys)
    if (base::iequals(k, key)) return v;
  return std::nullopt;
}

// The player cannot be deleted. For other ids the record goes first, then the links to it, then
// the script object, and last a Delete request is queued. An id without a record still gets the
// shutdown and the request.
void level_delete_entity(LevelState& s, Vm& vm, std::uint64_t id) {
  if (id == PLAYER_ID) return;
  // The trace reads the record, so it has to run before the removal below. The setting matches a
  // whole id, or part of the class name, targetname or script_noteworthy.
  if (auto trace = base::env_text("LSC_DELETE_TRACE")) {
    if (const LevelEntity* e = level_entity_record(s, id)) {
      const std::string& t = *trace;
      bool traced = std::to_string(id) == t || e->classname.find(t) != std::string::npos;
      for (const char* key : {"targetname", "script_noteworthy"})
        if (auto v = level_spawn_key_value(*e, key); v && v->find(t) != std::string::npos) traced = true;
      if (traced)
        std::fprintf(stderr, "lsc delete %llu (%s) at %.2f by %s\n", static_cast<unsigned long long>(id),
                     e->classname.c_str(), s.time, vm::vm_current_backtrace(vm).c_str());
    }
  }
  if (auto it = s.index_by_id.find(id); it != s.index_by_id.end()) {
    const std::size_t p = it->second;
    s.index_by_id.erase(it);
    // The count is taken from the record before the next line overwrites that slot.
    s.entity_bytes.sub(s.entities[p].counted_bytes);
    // The last record fills the gap, so deletion does not keep record order. Deleting position 1
    // of 5 moves the record from position 4 to 1, and its index entry is then corrected. The test
    // avoids moving a record onto itself.
    if (p + 1 != s.entities.size()) s.entities[p] = std::move(s.entities.back());
    s.entities.pop_back();
    // When the last record was the one deleted, `p` now equals the size and no index entry needs
    // changing.
    if (p < s.entities.size()) s.index_by_id[s.entities[p].id] = p;
  }
  if (s.player_link && s.player_link->ent == id) s.player_link.reset();
  // Children of the deleted entity are detached and keep the origin and angles they have at that
  // moment.
  for (LevelEntity& e : s.entities) {
    if (e.link && e.link->parent == id) {
      e.link.reset();
      e.link_tag.reset();
    }
  }
  vm::vm_entity_shutdown(vm, id);
  s.requests.push_back(req::Delete{id});
}

void level_set_entity_origin(LevelState& s, std::uint64_t id, Vec3 origin) {
  if (LevelEntity* e = level_entity_record_mut(s, id)) e->origin = origin;
}
void level_set_entity_pose(LevelState& s, std::uint64_t id, Vec3 origin, Vec3 angles) {
  if (LevelEntity* e = level_entity_record_mut(s, id)) {
    e->origin = origin;
    e->angles = angles;
  }
}

// The record is stored before its script object is made, so a handler of "grenade_fire" gets an
// entity that can already be looked up by id.
std::uint64_t level_spawn_thrown_grenade(LevelState& s, Vm& vm, std::string_view weapon, Vec3 origin) {
  const std::uint64_t id = level_store_entity(s, level_entity_new("grenade", origin));
  // The stock stops at 0, and a weapon with no stock entry does not gain one.
  if (auto it = s.stock_ammo.find(std::string(weapon)); it != s.stock_ammo.end())
    it->second = std::max(it->second - 1, 0);
  ScriptValue obj = vm::vm_entity_object_or_new(vm, id);
  if (auto player = vm::vm_entity_object(vm, PLAYER_ID))
    vm::vm_notify(vm, *player, "grenade_fire", {obj, vm_str_value(weapon)});
  return id;
}

// ---- Map load.

namespace {

std::optional<std::string> pair_value(const EntityPairs& e, std::string_view key) {
  for (const auto& [k, v] : e)
    if (base::iequals(k, key)) return v;
  return std::nullopt;
}

// Words that do not parse are left out without a sign, so "1 x 3" gives two floats. Callers that
// need a vector check for a size of three.
std::vector<float> float_words(std::string_view text) {
  std::vector<float> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i)
      if (auto f = base::parse_f32(text.substr(i, j - i))) out.push_back(*f);
    i = j;
  }
  return out;
}

// Counts words whether or not they are numbers. Together with float_words it rejects "1 2 x 3",
// which has three floats but four words.
std::size_t word_count(std::string_view text) {
  std::size_t n = 0, i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    ++n;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  }
  return n;
}

// Missing text or a number count other than three gives the default vector instead of a partly
// filled one.
Vec3 vec_of_text(const std::optional<std::string>& text) {
  if (!text) return {};
  auto w = float_words(*text);
  if (w.size() != 3) return {};
  return {w[0], w[1], w[2]};
}

float trimmed_float(const std::optional<std::string>& text) {
  if (!text) return 0;
  auto f = base::parse_f32(base::trim_ascii(*text));
  return f ? *f : 0.0f;
}

// Values of these keys stay text even when they look like numbers, so a targetname of "12" can
// still be compared with text. The transparent comparator lets a string_view be looked up without
// building a string.
bool is_string_key(std::string_view key) {
  static const std::set<std::string, std::less<>> keys = {
      "target", "classname", "targetname", "model", "script_linkname", "script_noteworthy", "script_noteworthy2",
      "script_linkto", "script_flag", "script_parameters", "script_vehicleride", "script_animation",
      "script_squadname", "script_deathflag", "script_aigroup", "script_friendname", "script_flag_true",
      "script_flag_false", "script_flag_set", "script_flag_wait", "script_flag_clear", "script_ender",
      "script_fallback_group"};
  return keys.contains(key);
}

// An unlisted class gets "Path", so a node is never left without a type. The comparison is exact,
// and the caller passes the class in lower case.
const char* node_type_of_class(std::string_view cls) {
  static const std::pair<const char*, const char*> table[] = {
      {"node_guard", "Guard"},
      {"node_turret", "Turret"},
      {"node_ambush", "Ambush"},
      {"node_balcony", "Balcony"},
      {"node_exposed", "Exposed"},
      {"node_scripted", "Scripted"},
      {"node_cover_left", "Cover Left"},
      {"node_cover_right", "Cover Right"},
      {"node_cover_stand", "Cover Stand"},
      {"node_cover_crouch", "Cover Crouch"},
      {"node_cover_prone", "Cover Prone"},
      {"node_cover_crouch_window", "Cover Crouch Window"},
      {"node_cover_wide_left", "Cover Wide Left"},
      {"node_cover_wide_right", "Cover Wide Right"},
      {"node_concealment_stand", "Conceal Stand"},
      {"node_concealment_crouch", "Conceal Crouch"},
      {"node_concealment_prone", "Conceal Prone"},
      {"node_negotiation_begin", "Begin"},
      {"node_negotiation_end", "End"},
  };
  for (const auto& [c, t] : table)
    if (cls == c) return t;
  return "Path";
}

}  // namespace

// Accepts a star and decimal digits with an optional plus: "*12" gives 12 and "*+3" gives 3, while
// "*", "*+" and "*1a" give nothing.
std::optional<std::size_t> brush_model_number(std::string_view model) {
  if (model.size() < 2 || model[0] != '*') return std::nullopt;
  std::string_view digits = model.substr(1);
  if (digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Below this bound n * 10 + 9 still fits, so the next line cannot overflow whatever the digit
    // is.
    if (n > (std::numeric_limits<std::size_t>::max() - 9) / 10) return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// The prefixes are in lower case, so the class name must be too; level_load_map_entities stores it
// that way. Other classes are "neutral".
std::string team_of_actor_classname(std::string_view cls) {
  if (cls.starts_with("actor_enemy") || cls.starts_with("actor_axis")) return "axis";
  if (cls.starts_with("actor_ally")) return "allies";
  return "neutral";
}

// First half of the map load: it builds records from plain data and needs no Vm.
// level_spawn_map_objects must follow with the same entity list to make the script objects, the
// path nodes and the player.
LevelState level_load_map_entities(const std::vector<EntityPairs>& ents, const std::vector<Box>& boxes) {
  LevelState s;
  s.next_id = 1;
  for (const EntityPairs& pairs : ents) {
    const std::string cls = base::to_ascii_lower(pair_value(pairs, "classname").value_or(""));
    if (cls == "worldspawn") {
      if (auto v = pair_value(pairs, "sundirection")) s.dvars["r_lighttweaksundirection"] = *v;
      if (auto v = pair_value(pairs, "suncolor")) s.dvars["r_lighttweaksuncolor"] = *v;
      continue;
    }
    // Nodes and structs get no record and use up no id. level_spawn_map_objects turns them into
    // script objects later.
    if (cls.starts_with("node_") || cls == "script_struct") continue;
    // A light without a targetname gets no record.
    if (cls == "light" && !pair_value(pairs, "targetname")) continue;
    LevelEntity e;
    e.model = pair_value(pairs, "model").value_or("");
    // A model of "*3" takes the box at index 3. Other model names, and numbers past the end of
    // `boxes`, leave the bounds empty.
    if (auto n = brush_model_number(e.model); n && *n < boxes.size()) e.bounds = boxes[*n];
    e.kind = EntityKind::MapEntity;
    if (auto sf = pair_value(pairs, "spawnflags")) {
      auto f = base::parse_f32(base::trim_ascii(*sf));
      e.spawnflags = f ? float_to_int(*f) : 0;
    }
    if (cls == "trigger_radius") {
      e.radius_trigger = true;
      e.radius = trimmed_float(pair_value(pairs, "radius"));
      e.height = trimmed_float(pair_value(pairs, "height"));
    } else if (cls.starts_with("actor_")) {
      bool spawner = false;
      if (auto sf = pair_value(pairs, "spawnflags")) {
        auto f = base::parse_f32(base::trim_ascii(*sf));
        // Bit 1 decides between a spawner and a live actor: spawnflags 3 makes a spawner, while 2,
        // or none at all, makes an actor.
        spawner = f && (float_to_int(*f) & 1);
      }
      e.kind = spawner ? EntityKind::Spawner : EntityKind::Actor;
    } else if (cls == "script_vehicle") {
      e.kind = EntityKind::Vehicle;
      e.alive = true;
    }
    e.origin = vec_of_text(pair_value(pairs, "origin"));
    e.angles = vec_of_text(pair_value(pairs, "angles"));
    // The pairs are kept whole and in their original spelling, because lookups and the script
    // fields are still worked out from them later.
    e.spawn_keys = pairs;
    e.classname = cls;
    level_store_entity(s, std::move(e));
  }
  // Map entities were numbered from 1. Moving the counter here makes the ids of later spawns start
  // at the same value whatever the map holds.
  s.next_id = FIRST_RUNTIME_ID;
  return s;
}

// The order of the tests decides the type: "5" becomes an int, "5.5" a float and "1 0 0" a vector,
// while text that fits none stays text. The string keys are tested before the numbers so that
// names made of digits are not converted.
ScriptValue spawn_key_script_value(std::string_view key, std::string_view value) {
  if (key == "origin" || key == "angles") {
    auto w = float_words(value);
    if (w.size() == 3) return ScriptValue::of_vector(w[0], w[1], w[2]);
  }
  if (is_string_key(key)) return vm_str_value(value);
  const std::string_view t = base::trim_ascii(value);
  if (auto i = base::parse_i32(t)) return ScriptValue::of_int(*i);
  // Without a dot there is no attempt to read a float, so "1e3" stays text.
  if (t.find('.') != std::string_view::npos || value.find('.') != std::string_view::npos)
    if (auto f = base::parse_f32(t)) return ScriptValue::of_float(*f);
  // Both counts must be three, so text that merely contains three numbers among other words is not
  // taken for a vector.
  if (word_count(value) == 3) {
    auto w = float_words(value);
    if (w.size() == 3) return ScriptValue::of_vector(w[0], w[1], w[2]);
  }
  return vm_str_value(value);
}

// Runs the type's main function and the common init before queueing the SpawnAi request, so that
// the request carries the model and team as the scripts left them. `source` supplies the pose and
// the class name.
void level_spawn_actor(LevelState& s, Vm& vm, std::uint64_t actor, std::uint64_t source_id, const LevelEntity& source,
                       const std::string& team, bool force) {
  ScriptValue obj = vm::vm_entity_object_or_new(vm, actor);
  vm::vm_set_field(vm, obj.obj(), "suppressionmeter", ScriptValue::of_float(0));
  vm::vm_set_field(vm, obj.obj(), "lastenemysighttime", ScriptValue::of_int(0));
  // Dropping the 6 characters of "actor_" gives the script name, so "actor_enemy_x" looks for
  // "aitype/enemy_x". A missing script is skipped.
  const std::string type = base::to_ascii_lower(
      std::string_view(source.classname).substr(source.classname.starts_with("actor_") ? 6 : 0));
  if (auto f = vm::vm_find_function(vm, "aitype/" + type, "main")) vm::vm_call_now(vm, s, *f, obj, {});
  if (auto f = vm::vm_find_function(vm, "animscripts/init", "main")) vm::vm_call_now(vm, s, *f, obj, {});
  std::string model = source.model;
  // The record is looked up after the calls because scripts receive the level state and may add or
  // remove records, which would invalidate an earlier pointer. If it is gone, the source's model
  // is used.
  if (const LevelEntity* own = level_entity_record(s, actor)) model = own->model;
  std::string team_text = team;
  ScriptValue field = vm::vm_get_field(vm, obj.obj(), "team");
  // A team field that holds text overrides the `team` argument, and the result is written back to
  // the record.
  if (field.is_text()) team_text = std::string(field.text().view());
  if (LevelEntity* own = level_entity_record_mut(s, actor)) own->team = team_text;
  s.requests.push_back(req::SpawnAi{source_id, actor, source.origin, source.angles, team_text, source.classname,
                                    model, force});
}

// Second half of the map load. Objects for the records come first, then structs and nodes, then
// the player, and actor scripts run last, so those scripts can already find everything else.
void level_spawn_map_objects(LevelState& s, Vm& vm, const std::vector<EntityPairs>& ents) {
  for (const LevelEntity& e : s.entities) {
    ScriptValue obj = vm::vm_entity_object_or_new(vm, e.id);
    bool has_flags = false, has_count = false;
    for (const auto& [k, v] : e.spawn_keys) {
      const std::string key = base::to_ascii_lower(k);
      if (key == "spawnflags") has_flags = true;
      if (key == "count") has_count = true;
      // Position and angles stay on the record, where the pose functions change them, and are not
      // copied as fields.
      if (key == "origin" || key == "angles") continue;
      vm::vm_set_field(vm, obj.obj(), key, spawn_key_script_value(key, v));
    }
    // Scripts can then read both fields as numbers even when the map leaves them out. The count
    // defaults to 1 for actor classes and 0 for the rest.
    if (!has_flags) vm::vm_set_field(vm, obj.obj(), "spawnflags", ScriptValue::of_int(0));
    if (!has_count)
      vm::vm_set_field(vm, obj.obj(), "count", ScriptValue::of_int(e.classname.starts_with("actor_") ? 1 : 0));
  }
  std::vector<ScriptValue> structs;
  for (const EntityPairs& pairs : ents) {
    const std::string* cls_raw = nullptr;
    for (const auto& [k, v] : pairs)
      if (k == "classname") {
        cls_raw = &v;
        break;
      }
    if (!cls_raw) continue;
    const std::string cls = base::to_ascii_lower(*cls_raw);
    const bool is_struct = cls == "script_struct";
    if (!is_struct && !cls.starts_with("node_")) continue;
    const vm::ObjId obj = vm::vm_new_object(vm, ObjKind::Struct);
    bool has_angles = false, has_flags = false;
    PathNode node;
    for (const auto& [k, v] : pairs) {
      const std::string key = base::to_ascii_lower(k);
      if (key == "angles") has_angles = true;
      if (key == "spawnflags") has_flags = true;
      // Nodes and structs have no record, so unlike above their origin and angles are written as
      // fields. The cover search reads them from there.
      vm::vm_set_field(vm, obj, key, spawn_key_script_value(key, v));
      // Keys are stored in lower case for node_key_equals. If a key is repeated, the last value
      // stays.
      node.keys[key] = v;
    }
    if (is_struct) {
      structs.push_back(ScriptValue::of_object(obj));
      continue;
    }
    // Set after the map's own keys, so a "type" key in the map cannot replace the type taken from
    // the class.
    vm::vm_set_field(vm, obj, "type", vm_str_value(node_type_of_class(cls)));
    if (!has_angles) vm::vm_set_field(vm, obj, "angles", ScriptValue::of_vector(0, 0, 0));
    if (!has_flags) vm::vm_set_field(vm, obj, "spawnflags", ScriptValue::of_int(0));
    node.classname = cls;
    node.object = obj;
    s.path_nodes.push_back(std::move(node));
  }
  vm::vm_set_field(vm, vm.level_obj, "struct", vm::vm_array_from_values(std::move(structs)));

  ScriptValue player = vm::vm_entity_object_or_new(vm, PLAYER_ID);
  vm::vm_set_field(vm, player.obj(), "classname", vm_str_value("player"));
  // The player's record uses its fixed id instead of the counter, and is stored before the actor
  // scripts run.
  LevelEntity p = level_entity_new("player", {});
  p.team = "allies";
  p.kind = EntityKind::Player;
  // The box is 30 units wide and 70 high, with the origin at floor level.
  p.bounds = Box{{-15, -15, 0}, {15, 15, 70}};
  p.alive = true;
  level_store_entity_as(s, std::move(p), PLAYER_ID);

  std::vector<LevelEntity> copies;
  // The scripts called below may store or delete records, which would invalidate an iteration over
  // `entities`, so the loop works on copies.
  for (const LevelEntity& e : s.entities)
    if (e.kind == EntityKind::Spawner || e.kind == EntityKind::Actor) copies.push_back(e);
  for (LevelEntity& copy : copies) {
    const std::string type = copy.classname.substr(copy.classname.starts_with("actor_") ? 6 : 0);
    ScriptValue obj = vm::vm_entity_object_or_new(vm, copy.id);
    // A spawner only runs its "spawner" function. It gets no health, team or SpawnAi request here.
    if (copy.kind == EntityKind::Spawner) {
      if (auto f = vm::vm_find_function(vm, "aitype/" + type, "spawner")) vm::vm_call_now(vm, s, *f, obj, {});
      continue;
    }
    const std::string team = team_of_actor_classname(copy.classname);
    // The record is found again by id because an earlier actor's script may have moved or removed
    // it. It is filled in before this actor's own scripts run.
    if (LevelEntity* rec = level_entity_record_mut(s, copy.id)) {
      rec->team = team;
      rec->alive = true;
      rec->health = rec->maxhealth = 150;
      rec->bounds = Box{{-15, -15, 0}, {15, 15, 70}};
    }
    vm::vm_set_field(vm, obj.obj(), "team", vm_str_value(team));
    // An actor placed in the map is its own source, so its id appears as both spawner and AI in
    // the request.
    level_spawn_actor(s, vm, copy.id, copy.id, copy, team, false);
  }
}

// ---- Geometry.

namespace {
constexpr float kRad = 57.29578f;
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

Axes3 level_angles_to_axes(const Vec3& a) {
  const Axes ax = angles_to_axes(a[0], a[1], a[2]);
  return {{ax.forward[0], ax.forward[1], ax.forward[2]},
          {ax.right[0], ax.right[1], ax.right[2]},
          {ax.up[0], ax.up[1], ax.up[2]}};
}

// Local x runs forward, y left and z up. The axes hold `right`, hence the subtraction for y.
Vec3 local_to_world(const Vec3& origin, const Vec3& angles, const Vec3& l) {
  const Axes3 ax = level_angles_to_axes(angles);
  Vec3 out = origin;
  for (int k = 0; k < 3; ++k) out[k] += ax.forward[k] * l[0] - ax.right[k] * l[1] + ax.up[k] * l[2];
  return out;
}

// An unknown tag gives the entity's own pose. Tag angles are added one by one to the entity's,
// while the offset is rotated.
std::pair<Vec3, Vec3> level_tag_world_origin(const LevelEntity& e, std::string_view tag) {
  auto it = e.tags.find(std::string(tag));
  if (it == e.tags.end()) return {e.origin, e.angles};
  return {local_to_world(e.origin, e.angles, it->second.offset), add(e.angles, it->second.angles)};
}

// A radius trigger is an upright cylinder that starts at the origin and rises by `height`. Other
// triggers are tested by box and then by brush, and one without bounds contains no point. Points
// on the edge count as inside.
bool point_in_trigger(const LevelEntity& e, const Vec3& p) {
  if (e.radius_trigger) {
    const float h = std::hypot(p[0] - e.origin[0], p[1] - e.origin[1]);
    return h <= e.radius && p[2] >= e.origin[2] && p[2] <= e.origin[2] + e.height;
  }
  if (!e.bounds) return false;
  // The box is moved by the origin but not turned by the angles. It also rejects far points before
  // the slower plane tests.
  for (int k = 0; k < 3; ++k)
    if (p[k] < e.origin[k] + e.bounds->mins[k] || p[k] > e.origin[k] + e.bounds->maxs[k]) return false;
  if (!e.brush) return true;
  const Vec3 rel = {p[0] - e.origin[0], p[1] - e.origin[1], p[2] - e.origin[2]};
  for (const auto& piece : e.brush->pieces) {
    bool inside = true;
    // A point is inside a piece when it is at most 1 unit in front of each plane, and one such
    // piece is enough. A brush with no pieces contains nothing.
    for (const BrushPlane& pl : piece)
      if (dot(pl.normal, rel) > pl.dist + 1) {
        inside = false;
        break;
      }
    if (inside) return true;
  }
  return false;
}

// The middle is found in local space and then turned with the entity: mins of 0, 0, 0 and maxs of
// 64, 64, 128 give the local point 32, 32, 64.
std::optional<Vec3> trigger_world_centre(const LevelEntity& e) {
  if (!e.bounds) return std::nullopt;
  const Vec3 c = scale(add(e.bounds->mins, e.bounds->maxs), 0.5f);
  return local_to_world(e.origin, e.angles, c);
}

// Expresses the child's axes in the parent's frame and reads pitch, yaw and roll back from them. A
// parent at yaw 90 with a child at yaw 120 gives yaw 30, and equal angles give zeros.
Vec3 relative_angles(const Vec3& parent, const Vec3& child) {
  const Axes3 p = level_angles_to_axes(parent);
  const Axes3 c = level_angles_to_axes(child);
  const Vec3 pl = scale(p.right, -1), cl = scale(c.right, -1);
  auto m = [&](const Vec3& v) { return Vec3{dot(p.forward, v), dot(pl, v), dot(p.up, v)}; };
  const Vec3 f = m(c.forward), l = m(cl), u = m(c.up);
  return {std::atan2(-f[2], std::sqrt(f[0] * f[0] + f[1] * f[1])) * kRad, std::atan2(f[1], f[0]) * kRad,
          std::atan2(l[2], u[2]) * kRad};
}

// With the variable set, angles are subtracted one by one, which ignores how rotations combine and
// does not wrap. From yaw 10 to yaw 350 the subtraction gives 340, where relative_angles gives
// -20.
Vec3 link_angle_offset(const Vec3& parent, const Vec3& child) {
  if (env_set("LSC_OLD_LINKS")) return {child[0] - parent[0], child[1] - parent[1], child[2] - parent[2]};
  return relative_angles(parent, child);
}

// Playing for 3 seconds at rate 1 over a length of 2, from a start fraction of 0.25, gives 1.75. A
// looping slot turns that into 0.75 and any other stops at 1. The minimum length avoids a division
// by zero.
float anim_play_fraction(const AnimSlot& slot, double time) {
  const float length = std::max(slot.length, 0.001f);
  const float f = static_cast<float>(time - slot.start_time) * slot.rate / length + slot.start_fraction;
  if (slot.looping) {
    float r = std::fmod(f, 1.0f);
    // fmod keeps the sign of its input, so a negative rate can give -0.25, which becomes 0.75
    // here.
    if (r < 0) r += 1;
    return r;
  }
  return std::clamp(f, 0.0f, 1.0f);
}

std::string weapon_class_name(std::int64_t index) {
  static const char* names[] = {"rifle", "mg", "smg", "spread", "pistol",
                                "grenade", "rocketlauncher", "turret", "non-player", "item"};
  // An index outside the table falls back to "rifle". The bound of 9 is the table's last index, so
  // the two must change together.
  if (index < 0 || index > 9) return "rifle";
  return names[index];
}

// ---- Request debug text.

namespace {
std::string f32(float v) { return float_debug(v); }
std::string v3(const Vec3& v) { return "[" + f32(v[0]) + ", " + f32(v[1]) + ", " + f32(v[2]) + "]"; }
std::string q(std::string_view s) { return debug_quote(s); }
std::string b(bool v) { return v ? "true" : "false"; }
std::string opt_id(const std::optional<std::uint64_t>& v) { return v ? "Some(" + std::to_string(*v) + ")" : "None"; }
std::string opt_text(const std::optional<std::string>& v) { return v ? "Some(" + q(*v) + ")" : "None"; }
}  // namespace

// Estimates what a queued request takes: the variant itself, a fixed share and the length of its
// texts. Types without a branch add no text.
std::int64_t level_request_bytes(const LevelRequest& r) {
  // Starting the sum from a size_t zero keeps the whole addition in that type before the one
  // conversion to a signed count.
  const auto texts = [](const auto&... t) { return static_cast<std::int64_t>((std::size_t{0} + ... + t.size())); };
  const std::int64_t extra = std::visit(
      [&](const auto& x) -> std::int64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, req::Shellshock> || std::is_same_v<T, req::Vision>) return texts(x.name);
        else if constexpr (std::is_same_v<T, req::Shoot>) return texts(x.weapon);
        else if constexpr (std::is_same_v<T, req::SpawnAi>) return texts(x.team, x.classname, x.model);
        else if constexpr (std::is_same_v<T, req::SetModel>) return texts(x.model);
        else if constexpr (std::is_same_v<T, req::PlaySound>) return texts(x.alias) + (x.notify ? texts(*x.notify) : 0);
        else if constexpr (std::is_same_v<T, req::PlayFx> || std::is_same_v<T, req::LoopFx>) return texts(x.fx);
        else if constexpr (std::is_same_v<T, req::PlayFxOnTag>) return texts(x.fx, x.tag);
        else if constexpr (std::is_same_v<T, req::Print>) return texts(x.text);
        else if constexpr (std::is_same_v<T, req::Objective>) return texts(x.state, x.text);
        else if constexpr (std::is_same_v<T, req::ChangeLevel>) return texts(x.level);
        else if constexpr (std::is_same_v<T, req::Music>) return x.alias ? texts(*x.alias) : 0;
        else if constexpr (std::is_same_v<T, req::Call>)
          return texts(x.name) + static_cast<std::int64_t>(x.args.size() * sizeof(ScriptValue));
        else return 0;
      },
      r);
  // The slot in the queue and the allocators' share of the texts.
  return static_cast<std::int64_t>(sizeof(LevelRequest)) + 16 + extra;
}

// Each branch handles one request type at compile time, so the field names here must match the
// structs.
std::string level_request_debug(const LevelRequest& r) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, req::Blur>) {
          return "Blur { radius: " + f32(x.radius) + ", time: " + f32(x.time) + " }";
        } else if constexpr (std::is_same_v<T, req::Shellshock>) {
          return "Shellshock { name: " + q(x.name) + ", duration: " + f32(x.duration) + " }";
        } else if constexpr (std::is_same_v<T, req::Shoot>) {
          return "Shoot { ai: " + std::to_string(x.ai) + ", target: " + opt_id(x.target) + ", at: " + v3(x.at) +
                 ", weapon: " + q(x.weapon) + ", accuracy: " + f32(x.accuracy) + " }";
        } else if constexpr (std::is_same_v<T, req::SpawnAi>) {
          return "SpawnAi { spawner: " + std::to_string(x.spawner) + ", ai: " + std::to_string(x.ai) +
                 ", origin: " + v3(x.origin) + ", angles: " + v3(x.angles) + ", team: " + q(x.team) +
                 ", classname: " + q(x.classname) + ", model: " + q(x.model) + ", force: " + b(x.force) + " }";
        } else if constexpr (std::is_same_v<T, req::Delete>) {
          return "Delete(" + std::to_string(x.id) + ")";
        } else if constexpr (std::is_same_v<T, req::SetModel>) {
          return "SetModel(" + std::to_string(x.id) + ", " + q(x.model) + ")";
        } else if constexpr (std::is_same_v<T, req::Show>) {
          return "Show(" + std::to_string(x.id) + ", " + b(x.visible) + ")";
        } else if constexpr (std::is_same_v<T, req::Solid>) {
          return "Solid(" + std::to_string(x.id) + ", " + b(x.solid) + ")";
        } else if constexpr (std::is_same_v<T, req::PlaySound>) {
          return "PlaySound { ent: " + opt_id(x.ent) + ", alias: " + q(x.alias) + ", at: " + v3(x.at) +
                 ", looped: " + b(x.looped) + ", notify: " + opt_text(x.notify) + " }";
        } else if constexpr (std::is_same_v<T, req::StopSound>) {
          return "StopSound(" + std::to_string(x.id) + ")";
        } else if constexpr (std::is_same_v<T, req::PlayFx>) {
          return "PlayFx { fx: " + q(x.fx) + ", at: " + v3(x.at) + ", forward: " + v3(x.forward) + " }";
        } else if constexpr (std::is_same_v<T, req::LoopFx>) {
          return "LoopFx { ent: " + std::to_string(x.ent) + ", fx: " + q(x.fx) + ", at: " + v3(x.at) +
                 ", forward: " + v3(x.forward) + ", delay: " + f32(x.delay) + " }";
        } else if constexpr (std::is_same_v<T, req::PlayFxOnTag>) {
          return "PlayFxOnTag { fx: " + q(x.fx) + ", ent: " + std::to_string(x.ent) + ", tag: " + q(x.tag) + " }";
        } else if constexpr (std::is_same_v<T, req::Earthquake>) {
          return "Earthquake { scale: " + f32(x.scale) + ", time: " + f32(x.time) + ", at: " + v3(x.at) +
                 ", radius: " + f32(x.radius) + " }";
        } else if constexpr (std::is_same_v<T, req::Print>) {
          return "Print { text: " + q(x.text) + ", bold: " + b(x.bold) + " }";
        } else if constexpr (std::is_same_v<T, req::Objective>) {
          return "Objective { index: " + std::to_string(x.index) + ", state: " + q(x.state) + ", text: " + q(x.text) +
                 ", at: " + (x.at ? "Some(" + v3(*x.at) + ")" : std::string("None")) + " }";
        } else if constexpr (std::is_same_v<T, req::ObjectiveCurrent>) {
          return "ObjectiveCurrent(" + std::to_string(x.index) + ")";
        } else if constexpr (std::is_same_v<T, req::MissionFailed>) {
          return "MissionFailed";
        } else if constexpr (std::is_same_v<T, req::MissionSuccess>) {
          return "MissionSuccess";
        } else if constexpr (std::is_same_v<T, req::ChangeLevel>) {
          return "ChangeLevel(" + q(x.level) + ")";
        } else if constexpr (std::is_same_v<T, req::Fog>) {
          return "Fog { near: " + f32(x.near) + ", half: " + f32(x.half) + ", color: " + v3(x.color) +
                 ", time: " + f32(x.time) + " }";
        } else if constexpr (std::is_same_v<T, req::Vision>) {
          return "Vision { name: " + q(x.name) + ", time: " + f32(x.time) + " }";
        } else if constexpr (std::is_same_v<T, req::Music>) {
          return "Music(" + opt_text(x.alias) + ")";
        } else {
          // Call is the type left for the final branch. A new request type without a branch of its
          // own would land here and fail to compile unless it also had `ent`, `name` and `args`.
          std::string args;
          for (std::size_t i = 0; i < x.args.size(); ++i) {
            if (i) args += ", ";
            args += value_debug(x.args[i]);
          }
          return "Call { ent: " + std::to_string(x.ent) + ", name: " + q(x.name) + ", args: [" + args + "] }";
        }
      },
      r);
}

}  // namespace lsc::level
