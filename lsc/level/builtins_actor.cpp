// Actor builtins (goals, cover, sight, combat) and the animation builtins of
// entities and actors.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/ascii.hpp"
#include "lsc/level/call.hpp"

namespace lsc::level {

using vm::Vm;

namespace {

// Self resolved for one call. id and obj are filled whenever actor() succeeds, while rec points
// into the level's own records and may be null, so builtins that need an origin or angles test it
// first.
struct ActorCall {
  std::uint64_t id;
  vm::ObjId obj;
  LevelEntity* rec;
};
// Self as an actor: an entity object (its record may be missing).
std::optional<ActorCall> actor(Call& c) {
  auto id = c.self_ent();
  if (!id) return std::nullopt;
  return ActorCall{*id, *c.self_obj(), c.self_rec()};
}
// Looks up without inserting, so an entity that has no actor state stays without one. Callers
// treat null as nothing to update and carry on.
ActorState* state_of(Call& c, std::uint64_t id) {
  auto it = c.s.actors.find(id);
  return it == c.s.actors.end() ? nullptr : &it->second;
}
ScriptValue field(Call& c, vm::ObjId o, std::string_view name) { return vm::vm_get_field(c.vm, o, name); }
// The default covers a value of any non-numeric type as well as an unset field.
float num_field(Call& c, vm::ObjId o, std::string_view name, float def) {
  ScriptValue v = field(c, o, name);
  return v.is_number() ? v.number() : def;
}
std::optional<Vec3> vec_field(Call& c, vm::ObjId o, std::string_view name) {
  ScriptValue v = field(c, o, name);
  if (!v.is(ValueTag::Vector)) return std::nullopt;
  return to_vec(v);
}
// Reads the script field afresh on each call. The result is null both when the field holds no
// entity and when that entity has no level record.
const LevelEntity* enemy_rec(Call& c, vm::ObjId o) {
  auto id = vm::value_entity_id(c.vm, field(c, o, "enemy"));
  return id ? level_entity_record(c.s, *id) : nullptr;
}
// Reads stored results and traces nothing. The key is ordered as viewer then target, so a seeing b
// says nothing about b seeing a, and a pair with no entry counts as not seen.
bool sees(const LevelState& s, std::uint64_t a, std::uint64_t b) {
  auto it = s.sight_results.find({a, b});
  return it != s.sight_results.end() && it->second;
}
// Xorshift step on state kept in the VM, so every draw shifts the sequence for later users of that
// state. The state must not be zero: all three steps map zero to zero and it would stay there.
std::uint64_t next_random(Vm& vm) {
  std::uint64_t& x = vm.rng_state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}
// The result lies in [0, 1) in steps of one millionth and never reaches 1.
double unit_random(Vm& vm) { return static_cast<double>(next_random(vm) % 1000000) / 1000000.0; }

// ---- Goals.

Out set_goal(Call& c, std::optional<Vec3> goal, std::optional<vm::ObjId> node) {
  auto a = actor(c);
  if (!a) return undef();
  // The node is replaced even when none is given, so a plain position goal drops the node of an
  // earlier one. Clearing arrival_notified keeps the flag from describing the previous goal.
  if (ActorState* st = state_of(c, a->id)) {
    st->goal_node = node;
    st->arrival_notified = false;
  }
  // An empty goal is stored too, which clears the old one. isingoal and the reacquire search then
  // measure from the actor's own origin.
  if (LevelEntity* e = c.self_rec()) e->goal_pos = goal;
  // Node and entity goals are forwarded under the same name as position goals, already resolved to
  // a vector. Nothing is forwarded when no position was found.
  if (goal) level_forward_call(c.s, a->id, "setgoalpos", std::vector<ScriptValue>{ScriptValue::of_vector((*goal)[0], (*goal)[1], (*goal)[2])});
  return undef();
}
Out b_setgoalpos(Call& c) { return set_goal(c, c.vec_opt(0), std::nullopt); }
// An object without a vector origin is still remembered as the goal node, but leaves the goal
// position empty.
Out b_setgoalnode(Call& c) {
  std::optional<Vec3> goal;
  std::optional<vm::ObjId> node;
  if (const ScriptValue* v = c.arg(0); v && v->is(ValueTag::Object)) {
    node = v->obj();
    goal = vec_field(c, v->obj(), "origin");
  }
  return set_goal(c, goal, node);
}
// Also serves the goal volume builtins, where the volume counts only through its record's origin.
Out b_setgoalentity(Call& c) {
  std::optional<Vec3> goal;
  if (auto id = c.ent(0))
    if (const LevelEntity* e = level_entity_record(c.s, *id)) goal = e->origin;
  return set_goal(c, goal, std::nullopt);
}
Out b_usecovernode(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  const ScriptValue* v = c.arg(0);
  if (!v || !v->is(ValueTag::Object)) return int_value(0);
  // Unlike setgoalnode, an object without a vector origin is refused before any state changes, and
  // the new goal is not forwarded.
  auto pos = vec_field(c, v->obj(), "origin");
  if (!pos) return int_value(0);
  if (a->rec) a->rec->goal_pos = pos;
  if (ActorState* st = state_of(c, a->id)) {
    st->goal_node = v->obj();
    st->arrival_notified = false;
  }
  return int_value(1);
}
Out b_isingoal(Call& c) {
  auto a = actor(c);
  if (!a || !a->rec) return int_value(0);
  const Vec3 p = c.vec(0);
  const Vec3 g = a->rec->goal_pos.value_or(a->rec->origin);
  // The goal is an upright cylinder, and the point tested is the argument rather than the actor's
  // position. With the defaults, a point 3 units away and 70 above passes, while one 5 units away
  // fails at any height.
  const float r = num_field(c, a->obj, "goalradius", 4), h = num_field(c, a->obj, "goalheight", 80);
  return int_value(horizontal_distance(p, g) <= r && std::fabs(p[2] - g[2]) <= h);
}
Out b_startcoverarrival(Call& c) {
  auto a = actor(c);
  if (!a) return undef();
  if (ActorState* st = state_of(c, a->id)) {
    st->cover_arrival = true;
    st->cover_arrival_pos = c.vec(0);
    st->cover_arrival_yaw = c.num(1);
  }
  return undef();
}

// ---- Cover and reacquire.

Out b_findcovernode(Call& c) {
  auto a = actor(c);
  if (!a) return undef();
  auto nodes = actor_find_cover_nodes(c.s, c.vm, a->id, 1);
  if (nodes.empty()) return undef();
  return value(ScriptValue::of_object(nodes[0]));
}
// Only stores the list, so it has to run before getreacquirenode can return anything. A search
// that finds nothing replaces the earlier list with an empty one.
Out b_findreacquirenode(Call& c) {
  auto a = actor(c);
  if (!a) return undef();
  auto nodes = actor_find_cover_nodes(c.s, c.vm, a->id, 10);
  if (ActorState* st = state_of(c, a->id)) st->reacquire_nodes = std::move(nodes);
  return undef();
}
Out b_getreacquirenode(Call& c) {
  auto a = actor(c);
  if (!a) return undef();
  ActorState* st = state_of(c, a->id);
  if (!st || st->reacquire_nodes.empty()) return undef();
  // The node stays in the list, so repeated calls return the same one until the next search.
  return value(ScriptValue::of_object(st->reacquire_nodes[0]));
}
Out b_usereacquirenode(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  const ScriptValue* v = c.arg(0);
  if (!v || !v->is(ValueTag::Object)) return int_value(0);
  auto pos = vec_field(c, v->obj(), "origin");
  if (!pos) return int_value(0);
  // Sets a temporary goal with its start time and leaves goal_pos alone, so the regular goal is
  // still there afterwards.
  if (ActorState* st = state_of(c, a->id)) {
    st->temp_goal_pos = *pos;
    st->temp_goal_kind = TemporaryGoalKind::Plain;
    st->temp_goal_start = c.s.time;
  }
  return int_value(1);
}
float eye_height(const LevelEntity& e) { return e.kind == EntityKind::Player ? 60.0f : 48.0f; }
// Picks where to move to regain the enemy. Direct mode takes a point on the line from the goal to
// the enemy; the other mode takes a path node inside the goal radius. Empty when either record is
// missing or no node qualifies.
std::optional<Vec3> reacquire_point(Call& c, const ActorCall& a, bool direct) {
  const LevelEntity* en = enemy_rec(c, a.obj);
  if (!en || !a.rec) return std::nullopt;
  const Vec3 E = en->origin, G = a.rec->goal_pos.value_or(a.rec->origin);
  ScriptValue grv = field(c, a.obj, "goalradius");
  // The floor of 1 also protects the division below: r / d is reached only when d is greater than
  // r, so d is above 1 there.
  const float r = grv.is_number() ? std::max(grv.number(), 1.0f) : 4.0f;
  if (direct) {
    const float d = horizontal_distance(G, E);
    if (r >= d) {
      // The enemy is inside the goal radius, so the point stops 64 units short of it. For d = 200,
      // k is 136 / 200 = 0.68; at 64 or closer k is 0, which gives the goal's horizontal position
      // at the enemy's height.
      const float k = std::max(d - 64, 0.0f) / std::max(d, 1.0f);
      return Vec3{G[0] + (E[0] - G[0]) * k, G[1] + (E[1] - G[1]) * k, E[2]};
    }
    // The enemy is outside the radius, so the point lies on the rim of the goal circle at the
    // goal's height. With r = 100 and d = 400, k is 0.25.
    const float k = r / d;
    return Vec3{G[0] + (E[0] - G[0]) * k, G[1] + (E[1] - G[1]) * k, G[2]};
  }
  // A node must be at most half as far from the enemy as the actor is now, so that moving there
  // gains real ground.
  const float half = distance3(a.rec->origin, E) / 2;
  std::vector<Vec3> cands;
  for (const PathGraphNode& n : c.s.path_graph)
    if (horizontal_distance(n.position, G) <= r && distance3(n.position, E) <= half) cands.push_back(n.position);
  const Vec3 o = a.rec->origin;
  // Nearest to the actor comes first. The stable sort keeps path graph order between equal
  // distances, so the choice is repeatable.
  std::stable_sort(cands.begin(), cands.end(),
                   [&](const Vec3& x, const Vec3& y) { return horizontal_distance(x, o) < horizontal_distance(y, o); });
  if (cands.empty()) return std::nullopt;
  // Without a trace service no sight line can be tested, so the nearest candidate is taken as it
  // is.
  if (!current_trace_service()) return cands[0];
  const Vec3 eye = {E[0], E[1], E[2] + eye_height(*en)};
  // A true trace result means blocked. The first node with a free line from 60 units above it to
  // the enemy's eye wins.
  for (const Vec3& p : cands)
    if (!level_trace({p[0], p[1], p[2] + 60}, eye, 1)) return p;
  return std::nullopt;
}
// Records the outcome only; the move begins when reacquiremove picks it up. A failed search also
// cancels a result still pending from an earlier one.
Out reacquire_search(Call& c, bool direct) {
  auto a = actor(c);
  if (!a) return undef();
  auto p = reacquire_point(c, *a, direct);
  if (ActorState* st = state_of(c, a->id)) {
    st->reacquire_pending = p.has_value();
    st->reacquire_pos = p.value_or(Vec3{});
  }
  return undef();
}
Out b_findreacquiredirectpath(Call& c) { return reacquire_search(c, true); }
Out b_findreacquireproximatepath(Call& c) { return reacquire_search(c, false); }
Out b_reacquiremove(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  ActorState* st = state_of(c, a->id);
  if (!st || !st->reacquire_pending) return int_value(0);
  // Each search result can be used once. A second call returns 0 until another search succeeds.
  st->reacquire_pending = false;
  st->temp_goal_pos = st->reacquire_pos;
  st->temp_goal_kind = TemporaryGoalKind::UntilSeen;
  st->temp_goal_start = c.s.time;
  return int_value(1);
}
// Tries a step of the given length to one side of the line to the enemy, then to the other side,
// and returns 0 if neither spot is clear.
Out b_reacquirestep(Call& c) {
  auto a = actor(c);
  if (!a || !a->rec) return int_value(0);
  const LevelEntity* en = enemy_rec(c, a->obj);
  if (!en) return int_value(0);
  const float dist = c.num(0);
  const Vec3 A = a->rec->origin, E = en->origin;
  // Drawn before the distance check, so the random sequence advances even when the call then
  // returns 0 for being too close.
  const float side = unit_random(c.vm) < 0.5 ? 1.0f : -1.0f;
  const float h = horizontal_distance(A, E);
  // Almost on top of the enemy there is no usable sideways direction, and h is the divisor below.
  if (h <= 1) return int_value(0);
  // (dy, -dx) / h is the unit vector at right angles to the enemy line. With the actor at (0, 0),
  // the enemy at (100, 0), dist 32 and side 1, the offset is (0, -32), and the second try uses (0,
  // 32).
  const Vec3 off = {side * dist * (E[1] - A[1]) / h, side * dist * -(E[0] - A[0]) / h, 0};
  const Vec3 eye = {E[0], E[1], E[2] + eye_height(*en)};
  // A spot needs two free lines: a low one from the actor to the spot, for walking there, and one
  // from 60 units above the spot to the enemy's eye. Without a trace service both spots count as
  // clear, so the first is taken.
  auto clear = [&](const Vec3& p) {
    if (!current_trace_service()) return true;
    return !level_trace({A[0], A[1], A[2] + 18}, {p[0], p[1], p[2] + 18}, 2) &&
           !level_trace({p[0], p[1], p[2] + 60}, eye, 1);
  };
  std::optional<Vec3> found;
  const Vec3 p1 = {A[0] + off[0], A[1] + off[1], A[2]}, p2 = {A[0] - off[0], A[1] - off[1], A[2]};
  if (clear(p1)) found = p1;
  else if (clear(p2)) found = p2;
  if (!found) return int_value(0);
  if (ActorState* st = state_of(c, a->id)) {
    st->temp_goal_pos = *found;
    st->temp_goal_kind = TemporaryGoalKind::Plain;
    st->temp_goal_start = c.s.time;
  }
  return int_value(1);
}

// ---- Sight and combat.

Out b_cansee(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  auto t = c.ent(0);
  return int_value(t && sees(c.s, a->id, *t));
}
Out b_canshoot(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  auto t = vm::value_entity_id(c.vm, field(c, a->obj, "enemy"));
  // The answer rests on the stored sight result towards the enemy field alone; weapon and range
  // play no part.
  return int_value(t && sees(c.s, a->id, *t));
}
Out b_isknownenemyinradius(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  auto t = vm::value_entity_id(c.vm, field(c, a->obj, "enemy"));
  const LevelEntity* e = t ? level_entity_record(c.s, *t) : nullptr;
  return int_value(e && sees(c.s, a->id, *t) && distance3(e->origin, c.vec(0)) <= c.num(1));
}
Out b_issuppressed(Call& c) {
  auto a = actor(c);
  if (!a) return int_value(0);
  ScriptValue ig = field(c, a->obj, "ignoresuppression");
  // Script truth rules: zero and empty text mean false, undefined means false, and a defined value
  // of any other type means true.
  bool ignore = !ig.is_undefined();
  if (ig.is(ValueTag::Int)) ignore = ig.as_int() != 0;
  else if (ig.is(ValueTag::Float)) ignore = ig.as_float() != 0;
  else if (ig.is_text()) ignore = !ig.text().empty();
  auto it = c.s.suppressed_until.find(a->id);
  // An entry can outlast its suppression, so its presence is not enough: the end time must still
  // lie ahead, and equality counts as over.
  return int_value(!ignore && it != c.s.suppressed_until.end() && it->second > c.s.time);
}
Out b_geteye(Call& c) {
  auto a = actor(c);
  if (!a || !a->rec) return undef();
  return vec_value({a->rec->origin[0], a->rec->origin[1], a->rec->origin[2] + 60});
}
Out b_getmotionangle(Call& c) {
  auto a = actor(c);
  if (!a) return float_value(0);
  ActorState* st = state_of(c, a->id);
  if (!st || !st->motion_yaw || !a->rec) return float_value(0);
  // Wraps the difference into [-180, 180). For motion 350 and facing 10, 340 + 540 = 880, the
  // remainder is 160, and the result is -20. fmod keeps the sign of its input, hence the
  // correction for negatives.
  float d = std::fmod(*st->motion_yaw - a->rec->angles[1] + 540.0f, 360.0f);
  if (d < 0) d += 360;
  return float_value(d - 180);
}

// Works out target, aim point and accuracy, then queues a request; the shot itself is not carried
// out here. With no aim point nothing is queued.
Out b_shoot(Call& c) {
  auto a = actor(c);
  if (!a) return undef();
  std::optional<std::uint64_t> target;
  std::optional<Vec3> shootent_origin;
  bool usable_shootent = false;
  if (auto se = vm::value_entity_id(c.vm, field(c, a->obj, "shootent")))
    if (const LevelEntity* r = level_entity_record(c.s, *se)) {
      usable_shootent = true;
      target = *se;
      shootent_origin = r->origin;
      // When shootent is attached to a sentient parent, the parent becomes the target while the
      // aim stays on the origin of shootent.
      if (r->link)
        if (const LevelEntity* p = level_entity_record(c.s, r->link->parent); p && is_sentient(p->kind))
          target = p->id;
    }
  std::optional<Vec3> enemy_origin;
  if (!usable_shootent)
    if (auto en = vm::value_entity_id(c.vm, field(c, a->obj, "enemy"))) {
      target = *en;
      if (const LevelEntity* r = level_entity_record(c.s, *en)) enemy_origin = r->origin;
    }
  std::optional<Vec3> at;
  bool from_target = false, from_shootpos = false;
  // Order of preference for the aim point: the explicit argument, shootpos if there is no usable
  // shootent, the origin of shootent, then the enemy's origin raised by 48.
  if (auto p = c.vec_opt(1)) {
    at = *p;
  } else if (auto sp = vec_field(c, a->obj, "shootpos"); sp && !usable_shootent) {
    at = *sp;
    from_shootpos = true;
  } else if (shootent_origin) {
    at = *shootent_origin;
    from_target = true;
  } else if (enemy_origin) {
    at = Vec3{(*enemy_origin)[0], (*enemy_origin)[1], (*enemy_origin)[2] + 48};
    from_target = true;
  }
  if (!at) return undef();
  float attacker_acc = 1;
  // The target's attackeraccuracy scales the shooter's own accuracy and the optional argument. For
  // 0.5, 0.8 and 0.5 the result is 0.2. Aiming at shootpos leaves the target's factor at 1.
  if (!from_shootpos && target)
    if (auto o = vm::vm_entity_object(c.vm, *target)) attacker_acc = num_field(c, *o, "attackeraccuracy", 1);
  float acc = attacker_acc * num_field(c, a->obj, "accuracy", 1);
  if (auto f = c.num_opt(0)) acc *= *f;
  // The request names a target only if the aim point came from it and fewer than two arguments
  // were passed. A second argument drops the target even when it is not a vector.
  const std::optional<std::uint64_t> req_target =
      (c.args.size() < 2 && from_target) ? target : std::nullopt;
  c.s.requests.push_back(
      req::Shoot{a->id, req_target, *at, vm_value_to_text(field(c, a->obj, "weapon")), acc});
  return undef();
}

// Checks whether a throw is possible and stores its start and velocity for throwgrenade. Argument
// 2 is the target position in one form and the random spread around the enemy in the other.
Out grenade_throw(Call& c, bool at_pos) {
  auto a = actor(c);
  if (!a || !a->rec) return undef();
  const Vec3 hand = c.vec(0);
  // The hand offset is added along world axes and is not turned by the actor's angles.
  const Vec3 S = {a->rec->origin[0] + hand[0], a->rec->origin[1] + hand[1], a->rec->origin[2] + hand[2]};
  Vec3 T{};
  if (at_pos) {
    T = c.vec(2);
  } else {
    const LevelEntity* en = enemy_rec(c, a->obj);
    if (!en) return undef();
    const double dir = unit_random(c.vm) * 2 * std::numbers::pi;
    const float spread = std::max(c.num(2), 0.0f);
    const double dist = unit_random(c.vm) * spread;
    T = {en->origin[0] + static_cast<float>(std::cos(dir) * dist), en->origin[1] + static_cast<float>(std::sin(dir) * dist),
         en->origin[2]};
  }
  const float d = horizontal_distance(S, T);
  // The lower bound also keeps the flight time above zero for the divisions below.
  if (d < 200 || d > 1250) return undef();
  const float dz = T[2] - S[2];
  // Flight time grows with the square root of the straight distance. At d = 400 and dz = 0 it is
  // sqrt(2 * 400 / 800) = 1 second.
  float t = std::sqrt(2 * std::sqrt(d * d + dz * dz) / 800);
  const std::string method = c.arg(1) && c.arg(1)->is_text() ? std::string(c.arg(1)->text().view()) : "";
  if (method == "min time") t *= 0.8f;
  else if (method == "max time") t *= 1.3f;
  // The 400 * t * t term makes up for the fall during flight under an acceleration of 800. For d =
  // 400, dz = 0 and t = 1, both horizontal and vertical speed are 400, about 566 in total and
  // within the limit.
  const Vec3 v = {(T[0] - S[0]) / t, (T[1] - S[1]) / t, (dz + 400 * t * t) / t};
  if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) > 1100) return undef();
  c.s.grenade_throws[a->id] = {S, v};
  return vec_value(v);
}
Out b_checkgrenadethrowpos(Call& c) { return grenade_throw(c, true); }
Out b_checkgrenadethrow(Call& c) { return grenade_throw(c, false); }
Out b_throwgrenade(Call& c) {
  auto a = actor(c);
  if (!a) return undef();
  auto it = c.s.grenade_throws.find(a->id);
  if (it == c.s.grenade_throws.end()) return undef();
  // Start and velocity are copied out because erasing ends the life of the stored entry. Removing
  // it means each successful check allows one throw.
  const auto [S, v] = it->second;
  c.s.grenade_throws.erase(it);
  level_forward_call(c.s, a->id, "throwgrenade",
                     std::vector<ScriptValue>{ScriptValue::of_vector(S[0], S[1], S[2]), ScriptValue::of_vector(v[0], v[1], v[2])});
  return undef();
}

// ---- Animation builtins.

AnimSlot new_slot(const std::string& name, const std::optional<AnimInfo>& info, double now) {
  AnimSlot s;
  s.name = name;
  // Without info the slot still gets its name and start time, and the other fields keep their
  // defaults.
  if (info) {
    s.notetracks = info->notetracks;
    s.length = info->length;
    s.looping = info->looping;
    s.delta = info->delta;
    s.no_root = info->no_root;
  }
  s.start_time = now;
  return s;
}

// One handler for twelve builtins. It reads the variant from the name it was called by, which
// decides the argument positions and whether a running animation starts over.
Out b_setanim(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  const std::string_view n = c.name;
  const bool flagged = n.starts_with("setflagged"), knoball = n.find("knoball") != std::string_view::npos;
  const bool restart = n.find("restart") != std::string_view::npos, knob = n.find("knob") != std::string_view::npos;
  // A flagged name puts the notify text first, and knoball adds an argument after the animation.
  // setanim therefore reads animation, weight and rate at 0, 1 and 3, and setflaggedanimknoball at
  // 1, 3 and 5.
  const std::size_t at = flagged ? 1 : 0, kb = knoball ? 1 : 0;
  const std::string anim = c.anim_name(at);
  const float weight = c.num(at + kb + 1, 1), rate = c.num(at + kb + 3, 1);
  // A weight of zero or less does not stop anything; the current slots stay as they are.
  if (weight <= 0 || anim.empty()) return undef();
  auto info = c.s.anim_source->info(anim);
  std::optional<std::string> notify;
  if (flagged) notify = c.arg(0) && c.arg(0)->is_text() ? std::string(c.arg(0)->text().view()) : std::string();
  // With actor_think on, an animation without info never takes over a slot. A flagged call can
  // still redirect the notify of the unscripted animation already playing.
  if (!info && c.s.actor_think) {
    if (flagged && e->anim && !e->anim->scripted) e->anim->notify = notify;
    return undef();
  }
  if (c.s.actor_think && !flagged && !knob && weight < 0.5f) return undef();
  std::optional<AnimSlot>* slot = &e->anim;
  // Secondary animations go to the second slot. An unfinished scripted animation keeps the first
  // one: actors ignore the new animation, and other entities play it in the second slot.
  if (info && info->secondary) {
    slot = &e->anim2;
  } else if (e->anim && e->anim->scripted && !e->anim->ended && e->anim->name != anim) {
    if (e->kind == EntityKind::Actor) return undef();
    slot = &e->anim2;
  }
  if (*slot && (*slot)->name == anim && !restart) {
    AnimSlot& s = **slot;
    // The same animation carries on from where it is, so at 0.4 it continues from 0.4 at the new
    // rate. The fraction must be taken before start_time and rate change, since it is worked out
    // from the slot's old values.
    s.start_fraction = anim_play_fraction(s, c.s.time);
    s.start_time = c.s.time;
    s.rate = rate;
    if (flagged) s.notify = notify;
    return undef();
  }
  AnimSlot s = new_slot(anim, info, c.s.time);
  s.notify = notify;
  s.rate = rate;
  *slot = std::move(s);
  return undef();
}
// Passes the call on and leaves the animation slots untouched.
Out b_setanimlimited(Call& c) {
  if (!c.self_rec()) return undef();
  c.forward();
  return undef();
}
Out b_animscripted(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e) return undef();
  const std::uint64_t id = e->id;
  if (ActorState* st = state_of(c, id); st && st->mode != "scripted") {
    st->mode = "scripted";
    notify_entity(c.vm, id, "killanimscript");
    // The pointer is fetched again because the record may have changed or gone during the notify.
    e = c.self_rec();
    if (!e) return undef();
  }
  const std::string anim = c.anim_name(3);
  auto info = c.s.anim_source->info(anim);
  Vec3 origin = c.vec(1), angles = c.vec(2);
  bool relative = false;
  // For a linked entity the start pose is stored relative to the parent, or to its tag if one is
  // set, and relative marks it as such.
  if (e->link)
    if (const LevelEntity* p = level_entity_record(c.s, e->link->parent)) {
      auto [ppos, pang] = e->link_tag ? level_tag_world_origin(*p, *e->link_tag) : std::pair{p->origin, p->angles};
      const Axes3 ax = level_angles_to_axes(pang);
      // With the parent at (100, 0, 0) and yaw 90, a world origin of (100, 50, 0) gives d = (0,
      // 50, 0) and a local origin of (50, 0, 0). The right component is negated because the local
      // y axis points left.
      const Vec3 d = {origin[0] - ppos[0], origin[1] - ppos[1], origin[2] - ppos[2]};
      // The inverse of the parent's rotation: components along its axes.
      origin = {d[0] * ax.forward[0] + d[1] * ax.forward[1] + d[2] * ax.forward[2],
                -(d[0] * ax.right[0] + d[1] * ax.right[1] + d[2] * ax.right[2]),
                d[0] * ax.up[0] + d[1] * ax.up[1] + d[2] * ax.up[2]};
      angles = {angles[0] - pang[0], angles[1] - pang[1], angles[2] - pang[2]};
      relative = true;
    }
  AnimSlot s = new_slot(anim, info, c.s.time);
  s.notify = c.arg(0) && c.arg(0)->is_text() ? std::string(c.arg(0)->text().view()) : std::string();
  s.scripted = true;
  s.start_origin = origin;
  s.start_angles = angles;
  s.relative = relative;
  e->anim = std::move(s);
  // Has to follow the slot assignment, as it is given only the id and the time and must find the
  // new animation in the record.
  level_entity_anim_pose(c.s, id, c.s.time);
  return undef();
}
Out b_stopanimscripted(Call& c) {
  LevelEntity* e = c.self_rec();
  // The animation stays in its slot and only loses its protection, so a later setanim can replace
  // it. The actor's mode is not changed.
  if (e && e->anim) e->anim->scripted = false;
  return undef();
}
Out b_setanimtime(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e || !e->anim) return undef();
  AnimSlot& s = *e->anim;
  s.start_fraction = std::clamp(c.num(1), 0.0f, 1.0f);
  s.start_time = c.s.time;
  // Recounts the notes already passed. With notes at 0.2, 0.5 and 0.8 and a jump to 0.5, next_note
  // is 1, so the note at 0.5 is still to come. The count works as an index only while notetracks
  // are sorted by fraction.
  s.next_note = 0;
  for (const Notetrack& n : s.notetracks)
    if (n.fraction < s.start_fraction) ++s.next_note;
  level_entity_anim_pose(c.s, e->id, c.s.time);
  return undef();
}
Out b_getanimtime(Call& c) {
  LevelEntity* e = c.self_rec();
  // Looks at the first slot only; an animation playing in the second slot reports 0.
  if (!e || !e->anim || e->anim->name != c.anim_name(0)) return float_value(0);
  return float_value(anim_play_fraction(*e->anim, c.s.time));
}
Out b_animmode(Call& c) {
  auto id = c.self_ent();
  if (!id || !c.self_rec()) return undef();
  ActorState* st = state_of(c, *id);
  if (!st) return undef();
  const std::string mode = base::to_ascii_lower(c.text(0));
  if (mode == "none") st->anim_mode.reset();
  else st->anim_mode = mode;
  return undef();
}
Out b_orientmode(Call& c) {
  auto id = c.self_ent();
  if (!id || !c.self_rec()) return undef();
  ActorState* st = state_of(c, *id);
  if (!st) return undef();
  const std::string mode = base::to_ascii_lower(c.text(0));
  // The default is stored as an empty orient. Other modes keep the second argument as a raw script
  // value, undefined when it is absent.
  if (mode == "face default") st->orient.reset();
  else st->orient = std::pair{mode, c.arg(1) ? *c.arg(1) : ScriptValue()};
  return undef();
}
Out b_animcustom(Call& c) {
  LevelEntity* e = c.self_rec();
  if (!e || e->kind != EntityKind::Actor) return undef();
  auto obj = vm::vm_entity_object(c.vm, e->id);
  const ScriptValue* f = c.arg(0);
  if (!obj || !f || !f->is(ValueTag::Func)) {
    // An undefined or absent argument is ignored quietly; only a defined value of the wrong type
    // is reported.
    if (f && !f->is_undefined() && !f->is(ValueTag::Func)) c.wrong(0, "a function");
    return undef();
  }
  // The id is copied before the notify so that the record pointer is not needed after it.
  const std::uint64_t id = e->id;
  vm::vm_notify(c.vm, *obj, "killanimscript", {});
  // Creates the actor state if there is none, unlike the lookups through state_of.
  ActorState& st = c.s.actors[id];
  st.mode = "custom";
  st.custom_thread = f->func();
  st.anim_mode.reset();
  st.orient.reset();
  // Started last, after the mode is set and the old overrides are cleared. Clearing them
  // afterwards could wipe an animmode or orientmode set by the function itself.
  vm::vm_thread_function(c.vm, f->func(), ScriptValue::of_object(*obj), {});
  return undef();
}

// Maps script names to handlers, with several names sharing one. For b_setanim the spelling
// matters: a new variant must carry the flagged, knob, knoball and restart parts that the handler
// looks for.
const BuiltinEntry kActor[] = {
    {"setgoalpos", b_setgoalpos},
    {"setgoalnode", b_setgoalnode},
    {"setgoalentity", b_setgoalentity},
    {"setgoalvolume", b_setgoalentity},
    {"setgoalvolumeauto", b_setgoalentity},
    {"usecovernode", b_usecovernode},
    {"isingoal", b_isingoal},
    {"startcoverarrival", b_startcoverarrival},
    {"findcovernode", b_findcovernode},
    {"findbestcovernode", b_findcovernode},
    {"getcovernode", b_findcovernode},
    {"findreacquirenode", b_findreacquirenode},
    {"getreacquirenode", b_getreacquirenode},
    {"usereacquirenode", b_usereacquirenode},
    {"findreacquiredirectpath", b_findreacquiredirectpath},
    {"findreacquireproximatepath", b_findreacquireproximatepath},
    {"reacquiremove", b_reacquiremove},
    {"reacquirestep", b_reacquirestep},
    {"cansee", b_cansee},
    {"canshoot", b_canshoot},
    {"canattackenemynode", b_canshoot},
    {"isknownenemyinradius", b_isknownenemyinradius},
    {"issuppressed", b_issuppressed},
    {"geteye", b_geteye},
    {"getshootatpos", b_geteye},
    {"getmotionangle", b_getmotionangle},
    {"shoot", b_shoot},
    {"checkgrenadethrowpos", b_checkgrenadethrowpos},
    {"checkgrenadethrow", b_checkgrenadethrow},
    {"throwgrenade", b_throwgrenade},
    {"setanim", b_setanim},
    {"setanimknob", b_setanim},
    {"setanimknoball", b_setanim},
    {"setanimrestart", b_setanim},
    {"setanimknobrestart", b_setanim},
    {"setanimknoballrestart", b_setanim},
    {"setflaggedanim", b_setanim},
    {"setflaggedanimknob", b_setanim},
    {"setflaggedanimknoball", b_setanim},
    {"setflaggedanimrestart", b_setanim},
    {"setflaggedanimknobrestart", b_setanim},
    {"setflaggedanimknoballrestart", b_setanim},
    {"setanimlimited", b_setanimlimited},
    {"setanimknoblimited", b_setanimlimited},
    {"setanimknoblimitedrestart", b_setanimlimited},
    {"setflaggedanimlimited", b_setanimlimited},
    {"animscripted", b_animscripted},
    {"stopanimscripted", b_stopanimscripted},
    {"setanimtime", b_setanimtime},
    {"getanimtime", b_getanimtime},
    {"animmode", b_animmode},
    {"orientmode", b_orientmode},
    {"animcustom", b_animcustom},
};

}  // namespace

// The span refers to a static table, so it stays valid for the life of the program.
std::span<const BuiltinEntry> actor_builtins() { return kActor; }

}  // namespace lsc::level
