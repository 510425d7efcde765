/*
 * Sets up the live-hands layer and supplies the pieces its per-frame code builds on: weapon
 * tuning, random numbers, the on/off decision and geometry for arms, bones and ground. Each frame
 * in game, pawns with a local slot first get their state attached, then that state is advanced,
 * and after the view models are posed the pose system works from it. Random draws advance a
 * generator word kept by the caller, so the order of draws is part of the result. The geometry
 * helpers keep no state and report an unusable input or a broken chain as an empty optional.
 */
#include "game/first_person/live_hands/live_hands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/camera_shake/camera_shake.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/campaign/god_mode.hpp"
#include "game/campaign/god_set.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/first_person/live_hands/tunables.hpp"
#include "game/first_person/options.hpp"
#include "game/first_person/order_set.hpp"
#include "game/grenades/grenades.hpp"
#include "game/hq/order_set.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/props.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/order_set.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/viewmodel/pose.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/state.hpp"

namespace first_person::live_hands {
namespace {

struct ClassRow {
  std::string_view name;
  float heft, kick_ref, lift, back, climb_step, climb_max, damping, settle;
};
// The rifle row must stay first because it is the fallback for an unknown name. kick_ref is used
// as a divisor, so it must not be zero.
constexpr ClassRow kRows[] = {
    {"rifle", 0.20f, 0.8f, 2.5f, 0.35f, 0.35f, 3.0f, 0.42f, 0.88f},
    {"lmg", 0.29f, 0.7f, 1.2f, 0.5f, 0.3f, 2.5f, 0.9f, 0.92f},
    {"smg", 0.16f, 0.6f, 1.8f, 0.25f, 0.25f, 2.5f, 0.42f, 0.85f},
    {"shotgun", 0.22f, 3.0f, 5.5f, 1.3f, 0.8f, 3.0f, 0.6f, 0.9f},
    {"pistol", 0.12f, 1.0f, 7.5f, 0.15f, 0.5f, 2.0f, 0.4f, 0.8f},
    {"sniper", 0.27f, 2.0f, 5.0f, 1.4f, 1.0f, 3.0f, 0.6f, 0.9f},
};

const ClassRow& row_of(const weapons::WeaponStats& w) {
  const std::string_view name = hand_class(w);
  for (const ClassRow& r : kRows)
    if (r.name == name) return r;
  return kRows[0];
}

// Zero maps to itself, so a zero state would make every later draw 0.
std::uint32_t step(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

}  // namespace

// The overlay is tested before the class, so a class 4 weapon with an overlay gets the sniper row,
// not the pistol one.
std::string_view hand_class(const weapons::WeaponStats& w) {
  if (w.overlay) return "sniper";
  switch (w.weapon_class) {
    case 1: return "lmg";
    case 2: return "smg";
    case 3: return "shotgun";
    case 4: return "pistol";
    default: return "rifle";
  }
}

float livehands_wrenfall_idle_weight() { return tune::get(tunable::kLivehandsWrenfallIdle); }

HandTuning hand_class_tuning(const weapons::WeaponStats& w) {
  const ClassRow& r = row_of(w);
  const std::string cls(r.name);
  HandTuning t;
  // Slower raising and aiming make a weapon heavier: a rifle with raise_time 0.75 and ads_in_time
  // 0.25 gives 0.20 + 0.35 + 0.45 = 1.0.
  t.heft = std::clamp(r.heft + w.raise_time * 0.35f / 0.75f + w.ads_in_time * 0.45f * 4.0f, 0.5f, 1.8f);
  // The weapon's kick is taken relative to its class, so 0.8 on a rifle gives 1.0 and a zero kick
  // ends at 0.7. The tunable multiplies after the clamp and can therefore take the result outside
  // 0.7 to 1.4.
  t.kick = std::clamp(std::max(w.ads_view_kick_pitch[1], 0.01f) / r.kick_ref, 0.7f, 1.4f) *
           tune::get(tunable::kLivehandsKickOfClass, cls);
  t.omega = tune::get(tunable::kLivehandsPunchOmega) * tune::get(tunable::kLivehandsOmegaOfClass, cls);
  t.lift = r.lift;
  t.back = r.back;
  t.climb_step = r.climb_step;
  t.climb_max = r.climb_max;
  t.damping = r.damping;
  t.settle = r.settle;
  return t;
}

float draw(std::uint32_t& state) {
  state = step(state);
  return static_cast<float>(state % 10000u) / 10000.0f;
}
float draw_signed(std::uint32_t& state) { return draw(state) - 0.5f; }
// Three uniform draws summed approximate a bell curve with mean 0 and a standard deviation of
// about 1, bounded to -3 up to 3. Each call advances the state three times.
float draw_normal(std::uint32_t& state) {
  const float a = draw(state), b = draw(state), c = draw(state);
  return 2.0f * (a + b + c - 1.5f);
}

// An environment value that does not parse falls through to the entity and clock mix, which uses
// only the low 32 bits of the entity id.
std::uint32_t live_hands_seed(std::optional<std::string_view> env, std::uint64_t entity_bits, float now) {
  if (env)
    if (auto v = base::parse_u32(*env)) return *v == 0 ? 1u : *v;
  const double ms = std::floor(static_cast<double>(now) * 1000.0);
  std::uint32_t msu = 0;
  // Converting a double outside the 32-bit range is undefined, so large times saturate and
  // negative ones stay 0. A time of 12.5 s gives 12500.
  if (ms >= 4294967295.0) msu = std::numeric_limits<std::uint32_t>::max();
  else if (ms > 0.0) msu = static_cast<std::uint32_t>(ms);
  return static_cast<std::uint32_t>(entity_bits) ^ msu ^ 0x9E3779B9u;
}

// The last shot is put at -100 s so that a new state does not look as if it had just fired, and
// the first fidget is held back for 3 s.
void live_hands_first_update(LiveHands& h, std::uint64_t entity_bits, float now) {
  const auto env = base::env_text("TARNWICK_LIVEHANDS_SEED");
  h.random = live_hands_seed(env ? std::optional<std::string_view>(*env) : std::nullopt, entity_bits, now);
  h.reach = 24.0f;
  h.next_fidget = now + 3.0f;
  h.last_shot = -100.0f;
  h.seeded = true;
}

// A missing override counts as 0, and any value other than 1 or 2 also leaves the decision to the
// switch.
bool live_hands_enabled(const LiveHandsOverride* override_value, const SwitchDefaults* defaults) {
  const int o = override_value ? override_value->value : 0;
  if (o == 1) return false;
  if (o == 2) return true;
  return fp_switch(defaults, Switch::Hands);
}

bool live_hands_enabled(const eng::World& world) {
  return live_hands_enabled(world.try_resource<LiveHandsOverride>(), world.try_resource<SwitchDefaults>());
}

// Entities are gathered first and given their state through commands, so the query is not changed
// while it is being walked. The Without filter keeps existing state from being reset.
void attach_live_hands(eng::World& world) {
  std::vector<eng::Entity> fresh;
  for (auto [e, slot] : world.query<const splitscreen::LocalSlot>(eng::Without<LiveHands>{})) fresh.push_back(e);
  for (eng::Entity e : fresh) world.commands().insert(e, LiveHands{});
}

void first_person_add_hand_systems(eng::App& app) {
  // The hands are attached and moved before the hub's reveal places its
  // camera.
  app.add_systems(eng::PostUpdate, {attach_live_hands, live_hands_update})
      .in_set(state::Step::Poses)
      .before(hq::reveal::RevealOrder::RevealCamera)
      .before(camera_shake::ShakeSet::Apply)
      .chain()
      .after(models::ModelsOrder::AnimateSkeletons)
      .before(viewmodel::ViewmodelOrder::PoseViewModels)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::MatchRules>()
      .reads<combat::Health, eng::State<state::GameState>, eng::Time, eng::Transform, eng::physics::SpatialQuery,
             grenades::Offhand, loadout::Loadout, melee::Melee, models::AnimPlayer, movement::Mover,
             movement::ViewAngles, splitscreen::LocalSlot, viewmodel::ViewModelSlot, viewmodel::WeaponMotion,
             weapons::WeaponInput, weapons::WeaponState>()
      .reads<LiveHandsOverride, SwitchDefaults>()
      .writes<LiveHands>()
      .after(campaign::GodSet::Health)
      .reads<eng::Messages<combat::Damage>>()
      .in_set(attach_live_hands, first_person::live_hands::LiveHandsOrder::AttachLiveHands)
      .in_set(live_hands_update, first_person::live_hands::LiveHandsOrder::LiveHandsUpdate);
  // This runs after PoseViewModels so that the animation does not overwrite its changes, and
  // before Propagate so that they reach the world transforms in the same frame.
  app.add_systems(eng::PostUpdate, live_hands_pose)
      .in_set(state::Step::Poses)
      .after(live_hands_update)
      .after(viewmodel::ViewmodelOrder::PoseViewModels)
      // The hands are posed before the scope's eye relief moves the held gun
      // back, and before the hub's reveal camera and health restore.
      .before(scope3d::Scope3dOrder::Scope3dEyeRelief)
      .before(hq::HqOrder::HubHealthRestore)
      .before(camera_shake::ShakeSet::Apply)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::ChildOf, eng::State<state::GameState>, models::AnimPlayer, models::Skeleton,
             viewmodel::ViewModelSlot, LiveHandsOverride, SwitchDefaults>()
      .reads<splitscreen::LocalSlot, killstreaks::hands::HardpointHands, killstreaks::sentry::Carrying>()
      .writes<eng::Transform, LiveHands>()
      .before(killstreaks::hands::HandsOrder::FollowPropAnchors)
      .in_set(first_person::live_hands::LiveHandsOrder::LiveHandsPose);
}

// Each parent's matrix is multiplied on the left while walking up. The ancestor's own transform is
// left out, and a bone that is its own ancestor gives the identity.
std::optional<glm::mat4> bone_transform_in(const eng::World& world, eng::Entity bone, eng::Entity ancestor) {
  glm::mat4 m(1.0f);
  eng::Entity at = bone;
  // The limit ends the walk even if the parent links form a loop. The check after it still accepts
  // an ancestor reached by exactly the 64th link.
  for (int links = 0; links < 64; ++links) {
    if (at == ancestor) return m;
    const auto* tf = world.get<eng::Transform>(at);
    const auto* parent = world.get<eng::ChildOf>(at);
    if (!tf || !parent) return std::nullopt;
    m = tf->to_matrix() * m;
    at = parent->parent;
  }
  if (at == ancestor) return m;
  return std::nullopt;
}

// Only the direction's x and z are used, so the spacing is 0.3048 m only if their horizontal
// length is 1. Misses leave no gap, so an index in the result does not identify a step.
std::vector<float> ground_heights_along(glm::vec3 origin, glm::vec3 direction, int first, int last, float base,
                                        const eng::physics::CollisionWorld& space,
                                        const eng::physics::QueryFilter& filter) {
  std::vector<float> out;
  for (int i = first; i < last; ++i) {
    const float s = 0.3048f * static_cast<float>(i);
    const glm::vec3 from(origin.x + direction.x * s, base + 5.08f, origin.z + direction.z * s);
    // The height is the ray's start less the distance: with base 1, a hit at 6.08 m is a floor at
    // 0.
    if (auto hit = space.cast_ray({from, {0, -1, 0}, 20.32f, true}, filter)) out.push_back(base + 5.08f - hit->distance);
  }
  return out;
}

glm::quat shortest_arc(glm::vec3 u, glm::vec3 v) {
  const float d = glm::dot(u, v);
  if (d > 0.99999976f) return glm::quat(1, 0, 0, 0);
  // For opposite vectors the cross product vanishes and gives no axis, so a half turn about any
  // perpendicular will do. The Y axis steps in when u lies along X.
  if (d < -0.99999976f) {
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), u);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), u);
    return glm::angleAxis(3.14159265358979f, glm::normalize(axis));
  }
  // Normalising (1 + d, cross) yields the half-angle quaternion without trigonometry.
  // Perpendicular vectors give w = 0.7071, a 90 degree turn.
  const glm::vec3 c = glm::cross(u, v);
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// The rightmost factor acts first: roll, then pitch, then yaw. The pitch is negated, so a positive
// pitch swings +X towards -Y.
glm::quat offset_rotation(float pitch, float yaw, float roll) {
  return glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(-pitch), glm::vec3(0, 0, 1)) *
         glm::angleAxis(glm::radians(roll), glm::vec3(1, 0, 0));
}

// The law of cosines places the new elbow in the plane the arm already bends in, and two
// shortest-arc turns then carry the old pose there. All points must be in one space, and the turns
// come out in that space too.
std::optional<ArmSolve> solve_arm(glm::vec3 s, glm::vec3 e, glm::vec3 w, glm::vec3 t) {
  const glm::vec3 d = t - s;
  const float dl = glm::length(d);
  const float a = glm::length(e - s), b = glm::length(w - e);
  // The margin keeps the triangle from going flat. The conditions below are written as negations
  // so that NaN is rejected as well.
  const float lo = std::abs(a - b) + 0.0001f, hi = a + b - 0.0001f;
  // A segment of 0.0001 m or less leaves no reach range: the arm is left as it is.
  if (!(dl > 0.0f) || !std::isfinite(dl) || !(lo <= hi) || !(a > 0.0f)) return std::nullopt;
  // With segments of 0.30 and 0.25, a target 0.7 away is treated as 0.5499, so the wrist stops
  // short of it.
  const float reach = std::min(std::max(dl, lo), hi);
  const glm::vec3 dn = d / dl;
  // Removing the part along the target direction leaves the side the elbow points to, which keeps
  // it from flipping over.
  glm::vec3 n = (e - s) - dn * glm::dot(e - s, dn);
  if (glm::length(n) > 1e-7f) n = glm::normalize(n);
  else {
    // A straight arm along the target line has no bend side, so a perpendicular is chosen, with X
    // replacing Y when the line is vertical.
    n = glm::cross(dn, glm::vec3(0, 1, 0));
    if (glm::length(n) < 1e-6f) n = glm::cross(dn, glm::vec3(1, 0, 0));
    n = glm::normalize(n);
  }
  // Two segments of 0.3 and a reach of 0.3 give a cosine of 0.5, a 60 degree angle at the
  // shoulder.
  const float cos_t = std::min(std::max((reach * reach + a * a - b * b) / (2.0f * a * reach), -1.0f), 1.0f);
  const float sin_t = std::sqrt(std::max(1.0f - cos_t * cos_t, 0.0f));
  ArmSolve out;
  out.elbow = s + a * (n * sin_t + dn * cos_t);
  out.shoulder_turn = shortest_arc(glm::normalize(e - s), glm::normalize(out.elbow - s));
  // The shoulder turn moves the wrist too, so the elbow turn is measured from the moved wrist and
  // must be applied after the shoulder turn.
  const glm::vec3 w1 = s + out.shoulder_turn * (w - s);
  const glm::vec3 from = w1 - out.elbow, to = t - out.elbow;
  if (!(glm::length(from) > 0.0f) || !(glm::length(to) > 0.0f)) return std::nullopt;
  out.elbow_turn = shortest_arc(glm::normalize(from), glm::normalize(to));
  return out;
}

}  // namespace first_person::live_hands
