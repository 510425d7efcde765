// Vehicle and turret builtins, the player's builtins, script HUD elements and
// mission objectives.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "lsc/level/call.hpp"

namespace lsc::level {

using vm::Vm;

namespace {

// Carries out script calls on vehicles, turrets, the player, HUD elements and objectives by
// changing the shared LevelState. The kObject table maps a script name to a function that takes
// one Call and returns a value, or nothing when the name rules should go on for another self.
// Vehicle and turret calls mostly record intent; the frame update moves things later and sends the
// notifies. Changes that have to be seen outside the level state also go out as requests, through
// forward or s.requests.
constexpr float kRad = 57.29578f;

// ---- Vehicles.

VehiclePath* vehicle(Call& c) {
  // Indexing creates an empty path record the first time an entity is used, so setters need no
  // registration step. The result is null only when self is not an entity.
  auto id = c.self_ent();
  if (!id) return nullptr;
  return &c.s.vehicles[*id];
}
// A number from the script is in miles per hour: it is floored at 0 and scaled by kMphToIps. The
// default is returned as it stands, so callers must pass it already scaled, like the 176 in
// b_setspeed.
float mph_or(Call& c, std::size_t i, std::optional<float> def) {
  auto v = c.num_opt(i);
  if (!v) return def.value_or(0);
  return std::max(*v, 0.0f) * kMphToIps;
}
Out b_setspeed(Call& c) {
  VehiclePath* v = vehicle(c);
  if (!v) return undef();
  v->target_speed = mph_or(c, 0, 0);
  v->accel = mph_or(c, 1, 176.0f);
  return undef();
}
Out b_setspeedimmediate(Call& c) {
  VehiclePath* v = vehicle(c);
  if (!v) return undef();
  v->target_speed = mph_or(c, 0, 0);
  // With accel at 0 the frame update copies target_speed into speed instead of ramping. Setting
  // speed here as well lets a getspeed in the same frame read the new value.
  v->accel = 0;
  v->speed = v->target_speed;
  return undef();
}
Out b_resumespeed(Call& c) {
  VehiclePath* v = vehicle(c);
  if (!v) return undef();
  // saved_speed comes from a node's speed key or from the default in set_goal, not from setspeed.
  // If nothing was saved, the target stays and only the acceleration changes.
  if (v->saved_speed > 0) v->target_speed = v->saved_speed;
  auto a = c.num_opt(0);
  // The floor of 1 keeps the acceleration above 0, since 0 would make the vehicle jump to its
  // target speed. resumespeed(0) therefore gives kMphToIps, the same as no argument.
  v->accel = a ? std::max(*a, 1.0f) * kMphToIps : kMphToIps;
  return undef();
}
Out b_getspeed(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  auto it = c.s.vehicles.find(*id);
  return float_value(it == c.s.vehicles.end() ? 0.0f : it->second.speed);
}
Out b_getspeedmph(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  auto it = c.s.vehicles.find(*id);
  return float_value(it == c.s.vehicles.end() ? 0.0f : it->second.speed / kMphToIps);
}
// Callers must have checked that self is an entity, because the id is dereferenced without a test.
void set_goal(Call& c, Vec3 goal) {
  auto id = c.self_ent();
  if (env_set("VEH_DEBUG"))
    std::fprintf(stderr, "veh %llu %.*s %s t=%.2f\n", static_cast<unsigned long long>(*id),
                 static_cast<int>(c.name.size()), c.name.data(),
                 vm_value_to_text(ScriptValue::of_vector(goal[0], goal[1], goal[2])).c_str(), c.s.time);
  VehiclePath& v = c.s.vehicles[*id];
  v.goal = goal;
  v.near_goal_notified = false;
  // A vehicle with no target speed would never reach the goal, so it gets a default, which is also
  // saved for resumespeed. The number is already in the stored unit.
  if (v.target_speed <= 0) v.target_speed = v.saved_speed = 1056;
}
Out b_setvehgoalpos(Call& c) {
  if (!c.self_ent()) return undef();
  set_goal(c, c.vec(0));
  return undef();
}
Out b_setvehgoalnode(Call& c) {
  if (!c.self_ent()) return undef();
  Vec3 goal{};
  if (const ScriptValue* a = c.arg(0)) {
    if (auto id = vm::value_entity_id(c.vm, *a)) {
      if (const LevelEntity* e = level_entity_record(c.s, *id)) goal = e->origin;
    } else if (a->is(ValueTag::Object)) {
      ScriptValue o = vm::vm_get_field(c.vm, a->obj(), "origin");
      if (o.is(ValueTag::Vector)) goal = to_vec(o);
    }
  }
  set_goal(c, goal);
  return undef();
}
Out b_setneargoalnotifydist(Call& c) {
  // The frame update tests this distance only when it is above 0, so a missing argument turns
  // near_goal off. Only a new goal arms a notify that was already sent.
  if (VehiclePath* v = vehicle(c)) v->near_goal_dist = c.num(0);
  return undef();
}
Out b_setwaitnode(Call& c) {
  // A missing node clears the wait. When the path reaches the node, the frame update sends
  // reached_wait_node and clears it, so one call gives one notify.
  if (VehiclePath* v = vehicle(c)) v->wait = c.ent(0);
  return undef();
}
Out b_setswitchnode(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  auto a = c.ent(0), b = c.ent(1);
  if (env_set("VEH_DEBUG")) {
    auto node = [](const std::optional<std::uint64_t>& n) { return n ? std::to_string(*n) : std::string("none"); };
    std::fprintf(stderr, "veh %llu setswitchnode %s %s t=%.2f\n", static_cast<unsigned long long>(*id),
                 node(a).c_str(), node(b).c_str(), c.s.time);
  }
  // The pair means: after the first node go to the second instead of the linked one. The frame
  // update uses it once and drops it; a call lacking either node leaves an earlier pair in force.
  if (a && b) c.s.vehicles[*id].switch_nodes = std::pair{*a, *b};
  return undef();
}
void speed_from_node(LevelState& s, VehiclePath& v) {
  if (v.target_speed > 0) return;
  auto node = v.current ? v.current : v.next;
  if (!node) return;
  const LevelEntity* n = level_entity_record(s, *node);
  if (!n) return;
  if (auto sp = level_spawn_key_value(*n, "speed"))
    if (auto f = base::parse_f32(base::trim_ascii(*sp))) {
      v.target_speed = v.saved_speed = *f * kMphToIps;
      v.accel = 176;
    }
}
Out b_startpath(Call& c) {
  VehiclePath* v = vehicle(c);
  if (!v) return undef();
  // Dropping current makes the vehicle drive to this node first. Without an argument the path goes
  // on from whatever attachpath or earlier driving left.
  if (auto n = c.ent(0)) {
    v->next = n;
    v->current.reset();
  }
  v->on_path = true;
  speed_from_node(c.s, *v);
  return undef();
}
// Puts the vehicle on the node at once, turned toward the node after it, but does not start it:
// startpath sets on_path, so scripts attach first and start second.
Out b_attachpath(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  auto n = c.ent(0);
  if (!n) return undef();
  VehiclePath& v = c.s.vehicles[*id];
  v.next = n;
  v.current.reset();
  if (const LevelEntity* node = level_entity_record(c.s, *n)) {
    const Vec3 at = node->origin;
    auto next = level_next_vehicle_node(c.s, *n);
    if (LevelEntity* e = c.self_rec()) {
      e->origin = at;
      // With the node at (0, 0) and the next at (0, 100) the yaw becomes atan2(100, 0) * kRad, or
      // 90 degrees. Without a next node the entity keeps its yaw.
      if (next)
        if (const LevelEntity* nn = level_entity_record(c.s, *next))
          e->angles[1] = std::atan2(nn->origin[1] - at[1], nn->origin[0] - at[0]) * kRad;
    }
    v.current = n;
    v.next = next;
  }
  return undef();
}
Out b_setvehweapon(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  c.s.vehicle_weapons[*id] = base::to_ascii_lower(c.text(0));
  return undef();
}
Out b_fireweapon(Call& c) {
  auto id = c.self_ent();
  Vec3 pos{}, ang{};
  if (const LevelEntity* e = id ? level_entity_record(c.s, *id) : nullptr) {
    if (const ScriptValue* t = c.arg(0); t && t->is_text() && !t->text().empty())
      std::tie(pos, ang) = level_tag_world_origin(*e, base::to_ascii_lower(t->text().view()));
    else
      pos = e->origin, ang = e->angles;
  }
  const std::uint64_t rocket = level_store_entity(c.s, level_entity_new("rocket", pos));
  RocketFlight f;
  // Read directly rather than through c.ent, so a second argument that is no entity just means an
  // unguided rocket and is not reported.
  auto target = c.args.size() >= 2 ? vm::value_entity_id(c.vm, c.args[1]) : std::nullopt;
  f.homing = target.has_value();
  f.target = target.value_or(0);
  f.projectile = rocket;
  f.end_time = c.s.time + (f.homing ? 10 : 3);
  if (c.args.size() >= 3 && c.args[2].is(ValueTag::Vector)) f.offset = to_vec(c.args[2]);
  f.vector = level_angles_to_axes(ang).forward;
  c.s.projectiles.push_back(f);
  c.forward();
  return value(vm::vm_entity_object_or_new(c.vm, rocket));
}

// ---- Turrets.

Out b_setturrettargetent(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  TurretAim& t = c.s.turrets[*id];
  // An entity target is followed by its origin each frame. If the argument is no entity,
  // turret_aim falls back to the last stored point.
  t.target = c.ent(0);
  t.stopped = false;
  c.forward();
  return undef();
}
Out b_setturrettargetvec(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  TurretAim& t = c.s.turrets[*id];
  // turret_aim prefers target over point, so an old entity must go or the new point would be
  // ignored.
  t.target.reset();
  t.point = c.vec(0);
  t.stopped = false;
  c.forward();
  return undef();
}
Out b_clearturrettarget(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  TurretAim& t = c.s.turrets[*id];
  t.target.reset();
  // Clearing the target alone would send the turret toward its stored point; stopped keeps it
  // still until a new target is set.
  t.stopped = true;
  c.forward();
  return undef();
}
Out b_maketurretunusable(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  c.s.unusable_turrets.insert(*id);
  c.forward();
  return undef();
}
Out b_maketurretusable(Call& c) {
  auto id = c.self_ent();
  if (!id) return undef();
  c.s.unusable_turrets.erase(*id);
  c.forward();
  return undef();
}

// ---- The player.

std::string weapon_arg(Call& c) { return base::to_ascii_lower(c.text(0)); }
std::int32_t count_arg(Call& c, std::size_t i) {
  const ScriptValue* v = c.arg(i);
  if (!v) return 0;
  if (v->is(ValueTag::Int)) return v->as_int();
  if (v->is(ValueTag::Float)) return float_to_int(v->as_float());
  if (!v->is_undefined()) c.wrong(i, "a number");
  return 0;
}
const WeaponDef* def_of(Call& c, const std::string& w) {
  auto it = c.s.weapon_defs.find(w);
  return it == c.s.weapon_defs.end() ? nullptr : &it->second;
}
Out b_giveweapon(Call& c) {
  // Returning nothing, not undefined, hands the call back to the name rules when self is not the
  // player.
  if (!c.self_is_player()) return std::nullopt;
  const std::string w = weapon_arg(c);
  // Ammo is filled only when the weapon is new, so giving a carried one does not refill it.
  // Without a definition it starts with a clip of 1 and no stock.
  if (std::find(c.s.weapons.begin(), c.s.weapons.end(), w) == c.s.weapons.end()) {
    c.s.weapons.push_back(w);
    const WeaponDef* d = def_of(c, w);
    c.s.clip_ammo[w] = d ? d->clip_size : 1;
    c.s.stock_ammo[w] = d ? d->max_ammo : 0;
  }
  if (!c.s.current_weapon) c.s.current_weapon = w;
  c.forward();
  return undef();
}
Out b_takeweapon(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  const std::string w = weapon_arg(c);
  // Ammo counts stay in their tables, so a query can still find them; giving the weapon again
  // overwrites them.
  std::erase(c.s.weapons, w);
  if (c.s.current_weapon == w) {
    if (c.s.weapons.empty()) c.s.current_weapon.reset();
    else c.s.current_weapon = c.s.weapons.front();
  }
  c.forward();
  return undef();
}
Out b_takeallweapons(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  c.s.weapons.clear();
  c.s.current_weapon.reset();
  c.forward();
  return undef();
}
Out b_switchtoweapon(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  const std::string w = weapon_arg(c);
  if (std::find(c.s.weapons.begin(), c.s.weapons.end(), w) != c.s.weapons.end()) c.s.current_weapon = w;
  c.forward();
  return undef();
}
Out b_setweaponammoclip(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  c.s.clip_ammo[weapon_arg(c)] = count_arg(c, 1);
  c.forward();
  return undef();
}
Out b_setweaponammostock(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  c.s.stock_ammo[weapon_arg(c)] = count_arg(c, 1);
  c.forward();
  return undef();
}
Out b_givemaxammo(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  const std::string w = weapon_arg(c);
  const WeaponDef* d = def_of(c, w);
  // Only the stock changes. A clip_size of 6 with max_ammo 0 gives 6; without a definition the
  // stock becomes 90.
  c.s.stock_ammo[w] = d ? std::max(d->clip_size, d->max_ammo) : 90;
  c.forward();
  return undef();
}
Out b_hasweapon(Call& c) {
  if (!c.self_is_player()) return int_value(0);
  const std::string w = weapon_arg(c);
  return int_value(std::find(c.s.weapons.begin(), c.s.weapons.end(), w) != c.s.weapons.end());
}
Out b_getcurrentweapon(Call& c) { return str_value(c.s.current_weapon.value_or("none")); }
Out b_getweaponslist(Call& c) {
  std::vector<ScriptValue> out;
  for (const std::string& w : c.s.weapons) out.push_back(vm_str_value(w));
  return value(vm::vm_array_from_values(std::move(out)));
}
Out b_getweaponslistprimaries(Call& c) {
  std::vector<ScriptValue> out;
  for (const std::string& w : c.s.weapons)
    if (weapon_is_not_grenade(c.s, w)) out.push_back(vm_str_value(w));
  return value(vm::vm_array_from_values(std::move(out)));
}
Out ammo_query(Call& c, const std::unordered_map<std::string, std::int32_t>& table) {
  if (!c.self_is_player()) return int_value(0);
  auto it = table.find(weapon_arg(c));
  return int_value(it == table.end() ? 0 : it->second);
}
Out b_getweaponammoclip(Call& c) { return ammo_query(c, c.s.clip_ammo); }
Out b_getweaponammostock(Call& c) { return ammo_query(c, c.s.stock_ammo); }
Out held(Call& c, std::string_view cmd) {
  if (!c.self_is_player()) return int_value(0);
  return int_value(std::find(c.s.held_commands.begin(), c.s.held_commands.end(), cmd) != c.s.held_commands.end());
}
Out b_attackbutton(Call& c) { return held(c, "+attack"); }
Out b_adsbutton(Call& c) { return held(c, "+speed_throw"); }
Out b_usebutton(Call& c) { return held(c, "+activate"); }
Out b_meleebutton(Call& c) { return held(c, "+melee"); }
Out b_fragbutton(Call& c) { return held(c, "+frag"); }
Out b_smokebutton(Call& c) { return held(c, "+smoke"); }
Out b_notifyoncommand(Call& c) {
  if (!c.self_is_player()) return std::nullopt;
  const std::string notify = c.text(0);
  // The command is stored in lower case, and level_notify_named_group looks up its text unchanged,
  // so that text must be lower case. The notify name keeps its case and is listed once.
  auto& list = c.s.command_notifies[base::to_ascii_lower(c.text(1))];
  if (std::find(list.begin(), list.end(), notify) == list.end()) list.push_back(notify);
  return undef();
}
Out b_getplayerangles(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  return vec_value(e->angles);
}
Out b_setplayerangles(Call& c) {
  if (!c.self_ent()) return undef();
  if (LevelEntity* e = c.self_rec()) e->angles = c.vec(0);
  c.forward();
  return undef();
}
Out b_getstance(Call& c) { return str_value(c.self_is_player() ? c.s.stance : "stand"); }
Out b_playerads(Call& c) { return c.self_is_player() ? float_value(c.s.ads) : int_value(0); }
Out b_shellshock(Call& c) {
  c.s.requests.push_back(req::Shellshock{c.arg(0) && c.arg(0)->is_text() ? c.text(0) : std::string(), c.num(1)});
  return undef();
}
Out b_stopshellshock(Call& c) {
  c.s.requests.push_back(req::Shellshock{"", 0});
  return undef();
}
Out b_playerlinkto(Call& c) {
  if (auto target = c.ent(0)) {
    std::optional<std::string> tag;
    if (const ScriptValue* t = c.arg(1); t && t->is_text() && !t->text().empty()) {
      tag = base::to_ascii_lower(t->text().view());
      if (LevelEntity* e = level_entity_record_mut(c.s, *target))
        if (std::find(e->wanted_tags.begin(), e->wanted_tags.end(), *tag) == e->wanted_tags.end())
          e->wanted_tags.push_back(*tag);
    }
    // Three script names share this function and differ by c.name: playerlinktoabsolute allows no
    // turn unless arcs are given, the others default to 180. Arguments 3 to 6 are the right, left,
    // top and bottom arcs; argument 2 is not read.
    const float def = c.name == "playerlinktoabsolute" ? 0.0f : 180.0f;
    c.s.player_link = PlayerLink{tag, *target, c.num(3, def), c.num(4, def), c.num(5, def), c.num(6, def),
                                 c.name == "playerlinktodelta", false};
  }
  c.forward();
  return undef();
}

// ---- Script HUD elements.

HudElem* hud(Call& c) {
  auto o = c.self_obj();
  if (!o) return nullptr;
  auto it = c.s.hud_elems.find(*o);
  return it == c.s.hud_elems.end() ? nullptr : &it->second;
}
Out b_newhudelem(Call& c) {
  const vm::ObjId obj = vm::vm_new_object(c.vm, ObjKind::Struct);
  // An element has two halves: the script object holds alpha, color, x and y as fields, and this
  // record, keyed by object id, holds text, shader and running effects.
  c.s.hud_elems[obj] = HudElem{};
  vm::vm_set_field(c.vm, obj, "alpha", ScriptValue::of_float(1.0f));
  return value(ScriptValue::of_object(obj));
}
struct Current {
  float alpha;
  Vec3 color;
  float x, y;
};
// Gives the values in force now: the script fields, with a running fade or move applied to them.
// Fields without a usable value count as alpha 1, white and position 0, 0.
Current current_of(Call& c, vm::ObjId o) {
  ScriptValue a = vm::vm_get_field(c.vm, o, "alpha"), col = vm::vm_get_field(c.vm, o, "color");
  ScriptValue x = vm::vm_get_field(c.vm, o, "x"), y = vm::vm_get_field(c.vm, o, "y");
  const auto f = level_hud_elem_fade(c.s, o, a.is_number() ? a.number() : 1.0f,
                                     col.is(ValueTag::Vector) ? to_vec(col) : Vec3{1, 1, 1});
  const auto m = level_hud_elem_move(c.s, o, x.is_number() ? x.number() : 0.0f, y.is_number() ? y.number() : 0.0f);
  return {f[0], {f[1], f[2], f[3]}, m.first, m.second};
}
Out b_settext(Call& c) {
  if (HudElem* h = hud(c)) h->text = c.as_text(0);
  return undef();
}
Out b_setshader(Call& c) {
  HudElem* h = hud(c);
  if (!h) return undef();
  h->shader = c.text(0);
  h->width = c.num(1);
  h->height = c.num(2);
  h->scale.reset();
  return undef();
}
float duration_arg(Call& c) { return std::max(c.num(0), 0.0f); }
Out b_fadeovertime(Call& c) {
  if (!hud(c)) return undef();
  const Current cur = current_of(c, *c.self_obj());
  // The present values become the start of the new fade. They are taken before the old fade is
  // replaced, so a fade begun in the middle of another goes on from where that one stood.
  hud(c)->fade = HudFade{c.s.time, duration_arg(c), cur.alpha, cur.color};
  return undef();
}
Out b_moveovertime(Call& c) {
  if (!hud(c)) return undef();
  const Current cur = current_of(c, *c.self_obj());
  hud(c)->move = HudMove{c.s.time, duration_arg(c), cur.x, cur.y};
  return undef();
}
Out b_scaleovertime(Call& c) {
  HudElem* h = hud(c);
  if (!h) return undef();
  const bool shader = h->shader.has_value();
  // width and height take the end size at once, and the start size lives in the scale record. From
  // 100 by 50, a call asking for 200 by 100 stores 100 and 50 here and sets 200 and 100 below.
  // Without a shader the start is 0 and the size arguments are not read.
  h->scale = HudScale{c.s.time, duration_arg(c), shader ? h->width : 0.0f, shader ? h->height : 0.0f};
  if (shader) {
    h->width = c.num(1);
    h->height = c.num(2);
  }
  return undef();
}
Out b_setpulsefx(Call& c) {
  if (HudElem* h = hud(c)) h->pulse = HudPulse{c.s.time, c.num(0), c.num(1), c.num(2)};
  return undef();
}
Out b_destroy(Call& c) {
  if (auto o = c.self_obj()) c.s.hud_elems.erase(*o);
  return undef();
}

// ---- Objectives.

Objective& objective(Call& c, std::int32_t index) {
  auto [it, fresh] = c.s.objectives.try_emplace(index);
  if (fresh) it->second.state = "active";
  return it->second;
}
void push_objective(Call& c, std::int32_t index) {
  // Sends a full copy of the record, so it must be called after the change is made.
  const Objective& o = c.s.objectives[index];
  c.s.requests.push_back(req::Objective{index, o.state, o.text, o.position});
}
std::string state_arg(Call& c, std::size_t i) { return c.text(i); }
Out b_objective_add(Call& c) {
  const std::int32_t i = c.int_num(0);
  Objective o;
  o.state = state_arg(c, 1);
  if (c.args.size() >= 3) o.text = c.as_text(2);
  if (c.args.size() >= 4) o.position = c.vec_opt(3);
  // Replaces the whole record, so text and position from an earlier objective with this index do
  // not carry over.
  c.s.objectives[i] = o;
  push_objective(c, i);
  return undef();
}
Out b_objective_state(Call& c) {
  const std::int32_t i = c.int_num(0);
  objective(c, i).state = state_arg(c, 1);
  push_objective(c, i);
  return undef();
}
Out b_objective_string(Call& c) {
  const std::int32_t i = c.int_num(0);
  objective(c, i).text = c.as_text(1);
  push_objective(c, i);
  return undef();
}
Out b_objective_position(Call& c) {
  const std::int32_t i = c.int_num(0);
  objective(c, i).position = c.vec_opt(1);
  push_objective(c, i);
  return undef();
}
Out b_objective_delete(Call& c) {
  const std::int32_t i = c.int_num(0);
  // The record stays with its text and position; only the state tells that it is gone.
  objective(c, i).state = "empty";
  push_objective(c, i);
  return undef();
}
Out b_objective_current(Call& c) {
  c.s.requests.push_back(req::ObjectiveCurrent{c.int_num(0)});
  return undef();
}

// Names that share a function behave alike unless it looks at c.name, as b_playerlinkto does, so
// renaming an entry there can change behavior.
const BuiltinEntry kObject[] = {
    {"setspeed", b_setspeed},
    {"vehicle_setspeed", b_setspeed},
    {"setspeedimmediate", b_setspeedimmediate},
    {"resumespeed", b_resumespeed},
    {"getspeed", b_getspeed},
    {"getspeedmph", b_getspeedmph},
    {"setvehgoalpos", b_setvehgoalpos},
    {"setvehgoalnode", b_setvehgoalnode},
    {"setneargoalnotifydist", b_setneargoalnotifydist},
    {"setwaitnode", b_setwaitnode},
    {"setswitchnode", b_setswitchnode},
    {"startpath", b_startpath},
    {"attachpath", b_attachpath},
    {"setvehweapon", b_setvehweapon},
    {"fireweapon", b_fireweapon},
    {"setturrettargetent", b_setturrettargetent},
    {"setturrettargetvec", b_setturrettargetvec},
    {"clearturrettarget", b_clearturrettarget},
    {"maketurretunusable", b_maketurretunusable},
    {"maketurretusable", b_maketurretusable},
    {"giveweapon", b_giveweapon},
    {"takeweapon", b_takeweapon},
    {"takeallweapons", b_takeallweapons},
    {"switchtoweapon", b_switchtoweapon},
    {"setweaponammoclip", b_setweaponammoclip},
    {"setweaponammostock", b_setweaponammostock},
    {"givemaxammo", b_givemaxammo},
    {"hasweapon", b_hasweapon},
    {"getcurrentweapon", b_getcurrentweapon},
    {"getweaponslist", b_getweaponslist},
    {"getweaponslistprimaries", b_getweaponslistprimaries},
    {"getweaponammoclip", b_getweaponammoclip},
    {"getweaponammostock", b_getweaponammostock},
    {"attackbuttonpressed", b_attackbutton},
    {"isfiring", b_attackbutton},
    {"adsbuttonpressed", b_adsbutton},
    {"usebuttonpressed", b_usebutton},
    {"meleebuttonpressed", b_meleebutton},
    {"ismeleeing", b_meleebutton},
    {"fragbuttonpressed", b_fragbutton},
    {"isthrowinggrenade", b_fragbutton},
    {"secondaryoffhandbuttonpressed", b_smokebutton},
    {"notifyoncommand", b_notifyoncommand},
    {"getplayerangles", b_getplayerangles},
    {"setplayerangles", b_setplayerangles},
    {"getstance", b_getstance},
    {"playerads", b_playerads},
    {"shellshock", b_shellshock},
    {"stopshellshock", b_stopshellshock},
    {"playerlinkto", b_playerlinkto},
    {"playerlinktodelta", b_playerlinkto},
    {"playerlinktoabsolute", b_playerlinkto},
    {"newhudelem", b_newhudelem},
    {"newclienthudelem", b_newhudelem},
    {"newteamhudelem", b_newhudelem},
    {"settext", b_settext},
    {"setshader", b_setshader},
    {"fadeovertime", b_fadeovertime},
    {"moveovertime", b_moveovertime},
    {"scaleovertime", b_scaleovertime},
    {"setpulsefx", b_setpulsefx},
    {"destroy", b_destroy},
    {"objective_add", b_objective_add},
    {"objective_state", b_objective_state},
    {"objective_string", b_objective_string},
    {"objective_position", b_objective_position},
    {"objective_delete", b_objective_delete},
    {"objective_current", b_objective_current},
};

}  // namespace

std::span<const BuiltinEntry> object_builtins() { return kObject; }

}  // namespace lsc::level
