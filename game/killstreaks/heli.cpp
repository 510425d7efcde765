/*
 * Runs a called-in attack helicopter from arrival to departure or crash. helicopter_spawn turns
 * queued calls into entities, and from then on the Helicopter component holds the state that the
 * damage, flight and weapon systems share. Its phase decides who may act: damage is taken and
 * weapons fire only while on station, and flight carries it through leaving or crashing. Most
 * rules sit in functions that take the component and plain values, while the systems feed them
 * from the world and carry out the results. Route, speed and model figures are in map inches or
 * miles per hour and are converted to engine metres through kIn where they are used.
 */
#include "game/killstreaks/heli.hpp"
#include "game/killcam/streak_gun.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/debug_text.hpp"
#include "base/number.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/fx.hpp"
#include "game/killstreaks/heli_vehicle.hpp"
#include "game/models/units.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/offhand_icons.hpp"
#include "game/weapons/shot.hpp"
#include "game/state/match_random.hpp"

namespace killstreaks::helicopter {
namespace {

constexpr std::string_view kLog = "tarnwick::killstreaks::helicopter";
constexpr float kIn = 0.0254f;
constexpr float kMph = 17.6f;  // mph to in/s

// Entry 0 serves team 0 and entry 1 team 1, as heli_model picks them. Offsets are in the model's
// own map axes and must go through model_offset before they are added to an engine position; the
// capsule radii are in inches and are scaled by kIn at spawn.
const killstreaks::helicopter::HeliModel kModels[2] = {
    {"vehicle_cobra_helicopter_fly", "mp_cobra_helicopter", "cobra", "cobra_ffar_mp",
     {150, 0, -115}, {-120, 0, -110}, 42,
     {-120, 0, -95}, {-350, 0, -70}, 20,
     {201.95f, 0.69f, -148.6f}, {-132.5f, 18.9f, -93}, {-357.3f, -7.4f, -60.7f}, {20.9f, -39.6f, -135.9f}},
    {"vehicle_mi24p_hind_desert", "mp_hind_helicopter", "hind", "hind_ffar_mp",
     {200, 0, -80}, {-80, 0, -60}, 60,
     {-80, 0, -40}, {-400, 0, 0}, 25,
     {250.5f, 0.14f, -130}, {24.2f, 31.6f, -29.3f}, {-385.3f, 24.2f, 24.3f}, {-6, -103.7f, -87.9f}},
};

// Difference wrapped into [-π, π).
float wrap_angle(float a) {
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  a = std::fmod(a + std::numbers::pi_v<float>, two_pi);
  // fmod keeps the sign of its first argument, so a negative remainder is moved up one turn. An
  // input of -200 degrees becomes -20, then 340, and returns 160; 270 degrees returns -90.
  if (a < 0) a += two_pi;
  return a - std::numbers::pi_v<float>;
}

// Models face +x, so a heading of zero looks along +x and a yaw turns that about +y.
glm::vec3 forward_of(const eng::Transform& tf) { return tf.rotation * glm::vec3(1, 0, 0); }

// Map inches (x, y, z) of an engine point, each rounded, as "(x.0, y.0, z.0)".
std::string map_point_text(glm::vec3 p) {
  // Map z is up, which is engine y, and map y is engine -z. One metre along x prints as 39.0.
  return fmt::format("({:.1f}, {:.1f}, {:.1f})", std::round(p.x / kIn), std::round(-p.z / kIn), std::round(p.y / kIn));
}

std::string optional_name(const eng::World& world, std::optional<eng::Entity> e) {
  // The entity may have been despawned since its id was stored, so it is checked for life before
  // the component is read.
  const combat::Pawn* p = e && world.is_alive(*e) ? world.get<combat::Pawn>(*e) : nullptr;
  return p ? fmt::format("Some({})", base::debug_quote(p->name)) : "None";
}

// A weapon counts as a streak's when the display name lookup gives back something other than the
// string it was handed.
bool is_streak_weapon(std::string_view weapon) { return combat::killstreak_display_name(weapon) != weapon; }

void play_attached(eng::World& world, std::string name, eng::Entity at) {
  // The request names an entity and no world point, the reverse of play_at.
  world.resource_mut<audio::Sfx>().requests.push_back({std::move(name), std::nullopt, at, 1.0f, 1.0f, false});
}
void play_at(eng::World& world, std::string_view name, glm::vec3 at) {
  world.resource_mut<audio::Sfx>().play(name, at);
}
// Effects are only queued while the effect service runs.
void effect_on(eng::World& world, std::string_view name, eng::Entity at) {
  if (world.has_resource<fx::FxState>()) fx::fx_queue_play(world, name, fx::AttachedPlacement{at});
}

// Owner team and id are filled in together or not at all. on_side relies on this: it tests the
// team alone before it reads the id.
Side side_of(const eng::World& world, const killstreaks::helicopter::Helicopter& h) {
  Side s;
  s.heli_team = h.team;
  s.ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  if (world.is_alive(h.owner))
    if (const auto* p = world.get<combat::Pawn>(h.owner)) {
      s.owner_team = static_cast<std::uint8_t>(p->team);
      s.owner_id = p->id;
    }
  return s;
}

}  // namespace

const killstreaks::helicopter::HeliModel& heli_model(bool axis) { return kModels[axis ? 1 : 0]; }

glm::vec3 model_offset(const killstreaks::helicopter::Offset& o) { return models::game_pos_to_engine(o.x, o.y, o.z); }

// Draws from the match's shared random source, so adding or dropping a draw here shifts the values
// that later users of that source get.
float heli_uniform(eng::World& world) { return state::match_random(world).unit(); }

// Gives a helicopter that hovers at its start node, with no leg under way. The two smoke anchors
// are not set here, so the caller must fill them in before the helicopter reaches the flight and
// damage systems.
killstreaks::helicopter::Helicopter new_helicopter(const HeliNode& start, std::size_t start_index, eng::Entity owner, bool axis, float now) {
  killstreaks::helicopter::Helicopter h;
  h.movement = {};
  h.pause = {};
  h.route_node = start_index;
  // The first leg begins two seconds after arrival; until then the route step in fly_helicopter
  // does nothing.
  h.route_resume_at = now + 2.0f;
  h.route = killstreaks::helicopter::kRouteStart;
  h.owner = owner;
  h.phase = killstreaks::helicopter::kOnStation;
  h.model = &heli_model(axis);
  h.yaw = start.yaw;
  h.next_scan = now;
  // The cannon starts pointing along the heading: this is +x turned by the yaw about +y, and it is
  // a unit vector as turn_towards needs.
  h.aim = glm::vec3(std::cos(start.yaw), 0.0f, -std::sin(start.yaw));
  h.rockets = 3;
  h.next_reload = now + 10.0f;
  h.next_second_rocket = now;
  h.next_smoke = now;
  h.team = axis ? 1 : 0;
  return h;
}

// Drops the route so that fly_helicopter cannot replace the exit with another node, then flies
// straight at the target. Reaching it in this phase is what reports the helicopter as gone.
void start_leaving(killstreaks::helicopter::Helicopter& h, std::span<const glm::vec3> exits, glm::vec3 position, const Uniform& uniform) {
  h.phase = killstreaks::helicopter::kLeaving;
  h.route = killstreaks::helicopter::kRouteNone;
  h.pause = {};
  h.hold_yaw.reset();
  h.movement = {killstreaks::helicopter::Movement::Kind::ToPoint, 0};
  if (exits.empty()) {
    // With no exit points it climbs straight up by 8000 inches.
    h.target = position + glm::vec3(0.0f, 203.2f, 0.0f);
  } else {
    // The clamp covers a draw of exactly 1. With 4 exits, 0.6 gives 2.4 and so index 2, while 1.0
    // would give 4, one past the end, and is brought back to 3.
    const auto i = std::min(static_cast<std::size_t>(uniform() * static_cast<float>(exits.size())), exits.size() - 1);
    h.target = exits[i];
  }
  // In inches per second: 100 mph, gained at 45 mph a second.
  h.max_speed = 1760.0f;
  h.accel = 792.0f;
  h.stop_at_target = true;
}

glm::quat heli_attitude(float yaw, glm::vec3 v, float old_yaw, float dt) {
  // Speed along the heading in inches per second, found by projecting the velocity onto the
  // forward direction. Sideways drift adds nothing, and flying backwards makes it negative, which
  // lifts the nose.
  const float f = (std::cos(yaw) * v.x - std::sin(yaw) * v.z) / kIn;
  // Ten degrees of nose-down for each 60 mph (1056 in/s), so 30 mph gives 5 degrees, capped at 30.
  const float pitch = std::clamp(f / 1056.0f * 10.0f, -30.0f, 30.0f);
  // The difference is taken without wrapping, so both yaws must come from the same running angle;
  // fly_helicopter adds to its yaw and does not wrap it. A turn of 75 degrees a second banks 18.75
  // degrees. The floor on dt avoids dividing by zero when time stands still.
  const float rate = glm::degrees(yaw - old_yaw) / std::max(dt, 0.0001f);
  const float roll = std::clamp(0.25f * rate, -30.0f, 30.0f);
  // Heading about up; the nose down about the body's lateral axis (+z, to
  // the right of +x forward); a left turn (yaw growing) lowers the left side.
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(-pitch), glm::vec3(0, 0, 1)) *
         glm::angleAxis(glm::radians(-roll), glm::vec3(1, 0, 0));
}

// Gives the smoke puffs due now, at most one set per tenth of a second. The body shows the worst
// state that applies, with burning ahead of both damage levels, and a helicopter that was shot
// down trails from the tail as well.
std::vector<Trail> damage_trails(killstreaks::helicopter::Helicopter& h, float now) {
  std::vector<Trail> out;
  if (now < h.next_smoke) return out;
  h.next_smoke = now + 0.1f;
  if (h.burning)
    out.push_back({"fire/fire_smoke_trail_L", h.body_anchor});
  else if (h.damage >= killstreaks::helicopter::kBadlyDamagedAt)
    out.push_back({"smoke/smoke_trail_black_heli", h.body_anchor});
  else if (h.damage >= killstreaks::helicopter::kDamagedAt)
    out.push_back({"smoke/smoke_trail_white_heli", h.body_anchor});
  if (h.shot_down) out.push_back({"smoke/smoke_trail_white_heli", h.tail_anchor});
  return out;
}

FlightOutcome fly_helicopter(killstreaks::helicopter::Helicopter& h, eng::Transform& tf, const HeliPaths& paths, float now, float dt,
                             const Uniform& uniform) {
  // One frame of flight, in an order that matters: the route picks a leg, a finished pause is
  // cleared, the body is steered and moved, arrival is tested at the new position, and then
  // heading and smoke follow. Starting the next leg before steering means that passing through a
  // node costs no frame of idle braking. The two early returns leave the remaining steps undone,
  // as the entity is about to be removed.
  FlightOutcome out;
  const auto valid = [&](std::size_t i) { return i < paths.nodes.size(); };

  // Route advance.
  if (h.route != killstreaks::helicopter::kRouteNone && now >= h.route_resume_at && h.pause.kind == killstreaks::helicopter::Pause::Kind::None &&
      h.movement.kind != killstreaks::helicopter::Movement::Kind::ToNode) {
    // route_node is the node last reached, and the leg goes to its successor.
    const std::size_t c = h.route_node;
    const std::optional<std::size_t> next = valid(c) ? paths.nodes[c].next : std::nullopt;
    if (!next || !valid(*next)) {
      // Running out of nodes on the crash route is the moment of impact.
      if (h.route == killstreaks::helicopter::kRouteCrash) {
        out.explode = true;
        return out;
      }
      // At the end of the path it hovers for two seconds facing the way the last node does; the
      // pause's end below then sends it to the loop or away.
      h.hold_yaw = valid(c) ? std::optional<float>(paths.nodes[c].yaw) : std::nullopt;
      h.route = killstreaks::helicopter::kRouteNone;
      h.pause = {killstreaks::helicopter::Pause::Kind::AtEnd, now + 2.0f};
    } else {
      const HeliNode& from = paths.nodes[c];
      const HeliNode& n = paths.nodes[*next];
      float airspeed, accel;
      // The speed comes from the node being left, not the one ahead. Without one, the leg gets 30
      // to 50 mph and 15 to 30 mph a second at random.
      if (from.speed) {
        airspeed = from.speed->first;
        accel = from.speed->second;
      } else {
        airspeed = 30.0f + 20.0f * uniform();
        accel = 15.0f + 15.0f * uniform();
      }
      // A node with a delay makes an undamaged helicopter stop and face the node's way. Once
      // damaged it flies on through, unless the path ends there.
      if (n.delay) {
        h.stop_at_target = !n.next || h.damage < killstreaks::helicopter::kDamagedAt;
        h.hold_yaw = h.damage < killstreaks::helicopter::kDamagedAt ? std::optional<float>(n.yaw) : std::nullopt;
      } else {
        h.stop_at_target = !n.next;
        h.hold_yaw.reset();
      }
      h.movement = {killstreaks::helicopter::Movement::Kind::ToNode, *next};
      // Aims 30 inches above the node.
      h.target = n.position + glm::vec3(0.0f, 0.762f, 0.0f);
      h.max_speed = airspeed * kMph;
      h.accel = accel * kMph;
    }
  }

  // Pause end.
  if (h.pause.kind != killstreaks::helicopter::Pause::Kind::None && now >= h.pause.until) {
    // The kind is read before the pause is cleared. A wait at a node needs no more than the
    // clearing, as the route step picks the next leg on a later frame.
    const bool at_end = h.pause.kind == killstreaks::helicopter::Pause::Kind::AtEnd;
    h.pause = {};
    if (at_end) {
      // Tells helicopter_damage that the loop has begun, so that reaching the damaged level later
      // does not restart it.
      h.loop_started = true;
      if (!paths.loop_starts.empty()) {
        h.route_node = paths.loop_starts.front();
        h.route_resume_at = now + 2.0f;
        h.route = killstreaks::helicopter::kRouteLoop;
        if (h.movement.kind != killstreaks::helicopter::Movement::Kind::Idle) h.movement = {killstreaks::helicopter::Movement::Kind::ToPoint, 0};
      } else {
        start_leaving(h, paths.leave_points, tf.translation, uniform);
      }
    }
  }

  // Steering.
  {
    // These values apply when there is no movement: the wanted velocity is zero and the helicopter
    // brakes at up to three times 25 mph a second.
    float d = 0, speed = 0, accel = 11.176f;
    glm::vec3 wanted(0.0f);
    if (h.movement.kind != killstreaks::helicopter::Movement::Kind::Idle) {
      const glm::vec3 to = h.target - tf.translation;
      d = glm::length(to);
      speed = h.max_speed * kIn;
      accel = h.accel * kIn;
      if (h.stop_at_target) {
        // The highest speed from which it can still stop within distance d, from v squared = 2ad.
        // At 20 mph a second (8.94 m/s²) and 10 m to go that is about 13.4 m/s, and it falls to
        // zero at the target.
        const float root = std::sqrt(2.0f * accel * d);
        if (!std::isnan(root)) speed = std::min(speed, root);
      }
      // Exactly on the target there is no direction to normalize, so the wanted velocity stays
      // zero.
      if (d > 0) wanted = to / d * speed;
    }
    const glm::vec3 diff = wanted - h.velocity;
    const float gap = glm::length(diff);
    // The velocity vector may change by this much in a frame, turns included. With the idle value
    // of 11.176 and a frame of 0.05 s that is about 1.68 m/s.
    const float step = 3.0f * accel * dt;
    // A gap smaller than the step is closed outright, so the velocity does not swing past what is
    // wanted. The tiny-gap test also keeps the division below away from zero.
    if (gap <= step || gap < 0.0001f || !std::isfinite(gap))
      h.velocity = wanted;
    else
      h.velocity += diff / gap * step;
    tf.translation += h.velocity * dt;
  }

  // Arrival.
  if (h.movement.kind != killstreaks::helicopter::Movement::Kind::Idle) {
    const float dist = glm::distance(h.target, tf.translation);
    const float speed = glm::length(h.velocity);
    // A stopping leg must be within 16 inches and slower than 40 in/s. A leg that flies through
    // counts as reached from 256 inches away, so the turn to the next node starts early and cuts
    // the corner.
    const bool reached =
        h.stop_at_target ? (dist < 16.0f * kIn && speed < 40.0f * kIn) : dist < 256.0f * kIn;
    if (reached) {
      // The leg is copied because the movement is cleared first, and start_leaving further down
      // may set a new one.
      const killstreaks::helicopter::Movement leg = h.movement;
      h.movement = {};
      if (h.phase == killstreaks::helicopter::kLeaving) {
        out.gone = true;
        return out;
      }
      // Reaching a plain point changes no route state: the helicopter just idles until
      // route_resume_at lets the route step go on from route_node.
      if (leg.kind == killstreaks::helicopter::Movement::Kind::ToNode && h.route != killstreaks::helicopter::kRouteNone && valid(leg.node)) {
        const HeliNode& n = paths.nodes[leg.node];
        // The first crash node reached sets off the second explosion, once, and turns the smoke
        // into fire from then on.
        if (h.phase == killstreaks::helicopter::kCrashing && !h.secondary_done) {
          h.secondary_done = true;
          h.burning = true;
          out.secondary = true;
        }
        // The wait depends on having really stopped here, so a damaged helicopter that flew
        // through gets none. A last node gets none either, since the end of the path brings its
        // own pause.
        if (h.stop_at_target && n.next && n.delay) h.pause = {killstreaks::helicopter::Pause::Kind::AtNode, now + *n.delay};
        // Entering the loop sets route_node to its start without arriving there, so an arrival at
        // that spot means a full circuit. Positions are compared and not indices, so a separate
        // node at the same place counts too.
        if (h.route != killstreaks::helicopter::kRouteCrash)
          for (std::size_t l : paths.loop_starts)
            if (valid(l) && paths.nodes[l].position == n.position) {
              h.laps += 1;
              break;
            }
        // While no lap is counted the route goes on. One lap ends the visit, but a crashing
        // helicopter keeps to its crash path whatever the count.
        if (h.laps == 0 || h.phase != killstreaks::helicopter::kOnStation)
          h.route_node = leg.node;
        else
          start_leaving(h, paths.leave_points, tf.translation, uniform);
      }
    }
  }

  // Heading and attitude.
  const float old_yaw = h.yaw;
  if (h.phase == killstreaks::helicopter::kCrashing) {
    // A steady spin of 162 degrees a second, which takes the bank in heli_attitude to its 30
    // degree cap.
    h.yaw += 2.8274333f * dt;
  } else {
    const float horizontal = std::hypot(h.velocity.x, h.velocity.z);
    std::optional<float> wanted;
    // A held heading applies below 200 in/s, so the helicopter turns to it as it slows. Otherwise
    // it faces its travel above 60 in/s, and slower than that it keeps its yaw, as the direction
    // of a tiny velocity means little.
    if (h.hold_yaw && horizontal < 5.08f)
      wanted = h.hold_yaw;
    else if (horizontal > 1.524f)
      wanted = std::atan2(-h.velocity.z, h.velocity.x);
    if (wanted) {
      // Takes the short way round: from 170 to -170 degrees the plain difference is -340 and the
      // wrapped one 20. At 75 degrees a second, a frame of 0.1 s turns 7.5 of those.
      const float diff = wrap_angle(*wanted - h.yaw);
      const float most = 1.3089969f * dt;
      h.yaw += std::clamp(diff, -most, most);
    }
  }
  tf.rotation = heli_attitude(h.yaw, h.velocity, old_yaw, dt);

  // Smoke and crash timers.
  out.trails = damage_trails(h, now);
  if (h.phase == killstreaks::helicopter::kCrashing) {
    const float t = now - h.shot_down_at;
    // True on the one frame that crosses a quarter of a second. With frames of 0.1 s, t = 0.3
    // passes because the frame before was at 0.2, and t = 0.4 does not.
    if (t >= 0.25f && t - dt < 0.25f) out.dying_sounds = true;
    // Ends a crash that has no path to follow; with a path, the explosion comes from the route
    // step instead.
    if (h.route == killstreaks::helicopter::kRouteNone && t > 2.0f) out.explode = true;
  }
  return out;
}

// Without an owner to go by, the helicopter's own team decides. In free-for-all the owner alone is
// on its side, whatever team a pawn carries; otherwise it is the owner's present team.
bool on_side(const Side& side, std::uint8_t team, std::uint32_t id) {
  if (!side.owner_team) return team == side.heli_team;
  return side.ffa ? id == *side.owner_id : team == *side.owner_team;
}

std::vector<std::pair<eng::Entity, float>> rank_targets(std::span<const Candidate> candidates, const Side& side,
                                                        float now, std::optional<eng::Entity> last_attacker,
                                                        const std::unordered_map<eng::Entity, float>& penalties) {
  // Drops pawns that may not be shot at, then scores the rest. At 1750 inches a pawn gets 50
  // points; as last attacker it has 150, with a counter of 2 it has 230, and a penalty of 100
  // leaves 130.
  std::vector<std::pair<eng::Entity, float>> out;
  for (const Candidate& c : candidates) {
    if (c.dead || c.is_owner || on_side(side, c.team, c.id)) continue;
    const float inches = c.distance / kIn;
    // Written as a negated test so that a distance that is not a number is dropped too.
    if (!(inches <= 3500.0f)) continue;
    // A pawn must have been seen alive for more than five seconds, which spares those who have
    // just spawned.
    if (!c.alive_since || !(now - *c.alive_since > 5.0f)) continue;
    if (!c.visible) continue;
    float score = (3500.0f - inches) / 3500.0f * 100.0f;
    if (last_attacker && *last_attacker == c.pawn) score += 100.0f;
    score += 40.0f * static_cast<float>(c.counter);
    if (auto it = penalties.find(c.pawn); it != penalties.end()) score -= it->second;
    // The floor keeps a heavily penalized pawn on the list, so it is still chosen when there is
    // nobody better.
    out.emplace_back(c.pawn, std::max(score, 1.0f));
  }
  // Equal scores keep the order of the candidates, so a tie does not reorder from the sort itself.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    // Highest first on the floats' total order.
    const auto key = [](float f) {
      // Read as an integer, the bits of positive floats sort by value. Unlike a plain comparison
      // this also gives a NaN a fixed place, and the sort needs a consistent order.
      std::int32_t i;
      std::memcpy(&i, &f, 4);
      return i < 0 ? ~(i & 0x7FFFFFFF) : i;  // negative floats flip below the positives
    };
    return key(a.second) > key(b.second);
  });
  return out;
}

float sight_fraction(const eng::physics::SpatialQuery& spatial, glm::vec3 origin, glm::vec3 feet, glm::vec3 eye) {
  // Samples 8 inches above the feet, the middle and the eye, so the result is 0, 1/3, 2/3 or 1.
  // Callers compare with 0.5, which means two of the three must be clear.
  const glm::vec3 points[3] = {feet + glm::vec3(0.0f, 0.2032f, 0.0f), (feet + eye) * 0.5f, eye};
  int clear = 0;
  for (const glm::vec3& p : points) {
    const glm::vec3 d = p - origin;
    const float len = glm::length(d);
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    // The ray ends two inches short so that a surface right at the point does not count as cover.
    // A point closer than that is clear without a cast.
    const eng::physics::Ray ray{origin, d / len, len - 0.0508f, true};
    if (ray.max_distance <= 0.0f || !spatial.cast_ray(ray, eng::physics::QueryFilter::layers(collision::kMaskWorld)))
      clear += 1;
  }
  return static_cast<float>(clear) / 3.0f;
}

glm::vec3 turn_towards(glm::vec3 aim, glm::vec3 wanted, float max_angle) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN. Both
  // inputs must be unit length for the angle to be right.
  const float cosang = std::clamp(glm::dot(aim, wanted), -1.0f, 1.0f);
  const float angle = std::acos(cosang);
  // Close enough to finish in this step, so it lands exactly on the wanted direction and does not
  // swing past.
  if (!(angle > max_angle)) return wanted;
  // The great circle from aim towards wanted; opposite vectors turn about
  // any axis square to aim.
  glm::vec3 axis = glm::cross(aim, wanted);
  // Parallel or opposite vectors have no cross product to turn about, so a square axis is made
  // from up, or from +x when aim itself is vertical.
  if (glm::length(axis) < 1e-6f) {
    axis = glm::cross(aim, glm::vec3(0, 1, 0));
    if (glm::length(axis) < 1e-6f) axis = glm::cross(aim, glm::vec3(1, 0, 0));
  }
  return glm::normalize(glm::angleAxis(max_angle, glm::normalize(axis)) * aim);
}

glm::vec3 cannon_spread(glm::vec3 aim, float u1, float u2) {
  // The square root spreads shells evenly over the area of a one degree cone; without it they
  // would bunch in the centre. A draw of 0.25 tilts by half a degree, and u2 picks the direction
  // around the aim.
  const float tilt = std::sqrt(u1) * 0.017453292f;
  const float azimuth = 2.0f * std::numbers::pi_v<float> * u2;
  // Builds two directions square to the aim, with +x standing in for up when the aim is vertical
  // and the first cross product vanishes.
  glm::vec3 side = glm::cross(aim, glm::vec3(0, 1, 0));
  if (glm::length(side) < 1e-6f) side = glm::cross(aim, glm::vec3(1, 0, 0));
  side = glm::normalize(side);
  const glm::vec3 up = glm::normalize(glm::cross(side, aim));
  const glm::vec3 off = std::cos(azimuth) * side + std::sin(azimuth) * up;
  return glm::normalize(std::cos(tilt) * aim + std::sin(tilt) * off);
}

std::optional<float> blast_amount(glm::vec3 centre, float radius, float inner, float outer, glm::vec3 fuselage_centre,
                                  float fuselage_radius_in) {
  // Distance to the hull and not to its middle: the fuselage is treated as a ball, and a blast
  // inside it counts as zero away. A burst 192 inches from the middle of a 42 inch hull is 150
  // away.
  const float d = std::max(glm::distance(centre, fuselage_centre) / kIn - fuselage_radius_in, 0.0f);
  if (!(radius > d) || !(inner + outer > 0.0f)) return std::nullopt;
  // Falls in a straight line from inner at the hull to outer at the radius. With radius 300, inner
  // 200 and outer 50, a blast 150 away does 150 * -150 / 300 + 200 = 125.
  return d * (outer - inner) / std::max(radius, 1.0f) + inner;
}

// owner_pawn says that the hitbox belongs to a pawn, not that the pawn owns the helicopter. A
// hitbox of something else, such as another helicopter, gives 4.
std::int32_t cannon_hit_kind(bool hit_box, bool owner_pawn, combat::HitLocation part) {
  if (!hit_box) return 2;
  if (!owner_pawn) return 4;
  return part == combat::HitLocation::Head ? 1 : 0;
}

// Weapons outside this list count for 30 percent, so a bullet of 40 adds 12, until the helicopter
// reaches the damaged level. From then on every hit counts whole.
bool counts_in_full(std::string_view weapon, bool known_explosive, float damage_so_far) {
  return weapon == "blast" || known_explosive || weapons::grenade_hud_icon(weapon).has_value() ||
         is_streak_weapon(weapon) || damage_so_far >= killstreaks::helicopter::kDamagedAt;
}

// ---- systems ----------------------------------------------------------------

void helicopter_spawn(eng::World& world) {
  auto& calls = world.resource_mut<Calls>();
  if (calls.list.empty()) return;
  // The calls are taken out of the resource up front, so one that is dropped below is not tried
  // again on the next run.
  std::vector<Call> list = std::move(calls.list);
  calls.list.clear();
  const HeliPaths* paths = &world.resource<HeliPaths>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto cmd = world.commands();
  for (const Call& call : list) {
    if (paths->starts.empty()) continue;  // dropped without a message
    const auto pick = std::min(static_cast<std::size_t>(heli_uniform(world) * static_cast<float>(paths->starts.size())),
                               paths->starts.size() - 1);
    const std::size_t start = paths->starts[pick];
    if (start >= paths->nodes.size()) continue;
    const HeliNode& node = paths->nodes[start];
    const killstreaks::helicopter::HeliModel& model = heli_model(call.team != 0);
    // The anchors are spawned ahead of the helicopter because its component stores their ids; they
    // become its children once it exists.
    auto anchor = [&](const killstreaks::helicopter::Offset& o) {
      return cmd.spawn(eng::Transform::from_translation(model_offset(o)), eng::Visibility::Inherited).id();
    };
    const eng::Entity tail = anchor(model.tail_anchor);
    const eng::Entity body = anchor(model.body_anchor);
    killstreaks::helicopter::Helicopter h = new_helicopter(node, start, call.pawn, call.team != 0, now);
    h.tail_anchor = tail;
    h.body_anchor = body;
    eng::Transform tf = eng::Transform::from_translation(node.position);
    tf.rotation = glm::angleAxis(node.yaw, glm::vec3(0, 1, 0));
    const eng::Entity heli = cmd.spawn(eng::Name{"helicopter"}, std::move(h), tf, eng::Visibility::Inherited,
                                       killcam::StreakGun{call.pawn, killcam::StreakSource::Helicopter})
                                 .id();
    // The model hangs on a child entity. If none is found the helicopter still flies, fights and
    // can be hit.
    if (auto shown = streak_model_from_zone(world, model.model, eng::Transform{}))
      cmd.insert(*shown, eng::ChildOf{heli});
    cmd.insert(tail, eng::ChildOf{heli});
    cmd.insert(body, eng::ChildOf{heli});
    // Hit capsules: the engine's capsules lie along their local y axis, so
    // each sits at the middle of its two ends, turned onto the segment.
    auto capsule = [&](const killstreaks::helicopter::Offset& a, const killstreaks::helicopter::Offset& b, float radius) {
      const glm::vec3 pa = model_offset(a), pb = model_offset(b);
      const glm::vec3 along = pb - pa;
      const float len = glm::length(along);
      eng::Transform local = eng::Transform::from_translation((pa + pb) * 0.5f);
      // Turns the capsule's y axis onto the segment. Ends that coincide give no direction, so the
      // rotation is left as it was.
      if (len > 0.0f) local.rotation = glm::quat(glm::vec3(0, 1, 0), along / len);
      // The hitbox names the helicopter where a soldier's would name the pawn, which lets
      // helicopter_damage find hits by victim and the cannon tell the two apart.
      cmd.spawn(combat::Hitbox{heli, combat::HitLocation::Torso},
                eng::physics::Collider{eng::physics::Shape::capsule(radius * kIn, len)},
                eng::physics::CollisionLayers{combat::kHitboxLayer, eng::physics::kAllLayers}, local,
                eng::Visibility::Inherited, eng::ChildOf{heli});
    };
    capsule(model.fuselage_a, model.fuselage_b, model.fuselage_radius);
    capsule(model.tail_a, model.tail_b, model.tail_radius);
    play_attached(world, std::string(model.rotor_sound), heli);
    eng::log::info_to(kLog, "helicopter: {} in for {} from Wrenfall {}", model.model, call.team != 0 ? "Axis" : "Allies",
                      map_point_text(node.position));
  }
}

void helicopter_damage(eng::World& world) {
  struct Entry {
    eng::Entity heli;
    eng::Entity attacker;
    float amount;
    std::string weapon;
  };
  std::vector<Entry> entries;
  // World positions of the fuselage middles, gathered first so that each explosion can be measured
  // against each helicopter.
  std::vector<std::pair<eng::Entity, glm::vec3>> fuselages;
  for (auto [e, h, tf] : world.query<killstreaks::helicopter::Helicopter, eng::Transform>()) {
    const killstreaks::helicopter::HeliModel& m = h.model ? *h.model : heli_model(h.team != 0);
    const glm::vec3 mid = (model_offset(m.fuselage_a) + model_offset(m.fuselage_b)) * 0.5f;
    fuselages.emplace_back(e, tf.translation + tf.rotation * (tf.scale * mid));
  }
  // Messages are always read, so a helicopter that arrives later never sees
  // what happened before it.
  for (const combat::Damage& d : world.read<combat::Damage>())
    if (world.has<killstreaks::helicopter::Helicopter>(d.victim) && d.attacker) entries.push_back({d.victim, *d.attacker, d.amount, d.weapon});
  // Explosions are matched by distance here, under the weapon name "blast", which counts_in_full
  // accepts outright.
  for (const grenades::Exploded& x : world.read<grenades::Exploded>())
    for (const auto& [e, centre] : fuselages) {
      const killstreaks::helicopter::Helicopter* h = world.get<killstreaks::helicopter::Helicopter>(e);
      const killstreaks::helicopter::HeliModel& m = h->model ? *h->model : heli_model(h->team != 0);
      if (auto amount = blast_amount(x.position, x.radius, x.inner_damage, x.outer_damage, centre, m.fuselage_radius))
        entries.push_back({e, x.attacker, *amount, "blast"});
    }
  if (entries.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* defs = world.try_resource<weapons::ExplosiveDefs>();
  const HeliPaths empty_paths;
  const HeliPaths& paths = world.has_resource<HeliPaths>() ? world.resource<HeliPaths>() : empty_paths;
  for (const Entry& en : entries) {
    if (!world.is_alive(en.heli)) continue;
    const killstreaks::helicopter::Helicopter* hc = world.get<killstreaks::helicopter::Helicopter>(en.heli);
    // The phase is read afresh for each entry. Once one hit brings the helicopter down, the others
    // gathered in the same run are skipped, so it is shot down and reported once.
    if (!hc || hc->phase != killstreaks::helicopter::kOnStation || en.attacker == hc->owner) continue;
    const combat::Pawn* attacker = world.is_alive(en.attacker) ? world.get<combat::Pawn>(en.attacker) : nullptr;
    if (!attacker) continue;
    if (on_side(side_of(world, *hc), static_cast<std::uint8_t>(attacker->team), attacker->id)) continue;
    bool known = defs && defs->find(en.weapon);
    if (defs && !known)  // a blast's damage names its definition's label ("RPG-7")
      for (const auto& [name, def] : defs->defs) known = known || def.display_name == en.weapon;
    const std::string attacker_name = attacker->name;
    const eng::Transform tf = *world.get<eng::Transform>(en.heli);
    killstreaks::helicopter::Helicopter& h = *world.get_mut<killstreaks::helicopter::Helicopter>(en.heli);
    h.last_attacker = en.attacker;
    // Uses the damage from before this hit, so the hit that crosses the damaged level is itself
    // still scaled.
    const float amount = counts_in_full(en.weapon, known, h.damage) ? en.amount : 0.3f * en.amount;
    h.damage += amount;
    eng::log::log_to(eng::log::Level::Debug, kLog, "helicopter: {} {:.0f} -> {:.0f}/{}", en.weapon, amount, h.damage,
                     1100);
    // Crossing the damaged level cuts the visit short: the helicopter drops its pause and joins
    // the loop, or leaves if there is none. This happens once, and not if the end of the path
    // already started the loop.
    if (h.damage >= killstreaks::helicopter::kDamagedAt && !h.loop_started) {
      h.loop_started = true;
      if (!paths.loop_starts.empty()) {
        h.route_node = paths.loop_starts.front();
        h.pause = {};
        h.route_resume_at = now + 2.0f;
        h.route = killstreaks::helicopter::kRouteLoop;
        // A ToNode leg would hold up the route step until it arrived. As a ToPoint the helicopter
        // keeps heading for the old target, and after two seconds the new route takes over.
        if (h.movement.kind != killstreaks::helicopter::Movement::Kind::Idle) h.movement = {killstreaks::helicopter::Movement::Kind::ToPoint, 0};
      } else {
        start_leaving(h, paths.leave_points, tf.translation, [&world] { return heli_uniform(world); });
      }
    }
    // One large hit can pass both levels. The crash set-up comes second, so it replaces the phase
    // and route that the block above has just chosen.
    if (h.damage > killstreaks::helicopter::kShotDownAbove) {
      eng::log::info_to(kLog, "helicopter: shot down by {}", attacker_name);
      world.send(ShotDown{en.attacker});
      h.phase = killstreaks::helicopter::kCrashing;
      h.secondary_done = false;
      h.shot_down_at = now;
      h.hold_yaw.reset();
      if (!paths.crash_starts.empty()) {
        h.route_node = paths.crash_starts.front();
        h.pause = {};
        h.route_resume_at = now + 2.0f;
        h.route = killstreaks::helicopter::kRouteCrash;
        if (h.movement.kind != killstreaks::helicopter::Movement::Kind::Idle) h.movement = {killstreaks::helicopter::Movement::Kind::ToPoint, 0};
      } else {
        // With no crash path it carries on with its present movement, spinning, and fly_helicopter
        // blows it up after two seconds.
        h.route = killstreaks::helicopter::kRouteNone;
      }
      h.shot_down = true;
      const std::string hit = fmt::format("{}_helicopter_hit", h.model ? h.model->short_name : "cobra");
      const eng::Entity tail = h.tail_anchor;
      effect_on(world, "explosions/aerial_explosion", tail);
      play_attached(world, hit, tail);
    }
  }
}

// The effect and sound are placed at a world point and not attached, because the helicopter itself
// is despawned at the end.
void explode(eng::World& world, eng::Entity heli) {
  const killstreaks::helicopter::Helicopter* h = world.get<killstreaks::helicopter::Helicopter>(heli);
  const eng::Transform* tf = world.get<eng::Transform>(heli);
  if (!h || !tf) return;
  eng::log::info_to(kLog, "helicopter: exploded");
  if (world.has_resource<fx::FxState>())
    fx::fx_queue_play(world, "explosions/helicopter_explosion_cobra", fx::WorldPlacement{tf->translation});
  play_at(world, fmt::format("{}_helicopter_crash", h->model ? h->model->short_name : "cobra"), tf->translation);
  world.commands().despawn(heli);
}

void helicopter_flight(eng::World& world) {
  const HeliPaths empty_paths;
  const HeliPaths& paths = world.has_resource<HeliPaths>() ? world.resource<HeliPaths>() : empty_paths;
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  // Outcomes are gathered first and acted on after the query, so no entity is despawned while the
  // query is being walked.
  std::vector<std::pair<eng::Entity, FlightOutcome>> outcomes;
  for (auto [e, h, tf] : world.query<eng::Mut<killstreaks::helicopter::Helicopter>, eng::Mut<eng::Transform>>())
    outcomes.emplace_back(e, fly_helicopter(h, tf, paths, now, dt, [&world] { return heli_uniform(world); }));
  for (const auto& [e, out] : outcomes) {
    const killstreaks::helicopter::Helicopter& h = *world.get<killstreaks::helicopter::Helicopter>(e);
    const std::string_view short_name = h.model ? h.model->short_name : "cobra";
    // Leaving is quiet: the entity goes without smoke, sound or explosion.
    if (out.gone) {
      eng::log::log_to(eng::log::Level::Debug, kLog, "helicopter: gone");
      world.commands().despawn(e);
      continue;
    }
    for (const Trail& t : out.trails) effect_on(world, t.effect, t.anchor);
    if (out.secondary) {
      effect_on(world, "explosions/aerial_explosion_large", h.body_anchor);
      play_attached(world, fmt::format("{}_helicopter_secondary_exp", short_name), h.body_anchor);
    }
    if (out.dying_sounds) {
      // Stops the rotor: every sound playing as a child of the helicopter.
      if (const auto* kids = world.get<eng::Children>(e))
        for (eng::Entity c : kids->list)
          if (world.has<eng::audio::PlaybackSettings>(c)) world.commands().despawn(c);
      play_attached(world, fmt::format("{}_helicopter_dying_loop", short_name), e);
      play_attached(world, fmt::format("{}_helicopter_dying_layer", short_name), e);
    }
    // Comes last because it despawns the helicopter that the steps above attach their effects and
    // sounds to.
    if (out.explode) explode(world, e);
  }
}

namespace {

// When each living pawn was first seen alive, kept from one run of helicopter_weapons to the next.
struct AliveSince {
  std::unordered_map<eng::Entity, float> since;
};

// Fires a rocket at a pawn; false when it does not leave.
bool fire_rocket(eng::World& world, killstreaks::helicopter::Helicopter& h, const eng::Transform& tf, eng::Entity target,
                 std::span<const HeliPawn> pawns, const Side& side) {
  const HeliPawn* t = nullptr;
  for (const HeliPawn& p : pawns)
    if (p.e == target) t = &p;
  if (!t) return false;
  // A living friend within 256 inches of the target holds the rocket back. This is tested before
  // the count goes down, so a refused shot costs nothing.
  for (const HeliPawn& p : pawns)
    if (!p.dead && on_side(side, p.team, p.id) && glm::distance(p.feet, t->feet) <= 256.0f * kIn) return false;
  if (h.rockets == 0) return false;
  h.rockets -= 1;
  const killstreaks::helicopter::HeliModel& m = h.model ? *h.model : heli_model(h.team != 0);
  const glm::vec3 launch = tf.translation + tf.rotation * (tf.scale * model_offset(m.rocket_pod));
  // Aims 20 inches above the feet.
  glm::vec3 d = t->feet + glm::vec3(0.0f, 0.508f, 0.0f) - launch;
  d = glm::normalize(d);
  // If the pod sits exactly on the aim point, normalizing gives NaN, and a zero direction is sent
  // in its place.
  if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) d = glm::vec3(0.0f);
  // The rocket starts 80 inches out from the pod along its path. Its yaw is the heading less a
  // quarter turn, so a rocket flying along +x gets -π/2.
  world.send(weapons::Launch{std::string(m.rocket_weapon), h.owner, launch + d * 2.032f, d,
                                std::atan2(-d.z, d.x) - std::numbers::pi_v<float> / 2.0f});
  play_at(world, fmt::format("weap_{}_missile_fire", m.short_name), launch);
  return true;
}

std::string targets_text(const std::vector<std::pair<eng::Entity, float>>& list) {
  std::string s = "[";
  for (std::size_t i = 0; i < list.size(); ++i)
    s += fmt::format("{}({}, {})", i ? ", " : "", list[i].first, base::format_shortest(list[i].second));
  return s + "]";
}

// Every pawn as the weapons see it; notes when each living one came alive.
std::vector<HeliPawn> heli_pawns(eng::World& world, std::unordered_map<eng::Entity, float>& alive, float now) {
  std::vector<HeliPawn> pawns;
  for (auto [e, pawn, tf, mover] : world.query<combat::Pawn, eng::Transform, movement::Mover*>()) {
    const bool dead = world.has<movement::Dead>(e);
    // Death erases the time, so a respawn starts the five second wait again. For a living pawn
    // try_emplace leaves an existing time alone, so it stays that of the first sighting.
    if (dead)
      alive.erase(e);
    else
      alive.try_emplace(e, now);
    // A pawn without a mover is given an eye 60 inches above its feet.
    const float eye = mover ? mover->eye_height : 1.524f;
    pawns.push_back({e, tf.translation, tf.translation + glm::vec3(0.0f, eye, 0.0f),
                     static_cast<std::uint8_t>(pawn.team), pawn.id, pawn.spare, dead});
  }
  return pawns;
}

// The twice-a-second scan: every pawn a candidate, sight rays only for those
// that pass everything else; the best and second target kept.
void scan_targets(killstreaks::helicopter::Helicopter& h, std::span<const HeliPawn> pawns, const std::unordered_map<eng::Entity, float>& alive,
                  const Side& side, const eng::physics::SpatialQuery& sq, glm::vec3 origin, glm::vec3 sight,
                  float now) {
  std::vector<Candidate> candidates;
  for (const HeliPawn& p : pawns) {
    Candidate c;
    c.pawn = p.e;
    c.team = p.team;
    c.id = p.id;
    c.dead = p.dead;
    c.is_owner = p.e == h.owner;
    c.distance = glm::distance(p.feet, origin);
    if (auto it = alive.find(p.e); it != alive.end()) c.alive_since = it->second;
    c.counter = p.counter;
    // The same tests as in rank_targets, placed here to save three rays for pawns that would be
    // dropped anyway. The two must change together: a pawn let through there alone would have had
    // no sight check.
    if (!c.dead && !c.is_owner && !on_side(side, c.team, c.id) && c.distance / kIn <= 3500.0f && c.alive_since &&
        now - *c.alive_since > 5.0f)
      c.visible = sight_fraction(sq, sight, p.feet, p.eye) >= 0.5f;
    candidates.push_back(c);
  }
  const auto ranked = rank_targets(candidates, side, now, h.last_attacker, h.penalties);
  const std::optional<eng::Entity> best = ranked.empty() ? std::nullopt : std::optional<eng::Entity>(ranked[0].first);
  const bool changed = best != h.best_target;
  h.best_target = best;
  h.second_target = ranked.size() > 1 ? std::optional<eng::Entity>(ranked[1].first) : std::nullopt;
  if (changed) eng::log::log_to(eng::log::Level::Debug, kLog, "helicopter: targets {}", targets_text(ranked));
}

// One burst's shells due by `now` (20 a second, 40 a burst): each spread
// about the aim, cast, and its damage, tracer and impact sent; the cannon
// cools down once the burst is spent.
void fire_cannon_shells(eng::World& world, killstreaks::helicopter::Helicopter& h, eng::Entity he, const eng::physics::SpatialQuery& sq,
                        glm::vec3 muzzle, float now) {
  const bool effects = world.has_resource<fx::FxState>();
  std::uint32_t shots = h.cannon.shots;
  float next = h.cannon.next_shot;
  // The due time moves on by a fixed 0.05 s and not to now, so a slow frame catches up. With the
  // next shell due at 1.00 and now at 1.12, shells go at 1.00, 1.05 and 1.10, and the next is due
  // at 1.15.
  while (shots < 40 && now >= next) {
    next += 0.05f;
    shots += 1;
    const glm::vec3 dir = cannon_spread(h.aim, heli_uniform(world), heli_uniform(world));
    if (effects) fx::fx_queue_play(world, "muzzleflashes/cobra_20mm_flash_mp", fx::effect_transform(muzzle, dir, 0.0f));
    play_at(world, "weap_m197_cannon_fire", muzzle);
    const auto hit = sq.cast_ray(eng::physics::Ray{muzzle, dir, 381.0f, true},
                                 eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipHitbox));
    // A shell that hits nothing within 381 m still counts towards the burst but sends no tracer or
    // impact.
    if (!hit) continue;
    const combat::Hitbox* box = world.is_alive(hit->entity) ? world.get<combat::Hitbox>(hit->entity) : nullptr;
    const bool owner_pawn = box && world.is_alive(box->pawn) && world.has<combat::Pawn>(box->pawn);
    // The owner takes no damage from his own helicopter, though the shell still stops at him and
    // shows its impact.
    if (owner_pawn && box->pawn != h.owner) {
      eng::log::log_to(eng::log::Level::Debug, kLog, "helicopter: hit {}", optional_name(world, box->pawn));
      world.send(combat::Damage{box->pawn, "cobra_20mm_mp", h.owner, 30.0f, box->location, combat::DamageKind::Streak,
                                "cobra_20mm_mp"});
    }
    const glm::vec3 end = muzzle + dir * hit->distance;
    // The tracer's path, and the impact for the effects and sounds:
    // the world, another object, or a pawn's head or body.
    world.send(weapons::BulletPath{he, muzzle, end});
    world.send(fx::BulletImpact{
        muzzle, end, 3,
        cannon_hit_kind(box != nullptr, owner_pawn, box ? box->location : combat::HitLocation::Torso), hit->normal});
  }
  // An unfinished burst keeps its count and due time for the next frame. After 40 shells the wait
  // runs from the time a 41st would have been due.
  h.cannon = shots < 40 ? killstreaks::helicopter::Cannon{killstreaks::helicopter::Cannon::Kind::Firing, 0, shots, next} : killstreaks::helicopter::Cannon{killstreaks::helicopter::Cannon::Kind::Cooldown, next + 1.5f};
}

}  // namespace

// Gives null for no entity, one not in the list, or a dead one. The pointer leads into the list,
// so it must not outlive it.
const HeliPawn* living_pawn(std::span<const HeliPawn> pawns, std::optional<eng::Entity> e) {
  if (!e) return nullptr;
  for (const HeliPawn& p : pawns)
    if (p.e == *e) return p.dead ? nullptr : &p;
  return nullptr;
}

// Within about 72 degrees of the nose, as cos 72.5° is about 0.3. A point at the origin has no
// direction and is not ahead.
bool ahead_of(glm::vec3 origin, glm::vec3 forward, glm::vec3 point) {
  const glm::vec3 to = point - origin;
  const float len = glm::length(to);
  return len > 0.0f && glm::dot(forward, to / len) >= 0.3f;
}

// One rocket comes back at a time, and the wait shortens from 10 s to 5 and then 2.5 as damage
// grows. The timer is not touched while the rack is full, so a rocket fired long after the last
// reload is replaced at once.
void reload_rockets(killstreaks::helicopter::Helicopter& h, float now) {
  if (h.rockets >= 3 || now < h.next_reload) return;
  h.rockets += 1;
  h.next_reload = now + (h.damage < killstreaks::helicopter::kDamagedAt ? 10.0f : h.damage < killstreaks::helicopter::kBadlyDamagedAt ? 5.0f : 2.5f);
}

void keep_target(killstreaks::helicopter::Helicopter& h, std::span<const HeliPawn> pawns, glm::vec3 origin, glm::vec3 forward, float now) {
  // Which target the cannon keeps depends on its state. Cooldown changes nothing here; step_cannon
  // decides what follows it.
  switch (h.cannon.kind) {
    case killstreaks::helicopter::Cannon::Kind::Idle:
      if (h.best_target) {
        h.current_target = h.best_target;
        h.cannon = {killstreaks::helicopter::Cannon::Kind::Aiming};
        // Being picked clears the penalty, so old bursts no longer count against this pawn.
        h.penalties.erase(*h.best_target);
        h.rocket_at.reset();
        if (const HeliPawn* p = living_pawn(pawns, h.current_target); p && ahead_of(origin, forward, p->feet))
          h.rocket_at = now + 2.0f;
      }
      break;
    case killstreaks::helicopter::Cannon::Kind::Aiming:
      if (!living_pawn(pawns, h.current_target)) h.cannon = {killstreaks::helicopter::Cannon::Kind::Idle};
      break;
    case killstreaks::helicopter::Cannon::Kind::SpinUp:
    case killstreaks::helicopter::Cannon::Kind::Firing:
      // A burst can swing to a new best target, but it does not lose its target when a scan finds
      // nobody.
      if (h.best_target && h.best_target != h.current_target) h.current_target = h.best_target;
      break;
    case killstreaks::helicopter::Cannon::Kind::Cooldown:
      break;
  }
}

std::optional<glm::vec3> cannon_aim_point(killstreaks::helicopter::Helicopter& h, const HeliPawn* target, std::optional<float> sight) {
  // With the target dead or gone, a burst goes on at the remembered spot if there is one.
  if (!target) return h.last_seen;
  if (h.cannon.kind == killstreaks::helicopter::Cannon::Kind::Firing && sight) {
    // The spot is stored on the first frame with less than half the target in sight and then left
    // alone, so shells stay on the place it vanished from. Half in sight again drops the memory,
    // and so does any state but Firing.
    if (*sight < 0.5f && !h.last_seen)
      h.last_seen = target->feet + glm::vec3(0.0f, 1.016f, 0.0f);
    else if (*sight >= 0.5f)
      h.last_seen.reset();
  } else {
    h.last_seen.reset();
  }
  return h.last_seen ? *h.last_seen : target->feet + glm::vec3(0.0f, 1.016f, 0.0f);
}

// The primary rocket (set when a target ahead is picked from Idle) stands
// in for a cannon that cannot bear: it leaves 2 s after the pick only if the
// cannon has not lined up within 3 degrees by then, and is called off when
// it does. Turning 80 degrees a second, the cannon lines up on a target
// ahead in under 2 s unless it was left pointing more than 160 degrees away,
// so this rocket is rare by rule; the rockets usually seen are the second
// target's.
CannonStep step_cannon(killstreaks::helicopter::Helicopter& h, std::optional<glm::vec3> wanted, bool target_living, float now) {
  switch (h.cannon.kind) {
    case killstreaks::helicopter::Cannon::Kind::Aiming:
      // Lined up within 3 degrees, so the barrels spin for 0.75 s.
      if (wanted && std::acos(std::clamp(glm::dot(h.aim, *wanted), -1.0f, 1.0f)) < 0.05235988f) {
        h.rocket_at.reset();
        h.cannon = {killstreaks::helicopter::Cannon::Kind::SpinUp, now + 0.75f};
      } else if (h.rocket_at && h.current_target && now >= *h.rocket_at) {
        h.rocket_at.reset();
        return CannonStep::PrimaryRocket;
      }
      return CannonStep::None;
    case killstreaks::helicopter::Cannon::Kind::SpinUp:
      if (now < h.cannon.until) return CannonStep::None;
      // The first shell is due at once, but this call reports the start of the burst, so shells
      // leave from the next call on.
      h.cannon = {killstreaks::helicopter::Cannon::Kind::Firing, 0, 0, now};
      return CannonStep::StartedFiring;
    case killstreaks::helicopter::Cannon::Kind::Firing:
      return CannonStep::Shells;
    case killstreaks::helicopter::Cannon::Kind::Cooldown:
      if (now >= h.cannon.until) {
        // Makes the next scan favour someone else. target_living is true only for a current target
        // that was found, so the dereference holds.
        if (target_living) h.penalties[*h.current_target] += 100.0f;
        h.last_seen.reset();
        // If the same pawn is still best, aiming resumes directly and its penalty stays. Going
        // through Idle instead lets keep_target choose afresh and clear the penalty of its choice.
        h.cannon = {h.best_target && h.best_target == h.current_target ? killstreaks::helicopter::Cannon::Kind::Aiming : killstreaks::helicopter::Cannon::Kind::Idle};
      }
      return CannonStep::None;
    case killstreaks::helicopter::Cannon::Kind::Idle:
      return CannonStep::None;
  }
  return CannonStep::None;
}

void helicopter_weapons(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  auto& alive = world.local<AliveSince>().since;
  // Done before the check for helicopters, so that times alive are kept while none is up.
  // Otherwise a new arrival would find everybody freshly alive and wait five seconds to pick a
  // target.
  const std::vector<HeliPawn> pawns = heli_pawns(world, alive, now);
  std::vector<eng::Entity> helis;
  for (auto [e, h] : world.query<killstreaks::helicopter::Helicopter>())
    if (h.phase == killstreaks::helicopter::kOnStation) helis.push_back(e);
  if (helis.empty()) return;
  const auto& sq = world.resource<eng::physics::SpatialQuery>();

  for (eng::Entity he : helis) {
    const eng::Transform tf = *world.get<eng::Transform>(he);
    const Side side = side_of(world, *world.get<killstreaks::helicopter::Helicopter>(he));
    killstreaks::helicopter::Helicopter& h = *world.get_mut<killstreaks::helicopter::Helicopter>(he);
    const killstreaks::helicopter::HeliModel& m = h.model ? *h.model : heli_model(h.team != 0);
    const glm::vec3 forward = forward_of(tf);
    // Sight is judged from a point 144 inches ahead of and 160 below the helicopter's origin, not
    // from the muzzle.
    const glm::vec3 sight = tf.translation + forward * 3.6576f + glm::vec3(0.0f, -4.064f, 0.0f);

    reload_rockets(h, now);
    if (now >= h.next_scan) {
      h.next_scan = now + 0.5f;
      // The scan comes before keep_target so that a new best target is taken up in the same frame.
      scan_targets(h, pawns, alive, side, sq, tf.translation, sight, now);
    }
    keep_target(h, pawns, tf.translation, forward, now);

    // Where the cannon aims: the target's middle, or where it was last seen
    // while a burst lost sight of it; the cannon turns towards it at its rate.
    const HeliPawn* target = living_pawn(pawns, h.current_target);
    // Sight rays are spent each frame only during a burst, the one state in which cannon_aim_point
    // uses them.
    const std::optional<float> sees = target && h.cannon.kind == killstreaks::helicopter::Cannon::Kind::Firing
                                          ? std::optional<float>(sight_fraction(sq, sight, target->feet, target->eye))
                                          : std::nullopt;
    const std::optional<glm::vec3> aim_point = cannon_aim_point(h, target, sees);
    const glm::vec3 muzzle = tf.translation + tf.rotation * (tf.scale * model_offset(m.muzzle));
    std::optional<glm::vec3> wanted;
    if (aim_point) {
      const glm::vec3 w = glm::normalize(*aim_point - muzzle);
      // An aim point right on the muzzle normalizes to NaN; the cannon then holds its direction
      // and does not count as lined up.
      if (std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) {
        wanted = w;
        // Turns at 80 degrees a second, so a frame of 0.05 s gives 4 degrees. step_cannon below
        // then compares the direction after this turn.
        h.aim = turn_towards(h.aim, w, 1.3962634f * dt);
      }
    }

    switch (step_cannon(h, wanted, living_pawn(pawns, h.current_target) != nullptr, now)) {
      case CannonStep::PrimaryRocket:
        // step_cannon returns this step only when current_target is set.
        fire_rocket(world, h, tf, *h.current_target, pawns, side);
        break;
      case CannonStep::StartedFiring:
        eng::log::log_to(eng::log::Level::Debug, kLog, "helicopter: firing at {}",
                         optional_name(world, h.current_target));
        break;
      case CannonStep::Shells:
        fire_cannon_shells(world, h, he, sq, muzzle, now);
        break;
      case CannonStep::None:
        break;
    }

    // The second target takes a rocket every 5 s at most, when ahead.
    if (now >= h.next_second_rocket)
      if (const HeliPawn* p = living_pawn(pawns, h.second_target);
          p && ahead_of(tf.translation, forward, p->feet) && fire_rocket(world, h, tf, p->e, pawns, side)) {
        // Reached only when the rocket really left, since fire_rocket is the last condition
        // tested. A refused shot leaves penalty and timer alone and is tried again next frame.
        h.penalties[p->e] += 100.0f;
        h.next_second_rocket = now + 5.0f;
      }
  }
}

}  // namespace killstreaks::helicopter
