// The level as the script machine's host: builtin dispatch by name, the
// argument readers, the built-in entity fields and the end-of-frame hook.
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "lsc/level/call.hpp"
#include "lsc/machine.hpp"

namespace lsc::level {

using vm::Vm;

// Narrowing is left to float_to_int, the same conversion set_field uses for health, so integer
// arguments and health writes treat a given float alike.
std::int32_t sat_i32(float f) { return float_to_int(f); }
// Converting a float outside the target range is undefined behaviour in C++, so the edges are
// settled before the cast. NaN, zero and negatives give 0, so -1 becomes 0 and does not wrap to a
// huge value, while 2.9 is cut to 2.
std::uint64_t sat_u64(float f) {
  if (std::isnan(f) || f <= 0) return 0;
  // As a float this literal rounds up to 2 to the 64th, one past the largest uint64. The test must
  // stay >= because that value itself does not fit; every float below it does.
  if (f >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(f);
}

// ---- Call.

std::optional<std::uint64_t> Call::self_ent() const {
  // Empty has two causes: the builtin was called with no self, or self holds a value that is not
  // an entity. Callers can't tell them apart.
  if (!self) return std::nullopt;
  return vm::value_entity_id(vm, *self);
}
LevelEntity* Call::self_rec() const {
  auto id = self_ent();
  // The pointer is to the level's own record, so writes through it change the entity. Test it for
  // null before use.
  return id ? level_entity_record_mut(s, *id) : nullptr;
}

// A builtin given an argument of the wrong type takes its default and goes
// on: no script error (none counts toward a frame's error limit), only a
// note for a developer.
void Call::wrong(std::size_t i, std::string_view expected) const {
  // Testing the sink first skips the formatting when nobody listens. args[i] is read unchecked
  // below, so callers must have tested i against args.size(). Positions are reported from one:
  // index 0 reads as "argument 1".
  if (!vm.debug_sink) return;
  vm.debug_sink(fmt::format("{}: argument {} is {}, not {}", name, i + 1, type_name(args[i]), expected));
}

std::string Call::text(std::size_t i) const {
  if (i >= args.size()) return "";
  if (args[i].is_text()) return std::string(args[i].text().view());
  // A missing argument and an explicit undefined both count as "not given" and take the default
  // silently. Only a value of another type is noted. The number, vector, entity and animation
  // readers follow the same rule.
  if (!args[i].is_undefined()) wrong(i, "a string");
  return "";
}

// Empty lets a builtin tell "no usable number" from a real 0, which num() hides behind its
// default.
std::optional<float> Call::num_opt(std::size_t i) const {
  if (i >= args.size()) return std::nullopt;
  if (args[i].is_number()) return args[i].number();
  if (!args[i].is_undefined()) wrong(i, "a number");
  return std::nullopt;
}
float Call::num(std::size_t i, float def) const { return num_opt(i).value_or(def); }

std::optional<Vec3> Call::vec_opt(std::size_t i) const {
  if (i >= args.size()) return std::nullopt;
  if (args[i].is(ValueTag::Vector)) return to_vec(args[i]);
  if (!args[i].is_undefined()) wrong(i, "a vector");
  return std::nullopt;
}
Vec3 Call::vec(std::size_t i, Vec3 def) const { return vec_opt(i).value_or(def); }

std::optional<std::uint64_t> Call::ent(std::size_t i) const {
  if (i >= args.size()) return std::nullopt;
  // The value is resolved by the machine instead of by a tag test here, as in self_ent(), so self
  // and arguments agree on what counts as an entity.
  if (auto id = vm::value_entity_id(vm, args[i])) return id;
  if (!args[i].is_undefined()) wrong(i, "an entity");
  return std::nullopt;
}

// Unlike text(), this converts a value of whatever type and never notes a wrong one; only a
// missing argument gives the empty string.
std::string Call::as_text(std::size_t i) const { return i < args.size() ? vm_value_to_text(args[i]) : std::string(); }
std::int32_t Call::int_num(std::size_t i) const { return sat_i32(num(i)); }
std::uint64_t Call::index(std::size_t i) const { return sat_u64(num(i)); }
// Script truth, without a note for any type: undefined, numeric zero and empty text are false and
// the rest is true. The text "0" is therefore true, being non-empty, and so is a vector of zeros.
bool Call::truth(std::size_t i) const {
  if (i >= args.size()) return false;
  const ScriptValue& v = args[i];
  if (v.is_undefined()) return false;
  if (v.is(ValueTag::Int)) return v.as_int() != 0;
  if (v.is(ValueTag::Float)) return v.as_float() != 0;
  if (v.is_text()) return !v.text().empty();
  return true;
}
std::string Call::anim_name(std::size_t i) const {
  if (i >= args.size()) return "";
  const ScriptValue& v = args[i];
  // An animation value is reduced to its name, so a builtin can take an animation or a plain
  // string and handle both the same way.
  if (v.is(ValueTag::Anim)) return std::string(v.anim().name.view());
  if (v.is(ValueTag::Str)) return std::string(v.text().view());
  if (!v.is_undefined()) wrong(i, "an animation");
  return "";
}

// Passes the call on under its own name with untouched arguments. With no entity as self nothing
// is sent and the caller isn't told.
void Call::forward() const {
  if (auto id = self_ent()) level_forward_call(s, *id, name, args);
}
// For builtins whose target is not self: the entity is given by the caller and self is not
// consulted.
void Call::forward_for(std::uint64_t ent) const { level_forward_call(s, ent, name, args); }

// ---- Dispatch.

namespace {

// These are sent with entity 0 whatever self is. The listing matters for a name like
// setthreatbias: without an entry in fns it would match the "set" prefix in run_builtin and go to
// self instead.
constexpr std::string_view kWorldCommands[] = {
    "radiusdamage",   "magicbullet",        "physicsexplosionsphere", "physicsjolt",     "physicsjitter",
    "setphysicsgravitydir", "badplace_arc", "badplace_cylinder",      "badplace_delete", "clearallcorpses",
    "setthreatbias",  "setignoremegroup",   "setsaveddvarif"};

// Known names that do nothing. Without an entry in fns, those beginning with set, clear or enable,
// such as setculldist, would be caught by the prefix tests in run_builtin and forwarded.
constexpr std::string_view kIgnored[] = {
    "addaieventlistener", "clearalltextafterhudelem", "clearanim", "closefile", "commitsave",
    "createprintchannel", "deactivateeq", "deactivatereverb", "dontinterpolate", "enablelinkto", "eqoff",
    "flagenemyunattackable", "fprintfields", "fprintln", "getanglestolikelyenemypath", "getnegotiationendnode",
    "getnegotiationstartnode", "getturret", "getturretowner", "getvehicleowner", "giveachievement", "laseroff",
    "laseron", "lerpsundirection", "load", "makefakeai", "makeunusable", "makeusable", "nearnode", "new",
    "objective_additionalposition", "objective_icon", "objective_ring", "objective_team", "precache",
    "resetsunlight", "save", "setambienteq", "setcontents", "setculldist", "setcursorhint", "setdepthoffield",
    "setenginevolume", "seteq", "seteqlerp", "setlightcolor", "setlightintensity", "setlightradius", "setminimap",
    "setprintchannel", "setreverb", "setshadowhint", "setsoundblend", "setsundirection", "setsunlight",
    "settimescale", "setviewmodeldepthoffield", "setvolfog", "trackscriptstate", "updategamerprofile",
    "updateplayersightaccuracy", "uploadscore", "uploadtime", "useanimtree", "usetriggerrequirelookat",
    // Accepted on HUD elements.
    "settimer", "settimerup", "settenthstimer", "settenthstimerup", "setclock", "setclockup", "setvalue",
    "setgametypestring", "setmapnamestring", "setplayernamestring", "setwaypoint", "settargetent",
    "cleartargetent", "changefontscaleovertime"};

// Holds a function that makes the answer, not the answer, so no script value is built until a call
// asks for one. The maker takes no parameters: neither self nor the arguments can affect the
// result.
struct Fixed {
  std::string_view name;
  ScriptValue (*make)();
};
ScriptValue fixed_i0() { return ScriptValue::of_int(0); }
ScriptValue fixed_i1() { return ScriptValue::of_int(1); }
ScriptValue fixed_im1() { return ScriptValue::of_int(-1); }
ScriptValue fixed_f0() { return ScriptValue::of_float(0); }
ScriptValue fixed_f1() { return ScriptValue::of_float(1); }
ScriptValue fixed_f60() { return ScriptValue::of_float(60); }
ScriptValue fixed_fbig() { return ScriptValue::of_float(100000000.0f); }
ScriptValue fixed_empty() { return vm_str_value(""); }
ScriptValue fixed_medium() { return vm_str_value("medium"); }
const Fixed kFixed[] = {
    {"buttonpressed", fixed_i0}, {"getdebugdvarint", fixed_i0}, {"getfractionmaxammo", fixed_i0},
    {"getthreatbias", fixed_i0}, {"isgodmode", fixed_i0}, {"isknownenemyinvolume", fixed_i0},
    {"isragdoll", fixed_i0}, {"issaverecentlyloaded", fixed_i0}, {"iswaitingonsound", fixed_i0},
    {"isweapondetonationtimed", fixed_i0}, {"trimpathtoattack", fixed_i0},
    {"issavesuccessful", fixed_i1}, {"isstanceallowed", fixed_i1}, {"maymovefrompointtopoint", fixed_i1},
    {"maymovetopoint", fixed_i1}, {"savegame", fixed_i1}, {"savegamenocommit", fixed_i1}, {"soundexists", fixed_i1},
    {"openfile", fixed_im1}, {"getnorthyaw", fixed_f0}, {"getlightintensity", fixed_f1},
    {"getplayerviewheight", fixed_f60}, {"getclosestenemysqdist", fixed_fbig},
    {"getcommandfromkey", fixed_empty}, {"getdebugdvar", fixed_empty}, {"getkeybinding", fixed_empty},
    {"getthreatbiasgroup", fixed_empty}, {"getweaponclipmodel", fixed_empty}, {"getweaponmodel", fixed_empty},
    {"getdifficulty", fixed_medium}};

// Names sent to self by exact match. The list is essential for those no prefix in run_builtin
// covers, such as giveweapon or dropweapon; entries starting with "set" would be forwarded even if
// absent.
constexpr std::string_view kForwarded[] = {
    "giveweapon", "takeweapon", "takeallweapons", "switchtoweapon", "switchtooffhand", "setweaponammoclip",
    "setweaponammostock", "givemaxammo", "setoffhandsecondaryclass", "setactionslot", "setviewmodel",
    "freezecontrols", "disableweapons", "enableweapons", "enableinvulnerability", "disableinvulnerability",
    "enablehealthshield", "setnormalhealth", "setstance", "enterprone", "exitprone", "setmovespeedscale",
    "setflashbanged", "setflashbangimmunity", "playrumbleonentity", "playrumblelooponentity", "stoprumble",
    "pushplayer", "playersetgroundreferenceent", "disableaimassist", "enableaimassist", "openmenu", "closemenu",
    "setclientdvar", "setblurforplayer", "notifyoncommand", "forceviewmodelanimation", "setspawnerteam",
    "setengagementmindist", "setengagementmaxdist", "settargetentity", "cleartargetentity", "setentitytarget",
    "clearentitytarget", "setthreatbiasgroup", "clearenemy", "setlookatent", "clearlookatent", "setlookattext",
    "setfriendlychain", "setruntopos", "setyawspeed", "settargetyaw", "cleartargetyaw", "setgoalyaw",
    "cleargoalyaw", "startragdoll", "shootblank", "startfiring", "stopfiring", "useturret", "stopuseturret",
    "shootturret", "clearturrettarget", "startpath", "attachpath", "resumespeed", "setspeed", "setwaitspeed",
    "freevehicle", "makevehicleunusable", "makevehicleusable", "sethoverparams", "joltbody",
    "setfixednodesafevolume", "clearfixednodesafevolume", "dropweapon", "setdefaultdroppitch",
    "restoredefaultdroppitch", "setproneanimnodes", "pushplayer"};

Out world_command(Call& c) {
  level_forward_call(c.s, 0, c.name, c.args);
  return undef();
}
Out ignored(Call&) { return undef(); }

struct Table {
  std::unordered_map<std::string_view, BuiltinFn> fns;
  std::unordered_map<std::string_view, ScriptValue (*)()> fixed;
  Table() {
    // emplace keeps the first entry for a key, so order is priority: general, actor and object
    // builtins, then world commands, then ignored names. A real handler thus wins over an ignored
    // entry of the same name. The keys are views, so the names must live as long as the table.
    for (auto span : {general_builtins(), actor_builtins(), object_builtins()})
      for (const BuiltinEntry& e : span) fns.emplace(e.name, e.fn);
    for (std::string_view n : kWorldCommands) fns.emplace(n, world_command);
    for (std::string_view n : kIgnored) fns.emplace(n, ignored);
    for (const Fixed& f : kFixed) fixed.emplace(f.name, f.make);
  }
};
const Table& table() {
  // Built on the first call and constant afterwards, so one table serves every LevelState.
  static const Table t;
  return t;
}

}  // namespace

std::optional<base::Result<ScriptValue>> LevelState::run_builtin(Vm& vm, std::string_view name,
                                                                 const ScriptValue* self,
                                                                 std::span<const ScriptValue> args) {
  Call c{*this, vm, name, self, args};
  const Table& t = table();
  if (auto it = t.fns.find(name); it != t.fns.end()) {
    // A handler may decline by returning an empty result. The name then goes on to the prefix
    // tests below, but not to the fixed answers, which are tried only for names without a handler.
    if (Out r = it->second(c)) return r;
  } else if (auto f = t.fixed.find(name); f != t.fixed.end()) {
    return base::Result<ScriptValue>(f->second());
  }
  // Stands ahead of the forwarding tests, so a precache name without a handler is accepted with
  // undefined and nothing is sent.
  if (name.size() >= 8 && name.starts_with("precache")) return base::Result<ScriptValue>(ScriptValue());
  bool forwarded = false;
  for (std::string_view p : {"allow", "setgoal", "setturret", "setveh", "playerlinkto"})
    if (name.starts_with(p)) forwarded = true;
  if (!forwarded)
    for (std::string_view n : kForwarded)
      if (n == name) forwarded = true;
  // The broadest test comes last and accepts names on their first letters alone. An unlisted or
  // misspelt name starting with "set" is therefore forwarded and never reported as unknown.
  if (!forwarded)
    for (std::string_view p : {"set", "clear", "disable", "enable"})
      if (name.starts_with(p)) forwarded = true;
  if (forwarded) {
    // The call counts as handled even if self is no entity and forward() sends nothing. The script
    // gets undefined at once, not an answer from the receiver.
    c.forward();
    return base::Result<ScriptValue>(ScriptValue());
  }
  // Unknown: the machine counts the name and the call gives undefined.
  return std::nullopt;
}

// ---- Built-in fields.

std::optional<ScriptValue> LevelState::get_field(Vm&, std::uint64_t entity, std::string_view f) {
  // A cheap rejection before the entity lookup. The bounds are the shortest and longest names
  // handled, "team" (4) and "code_classname" (14), so a new field outside them needs wider bounds
  // here.
  if (f.size() < 4 || f.size() > 14) return std::nullopt;
  const LevelEntity* e = level_entity_record(*this, entity);
  if (!e) return std::nullopt;
  auto vec = [](const Vec3& v) { return ScriptValue::of_vector(v[0], v[1], v[2]); };
  if (f == "origin") return vec(e->origin);
  if (f == "angles") return vec(e->angles);
  if (f == "health") return ScriptValue::of_int(e->health);
  if (f == "maxhealth") return ScriptValue::of_int(e->maxhealth);
  // For an entity that is not sentient the name falls through to the empty result, which leaves
  // team as an unknown built-in field there.
  if (f == "team" && is_sentient(e->kind)) return vm_str_value(e->team);
  if (f == "model") return vm_str_value(e->model);
  // A classname among the entity's spawn keys wins over the record's own; code_classname below
  // always gives the record's.
  if (f == "classname") return vm_str_value(level_spawn_key_value(*e, "classname").value_or(e->classname));
  if (f == "code_classname") return vm_str_value(e->classname);
  if (f == "spawnflags") return ScriptValue::of_int(e->spawnflags);
  if (e->kind == EntityKind::Actor) {
    // Degrees to radians, using yaw alone; pitch and roll don't tilt these vectors. At yaw 90,
    // lookforward is about (0, 1, 0) and lookright about (1, 0, 0).
    const float y = e->angles[1] * 0.017453292f;
    if (f == "lookforward") return ScriptValue::of_vector(std::cos(y), std::sin(y), -0.0f);
    if (f == "lookright") return ScriptValue::of_vector(std::sin(y), -std::cos(y), -0.0f);
    if (f == "lookup") return ScriptValue::of_vector(0, 0, 1);
  }
  return std::nullopt;
}

bool LevelState::set_field(Vm&, std::uint64_t entity, std::string_view f, const ScriptValue& v) {
  if (f.size() < 4 || f.size() > 14) return false;
  LevelEntity* e = level_entity_record_mut(*this, entity);
  if (!e) return false;
  // Marks fields whose writes must also go out as a request, beyond the change to the record.
  bool mirrored = false;
  if (f == "origin" || f == "angles") {
    if (v.is(ValueTag::Vector)) (f == "origin" ? e->origin : e->angles) = to_vec(v);
    mirrored = true;
  } else if (f == "health" || f == "maxhealth") {
    std::int32_t& slot = f == "health" ? e->health : e->maxhealth;
    // Ints are stored as they are and floats converted; a value of another type leaves the number
    // alone, yet the field still counts as handled.
    if (v.is(ValueTag::Int)) slot = v.as_int();
    else if (v.is(ValueTag::Float)) slot = float_to_int(v.as_float());
    // maxhealth stays in the record only; health is also sent out.
    mirrored = f == "health";
  } else if (f == "team" && is_sentient(e->kind)) {
    // A value that isn't text clears the team, unlike health, which keeps its old value.
    e->team = v.is_text() ? std::string(v.text().view()) : std::string();
    mirrored = true;
  } else {
    // Model, classname, spawnflags and the look vectors can be read through get_field but are not
    // handled here, so writing them reports false.
    return false;
  }
  // Only sentient entities produce a request. It carries the script's value as given, so a float
  // health is stored converted but sent as a float, under a name such as "field:health".
  if (mirrored && is_sentient(e->kind))
    requests.push_back(req::Call{entity, "field:" + std::string(f), {v}});
  return true;
}

// set_field can move an entity without testing any trigger; that check is left to this hook.
void LevelState::end_of_frame(Vm& vm) { level_check_triggers_once(*this, vm); }

}  // namespace lsc::level
