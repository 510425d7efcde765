// Actors: the per-frame think, the path search, sight pairs and shot
// suppression, damage, shots and deaths, and making room for new actors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <queue>

#include <fmt/format.h>

#include "base/env.hpp"
#include "lsc/level/level.hpp"

namespace lsc::level {

using vm::Vm;

namespace {

// Degrees per radian. Entity angles are in degrees, so atan2 results are multiplied by this and
// angles given to cos and sin by kDeg.
constexpr float kRad = 57.29578f;
constexpr float kDeg = 0.017453292f;

// Reads a script field as a switch. A float goes through float_to_int before the test, unlike in
// truthy below; undefined, text, vectors and objects count as off.
bool int_set(const ScriptValue& v) {
  if (v.is(ValueTag::Int)) return v.as_int() != 0;
  if (v.is(ValueTag::Float)) return float_to_int(v.as_float()) != 0;
  return false;
}
// Wider than int_set: a float is compared with 0 directly, so 0.3 is true whatever its integer
// value, non-empty text is true, and so are vectors and objects.
bool truthy(const ScriptValue& v) {
  if (v.is_undefined()) return false;
  if (v.is(ValueTag::Int)) return v.as_int() != 0;
  if (v.is(ValueTag::Float)) return v.as_float() != 0;
  if (v.is_text()) return !v.text().empty();
  return true;
}
// An entity without a script object is not ignored. NaN and floats above the int range are
// answered before float_to_int is asked: NaN counts as off, a huge value as on.
bool ignoreme_set(const Vm& vm, std::uint64_t id) {
  auto o = vm::vm_entity_object(vm, id);
  if (!o) return false;
  ScriptValue v = vm::vm_get_field(vm, *o, "ignoreme");
  if (v.is(ValueTag::Int)) return v.as_int() != 0;
  if (v.is(ValueTag::Float)) {
    const float f = v.as_float();
    if (std::isnan(f)) return false;
    return f > 2147483647.0f || float_to_int(f) != 0;
  }
  return false;
}
// Just the axis and allies pair is hostile, in either order. An empty or other team name opposes
// nobody.
bool opposed(std::string_view a, std::string_view b) {
  return (a == "axis" && b == "allies") || (a == "allies" && b == "axis");
}
std::string_view team_of(const LevelEntity& e) {
  if (e.kind == EntityKind::Player) return "allies";
  return e.team;
}
// Looks up a stored sight result for the ordered pair of viewer and target; nothing is traced
// here. A pair without a result counts as not seen.
bool visible(const LevelState& s, std::uint64_t a, std::uint64_t b) {
  auto it = s.sight_results.find({a, b});
  return it != s.sight_results.end() && it->second;
}
// The shortest turn from current to target in degrees, from -180 up to 180. For target 10 and
// current 350: 10 - 350 + 540 = 200, less 180 gives a turn of 20. fmod keeps the sign of its
// input, hence the correction for negative results.
float wrap_delta(float target, float current) {
  float d = std::fmod(target - current + 540.0f, 360.0f);
  if (d < 0) d += 360;
  return d - 180;
}
std::optional<vm::FuncId> animscript(const Vm& vm, std::string_view mode) {
  return vm::vm_find_function(vm, "animscripts/" + std::string(mode), "main");
}
// False also when the mode has no script, so a state that waits for its script to end does not
// wait forever on a missing one.
bool animscript_running(const Vm& vm, std::string_view mode, vm::ObjId obj) {
  auto f = animscript(vm, mode);
  return f && live_thread_of(vm, *f, obj);
}
Vec3 vec_of(const ScriptValue& v) { return {v.vec()[0], v.vec()[1], v.vec()[2]}; }

// One frame of one living actor: pick an enemy, settle the goal and path, choose a mode, then move
// and turn. The actor's state is moved out of s.actors into a local for the duration, and the
// entity record is looked up again after calls into the VM instead of keeping one pointer
// throughout.
void think_one(LevelState& s, Vm& vm, std::uint64_t id, double t) {
  auto objopt = vm::vm_entity_object(vm, id);
  if (!objopt) return;
  const vm::ObjId obj = *objopt;
  // 1. Enemy choice.
  if (const LevelEntity* rec = level_entity_record(s, id)) {
    ScriptValue ev = vm::vm_get_field(vm, obj, "enemy");
    auto eid = vm::value_entity_id(vm, ev);
    const LevelEntity* er = eid ? level_entity_record(s, *eid) : nullptr;
    const bool e_alive = er && (er->alive || er->kind == EntityKind::Player);
    // An actor told to ignore everyone drops a living enemy. A field that names a dead or missing
    // one is left as it is.
    if (int_set(vm::vm_get_field(vm, obj, "ignoreall"))) {
      if (e_alive) vm::vm_set_field(vm, obj, "enemy", ScriptValue());
    } else {
      // The first record that qualifies starts the search; the filter keeps
      // the nearest of it and the records after it.
      std::vector<EnemyRecord> records;
      records.reserve(s.entities.size());
      for (const LevelEntity& c : s.entities)
        records.push_back(
            {c.id, static_cast<std::uint8_t>(c.kind), c.alive, c.team, {c.origin[0], c.origin[1], c.origin[2]}});
      const Seeker seeker{id, rec->team, {rec->origin[0], rec->origin[1], rec->origin[2]}};
      std::optional<std::uint64_t> best;
      const auto first = std::find_if(records.begin(), records.end(), [&](const EnemyRecord& r) {
        return enemy_candidate(r, seeker, s.sight_results, vm);
      });
      if (first != records.end()) {
        const EnemyAnswer start{first->id, enemy_distance_sq(*first, seeker)};
        best =
            actor_visible_enemy_filter(std::span(first + 1, records.end()), seeker, s.sight_results, vm, start).entity;
      }
      // A living enemy is kept even when a nearer candidate exists. One that has ignoreme set
      // gives way to the best candidate, or is cleared when there is none. A dead or missing enemy
      // is replaced once a candidate turns up. e_alive implies that eid holds a value.
      const bool e_ignoring = e_alive && ignoreme_set(vm, *eid);
      if (e_alive && !e_ignoring) {
      } else if (e_alive && e_ignoring && !best) {
        vm::vm_set_field(vm, obj, "enemy", ScriptValue());
      } else if (best) {
        ScriptValue co = vm::vm_entity_object_or_new(vm, *best);
        // The field is written before the notify, so a script woken by it already reads the new
        // enemy.
        vm::vm_set_field(vm, obj, "enemy", co);
        vm::vm_notify(vm, obj, "enemy", {co});
      }
    }
  }
  // 2. The state entry.
  ActorState st;
  bool fresh = true;
  if (auto it = s.actors.find(id); it != s.actors.end()) {
    st = std::move(it->second);
    s.actors.erase(it);
    fresh = false;
  }
  // The time step is 0 on the first think, also for a state that level_damage_entity created
  // before any think had set last_think. The cap of 0.25 s keeps a long gap from becoming a leap:
  // at the run speed of 190 it allows 47.5 units.
  const double dt = fresh || !st.thought ? 0.0 : std::clamp(t - st.last_think, 0.0, 0.25);
  st.last_think = t;
  st.thought = true;
  // The entry was erased above, so each return from here on has to go through this or the actor
  // loses its mode, path and pending pain. It moves st away: whatever is still needed from st must
  // be read before the call.
  auto put_back = [&] { s.actors[id] = std::move(st); };
  const LevelEntity* rec = level_entity_record(s, id);
  if (!rec) return put_back();
  // 3. Linked actors stand still.
  if (rec->link) return put_back();
  // 5. Goal and radius (read before the scripted case, which uses them too).
  Vec3 G = rec->goal_pos.value_or(rec->origin);
  ScriptValue grv = vm::vm_get_field(vm, obj, "goalradius");
  // A numeric radius below 1 is raised to 1; a field that is not a number gives 4.
  float r = grv.is_number() ? std::max(grv.number(), 1.0f) : 4.0f;
  // 4. Scripted animation.
  if (rec->anim && rec->anim->scripted && !rec->anim->ended) {
    // On the first think of a scripted animation the running animscript is told to stop and a
    // second animation without no_root is dropped. The mode is then set by hand, not through
    // actor_set_mode, so no animscript thread is started for it.
    if (st.mode != "scripted") {
      vm::vm_notify(vm, obj, "killanimscript", {});
      if (LevelEntity* e = level_entity_record_mut(s, id))
        if (e->anim2 && !e->anim2->no_root) e->anim2.reset();
    }
    st.mode = "scripted";
    // Forgetting the last fraction means that the first think after the scripted animation
    // measures no root motion across the gap.
    st.motion_anim.reset();
    rec = level_entity_record(s, id);
    const float d = rec ? horizontal_distance(rec->origin, G) : 0;
    put_back();
    if (r >= d) vm::vm_notify(vm, obj, "goal", {});
    return;
  }
  // 6. Temporary goal.
  if (st.temp_goal_kind != TemporaryGoalKind::None) {
    bool seen = false;
    if (auto eid = vm::value_entity_id(vm, vm::vm_get_field(vm, obj, "enemy")))
      if (level_entity_record(s, *eid)) seen = visible(s, id, *eid);
    const double el = t - st.temp_goal_start;
    // The temporary goal ends within 16 units, after 6 seconds, or, for UntilSeen, once the enemy
    // is visible and half a second has passed. An enemy seen at 0.3 s therefore does not end it
    // yet. Until then it replaces both the goal and the radius.
    if (horizontal_distance(st.temp_goal_pos, rec->origin) < 16 || el > 6 ||
        (el > 0.5 && st.temp_goal_kind == TemporaryGoalKind::UntilSeen && seen)) {
      st.temp_goal_kind = TemporaryGoalKind::None;
    } else {
      G = st.temp_goal_pos;
      r = 16;
    }
  }
  // 7, 8.
  ScriptValue wd = vm::vm_get_field(vm, obj, "walkdist");
  const float walkdist = wd.is_number() ? wd.number() : 0;
  const float d = horizontal_distance(rec->origin, G);
  // Height is left out: an actor straight above or below its goal counts as inside.
  const bool inside = r >= d;
  // 9. Path planning.
  if (!inside && (!st.path_goal || *st.path_goal != G)) {
    // Storing the goal first means that a path is planned once per goal, and a bad_path notify is
    // sent once, not on each think. Without a path the actor heads straight for the goal; the
    // notify is held back when the level has no path graph at all.
    st.path_goal = G;
    auto path = level_find_path(s, rec->origin, G);
    if (!path) {
      if (!s.path_graph.empty()) vm::vm_notify(vm, obj, "bad_path", {ScriptValue::of_vector(G[0], G[1], G[2])});
      path = std::vector<Vec3>{G};
    }
    st.path = std::move(*path);
  }
  // 10. Waypoints.
  Vec3 P = G;
  if (inside) {
    // Dropping the remembered goal makes the actor plan anew if it later leaves the radius, even
    // when the goal has not changed.
    st.path.clear();
    st.path_goal.reset();
  } else {
    while (st.path.size() > 1 && horizontal_distance(st.path.front(), rec->origin) <= 16) st.path.erase(st.path.begin());
    // The loop above drops waypoints within 16 units but keeps the last one, which is the goal
    // itself, so the actor still steers at something on the final stretch.
    if (!st.path.empty()) P = st.path.front();
  }
  // 11.
  const float Dx = P[0] - rec->origin[0], Dy = P[1] - rec->origin[1];
  // The floor keeps the divisions by L finite when the actor stands exactly on its waypoint.
  const float L = std::max(std::hypot(Dx, Dy), 0.001f);
  if (!inside) {
    st.motion_yaw = std::atan2(Dy, Dx) * kRad;
    vm::vm_set_field(vm, obj, "lookaheaddir", ScriptValue::of_vector(Dx / L, Dy / L, 0));
    vm::vm_set_field(vm, obj, "pathgoalpos", ScriptValue::of_vector(G[0], G[1], G[2]));
  } else {
    st.motion_yaw.reset();
    vm::vm_set_field(vm, obj, "pathgoalpos", ScriptValue());
  }
  // 12. Cover arrival.
  if (st.cover_arrival) {
    // The first think of an arrival starts its script; later ones wait until that thread has ended
    // and then clear the flag, so the mode is chosen normally below. actor_set_mode resets
    // anim_mode and orient, which is why both are set after it.
    if (st.mode != "cover_arrival") {
      actor_set_mode(vm, obj, st, "cover_arrival", "stop");
      st.anim_mode = "zonly_physics";
      st.orient = std::pair{std::string("face angle"), ScriptValue::of_float(st.cover_arrival_yaw)};
      st.path.clear();
    } else if (!animscript_running(vm, "cover_arrival", obj)) {
      st.cover_arrival = false;
    }
  }
  // 13. Corner approach.
  if (!inside && !st.cover_arrival && !st.arrival_notified && st.goal_node) {
    ScriptValue type = vm::vm_get_field(vm, *st.goal_node, "type");
    if (type.is_text() && node_type_mode(type.text().view(), false) &&
        truthy(vm::vm_get_field(vm, obj, "requestarrivalnotify"))) {
      const LevelEntity* cur = level_entity_record(s, id);
      // The path ends with the goal, so its last but one point is the corner from which the actor
      // will come in. With fewer points left its own position serves.
      const Vec3 from = st.path.size() > 1 ? st.path[st.path.size() - 2] : cur->origin;
      const float ax = G[0] - from[0], ay = G[1] - from[1], al = std::max(std::hypot(ax, ay), 0.001f);
      // The flag and the cleared request field make this a single notify per request. The
      // direction is flat and of unit length: from (0, 0) to a goal at (30, 40) the length is 50
      // and the vector (0.6, 0.8, 0).
      st.arrival_notified = true;
      vm::vm_set_field(vm, obj, "requestarrivalnotify", ScriptValue());
      vm::vm_notify(vm, obj, "corner_approach", {ScriptValue::of_vector(ax / al, ay / al, 0)});
    }
  }
  // 14. Pain.
  if (!st.cover_arrival && st.pain_pending) {
    // level_damage_entity sets pain_pending and clears the mode, so the first think after a hit
    // takes the else branch and starts the pain script. Later thinks wait for that thread to end.
    // While the flag stands the think stops here: no movement, no turning, no other mode.
    if (st.mode == "pain") {
      if (!animscript_running(vm, "pain", obj)) st.pain_pending = false;
    } else {
      actor_set_mode(vm, obj, st, "pain", "stop");
      vm::vm_notify(vm, obj, "pain", {});
    }
    if (st.pain_pending) return put_back();
  }
  rec = level_entity_record(s, id);
  if (!rec) return put_back();
  // 15. Enemy sight.
  auto enemy = vm::value_entity_id(vm, vm::vm_get_field(vm, obj, "enemy"));
  const LevelEntity* er = enemy ? level_entity_record(s, *enemy) : nullptr;
  const bool has_enemy = er && er->alive;
  const bool seen = has_enemy && visible(s, id, *enemy);
  // 16. Node and mode.
  std::optional<vm::ObjId> node;
  if (inside) {
    // A goal node that was set explicitly wins. Otherwise the nearest node whose type maps to a
    // mode is taken, within 16 units horizontally and 80 in height.
    if (st.goal_node) {
      node = st.goal_node;
    } else {
      float best = 0;
      for (const PathNode& n : s.path_nodes) {
        ScriptValue type = vm::vm_get_field(vm, n.object, "type");
        if (!type.is_text() || !node_type_mode(type.text().view(), false)) continue;
        ScriptValue org = vm::vm_get_field(vm, n.object, "origin");
        if (!org.is(ValueTag::Vector)) continue;
        const Vec3 no = vec_of(org);
        const float h = horizontal_distance(no, rec->origin);
        if (h >= 16 || std::fabs(no[2] - rec->origin[2]) >= 80) continue;
        if (!node || h < best) {
          node = n.object;
          best = h;
        }
      }
    }
  }
  if (node) {
    // The script field is written when the node changes, not on each think.
    if (st.at_node != node) {
      st.at_node = node;
      vm::vm_set_field(vm, obj, "node", ScriptValue::of_object(*node));
    }
  } else if (st.at_node) {
    st.at_node.reset();
    vm::vm_set_field(vm, obj, "node", ScriptValue());
  }
  std::string M, V;
  if (st.cover_arrival) {
    M = "cover_arrival";
    V = "stop";
  } else if (inside) {
    std::optional<std::string> nm;
    if (node) {
      ScriptValue type = vm::vm_get_field(vm, *node, "type");
      if (type.is_text()) nm = node_type_mode(type.text().view(), has_enemy);
    }
    // The node's own mode comes first, which may depend on having an enemy; without one the actor
    // fights or just stands.
    M = nm ? *nm : (has_enemy ? "combat" : "stop");
    V = "stop";
  } else {
    M = "move";
    // Walking needs a positive walkdist, a goal nearer than that and no living enemy. With
    // walkdist 100 and 60 units to go the actor walks; with an enemy it runs.
    V = walkdist > 0 && d < walkdist && !has_enemy ? "walk" : "run";
  }
  // 17. Sighting record.
  if (seen) {
    // Whole milliseconds, rounded down: 12.3456 s becomes 12345. The cap is needed because casting
    // a double beyond the int range is undefined.
    const double ms = std::floor(t * 1000);
    vm::vm_set_field(vm, obj, "lastenemysighttime",
                     ScriptValue::of_int(ms >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(ms)));
    if (!st.orient) st.enemy_seen_pos = er->origin;
    else st.enemy_seen_pos.reset();
  } else {
    st.enemy_seen_pos.reset();
  }
  // 18. Custom animation thread.
  bool skip = false;
  // While a custom animation thread lives, the mode chosen above is not applied. Once it has ended
  // the mode is cleared, so actor_set_mode sees a change and starts the script even if the choice
  // equals the mode from before.
  if (st.custom_thread) {
    if (live_thread_of(vm, *st.custom_thread, obj)) {
      skip = true;
    } else {
      st.custom_thread.reset();
      st.mode.clear();
      st.anim_mode.reset();
      st.orient.reset();
    }
  }
  if (!skip) actor_set_mode(vm, obj, st, M, V);

  // C. Movement and turning.
  LevelEntity* e = level_entity_record_mut(s, id);
  if (!e) return put_back();
  Vec3 delta{};
  float delta_yaw = 0;
  if (!e->anim) {
    st.motion_anim.reset();
  } else {
    const float f = anim_play_fraction(*e->anim, t);
    // Root motion is the difference between two fractions of the same animation. After a change of
    // animation there is no earlier fraction to compare with, so that think just records one and
    // gets no motion.
    if (e->anim->delta && st.motion_anim && st.motion_anim->first == e->anim->name) {
      const float f0 = st.motion_anim->second;
      const RootMotion a = s.anim_source->root_motion(e->anim->name, f), b = s.anim_source->root_motion(e->anim->name, f0);
      if (f >= f0) {
        for (int k = 0; k < 3; ++k) delta[k] = a.translation[k] - b.translation[k];
        delta_yaw = a.yaw - b.yaw;
      } else {
        // The animation has wrapped round, so one whole cycle is added. With an even 100 units per
        // cycle, going from 0.9 to 0.1 gives 10 + 100 - 90 = 20 units.
        const RootMotion one = s.anim_source->root_motion(e->anim->name, 1);
        for (int k = 0; k < 3; ++k) delta[k] = a.translation[k] + one.translation[k] - b.translation[k];
        delta_yaw = a.yaw + one.yaw - b.yaw;
      }
    }
    st.motion_anim = std::pair{e->anim->name, f};
  }
  bool moved = false;
  float motion_dir = 0;
  const std::string am = st.anim_mode.value_or("normal");
  if (am == "normal") {
    if (st.mode == "move" && !inside) {
      const float rm = std::hypot(delta[0], delta[1]);
      // In normal mode the animation supplies the distance and the path the direction. An
      // animation with next to no horizontal motion falls back to 70 units per second for a walk
      // and 190 for a run: 9.5 units for a run over 0.05 s.
      const float sp = rm >= 0.01f ? rm : static_cast<float>((V == "walk" ? 70 : 190) * dt);
      // The share of the way to the waypoint covered in this step, at most all of it, so the actor
      // cannot overshoot. 9.5 units of 38 give 0.25, and the height closes by the same share.
      const float k = std::min(sp / L, 1.0f);
      e->origin[0] += Dx * k;
      e->origin[1] += Dy * k;
      e->origin[2] += (P[2] - e->origin[2]) * k;
      motion_dir = std::atan2(Dy, Dx) * kRad;
      moved = true;
    }
  } else if (am == "nophysics") {
  } else if (am == "angle deltas") {
    e->angles[1] += delta_yaw;
  } else {
    // The animation's motion is in the actor's own frame and is turned by its yaw before the new
    // yaw is added. At yaw 90, 10 units forward become 10 units along y. Vertical motion counts in
    // nogravity alone.
    const float yr = e->angles[1] * kDeg, cs = std::cos(yr), sn = std::sin(yr);
    e->origin[0] += cs * delta[0] - sn * delta[1];
    e->origin[1] += sn * delta[0] + cs * delta[1];
    if (am == "nogravity") e->origin[2] += delta[2];
    e->angles[1] += delta_yaw;
  }
  if (am != "nophysics" && am != "nogravity" && current_trace_service()) {
    // Puts the actor on the ground: the trace runs from 18 above its origin to 256 below, so it
    // can climb a step of up to 18 in one think. Without a hit the height stays.
    const Vec3 o = e->origin;
    if (auto hit = level_trace({o[0], o[1], o[2] + 18}, {o[0], o[1], o[2] - 256}, 3)) e->origin[2] = hit->position[2];
  }
  std::optional<float> Y;
  const std::string orient = st.orient ? st.orient->first : std::string();
  const ScriptValue ov = st.orient ? st.orient->second : ScriptValue();
  if (orient == "face angle") {
    if (ov.is_number()) Y = ov.number();
  } else if (orient == "face point") {
    if (ov.is(ValueTag::Vector)) Y = std::atan2(ov.vec()[1] - e->origin[1], ov.vec()[0] - e->origin[0]) * kRad;
  } else if (orient == "face direction") {
    if (ov.is(ValueTag::Vector)) Y = std::atan2(ov.vec()[1], ov.vec()[0]) * kRad;
  } else if (orient == "face motion") {
    if (moved) Y = motion_dir;
  } else if (!st.orient || orient == "face enemy" || orient == "face enemy or motion") {
    if (st.enemy_seen_pos) Y = std::atan2((*st.enemy_seen_pos)[1] - e->origin[1], (*st.enemy_seen_pos)[0] - e->origin[0]) * kRad;
    else if (moved) Y = motion_dir;
  }
  if (Y) {
    // Turning is limited to 300 degrees per second. Over 0.05 s that is 15 degrees, so a wanted
    // turn of 20 takes two such thinks. On a first think the step is 0 and nothing turns.
    const float m = static_cast<float>(300 * dt);
    e->angles[1] += std::clamp(wrap_delta(*Y, e->angles[1]), -m, m);
  }
  // Read before put_back moves the state away. Reaching a temporary goal does not count as
  // reaching the goal. The notify follows put_back, so the state is in the map again by then.
  const bool notify_goal = inside && st.temp_goal_kind == TemporaryGoalKind::None;
  put_back();
  if (notify_goal) vm::vm_notify(vm, obj, "goal", {});
}

}  // namespace

// Switches an actor's mode. A new mode notifies killanimscript first, then resets the animation
// and facing overrides, and sets movemode before starting the new script, which can thus read it.
// If just the move mode differs, the running script is kept and told by a movemode notify. If
// neither differs nothing happens, so it can be called on each think.
void actor_set_mode(Vm& vm, vm::ObjId obj, ActorState& st, const std::string& mode, const std::string& move_mode) {
  if (mode != st.mode) {
    vm::vm_notify(vm, obj, "killanimscript", {});
    st.mode = mode;
    st.anim_mode.reset();
    st.orient.reset();
    st.move_mode = move_mode;
    vm::vm_set_field(vm, obj, "movemode", vm_str_value(move_mode));
    if (auto f = animscript(vm, mode)) vm::vm_thread_function(vm, *f, ScriptValue::of_object(obj), {});
  } else if (move_mode != st.move_mode) {
    st.move_mode = move_mode;
    vm::vm_set_field(vm, obj, "movemode", vm_str_value(move_mode));
    vm::vm_notify(vm, obj, "movemode", {});
  }
}

void level_actor_think(LevelState& s, Vm& vm, double t) {
  // The ids are collected first because the work below calls into the VM; each id is looked up
  // afresh when its turn comes, so the loops do not depend on the entity list staying unchanged.
  std::vector<std::uint64_t> dead, living;
  for (const LevelEntity& e : s.entities)
    if (e.kind == EntityKind::Actor) (e.alive ? living : dead).push_back(e.id);
  for (std::uint64_t id : dead) {
    auto obj = vm::vm_entity_object(vm, id);
    if (!obj) continue;
    ActorState& st = s.actors[id];
    if (st.mode != "death") {
      // Works on a copy and stores it by key afterwards, so no reference into the map is used
      // after the VM calls. Once the mode is death the script is not started again.
      ActorState copy = st;
      actor_set_mode(vm, *obj, copy, "death", "stop");
      s.actors[id] = std::move(copy);
    }
  }
  for (std::uint64_t id : living) think_one(s, vm, id, t);
}

// ---- Path search.

std::optional<std::size_t> path_nearest_node(const std::vector<PathGraphNode>& g, const Vec3& p) {
  if (g.empty()) return std::nullopt;
  if (g.size() == 1) return 0;
  std::optional<std::size_t> best;
  float best_key = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    const float dz = std::fabs(g[i].position[2] - p[2]);
    // Height differences above 80 add 10000, so a node on another floor is chosen just when no
    // node is level. One 300 away at the same height scores 300; one 50 away but 100 higher scores
    // 10150. Ties keep the earlier node.
    const float key = horizontal_distance(g[i].position, p) + (dz <= 80 ? dz : dz + 10000);
    if (!best || key < best_key) {
      best = i;
      best_key = key;
    }
  }
  return best;
}

// An A* search between the graph nodes nearest to start and end. The answer lists node positions
// from the first node on and then the exact end point; start itself is not in it. An empty graph
// or an unreachable end node gives nullopt.
std::optional<std::vector<Vec3>> level_find_path(const LevelState& s, const Vec3& start, const Vec3& end) {
  const auto& g = s.path_graph;
  auto sn = path_nearest_node(g, start), gn = path_nearest_node(g, end);
  if (!sn || !gn) return std::nullopt;
  auto h = [&](std::size_t n) { return distance3(g[n].position, g[*gn].position); };
  // Turns a cost into an integer queue key in steps of 1/16: 10.3 gives 164 and 10.33 gives 165.
  // NaN, negative and too large values are handled first because casting them would be undefined.
  auto prio = [](float x) -> std::uint64_t {
    const double v = static_cast<double>(x) * 16;
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
  };
  std::vector<float> cost(g.size(), std::numeric_limits<float>::infinity());
  std::vector<std::size_t> pred(g.size(), std::numeric_limits<std::size_t>::max());
  using Entry = std::pair<std::uint64_t, std::size_t>;
  // std::greater puts the smallest key on top; equal keys are taken by lower node index.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[*sn] = 0;
  open.push({prio(h(*sn)), *sn});
  while (!open.empty()) {
    const std::size_t u = open.top().second;
    open.pop();
    if (u == *gn) break;
    for (const auto& [n, c] : g[u].neighbours) {
      if (n >= g.size()) continue;
      // Each link costs at least 1. A cheaper way to a node is pushed as a further entry; the
      // outdated one stays queued and does no harm, because expanding a node again improves
      // nothing unless its cost has dropped.
      const float cand = cost[u] + std::max(c, 1.0f);
      if (cost[n] > cand) {
        cost[n] = cand;
        pred[n] = u;
        open.push({prio(cand + h(n)), static_cast<std::size_t>(n)});
      }
    }
  }
  if (!std::isfinite(cost[*gn])) return std::nullopt;
  std::vector<Vec3> out;
  // Follows the predecessors back from the end node, hence the reversal below. If both ends share
  // a node, the path is that node and the end point.
  for (std::size_t n = *gn;; n = pred[n]) {
    out.push_back(g[n].position);
    if (n == *sn || pred[n] == std::numeric_limits<std::size_t>::max()) break;
  }
  std::reverse(out.begin(), out.end());
  out.push_back(end);
  return out;
}

// ---- Sight pairs and suppression.

std::vector<std::pair<std::uint64_t, std::uint64_t>> level_sight_pairs(const LevelState& s, const Vm& vm) {
  // Pairs run one way, from observer to target. Two opposed actors can yield both orders, each
  // tested against the observer's own range, while the player appears as a target and not as an
  // observer.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const LevelEntity& o : s.entities) {
    if (o.kind != EntityKind::Actor || !o.alive) continue;
    // A squared distance, 8192 units, used when the actor's field is not a number. The test below
    // compares squares and needs no root.
    float R = 67108864.0f;
    if (auto obj = vm::vm_entity_object(vm, o.id)) {
      ScriptValue v = vm::vm_get_field(vm, *obj, "maxsightdistsqrd");
      if (v.is_number()) R = v.number();
    }
    for (const LevelEntity& t : s.entities) {
      if (t.id == o.id) continue;
      if (!((t.kind == EntityKind::Actor && t.alive) || t.kind == EntityKind::Player)) continue;
      if (!opposed(o.team, team_of(t))) continue;
      const float dx = t.origin[0] - o.origin[0], dy = t.origin[1] - o.origin[1], dz = t.origin[2] - o.origin[2];
      if (dx * dx + dy * dy + dz * dz <= R) out.emplace_back(o.id, t.id);
    }
  }
  return out;
}

void level_shot_suppression(LevelState& s, const Vec3& S, const Vec3& E, std::string_view team) {
  if (s.entities.empty()) return;
  const Vec3 d = {E[0] - S[0], E[1] - S[1], E[2] - S[2]};
  // Keeps the division finite for a shot of no length.
  const float L2 = std::max(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 0.000001f);
  for (const LevelEntity& e : s.entities) {
    if (e.kind != EntityKind::Actor || !e.alive || e.team.empty() || e.team == team) continue;
    const Vec3 H = {e.origin[0], e.origin[1], e.origin[2] + 56};
    // Where along the shot, from 0 to 1, it passes closest to a point 56 above the actor's origin.
    // For a shot from (0, 0, 0) to (1000, 0, 0) and that point at (500, 40, 0), it is 0.5 and the
    // distance 40, under 64, so the actor is suppressed for 2 seconds. Closest points in the last
    // 2% of the shot do not count.
    const float u = std::clamp(((H[0] - S[0]) * d[0] + (H[1] - S[1]) * d[1] + (H[2] - S[2]) * d[2]) / L2, 0.0f, 1.0f);
    const Vec3 p = {S[0] + u * d[0], S[1] + u * d[1], S[2] + u * d[2]};
    if (u < 0.98f && distance3(p, H) < 64) s.suppressed_until[e.id] = s.time + 2;
  }
}

// ---- Damage, shots and deaths.

void level_damage_entity(LevelState& s, Vm& vm, std::uint64_t target, std::int32_t a,
                         std::optional<std::uint64_t> attacker, Vec3 D, Vec3 P, std::string_view location,
                         std::string_view means) {
  // Order matters here: the damage fields are set, pain is decided, the health is lowered, and
  // then the scripts are notified, so a woken script finds both the fields and the new health in
  // place.
  LevelEntity* rec = level_entity_record_mut(s, target);
  if (!rec) return;
  auto tobj = vm::vm_entity_object(vm, target);
  if (rec->kind == EntityKind::Actor && tobj) {
    // The yaw of the blow, with 180 for one that has no horizontal part. It is then made relative
    // to the target's own yaw as in wrap_delta: 90 against a facing of 0 gives 630, which wraps to
    // 270, less 180 is 90.
    const float w = D[0] == 0 && D[1] == 0 ? 180.0f : std::atan2(D[1], D[0]) * kRad;
    float y = std::fmod(w - rec->angles[1] + 540.0f, 360.0f);
    if (y < 0) y += 360;
    vm::vm_set_field(vm, *tobj, "damagetaken", ScriptValue::of_int(a));
    vm::vm_set_field(vm, *tobj, "damageyaw", ScriptValue::of_float(y - 180));
    vm::vm_set_field(vm, *tobj, "damagelocation", vm_str_value(location));
    vm::vm_set_field(vm, *tobj, "damagemod", vm_str_value(means));
    vm::vm_set_field(vm, *tobj, "damagedir", ScriptValue::of_vector(D[0], D[1], D[2]));
  }
  rec = level_entity_record_mut(s, target);
  // Worked out from the health before this blow, which is taken off further down. The 64-bit
  // subtraction cannot overflow. Pain is for actors that live on and are not in a running scripted
  // animation.
  const bool survives = rec->alive && static_cast<std::int64_t>(rec->health) - a > 0 && rec->kind == EntityKind::Actor;
  if (survives && (!rec->anim || !rec->anim->scripted || rec->anim->ended) && s.actor_think && tobj) {
    ScriptValue ap = vm::vm_get_field(vm, *tobj, "allowpain");
    // Pain is allowed unless the field is a number that comes to zero.
    bool allowed = true;
    if (ap.is(ValueTag::Int)) allowed = ap.as_int() != 0;
    else if (ap.is(ValueTag::Float)) allowed = float_to_int(ap.as_float()) != 0;
    if (allowed) {
      ActorState& st = s.actors[target];
      // A second hit before the pain is over does not restart it. Clearing the mode is what makes
      // the next think start the pain script.
      if (!st.pain_pending) {
        st.pain_pending = true;
        st.mode.clear();
        vm::vm_notify(vm, *tobj, "killanimscript", {});
      }
    }
  }
  rec = level_entity_record_mut(s, target);
  const std::int64_t h = static_cast<std::int64_t>(rec->health) - a;
  rec->health = static_cast<std::int32_t>(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
  bool died = false;
  // Clearing alive here limits the death notify to the blow that kills; later hits on the body
  // still notify damage.
  if (rec->health < 1 && rec->alive) {
    rec->alive = false;
    died = true;
  }
  ScriptValue av = attacker ? vm::vm_entity_object_or_new(vm, *attacker) : ScriptValue();
  ScriptValue to = vm::vm_entity_object_or_new(vm, target);
  vm::vm_notify(vm, to.obj(), "damage",
                {ScriptValue::of_int(a), av, ScriptValue::of_vector(D[0], D[1], D[2]),
                 ScriptValue::of_vector(P[0], P[1], P[2]), vm_str_value(means)});
  if (died) vm::vm_notify(vm, to.obj(), "death", {av});
}

void level_damage_torso_upper(LevelState& s, Vm& vm, std::uint64_t target, std::int32_t amount,
                              std::optional<std::uint64_t> attacker, Vec3 dir, Vec3 point) {
  level_damage_entity(s, vm, target, amount, attacker, dir, point, "torso_upper");
}

// Finds the nearest brush entity on the line and notifies it of damage. Candidates are the
// registered damage targets and enabled trigger_damage entities. No health is lowered here; what
// the damage does is left to the scripts that wait for it.
void level_shot(LevelState& s, Vm& vm, Vec3 S, Vec3 E, std::int32_t amount, std::string_view means) {
  const bool melee = means == "MOD_MELEE";
  struct Hit {
    float fraction;
    std::uint64_t id;
  };
  std::optional<Hit> best;
  for (const LevelEntity& e : s.entities) {
    bool candidate = s.damage_targets.contains(e.id);
    if (e.classname == "trigger_damage" && e.trigger_enabled) {
      // A trigger can opt out of melee hits by flag 32 and of other shots by flag 2, but one that
      // is also a registered damage target stays a candidate.
      const bool ignores = melee ? (e.spawnflags & 32) : (e.spawnflags & 2);
      if (!ignores) candidate = true;
    }
    if (!candidate || !e.brush || e.brush->pieces.empty()) continue;
    const Axes3 ax = level_angles_to_axes(e.angles);
    // Moves a point into the entity's own frame, so that the brush planes can be used as stored.
    // The second axis points left, hence the minus on right.
    auto local = [&](const Vec3& p) {
      const Vec3 d = {p[0] - e.origin[0], p[1] - e.origin[1], p[2] - e.origin[2]};
      return Vec3{d[0] * ax.forward[0] + d[1] * ax.forward[1] + d[2] * ax.forward[2],
                  -(d[0] * ax.right[0] + d[1] * ax.right[1] + d[2] * ax.right[2]),
                  d[0] * ax.up[0] + d[1] * ax.up[1] + d[2] * ax.up[2]};
    };
    const Vec3 ls = local(S), le = local(E);
    for (const auto& piece : e.brush->pieces) {
      // Clips the shot against the piece's planes; tin and tout bound the part still inside. For a
      // slab from x = 10 to 20 and a shot from 0 to 40, the near plane gives 0.25 and the far one
      // 0.5, so it hits at 0.25. A shot that starts inside hits at 0.
      float tin = 0, tout = 1;
      bool missed = false;
      for (const BrushPlane& pl : piece) {
        const float v = pl.normal[0] * (le[0] - ls[0]) + pl.normal[1] * (le[1] - ls[1]) + pl.normal[2] * (le[2] - ls[2]);
        const float w = pl.normal[0] * ls[0] + pl.normal[1] * ls[1] + pl.normal[2] * ls[2] - pl.dist;
        if (std::fabs(v) < 0.000001f) {
          // The shot runs parallel to this plane: in front of it the piece is missed, behind it
          // the plane sets no limit.
          if (w > 0) {
            missed = true;
            break;
          }
          continue;
        }
        const float t = -w / v;
        if (std::isnan(t)) continue;
        if (v < 0) tin = std::max(tin, t);
        else tout = std::min(tout, t);
      }
      if (missed || !(tin <= tout)) continue;
      if (!best || tin < best->fraction) best = Hit{tin, e.id};
    }
  }
  // Printed before the return for a miss, so misses are reported too, as None.
  if (env_set("LSC_SHOT_TRACE")) {
    auto r = [](const Vec3& v) {
      return "[" + float_debug(std::round(v[0])) + ", " + float_debug(std::round(v[1])) + ", " +
             float_debug(std::round(v[2])) + "]";
    };
    std::string descs = "[";
    for (const LevelEntity& e : s.entities) {
      if (!s.damage_targets.contains(e.id) || !e.brush) continue;
      if (auto d = brush_entity_description(s, {e.id}, E, E)) descs += (descs.size() > 1 ? ", " : "") + debug_quote(*d);
    }
    descs += "]";
    std::fprintf(stderr, "lsc shot %s -> %s: %s of %s\n", r(S).c_str(), r(E).c_str(),
                 best ? ("Some((" + float_debug(best->fraction) + ", " + std::to_string(best->id) + "))").c_str() : "None",
                 descs.c_str());
  }
  if (!best) return;
  auto obj = vm::vm_entity_object(vm, best->id);
  if (!obj) return;
  const Vec3 d = {E[0] - S[0], E[1] - S[1], E[2] - S[2]};
  const float l = std::max(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.001f);
  const Vec3 hp = {S[0] + best->fraction * d[0], S[1] + best->fraction * d[1], S[2] + best->fraction * d[2]};
  // The player is named as the attacker; the function is not told of any other shooter.
  ScriptValue player = vm::vm_entity_object_or_new(vm, PLAYER_ID);
  vm::vm_notify(vm, *obj, "damage",
                {ScriptValue::of_int(amount), player, ScriptValue::of_vector(d[0] / l, d[1] / l, d[2] / l),
                 ScriptValue::of_vector(hp[0], hp[1], hp[2]), vm_str_value(means)});
  // Looked up again after the damage notify, since the entity may be gone by then. The delete flag
  // is read before the trigger notify for the same reason.
  const LevelEntity* rec = level_entity_record(s, best->id);
  if (rec && rec->classname == "trigger_damage") {
    const bool del = rec->spawnflags & 512;
    vm::vm_notify(vm, *obj, "trigger", {player});
    if (del) level_delete_entity(s, vm, best->id);
  }
}

void level_bullet_damage(LevelState& s, Vm& vm, Vec3 start, Vec3 end, std::int32_t amount) {
  level_shot(s, vm, start, end, amount, "MOD_RIFLE_BULLET");
}

void level_melee_hit(LevelState& s, Vm& vm, Vec3 start, Vec3 dir) {
  // The reach is 64 times the length of dir, so 64 units for a unit vector.
  level_shot(s, vm, start, {start[0] + dir[0] * 64, start[1] + dir[1] * 64, start[2] + dir[2] * 64}, 135, "MOD_MELEE");
}

void level_entity_death(LevelState& s, Vm& vm, std::uint64_t id) {
  // The notify has to come before the deletion, while the entity can still be reached.
  notify_entity(vm, id, "death");
  level_delete_entity(s, vm, id);
}

void level_actor_hit(LevelState& s, Vm& vm, std::uint64_t shooter, std::uint64_t target, std::int32_t amount,
                     std::string_view weapon, Vec3 dir, Vec3 point) {
  const auto it = s.weapon_defs.find(ascii_lower(weapon));
  // A weapon without a definition gets an empty class and so ends up as a rifle bullet below.
  const std::string_view cls = it == s.weapon_defs.end() ? std::string_view() : std::string_view(it->second.weapon_class);
  const std::string_view means =
      cls == "rocketlauncher" ? "MOD_PROJECTILE_SPLASH" : cls == "pistol" ? "MOD_PISTOL_BULLET" : "MOD_RIFLE_BULLET";
  level_damage_entity(s, vm, target, amount, shooter, dir, point, "torso_upper", means);
}

// ---- Making room for actors.

bool level_make_room_for_actor(LevelState& s, Vm& vm) {
  // Frees one actor slot by deleting the living actor the player is least likely to miss. False
  // means that there is no player or no actor that may go.
  const LevelEntity* player = level_entity_record(s, PLAYER_ID);
  if (!player) return false;
  if (base::env_present("LSC_DELETE_TRACE")) {
    for (const LevelEntity& e : s.entities) {
      if (e.kind != EntityKind::Actor || !e.alive) continue;
      auto r = [](const Vec3& v) {
        return "[" + float_debug(std::round(v[0])) + ", " + float_debug(std::round(v[1])) + ", " +
               float_debug(std::round(v[2])) + "]";
      };
      std::string spawner_name;
      if (auto o = vm::vm_entity_object(vm, e.id))
        if (auto sp = vm::value_entity_id(vm, vm::vm_get_field(vm, *o, "spawner")))
          spawner_name = entity_field_text(vm, *sp, "targetname");
      std::string state = "None";
      if (auto it = s.actors.find(e.id); it != s.actors.end())
        state = "Some((" + debug_quote(it->second.mode) + ", " + (it->second.goal_node ? "true" : "false") + "))";
      std::fprintf(stderr, "lsc slot %llu %s %s at %s spawner %s deleteai %s noteworthy %s goal %s\n",
                   static_cast<unsigned long long>(e.id), e.classname.c_str(),
                   entity_field_text(vm, e.id, "targetname").c_str(), r(e.origin).c_str(), spawner_name.c_str(),
                   entity_field_text(vm, e.id, "script_deleteai").c_str(),
                   entity_field_text(vm, e.id, "script_noteworthy").c_str(), state.c_str());
      std::string link = e.link ? "Some(" + std::to_string(e.link->parent) + ")" : "None";
      std::string anim = e.anim ? "Some((" + debug_quote(e.anim->name) + ", " + (e.anim->scripted ? "true" : "false") +
                                      ", " + (e.anim->ended ? "true" : "false") + "))"
                                : "None";
      std::string goal = e.goal_pos ? "Some(" + r(*e.goal_pos) + ")" : "None";
      std::fprintf(stderr, "    linked %s anim %s goal %s radius %s\n", link.c_str(), anim.c_str(), goal.c_str(),
                   entity_field_text(vm, e.id, "goalradius").c_str());
    }
  }
  const Vec3 eye = {player->origin[0], player->origin[1], player->origin[2] + 60};
  const float p = player->angles[0] * kDeg, y = player->angles[1] * kDeg;
  // The view direction. A positive pitch looks down, hence the minus on the height.
  const Vec3 F = {std::cos(y) * std::cos(p), std::sin(y) * std::cos(p), -std::sin(p)};
  std::optional<std::uint64_t> pick[3];
  float far[3] = {0, 0, 0};
  for (const LevelEntity& e : s.entities) {
    // Spawnflag 4 exempts an actor from being removed.
    if (e.kind != EntityKind::Actor || !e.alive || (e.spawnflags & 4)) continue;
    const Vec3 d = {e.origin[0] - eye[0], e.origin[1] - eye[1], e.origin[2] - eye[2]};
    const float fd = F[0] * d[0] + F[1] * d[1] + F[2] * d[2];
    const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Three overlapping groups: behind the player, more than 45 degrees off the view axis, and
    // everyone. For an actor 50 ahead and 100 aside, half of 12500 is 6250, more than 50 squared,
    // so it falls in the second.
    const bool group[3] = {fd < 0, 0.5f * d2 > fd * fd, true};
    for (int g = 0; g < 3; ++g)
      if (group[g] && (!pick[g] || d2 >= far[g])) {
        pick[g] = e.id;
        far[g] = d2;
      }
  }
  // Groups are tried in order, so an actor behind the player goes first even if one in view is
  // farther away. One deletion ends the search.
  for (const auto& chosen : pick) {
    if (!chosen) continue;
    notify_entity(vm, *chosen, "death");
    level_delete_entity(s, vm, *chosen);
    return true;
  }
  return false;
}

}  // namespace lsc::level
