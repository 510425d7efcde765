// The per-frame level update: turrets, velocities, movers, animations and
// notetracks, links, vehicles, actors, rockets, grenade fuses, sound waits,
// timed removals and the trigger check; and the use action, pickups and the
// player's mount.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "lsc/level/level.hpp"

namespace lsc::level {

using vm::Vm;

namespace {

// Advances the level by one frame and handles the player's use action. level_think_frame sets the
// clock and then runs its stages in a fixed order: turrets, movers, animation poses, links and
// vehicles come first, rockets and fuses follow, and triggers are checked last against the new
// positions. The stages share LevelState and reach scripts through notifies. Several of them split
// off or copy their lists before notifying or deleting, so that changes made in response do not
// disturb a running loop.
constexpr float kRad = 57.29578f;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 mul(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float len(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// ---- Turrets.

void turret_aim(LevelState& s, Vm& vm, double dt) {
  for (auto it = s.turrets.begin(); it != s.turrets.end();) {
    const LevelEntity* tur = level_entity_record(s, it->first);
    if (!tur) {
      it = s.turrets.erase(it);
      continue;
    }
    TurretAim& a = it->second;
    const std::uint64_t id = it->first;
    ++it;
    if (a.stopped) continue;
    Vec3 target = a.point;
    if (a.target) {
      const LevelEntity* t = level_entity_record(s, *a.target);
      if (!t) continue;
      target = t->origin;
    }
    const float dyaw = std::atan2(target[1] - tur->origin[1], target[0] - tur->origin[0]) * kRad;
    // Downward pitch is positive, and the aim starts 64 units above the turret's origin. A target
    // 64 units away at the height of that origin gives -atan2(-64, 64), or 45 degrees.
    const float dpitch = -std::atan2(target[2] - (tur->origin[2] + 64),
                                     std::hypot(target[0] - tur->origin[0], target[1] - tur->origin[1])) * kRad;
    const float cyaw = a.valid ? a.yaw : tur->angles[1];
    // Wraps the yaw error into -180 to 180 so the turret takes the short way. From -170 to 170 the
    // raw difference is 340; (340 + 540) mod 360 is 160, and less 180 that gives -20. fmod keeps
    // the sign of its input, hence the correction for a negative result.
    float ye = std::fmod(dyaw - cyaw + 540.0f, 360.0f);
    if (ye < 0) ye += 360;
    ye -= 180;
    const float pe = dpitch - a.pitch;
    const bool on = std::fabs(ye) <= 1 && std::fabs(pe) <= 1;
    // At most 90 degrees of yaw and 45 of pitch per second: with dt 0.05 that is 4.5 and 2.25
    // degrees.
    const float my = static_cast<float>(90 * dt), mp = static_cast<float>(45 * dt);
    a.yaw = cyaw + std::clamp(ye, -my, my);
    a.pitch += std::clamp(pe, -mp, mp);
    a.valid = 1;
    // Stops within 1 degree on both axes, so the notifies below go out once per target. The turret
    // does not turn again until a target builtin clears stopped.
    a.stopped = on;
    if (on) {
      notify_entity(vm, id, "turret_on_target");
      notify_entity(vm, id, "turret_rotate_stopped");
    }
  }
}

// ---- Movers.

struct MoverEvent {
  std::uint64_t id;
  const char* event;
};

void movers(LevelState& s, double t, std::vector<MoverEvent>& events) {
  for (LevelEntity& e : s.entities) {
    if (e.move_state.moving) {
      MoveState& m = e.move_state;
      // Positions are worked out from the start values, not added up frame by frame. With start 2,
      // duration 4 and t 3, f is 0.25. A duration of 0 or less counts as finished, which also
      // avoids dividing by it.
      const double f = m.duration <= 0 ? 1.0 : std::clamp((t - m.start) / m.duration, 0.0, 1.0);
      for (int k = 0; k < 3; ++k) e.origin[k] = static_cast<float>(m.from[k] + (m.to[k] - m.from[k]) * f);
      if (f >= 1) {
        m.moving = false;
        events.push_back({e.id, "movedone"});
      }
    }
    RotateState& r = e.rotate_state;
    if (r.mode == RotateMode::Timed) {
      const double f = r.duration <= 0 ? 1.0 : std::clamp((t - r.start) / r.duration, 0.0, 1.0);
      for (int k = 0; k < 3; ++k) e.angles[k] = static_cast<float>(r.from[k] + (r.to[k] - r.from[k]) * f);
      if (f >= 1) {
        r.mode = RotateMode::Idle;
        events.push_back({e.id, "rotatedone"});
      }
    } else if (r.mode == RotateMode::Velocity) {
      const double el = t - r.start;
      for (int k = 0; k < 3; ++k) e.angles[k] = static_cast<float>(r.from[k] + r.velocity[k] * el);
      // A duration of 0 or less never finishes: the entity turns until its mode is changed and
      // sends no rotatedone.
      if (r.duration > 0 && el >= r.duration) {
        r.mode = RotateMode::Idle;
        events.push_back({e.id, "rotatedone"});
      }
    }
  }
}

// ---- Animations.

struct NoteEvent {
  std::uint64_t id;
  std::string notify, note;
};

// Not limited to 1, so that the caller can see when an animation has run past its end. Started at
// 10 from fraction 0.25, with rate 1 and length 2, it gives 0.75 at time 11. The floor on length
// avoids dividing by 0.
float raw_fraction(const AnimSlot& s, double t) {
  return static_cast<float>(t - s.start_time) * s.rate / std::max(s.length, 0.001f) + s.start_fraction;
}

// Advances one slot and gathers its notes. next_note is the first note not yet sent, so the
// notetracks must be in order of fraction, and ended keeps end from being sent twice.
void slot_notes(AnimSlot& slot, std::uint64_t id, double t, std::vector<NoteEvent>& out) {
  const float raw = raw_fraction(slot, t);
  const float f = anim_play_fraction(slot, t);
  auto send = [&](const std::string& note) { out.push_back({id, *slot.notify, note}); };
  // A looping scripted animation ends once, at its first full run, and the notes still left are
  // sent ahead of end.
  if (slot.looping && slot.scripted && raw >= 1) {
    if (slot.ended) return;
    slot.ended = true;
    if (slot.notify) {
      for (; slot.next_note < slot.notetracks.size(); ++slot.next_note) send(slot.notetracks[slot.next_note].name);
      send("end");
    }
    return;
  }
  if (!slot.notify) {
    if (!slot.looping && f >= 1) slot.ended = true;
    return;
  }
  // A loop, since one long frame can pass more than one note.
  while (slot.next_note < slot.notetracks.size() && f >= slot.notetracks[slot.next_note].fraction) {
    send(slot.notetracks[slot.next_note].name);
    ++slot.next_note;
  }
  if (slot.looping && raw >= 1) {
    // Rebases the slot on the present fraction and time and rewinds the notes for the next round.
    slot.start_fraction = f;
    slot.start_time = t;
    slot.next_note = 0;
    send("end");
  } else if (!slot.looping && f >= 1 && !slot.ended) {
    slot.ended = true;
    send("end");
  }
}

// ---- Links.

struct PoseTables {
  std::unordered_map<std::uint64_t, std::pair<Vec3, Vec3>> by_id;
  std::map<std::pair<std::uint64_t, std::string>, std::pair<Vec3, Vec3>> by_tag;
};

void link_pass(LevelState& s) {
  PoseTables tables;
  // Children read their parent's pose from this snapshot, so the outcome does not depend on entity
  // order. The price is that one pass carries a move down one link only.
  for (const LevelEntity& e : s.entities) {
    tables.by_id[e.id] = {e.origin, e.angles};
    for (const auto& [tag, pose] : e.tags) tables.by_tag[{e.id, tag}] = level_tag_world_origin(e, tag);
  }
  const bool old_links = env_set("LSC_OLD_LINKS");
  for (LevelEntity& e : s.entities) {
    if (!e.link) continue;
    // These are placed against their parent by level_entity_anim_pose after the links.
    if (e.anim && e.anim->scripted && e.anim->relative) continue;
    std::optional<std::pair<Vec3, Vec3>> base;
    if (e.link_tag)
      if (auto it = tables.by_tag.find({e.link->parent, *e.link_tag}); it != tables.by_tag.end()) base = it->second;
    // A tag with no known pose falls back to the parent's own pose; with no parent in the tables
    // the child stays where it is.
    if (!base)
      if (auto it = tables.by_id.find(e.link->parent); it != tables.by_id.end()) base = it->second;
    if (!base) continue;
    e.origin = local_to_world(base->first, base->second, e.link->offset);
    // Adding angles holds only for simple turns, so the default composes the two rotations;
    // LSC_OLD_LINKS selects plain addition.
    e.angles = old_links ? add(base->second, e.link->angle_offset) : link_child_angles(base->second, e.link->angle_offset);
  }
}

// ---- Vehicles.

bool is_aircraft(std::string_view type) {
  for (const char* w : {"heli", "blackhawk", "cobra", "hind", "mi17", "mi28", "ch46", "seaknight", "littlebird", "mh53",
                        "harrier", "f15", "mig", "c130", "plane", "pavelow"})
    if (type.find(w) != std::string_view::npos) return true;
  return false;
}

void face_move(LevelEntity& e, const Vec3& from, const Vec3& to, float min_dist) {
  // Below min_dist the direction is unreliable, and without movement atan2(0, 0) would turn the
  // vehicle to yaw 0.
  if (std::hypot(to[0] - from[0], to[1] - from[1]) > min_dist)
    e.angles[1] = std::atan2(to[1] - from[1], to[0] - from[0]) * kRad;
}

void vehicles(LevelState& s, Vm& vm, double t) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, v] : s.vehicles) ids.push_back(id);
  for (std::uint64_t id : ids) {
    auto it = s.vehicles.find(id);
    if (it == s.vehicles.end()) continue;
    if (!level_entity_record(s, id)) {
      s.vehicles.erase(it);
      continue;
    }
    VehiclePath v = it->second;
    std::vector<const char*> events;
    // Time since this vehicle's own last update, capped at a quarter second so that a new or long
    // idle record does not leap ahead.
    const double dt = std::clamp(t - v.last_update, 0.0, 0.25);
    v.last_update = t;
    if (v.accel > 0) {
      // With accel 176 and dt 0.05 the speed moves 8.8 toward its target, up or down, without
      // passing it.
      const float step = static_cast<float>(v.accel * dt);
      v.speed += std::clamp(v.target_speed - v.speed, -step, step);
    } else {
      v.speed = v.target_speed;
    }
    float travel = static_cast<float>(dt * v.speed);
    LevelEntity* e = level_entity_record_mut(s, id);
    // A goal takes priority over the path; once it is reached and cleared, a vehicle with on_path
    // set goes on along its path.
    if (v.goal) {
      const Vec3 g = *v.goal, o = e->origin;
      const float d = distance3(o, g);
      // Share of the way covered this frame: 25 units of travel toward a goal 100 away gives 0.25
      // and leaves 75. A distance of 0, or travel enough to arrive, gives 1.
      const float frac = d > 0 && travel / d < 1 ? travel / d : 1.0f;
      e->origin = add(o, mul(sub(g, o), frac));
      face_move(*e, o, g, 1);
      const float remaining = d * (1 - frac);
      if (!v.near_goal_notified && v.near_goal_dist > 0 && remaining <= v.near_goal_dist) {
        events.push_back("near_goal");
        v.near_goal_notified = true;
      }
      if (remaining <= 1) {
        v.goal.reset();
        events.push_back("goal");
      }
    } else if (v.on_path) {
      bool chain_end = false;
      // Leftover travel goes on to the next node: with 30 to go, a node 10 away is reached and 20
      // are left for the leg after it. The limit of 8 ends the loop on a ring of nodes at the same
      // spot, which use up no travel.
      for (int step = 0; step < 8 && travel > 0; ++step) {
        // Catches a switch pair set after the vehicle had already reached its first node and found
        // no way on.
        if (!v.next) {
          if (v.switch_nodes && v.current == v.switch_nodes->first) {
            v.next = v.switch_nodes->second;
            v.switch_nodes.reset();
          } else {
            chain_end = true;
            break;
          }
        }
        const LevelEntity* node = level_entity_record(s, *v.next);
        if (!node) break;
        const Vec3 np = node->origin, o = e->origin;
        const float d = distance3(o, np);
        if (travel < d) {
          e->origin = add(o, mul(sub(np, o), travel / d));
          face_move(*e, o, np, 0.5f);
          travel = 0;
          break;
        }
        e->origin = np;
        travel -= d;
        // Reaching a node arms reached_end_node again, so it is sent once each time the path runs
        // out.
        v.end_notified = false;
        const std::uint64_t reached = *v.next;
        if (v.wait && *v.wait == reached) {
          v.wait.reset();
          events.push_back("reached_wait_node");
        }
        if (auto sp = level_spawn_key_value(*node, "speed"))
          if (auto f = base::parse_f32(base::trim_ascii(*sp))) {
            // The new speed counts from the next frame, as travel is already fixed. An
            // acceleration of 0 is replaced, so node speeds are ramped even after
            // setspeedimmediate.
            v.target_speed = v.saved_speed = std::max(*f, 0.0f) * kMphToIps;
            if (v.accel <= 0) v.accel = 176;
          }
        v.current = reached;
        if (v.switch_nodes && v.switch_nodes->first == reached) {
          v.next = v.switch_nodes->second;
          v.switch_nodes.reset();
        } else {
          v.next = level_next_vehicle_node(s, reached);
        }
      }
      if (chain_end && !v.end_notified) {
        events.push_back("reached_end_node");
        v.end_notified = true;
      }
    }
    // Ground vehicles on a path stay on the ground under them.
    if (v.on_path)
      if (auto obj = vm::vm_entity_object(vm, id)) {
        const std::string type = base::to_ascii_lower(vm_value_to_text(vm::vm_get_field(vm, *obj, "vehicletype")));
        if (!type.empty() && !is_aircraft(type)) {
          const Vec3 o = e->origin;
          // Looks from 48 units above the origin to 200 below, so the ground is found after a
          // small rise or drop; with no hit the height stays.
          if (auto hit = level_trace({o[0], o[1], o[2] + 48}, {o[0], o[1], o[2] - 200}, 3)) e->origin[2] = hit->position[2];
        }
      }
    // Stored before the notifies, so that a change made to this record in response is not
    // overwritten by the copy.
    s.vehicles[id] = v;
    for (const char* ev : events) notify_entity(vm, id, ev);
  }
}

// ---- Rockets and grenades.

void rockets(LevelState& s, Vm& vm, double t) {
  // The list is taken out and rebuilt from the rockets still flying, so one added while notifies
  // are sent joins the new list.
  std::vector<RocketFlight> flights = std::move(s.projectiles);
  s.projectiles.clear();
  for (RocketFlight f : flights) {
    LevelEntity* p = level_entity_record_mut(s, f.projectile);
    if (!p) continue;
    const LevelEntity* target = f.homing ? level_entity_record(s, f.target) : nullptr;
    const Vec3 v = target ? sub(add(target->origin, f.offset), p->origin) : f.vector;
    const float d = std::max(len(v), 0.001f);
    // Toward a target the step is at most 150 units a call, whatever the frame time: at 400 away
    // it covers 150, at 100 it lands on the aim point.
    p->origin = add(p->origin, mul(v, std::min(d, 150.0f) / d));
    const bool arrived = target && d <= 150;
    // On arrival the rocket stops homing and has at most 3 more seconds.
    if (arrived) f.end_time = std::min(f.end_time, t + 3);
    if (t >= f.end_time) {
      notify_entity(vm, f.projectile, "death");
      level_delete_entity(s, vm, f.projectile);
      continue;
    }
    if (arrived) f.homing = false;
    f.vector = mul(v, 1 / d);
    s.projectiles.push_back(f);
  }
}

void grenades(LevelState& s, Vm& vm, double t) {
  std::vector<GrenadeFuse> due, keep;
  // Claymores are kept whatever their time says, so the fuse does not set them off.
  for (GrenadeFuse& g : s.explosions) (t >= g.time && g.weapon != "claymore" ? due : keep).push_back(std::move(g));
  s.explosions = std::move(keep);
  for (const GrenadeFuse& g : due) {
    const LevelEntity* e = level_entity_record(s, g.grenade);
    if (!e) continue;
    const Vec3 point = e->origin;
    // A weapon without a definition or explosion does no damage here, but its grenade still sends
    // explode and is removed.
    if (auto it = s.weapon_defs.find(g.weapon); it != s.weapon_defs.end() && it->second.explosion) {
      const Explosion x = *it->second.explosion;
      if (!x.fx.empty()) s.requests.push_back(req::PlayFx{x.fx, point, {0, 0, 1}});
      if (!x.sound.empty()) s.requests.push_back(req::PlaySound{std::nullopt, x.sound, point, false, std::nullopt});
      level_radius_damage(s, vm, point, x.radius, x.inner, x.outer, g.attacker);
    }
    notify_entity(vm, g.grenade, "explode", {ScriptValue::of_vector(point[0], point[1], point[2])});
    level_delete_entity(s, vm, g.grenade);
  }
}

// ---- Sound waits and timed removals.

void sound_waits(LevelState& s, Vm& vm, double t) {
  const bool trace = env_set("LSC_SOUND_TRACE");
  if (trace && std::floor(t) != std::floor(t - 0.05))
    for (const SoundWait& w : s.sound_notifies)
      std::fprintf(stderr, "lsc sound pending on %llu for %s at %.2f (now %.2f)\n",
                   static_cast<unsigned long long>(w.ent), w.notify.c_str(), w.due, t);
  // Due waits are split off first, so waits added while notifying are kept for a later frame.
  std::vector<SoundWait> due, keep;
  for (SoundWait& w : s.sound_notifies) (t >= w.due ? due : keep).push_back(std::move(w));
  s.sound_notifies = std::move(keep);
  for (const SoundWait& w : due) {
    auto obj = vm::vm_entity_object(vm, w.ent);
    if (trace)
      std::fprintf(stderr, "lsc sound on %llu at %.2f: %s (object %s)\n", static_cast<unsigned long long>(w.ent), t,
                   w.notify.c_str(), obj ? ("Some(" + std::to_string(*obj) + ")").c_str() : "None");
    if (!obj) continue;
    vm::vm_notify(vm, *obj, w.notify, {});
    if (trace && vm::vm_thread_waits_for(vm, *obj, w.notify)) {
      std::string list = "[";
      for (const std::string& t2 : vm::vm_thread_summaries(vm))
        if (t2.find(w.notify) != std::string::npos) list += (list.size() > 1 ? ", " : "") + debug_quote(t2);
      std::fprintf(stderr, "lsc sound on %llu: still waited on after its notify! %s]\n",
                   static_cast<unsigned long long>(w.ent), list.c_str());
    }
  }
}

void timed_removals(LevelState& s, Vm& vm, double t) {
  std::vector<TimedRemoval> due, keep;
  for (TimedRemoval& r : s.timed_deaths) (t >= r.due ? due : keep).push_back(r);
  s.timed_deaths = std::move(keep);
  for (const TimedRemoval& r : due) {
    // death goes out before the deletion, while the entity still has its record.
    notify_entity(vm, r.ent, "death");
    level_delete_entity(s, vm, r.ent);
  }
}

Vec3 player_origin(const LevelState& s) {
  const LevelEntity* p = level_entity_record(s, PLAYER_ID);
  return p ? p->origin : Vec3{};
}

// Tests the origin and a point 40 units above it, so a trigger that hangs over the floor is
// touched too.
bool holds(const LevelEntity& trigger, const Vec3& body) {
  return point_in_trigger(trigger, body) || point_in_trigger(trigger, {body[0], body[1], body[2] + 40});
}

// The bits line up with the low three spawnflags tested in level_check_triggers; a team not named
// here gets 0 and matches no trigger.
std::uint32_t team_bit(std::string_view team) {
  if (team == "axis") return 1;
  if (team == "allies") return 2;
  if (team == "neutral") return 4;
  return 0;
}

std::optional<std::uint64_t> nearest_weapon(const LevelState& s, float reach, bool touch) {
  const Vec3 p = player_origin(s);
  const Vec3 at = {p[0], p[1], p[2] + 30};
  std::optional<std::uint64_t> best;
  float best_d = 0;
  for (const LevelEntity& e : s.entities) {
    if (e.kind != EntityKind::MapEntity || !e.classname.starts_with("weapon_")) continue;
    // By touch only grenades and weapons already carried count, so walking over a new gun leaves
    // it lying. The use action passes touch as false and takes either.
    if (touch) {
      const std::string w = base::to_ascii_lower(std::string_view(e.classname).substr(7));
      auto it = s.weapon_defs.find(w);
      const bool grenade = it != s.weapon_defs.end() && it->second.weapon_class == "grenade";
      if (!grenade && std::find(s.weapons.begin(), s.weapons.end(), w) == s.weapons.end()) continue;
    }
    const float d = distance3(e.origin, at);
    if (d > reach) continue;
    if (!best || d < best_d) {
      best = e.id;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

Vec3 link_child_angles(const Vec3& base, const Vec3& offset) {
  // Base rotation followed by the offset rotation in the base frame.
  const Axes3 b = level_angles_to_axes(base), o = level_angles_to_axes(offset);
  const Vec3 bl = mul(b.right, -1), ol = mul(o.right, -1);
  auto in_base = [&](const Vec3& v) { return add(add(mul(b.forward, v[0]), mul(bl, v[1])), mul(b.up, v[2])); };
  const Vec3 f = in_base(o.forward), l = in_base(ol), u = in_base(o.up);
  // Reads pitch and yaw from the forward axis and roll from the heights of left and up. A level
  // base with yaw 90 and an offset yaw of 45 gives 135.
  return {std::atan2(-f[2], std::hypot(f[0], f[1])) * kRad, std::atan2(f[1], f[0]) * kRad, std::atan2(l[2], u[2]) * kRad};
}

std::optional<std::uint64_t> level_next_vehicle_node(const LevelState& s, std::uint64_t node) {
  const LevelEntity* n = level_entity_record(s, node);
  if (!n) return std::nullopt;
  auto target = level_spawn_key_value(*n, "target");
  if (!target) return std::nullopt;
  // The first entity in list order wins when several nodes share the name; a node without a match
  // ends the path.
  for (const LevelEntity& e : s.entities)
    if (e.classname.find("vehicle_node") != std::string::npos && level_spawn_key_value(e, "targetname") == *target)
      return e.id;
  return std::nullopt;
}

void level_entity_anim_pose(LevelState& s, std::uint64_t id, double t) {
  LevelEntity* e = level_entity_record_mut(s, id);
  if (!e || !e->anim || !e->anim->scripted) return;
  const AnimSlot& slot = *e->anim;
  Vec3 bo = slot.start_origin, ba = slot.start_angles;
  if (slot.relative && e->link)
    if (const LevelEntity* p = level_entity_record(s, e->link->parent)) {
      auto [po, pa] = e->link_tag ? level_tag_world_origin(*p, *e->link_tag) : std::pair{p->origin, p->angles};
      bo = local_to_world(po, pa, slot.start_origin);
      ba = add(slot.start_angles, pa);
    }
  e = level_entity_record_mut(s, id);
  // Without delta the animation does not move the entity, which is held at the base pose.
  if (!e->anim->delta) {
    e->origin = bo;
    e->angles = ba;
    return;
  }
  const RootMotion m = s.anim_source->root_motion(e->anim->name, anim_play_fraction(*e->anim, t));
  e->origin = local_to_world(bo, ba, m.translation);
  e->angles = {ba[0], ba[1] + m.yaw, ba[2]};
}

void level_think_frame(LevelState& s, Vm& vm, double t) {
  // Must come before s.time is overwritten, as it needs the previous time; the cap limits the jump
  // after a pause.
  const double dt = std::clamp(t - s.time, 0.0, 0.25);
  s.time = t;
  turret_aim(s, vm, dt);
  for (const LevelEntity& e : s.entities) {
    if (!is_sentient(e.kind)) continue;
    // A first sample has zero velocity. After that it is distance over time, so 10 units in 0.05
    // seconds gives 200, and the time test avoids dividing by 0.
    auto [it, fresh] = s.velocities.try_emplace(e.id, VelocitySample{{}, e.origin, t});
    VelocitySample& v = it->second;
    if (!fresh && t > v.last_time) {
      const float el = static_cast<float>(t - v.last_time);
      v.velocity = mul(sub(e.origin, v.last_origin), 1 / el);
      v.last_origin = e.origin;
      v.last_time = t;
    }
  }
  std::vector<MoverEvent> mover_events;
  movers(s, t, mover_events);
  std::vector<NoteEvent> notes;
  for (std::size_t i = 0; i < s.entities.size(); ++i) {
    if (!s.entities[i].anim) continue;
    const std::uint64_t id = s.entities[i].id;
    // The pose comes before the notes, because slot_notes may rewrite the start time and fraction
    // that the pose is worked out from.
    level_entity_anim_pose(s, id, t);
    LevelEntity* e = level_entity_record_mut(s, id);
    if (e->anim) slot_notes(*e->anim, id, t, notes);
    if (e->anim2) slot_notes(*e->anim2, id, t, notes);
  }
  for (const NoteEvent& n : notes) {
    if (s.notetrack_filter &&
        (n.notify.find(*s.notetrack_filter) != std::string::npos || n.note.find(*s.notetrack_filter) != std::string::npos)) {
      const LevelEntity* e = level_entity_record(s, n.id);
      s.trace_lines.push_back(fmt::format("{:.1f}s ent {} ({}) notify {} {}", t, n.id, e ? e->model : "", n.notify, n.note));
    }
    notify_entity(vm, n.id, n.notify, {vm_str_value(n.note)});
  }
  // Two passes, so that a child linked to a linked parent also follows in the same frame; deeper
  // chains can lag behind.
  link_pass(s);
  link_pass(s);
  // Relative animations are placed again now that the links may have moved their parents.
  for (std::size_t i = 0; i < s.entities.size(); ++i)
    if (s.entities[i].anim && s.entities[i].anim->relative) level_entity_anim_pose(s, s.entities[i].id, t);
  // Sent after the links so that a script reacting to movedone finds linked entities in place.
  for (const MoverEvent& ev : mover_events) notify_entity_or_new(vm, ev.id, ev.event);
  vehicles(s, vm, t);
  if (s.actor_think) level_actor_think(s, vm, t);
  rockets(s, vm, t);
  grenades(s, vm, t);
  sound_waits(s, vm, t);
  timed_removals(s, vm, t);
  level_check_triggers(s, vm);
}

// ---- Triggers, use and pickups.

void level_check_triggers(LevelState& s, Vm& vm) {
  if (!s.player_link)
    if (auto pick = nearest_weapon(s, 40, true)) level_pickup_weapon(s, vm, *pick);
  struct Body {
    Vec3 origin;
    std::uint32_t bit;
    std::uint64_t id;
  };
  std::vector<Body> actors;
  for (const LevelEntity& e : s.entities)
    if (e.kind == EntityKind::Actor && e.alive) actors.push_back({e.origin, team_bit(e.team), e.id});
  const LevelEntity* player = level_entity_record(s, PLAYER_ID);
  const Vec3 porigin = player ? player->origin : Vec3{};
  // Triggers are gathered first and notified after the loop, so responses cannot change the entity
  // list while it is walked.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> firing;
  for (LevelEntity& e : s.entities) {
    if (e.classname.size() < 8 || !e.classname.starts_with("trigger_") || !e.trigger_enabled) continue;
    if (e.classname == "trigger_damage" || e.classname == "trigger_hurt" || e.classname == "trigger_use") continue;
    std::optional<std::uint64_t> activator;
    // Spawnflag 8 shuts the player out and the low three bits admit teams: flags of 9 let in axis
    // actors only. The player is tried first, and actors only when the player does not count.
    if (!(e.spawnflags & 8) && holds(e, porigin)) {
      activator = PLAYER_ID;
      e.player_touching = true;
    } else {
      e.player_touching = false;
      const std::uint32_t bits = static_cast<std::uint32_t>(e.spawnflags) & 7u;
      if (bits && e.classname != "trigger_lookat")
        for (const Body& b : actors)
          if ((b.bit & bits) && holds(e, b.origin)) {
            activator = b.id;
            break;
          }
    }
    if (!activator) continue;
    // trigger_once fires a single time; the other classes fire on each check while someone stands
    // in them.
    if (e.classname == "trigger_once" && e.fired) continue;
    e.fired = true;
    firing.emplace_back(e.id, *activator);
  }
  for (const auto& [trigger, who] : firing)
    notify_entity_or_new(vm, trigger, "trigger", {vm::vm_entity_object_or_new(vm, who)});
}

void level_check_triggers_once(LevelState& s, Vm& vm) {
  if (s.first_trigger_pass_done) return;
  s.first_trigger_pass_done = true;
  level_check_triggers(s, vm);
}

void level_pickup_weapon(LevelState& s, Vm& vm, std::uint64_t pickup) {
  const LevelEntity* e = level_entity_record(s, pickup);
  if (!e) return;
  const std::string w = base::to_ascii_lower(std::string_view(e->classname).substr(std::min<std::size_t>(7, e->classname.size())));
  WeaponDef def;
  def.max_ammo = 0;
  if (auto it = s.weapon_defs.find(w); it != s.weapon_defs.end()) def = it->second;
  const bool carried = std::find(s.weapons.begin(), s.weapons.end(), w) != s.weapons.end();
  if (!carried) {
    s.weapons.push_back(w);
    s.clip_ammo[w] = def.clip_size;
  }
  const bool grenade = def.weapon_class == "grenade";
  // Three clips, but a single grenade, and 3 for a weapon with a clip under 2.
  const std::int32_t amount = grenade ? 1 : (def.clip_size < 2 ? 3 : 3 * def.clip_size);
  std::int32_t& stock = s.stock_ammo[w];
  // Added in 64 bits so a huge stock cannot overflow. With clip 30, max 120 and stock 60 the sum
  // is 150 and the result 120; the cap is never below the amount picked up.
  stock = std::min<std::int64_t>(static_cast<std::int64_t>(stock) + amount,
                                 std::max({def.max_ammo, def.clip_size, amount}));
  if (env_set("LSC_PICKUP_TRACE"))
    std::fprintf(stderr, "lsc pickup %s at %.1f: stock Some(%d) (max %d, clip %d)\n", w.c_str(), s.time, stock,
                 def.max_ammo, def.clip_size);
  const std::vector<ScriptValue> arg = {vm_str_value(w)};
  level_forward_call(s, PLAYER_ID, "giveweapon", arg);
  if (!carried && !grenade) {
    s.current_weapon = w;
    level_forward_call(s, PLAYER_ID, "switchtoweapon", arg);
  }
  if (auto o = vm::vm_entity_object(vm, pickup)) vm::vm_notify(vm, *o, "trigger", {vm::vm_entity_object_or_new(vm, PLAYER_ID)});
  level_delete_entity(s, vm, pickup);
}

void level_mount_turret(LevelState& s, Vm& vm) {
  // One use does one kind of thing, tried in this order: leave a turret, fire use triggers, pick
  // up a weapon, mount a turret.
  if (s.player_link && s.player_link->ride) {
    const LevelEntity* m = level_entity_record(s, s.player_link->ent);
    if (m && m->classname == "misc_turret") {
      s.player_link.reset();
      return;
    }
  }
  const Vec3 p = player_origin(s);
  std::vector<std::uint64_t> uses;
  for (const LevelEntity& e : s.entities)
    if (e.classname == "trigger_use" && e.trigger_enabled && holds(e, p)) uses.push_back(e.id);
  if (s.player_link || !uses.empty()) {
    for (std::uint64_t id : uses) notify_entity_or_new(vm, id, "trigger", {vm::vm_entity_object_or_new(vm, PLAYER_ID)});
    return;
  }
  if (auto w = nearest_weapon(s, 64, false)) {
    level_pickup_weapon(s, vm, *w);
    return;
  }
  for (LevelEntity& e : s.entities) {
    if (e.classname != "misc_turret" || e.hidden || s.unusable_turrets.contains(e.id)) continue;
    auto obj = vm::vm_entity_object(vm, e.id);
    std::string info;
    if (obj) {
      info = vm_value_to_text(vm::vm_get_field(vm, *obj, "weaponinfo"));
      // A turret with a script object but an empty weaponinfo is skipped; one with no script
      // object is mounted with the default arcs.
      if (info.empty()) continue;
    }
    if (std::hypot(e.origin[0] - p[0], e.origin[1] - p[1]) >= 48 || std::fabs(e.origin[2] - p[2]) >= 80) continue;
    s.vehicle_weapons[e.id] = base::to_ascii_lower(info);
    if (std::find(e.wanted_tags.begin(), e.wanted_tags.end(), "tag_player") == e.wanted_tags.end())
      e.wanted_tags.push_back("tag_player");
    auto arc = [&](const char* name, float def) {
      if (!obj) return def;
      ScriptValue v = vm::vm_get_field(vm, *obj, name);
      return v.is_number() ? v.number() : def;
    };
    s.player_link = PlayerLink{"tag_player", e.id, arc("rightarc", 60), arc("leftarc", 60), arc("toparc", 30),
                               arc("bottomarc", 30), false, true};
    return;
  }
}

std::optional<std::string> level_use_trigger_hint(const LevelState& s) {
  const LevelEntity* player = level_entity_record(s, PLAYER_ID);
  if (!player) return std::nullopt;
  for (const LevelEntity& e : s.entities)
    if (e.classname == "trigger_use" && e.trigger_enabled && holds(e, player->origin)) return e.hint_string;
  return std::nullopt;
}

void level_menu_response(LevelState&, Vm& vm, std::string_view menu, std::string_view response) {
  notify_entity(vm, PLAYER_ID, "menuresponse", {vm_str_value(menu), vm_str_value(response)});
}

void level_notify_named_group(LevelState& s, Vm& vm, std::string_view command) {
  auto it = s.command_notifies.find(std::string(command));
  if (it == s.command_notifies.end()) return;
  // Copied, since a response to a notify may add names to this list through notifyoncommand.
  const std::vector<std::string> names = it->second;
  for (const std::string& n : names) notify_entity(vm, PLAYER_ID, n);
}

std::optional<std::pair<std::uint64_t, std::string>> level_player_vehicle(const LevelState& s, const Vm& vm) {
  if (!s.player_link || !s.player_link->ride) return std::nullopt;
  const std::uint64_t id = s.player_link->ent;
  // The recorded weapon wins. Otherwise the vehicletype up to its first underscore is matched with
  // the start of weapon names, so heli_player finds a definition whose name begins with heli.
  if (auto it = s.vehicle_weapons.find(id); it != s.vehicle_weapons.end()) return std::pair{id, it->second};
  auto obj = vm::vm_entity_object(vm, id);
  if (!obj) return std::nullopt;
  std::string type = base::to_ascii_lower(vm_value_to_text(vm::vm_get_field(vm, *obj, "vehicletype")));
  type = type.substr(0, type.find('_'));
  if (type.empty()) return std::nullopt;
  for (const auto& [name, def] : s.weapon_defs)
    if (name.starts_with(type)) return std::pair{id, name};
  return std::nullopt;
}

void level_notify_turret_fire(Vm& vm, std::uint64_t id) { notify_entity(vm, id, "turret_fire"); }

void level_radius_damage(LevelState& s, Vm& vm, Vec3 point, float radius, float inner, float outer,
                         std::optional<std::uint64_t> attacker, std::string_view means) {
  struct Hit {
    std::uint64_t id;
    std::int32_t amount;
    Vec3 dir;
  };
  // Hits are gathered before damage is dealt, because damaging may change the entity list.
  std::vector<Hit> hits;
  for (const LevelEntity& e : s.entities) {
    if ((e.kind != EntityKind::Actor && e.kind != EntityKind::Vehicle) || !e.alive) continue;
    const Vec3 raised = {e.origin[0], e.origin[1], e.origin[2] + 40};
    const float d = distance3(point, raised);
    // Written as a negated test so that a distance that is not a number is left out too; it also
    // rules out a radius of 0 before the division.
    if (!(d < radius)) continue;
    // Falls off in a line from inner at the center to outer at the edge: inner 200, outer 50 and
    // radius 100 give 125 at distance 50.
    const double dmg = std::round(static_cast<double>(inner) + (outer - inner) * d / radius);
    // Limits the result to the int range, as converting a larger double is undefined behavior; not
    // a number becomes 0.
    const std::int32_t amount = std::isnan(dmg) ? 0
                                : dmg >= 2147483647.0 ? 2147483647
                                : dmg <= -2147483648.0 ? -2147483647 - 1
                                                       : static_cast<std::int32_t>(dmg);
    hits.push_back({e.id, amount, sub(raised, point)});
  }
  for (const Hit& h : hits) level_damage_entity(s, vm, h.id, h.amount, attacker, h.dir, point, "torso_upper", means);
}

void level_radius_damage_player(LevelState& s, Vm& vm, Vec3 point, float radius, float inner, float outer) {
  level_radius_damage(s, vm, point, radius, inner, outer, PLAYER_ID);
}

}  // namespace lsc::level
