// Filters over the records and path nodes that builtins, actors and the
// campaign share, and the HUD elements' draw snapshots.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "lsc/level/level.hpp"

namespace lsc::level {

using vm::Vm;

namespace {

// An id with no script object counts as not waiting, since the optional is tested before the
// thread query. Both point lists below use this to keep the records that a script thread is
// blocked on.
bool waits(const Vm& vm, std::uint64_t id, std::string_view event) {
  auto o = vm::vm_entity_object(vm, id);
  return o && vm::vm_thread_waits_for(vm, *o, event);
}

// A field that holds something other than a number gives `def`. NaN still counts as a number and
// passes through, which is why the HUD snapshot tests its sort value again.
float number_field(const Vm& vm, vm::ObjId obj, std::string_view name, float def) {
  ScriptValue v = vm::vm_get_field(vm, obj, name);
  return v.is_number() ? v.number() : def;
}

Vec3 vector_field(const Vm& vm, vm::ObjId obj, std::string_view name, Vec3 def) {
  ScriptValue v = vm::vm_get_field(vm, obj, name);
  if (!v.is(ValueTag::Vector)) return def;
  return {v.vec()[0], v.vec()[1], v.vec()[2]};
}

}  // namespace

// A record must be a damage target and also have a thread waiting for "damage" or "trigger".
// Points come out in record order, and a record without bounds adds none because it has no centre.
std::vector<Vec3> level_damage_target_points(const LevelState& s, const Vm& vm) {
  std::vector<Vec3> out;
  for (const LevelEntity& e : s.entities) {
    // The enabled flag is tested for the trigger_damage class alone, so an id listed in
    // `damage_targets` passes whatever its `trigger_enabled` says.
    if (!(s.damage_targets.contains(e.id) || (e.classname == "trigger_damage" && e.trigger_enabled))) continue;
    if (!waits(vm, e.id, "damage") && !waits(vm, e.id, "trigger")) continue;
    if (auto c = trigger_world_centre(e)) out.push_back(*c);
  }
  return out;
}

// A trigger counts by one of two routes: its script_flag names an event awaited on the level
// object, or a thread waits for "trigger" on the entity itself. The second route has extra
// exclusions by key and by name.
std::vector<Vec3> level_touch_trigger_points(const LevelState& s, const Vm& vm) {
  std::vector<Vec3> out;
  for (const LevelEntity& e : s.entities) {
    if (!e.classname.starts_with("trigger_") || e.classname == "trigger_damage" || e.classname == "trigger_hurt" ||
        e.classname == "trigger_use")
      continue;
    // The test is on a single bit, so spawnflags 9 (8 + 1) drops the record while 1 or 4 keeps it.
    if (!e.trigger_enabled || (e.spawnflags & 8)) continue;
    bool touch = false;
    // A match here skips the "ambient" and targetname checks below, because those run only while
    // `touch` is still false.
    if (auto flag = level_spawn_key_value(e, "script_flag"); flag && vm::vm_thread_waits_for(vm, vm.level_obj, *flag))
      touch = true;
    if (!touch && waits(vm, e.id, "trigger") && !level_spawn_key_value(e, "ambient")) {
      touch = true;
      // The words match as case-sensitive substrings, so "door_kill_2" is dropped and "door_2"
      // stays. A trigger without a targetname is kept.
      if (auto name = level_spawn_key_value(e, "targetname"))
        for (const char* w : {"wrong", "kill", "death", "fail", "nojump", "hurt"})
          if (name->find(w) != std::string::npos) touch = false;
    }
    if (!touch) continue;
    // The point is the middle of the box in x and y but one unit above its floor in z: an origin z
    // of 100 with a mins z of -16 gives 85. Unlike trigger_world_centre, this does not apply the
    // record's angles.
    if (e.bounds)
      out.push_back({e.origin[0] + (e.bounds->mins[0] + e.bounds->maxs[0]) / 2,
                     e.origin[1] + (e.bounds->mins[1] + e.bounds->maxs[1]) / 2, e.origin[2] + e.bounds->mins[2] + 1});
    else
      out.push_back(e.origin);
  }
  return out;
}

// level_spawn_map_objects stores node keys in lower case, so `key` must be lower case to be found.
// The value has to match exactly.
bool node_key_equals(const PathNode& n, std::string_view key, std::string_view value) {
  auto it = n.keys.find(std::string(key));
  return it != n.keys.end() && it->second == value;
}

// The class name comes from the record, while other keys are read from the script object and so
// follow what scripts have set. Integers compare by their decimal text: 7 matches "7" but not
// "07". Other value types, floats included, do not match.
bool entity_matches_key(const LevelEntity& e, std::string_view key, std::string_view value, const Vm& vm) {
  if (key == "classname") return base::iequals(e.classname, value) || (value == "actor" && e.kind == EntityKind::Actor);
  auto o = vm::vm_entity_object(vm, e.id);
  if (!o) return false;
  ScriptValue f = vm::vm_get_field(vm, *o, key);
  if (f.is_text()) return f.text().view() == value;
  if (f.is(ValueTag::Int)) return std::to_string(f.as_int()) == value;
  return false;
}

// A weapon with no definition counts as not being a grenade.
bool weapon_is_not_grenade(const LevelState& s, std::string_view weapon) {
  auto it = s.weapon_defs.find(std::string(weapon));
  return it == s.weapon_defs.end() || it->second.weapon_class != "grenade";
}

// The team is worked out from the class name because the map load does not fill in `team` for
// spawners.
bool spawner_of_team(const LevelEntity& e, std::string_view team) {
  return e.kind == EntityKind::Spawner && team_of_actor_classname(e.classname) == team;
}

// "Guard" is the one type whose mode depends on the enemy. A type outside the table, such as
// "Path" or "Ambush", gives nullopt, which the cover search uses to reject a node.
std::optional<std::string> node_type_mode(std::string_view type, bool has_enemy) {
  if (type == "Guard") return has_enemy ? "combat" : "stop";
  static const std::pair<const char*, const char*> table[] = {
      {"Turret", "cover_crouch"},
      {"Cover Left", "cover_left"},
      {"Cover Right", "cover_right"},
      {"Cover Stand", "cover_stand"},
      {"Cover Prone", "cover_prone"},
      {"Cover Crouch", "cover_crouch"},
      {"Cover Crouch Window", "cover_crouch"},
      {"Cover Wide Left", "cover_wide_left"},
      {"Cover Wide Right", "cover_wide_right"},
      {"Conceal Stand", "concealment_stand"},
      {"Conceal Crouch", "concealment_crouch"},
      {"Conceal Prone", "concealment_prone"},
  };
  for (const auto& [t, m] : table)
    if (type == t) return std::string(m);
  return std::nullopt;
}

// Collects cover nodes inside the goal radius that no other actor claims, scores them by walking
// distance less a bonus for facing the enemy, and returns at most `limit` of them, lowest score
// first. An actor without a record or a script object gets an empty list.
std::vector<vm::ObjId> actor_find_cover_nodes(const LevelState& s, const Vm& vm, std::uint64_t actor,
                                              std::size_t limit) {
  const LevelEntity* rec = level_entity_record(s, actor);
  auto obj = vm::vm_entity_object(vm, actor);
  if (!rec || !obj) return {};
  // The radius is measured from the goal if there is one, but the score further down uses the
  // distance from where the actor stands now.
  const Vec3 centre = rec->goal_pos.value_or(rec->origin);
  ScriptValue gr = vm::vm_get_field(vm, *obj, "goalradius");
  // 64 is both the fallback and the floor: a goalradius of 10 or a missing one becomes 64, while
  // 512 is kept.
  const float max_dist = gr.is_number() ? std::max(gr.number(), 64.0f) : 64.0f;
  std::optional<Vec3> enemy;
  if (auto eid = value_entity_id(vm, vm::vm_get_field(vm, *obj, "enemy")))
    if (const LevelEntity* er = level_entity_record(s, *eid)) enemy = er->origin;
  // An actor claims the node it is at, or failing that the one it is heading for. The searching
  // actor is left out, so its own node stays a candidate.
  std::set<vm::ObjId> claimed;
  for (const auto& [id, st] : s.actors) {
    if (id == actor) continue;
    if (st.at_node) claimed.insert(*st.at_node);
    else if (st.goal_node) claimed.insert(*st.goal_node);
  }
  std::vector<std::pair<vm::ObjId, float>> found;
  for (const PathNode& n : s.path_nodes) {
    if (claimed.contains(n.object)) continue;
    ScriptValue type = vm::vm_get_field(vm, n.object, "type");
    // Passing false for the enemy makes no difference, because "Guard", the only type that depends
    // on it, has already been rejected.
    if (!type.is_text() || type.text().view() == "Guard" || !node_type_mode(type.text().view(), false)) continue;
    ScriptValue org = vm::vm_get_field(vm, n.object, "origin");
    if (!org.is(ValueTag::Vector)) continue;
    const Vec3 no = {org.vec()[0], org.vec()[1], org.vec()[2]};
    if (horizontal_distance(no, centre) > max_dist) continue;
    const float e = horizontal_distance(no, rec->origin);
    float bonus = 0;
    if (enemy) {
      const Vec3 ang = vector_field(vm, n.object, "angles", {0, 0, 0});
      const float yaw = ang[1] * 0.017453292f;
      // This is the cosine between the node's facing and the horizontal direction to the enemy,
      // times 400. For a node 300 units away, facing the enemy scores -100, side-on 300 and facing
      // away 700. The 0.001 floor avoids dividing by zero when the enemy stands on the node.
      bonus = 400 * (std::sin(yaw) * ((*enemy)[1] - no[1]) + std::cos(yaw) * ((*enemy)[0] - no[0])) /
              std::max(horizontal_distance(no, *enemy), 0.001f);
    }
    found.emplace_back(n.object, e - bonus);
  }
  // strong_order ranks NaN scores too, where a plain `<` would break the ordering that the sort
  // requires. Nodes with equal scores keep their order in `path_nodes`.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.second, b.second) == std::strong_ordering::less;
  });
  std::vector<vm::ObjId> out;
  for (const auto& [o, score] : found) {
    // Testing before the push makes a limit of 0 return an empty list.
    if (out.size() >= limit) break;
    out.push_back(o);
  }
  return out;
}

// Describes the first record that is in `ids`, has a brush and lies near `near`. `query` does not
// affect the choice; it is only printed in the entity's local frame.
std::optional<std::string> brush_entity_description(const LevelState& s, const std::set<std::uint64_t>& ids,
                                                    const Vec3& near, const Vec3& query) {
  for (const LevelEntity& e : s.entities) {
    if (!ids.contains(e.id) || !e.brush) continue;
    const float dx = e.origin[0] - near[0], dy = e.origin[1] - near[1], dz = e.origin[2] - near[2];
    // The comparison is between squares, 90000 being 300 squared, so a record exactly 300 units
    // away is already skipped.
    if (dx * dx + dy * dy + dz * dz >= 90000) continue;
    auto r = [](float v) { return float_debug(std::round(v)); };
    auto rv = [&](const Vec3& v) { return "[" + r(v[0]) + ", " + r(v[1]) + ", " + r(v[2]) + "]"; };
    const Axes3 ax = level_angles_to_axes(e.angles);
    const Vec3 d = {query[0] - e.origin[0], query[1] - e.origin[1], query[2] - e.origin[2]};
    auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // This is the inverse of local_to_world: projecting on each axis undoes the rotation, and
    // `right` is negated because local y points left.
    const Vec3 local = {dot(d, ax.forward), -dot(d, ax.right), dot(d, ax.up)};
    std::string bounds = e.bounds ? "Some((" + rv(e.bounds->mins) + ", " + rv(e.bounds->maxs) + "))" : "None";
    std::string planes = "[";
    // Planes of the first piece alone are listed, and a brush with no pieces prints "[]". Normals
    // go through `rv` and are rounded, while the distance keeps its fraction.
    if (!e.brush->pieces.empty())
      for (std::size_t i = 0; i < e.brush->pieces[0].size(); ++i) {
        const BrushPlane& p = e.brush->pieces[0][i];
        if (i) planes += ", ";
        planes += "(" + rv(p.normal) + ", " + float_debug(p.dist) + ")";
      }
    planes += "]";
    return std::to_string(e.id) + " " + rv(e.origin) + " " + rv(e.angles) + " bounds " + bounds + " to-local " +
           rv(local) + " planes " + planes;
  }
  return std::nullopt;
}

std::string entity_field_text(const Vm& vm, std::uint64_t id, std::string_view field) {
  auto o = vm::vm_entity_object(vm, id);
  if (!o) return "";
  return vm_value_to_text(vm::vm_get_field(vm, *o, field));
}

bool level_is_vehicle_node(const LevelState& s, std::uint64_t id) {
  const LevelEntity* e = level_entity_record(s, id);
  return e && e->classname.find("vehicle_node") != std::string::npos;
}

// An id without a record is not a vehicle node, so it stays in the list. The order of the
// remaining ids is kept.
std::vector<std::uint64_t> drop_vehicle_nodes(const LevelState& s, std::vector<std::uint64_t> ids) {
  std::erase_if(ids, [&](std::uint64_t id) { return level_is_vehicle_node(s, id); });
  return ids;
}

// The search runs from the newest entry back and stops at the first match, so when an entity has
// the same notify pending twice, the later one gets the new time. Without a match nothing changes.
void level_set_sound_end(LevelState& s, std::uint64_t ent, std::string_view notify, float length) {
  for (auto it = s.sound_notifies.rbegin(); it != s.sound_notifies.rend(); ++it)
    if (it->ent == ent && it->notify == notify) {
      // The length is held between 0.05 and 60 seconds, so 0 still falls due slightly after the
      // current time and 100 becomes 60.
      it->due = s.time + std::clamp(length, 0.05f, 60.0f);
      return;
    }
}

// ---- HUD elements.

std::string hud_string_field(const Vm& vm, vm::ObjId obj, std::string_view field, std::string_view def) {
  // Text from the field is lower-cased, but `def` is returned as given, so callers pass it in
  // lower case.
  ScriptValue v = vm::vm_get_field(vm, obj, field);
  if (v.is_text()) return base::to_ascii_lower(v.text().view());
  return std::string(def);
}

namespace {
// The clamp keeps times before the start at `from` and times past the end at `to`. Going from 1 to
// 0 over 2 seconds gives 0.75 at 0.5 seconds. Callers check that the duration is above zero before
// the division.
float blend(float from, float to, double e, float duration) {
  return from + (to - from) * std::clamp(static_cast<float>(e / duration), 0.0f, 1.0f);
}
}  // namespace

// `alpha` and `color` are the values the fade ends on. They come back unchanged when the element
// is unknown, has no fade or has finished fading.
std::array<float, 4> level_hud_elem_fade(const LevelState& s, vm::ObjId id, float alpha, const Vec3& color) {
  auto it = s.hud_elems.find(id);
  if (it != s.hud_elems.end() && it->second.fade) {
    const HudFade& f = *it->second.fade;
    const double e = s.time - f.start;
    if (f.duration > 0 && e < f.duration)
      return {blend(f.from_alpha, alpha, e, f.duration), blend(f.from_color[0], color[0], e, f.duration),
              blend(f.from_color[1], color[1], e, f.duration), blend(f.from_color[2], color[2], e, f.duration)};
  }
  return {alpha, color[0], color[1], color[2]};
}

std::pair<float, float> level_hud_elem_move(const LevelState& s, vm::ObjId id, float x, float y) {
  auto it = s.hud_elems.find(id);
  if (it != s.hud_elems.end() && it->second.move) {
    const HudMove& m = *it->second.move;
    const double e = s.time - m.start;
    if (m.duration > 0 && e < m.duration) return {blend(m.from_x, x, e, m.duration), blend(m.from_y, y, e, m.duration)};
  }
  return {x, y};
}

// The script fields hold the end values, and the element's records hold where a fade, move or
// scale began. Each is blended here without being changed, so a snapshot can be taken for another
// `now`.
HudSnapshot hud_elem_snapshot(const LevelState&, const Vm& vm, vm::ObjId obj, const HudElem& e, double now) {
  HudSnapshot out;
  // The fade and move are evaluated at `now`.
  auto fade_at = [&](float a, const Vec3& c) {
    if (e.fade && e.fade->duration > 0 && now - e.fade->start < e.fade->duration) {
      const double t = now - e.fade->start;
      return std::array<float, 4>{blend(e.fade->from_alpha, a, t, e.fade->duration),
                                  blend(e.fade->from_color[0], c[0], t, e.fade->duration),
                                  blend(e.fade->from_color[1], c[1], t, e.fade->duration),
                                  blend(e.fade->from_color[2], c[2], t, e.fade->duration)};
    }
    return std::array<float, 4>{a, c[0], c[1], c[2]};
  };
  const auto faded = fade_at(number_field(vm, obj, "alpha", 1), vector_field(vm, obj, "color", {1, 1, 1}));
  float alpha = faded[0];
  out.color = {faded[1], faded[2], faded[3]};
  float x = number_field(vm, obj, "x", 0), y = number_field(vm, obj, "y", 0);
  if (e.move && e.move->duration > 0 && now - e.move->start < e.move->duration) {
    x = blend(e.move->from_x, x, now - e.move->start, e.move->duration);
    y = blend(e.move->from_y, y, now - e.move->start, e.move->duration);
  }
  out.x = x;
  out.y = y;
  if (e.pulse) {
    // Level time is in seconds, while the pulse fields are in milliseconds.
    const double elapsed = (now - e.pulse->start) * 1000.0;
    if (e.pulse->per_letter > 0) {
      const double letters = std::max(elapsed / e.pulse->per_letter, 0.0);
      // With 50 ms per letter, 220 ms gives 4.4 and so 4 letters. The cap is needed because
      // converting a double beyond the 32-bit range is undefined.
      out.visible_letters = letters >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(letters);
    }
    // The decay multiplies the faded alpha. With a start of 2000 and a duration of 500, 2250 ms
    // leaves half of it. The floor of 1 keeps a zero duration from dividing by zero.
    if (elapsed > e.pulse->decay_start)
      alpha *= std::clamp(
          static_cast<float>(1.0 - (elapsed - e.pulse->decay_start) / std::max(e.pulse->decay_duration, 1.0f)), 0.0f,
          1.0f);
  }
  if (e.shader) {
    out.shader = e.shader;
    out.width = e.width;
    out.height = e.height;
    if (e.scale && e.scale->duration > 0 && now - e.scale->start < e.scale->duration) {
      const float k = std::clamp(static_cast<float>((now - e.scale->start) / e.scale->duration), 0.0f, 1.0f);
      out.width = e.scale->from_width + (e.width - e.scale->from_width) * k;
      out.height = e.scale->from_height + (e.height - e.scale->from_height) * k;
    }
  }
  if (number_field(vm, obj, "glowalpha", 0) > 0)
    out.glow = std::pair<Vec3, float>{vector_field(vm, obj, "glowcolor", {1, 1, 1}),
                                      number_field(vm, obj, "glowalpha", 0)};
  out.alignx = hud_string_field(vm, obj, "alignx", "left");
  out.aligny = hud_string_field(vm, obj, "aligny", "top");
  out.horzalign = hud_string_field(vm, obj, "horzalign", "subleft");
  out.vertalign = hud_string_field(vm, obj, "vertalign", "subtop");
  out.text = e.text;
  out.font = hud_string_field(vm, obj, "font", "default");
  // A "sort" that is no number (NaN) sorts as the default: the draw order's
  // comparison needs an order that holds between any two elements.
  out.sort = number_field(vm, obj, "sort", 0);
  if (std::isnan(out.sort)) out.sort = 0;
  out.fontscale = number_field(vm, obj, "fontscale", 1);
  ScriptValue fg = vm::vm_get_field(vm, obj, "foreground");
  out.foreground = (fg.is(ValueTag::Int) && fg.as_int() != 0) || (fg.is(ValueTag::Float) && float_to_int(fg.as_float()) != 0);
  // The clamp comes last because the script's alpha field is not limited before the fade and pulse
  // use it.
  out.alpha = std::clamp(alpha, 0.0f, 1.0f);
  return out;
}

std::vector<HudSnapshot> level_hud_elem_list(const LevelState& s, const Vm& vm) {
  std::vector<HudSnapshot> out;
  for (const auto& [id, e] : s.hud_elems) out.push_back(hud_elem_snapshot(s, vm, id, e, s.time));
  // Background elements come before foreground ones, then lower sort values come first. The stable
  // sort leaves ties in `hud_elems` order, so equal elements do not swap places between frames.
  std::stable_sort(out.begin(), out.end(), [](const HudSnapshot& a, const HudSnapshot& b) {
    if (a.foreground != b.foreground) return !a.foreground;
    return a.sort < b.sort;
  });
  return out;
}

}  // namespace lsc::level
