// The live-hands update system: gathers each local pawn's frame (motion,
// weapon, health, damage, the view model's clip and the wall ahead) and
// advances its LiveHands.
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/first_person/live_hands/tunables.hpp"
#include "game/loadout/loadout.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/first_person/live_hands/dynamics.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/grenades/grenades.hpp"
#include "game/melee/melee.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/viewmodel/pose.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/state.hpp"

namespace first_person::live_hands {
namespace {

namespace ph = eng::physics;

// Pitch is applied first, about the x axis, and yaw after it about world up, so the view never
// rolls and its right axis stays level. At yaw 0 and pitch 0 it looks down -z, the forward that
// probe_wall turns.
glm::quat view_rotation(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// Two queries feed wall_fraction: a sphere cast from a point beside and below the eye, which gives
// a distance and a normal, and a plain ray from the eye itself, which gives only hit or no hit.
// reach_in and the wall tunables used as lengths are in inches, and 0.0254 turns them into metres.
float probe_wall(const ph::CollisionWorld& space, glm::vec3 eye, glm::quat view, float reach_in) {
  const glm::vec3 forward = view * glm::vec3(0, 0, -1);
  const float length = (reach_in + tune::get(tunable::kLivehandsWallMargin)) * 0.0254f;
  // Written as a negated test so that a NaN length leaves here too, along with zero and negative
  // ones, before any query is made.
  if (!(length > 0.0f)) return 1.0f;
  const float radius = tune::get(tunable::kLivehandsWallRadius) * 0.0254f;
  // The offset is turned by the view, so the start stays beside and below the eye at any pitch.
  // The drop of 0.0762 m is 3 inches.
  const glm::vec3 start = eye + view * glm::vec3(tune::get(tunable::kLivehandsWallSide) * 0.0254f, -0.0762f, 0.0f);
  const ph::QueryFilter filter = ph::QueryFilter::layers(collision::kMaskWorld);
  std::optional<float> dist;
  std::optional<glm::vec3> normal;
  // A radius of zero or less skips the sphere cast, which leaves distance and normal empty; the
  // ray below still runs.
  if (radius > 0.0f)
    if (auto hit = space.cast_shape(ph::Shape::sphere(radius), ph::Pose{start, glm::quat(1, 0, 0, 0)}, forward, length,
                                    ph::CastMode::IgnoreStartContacts, filter)) {
      dist = hit->distance;
      normal = hit->normal_hit;
    }
  const bool ray = space.cast_ray({eye, forward, length, true}, filter).has_value();
  return wall_fraction(dist, normal, ray, forward, length, tune::get(tunable::kLivehandsWallFacing));
}

}  // namespace

// Works in two passes: the first only reads components and fills one HandFrame per pawn, the
// second fetches each LiveHands for writing, probes the wall and steps it.
void live_hands_update(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  const bool enabled = live_hands_enabled(world);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();

  // This frame's damage, and each local slot's view model (the first one of
  // a slot counts).
  std::vector<combat::Damage> damage;
  // Gathered once into a list because every pawn below scans all of the frame's damage for its
  // own.
  for (const combat::Damage& d : world.read<combat::Damage>()) damage.push_back(d);
  struct SlotView {
    std::uint64_t slot = 0;
    const viewmodel::WeaponMotion* motion = nullptr;
    const models::AnimPlayer* anim = nullptr;
    std::vector<Note> notes;
  };
  std::vector<SlotView> views;
  for (auto [e, slot, m, player] :
       world.query<const viewmodel::ViewModelSlot, const viewmodel::WeaponMotion*, const models::AnimPlayer*>()) {
    if (std::any_of(views.begin(), views.end(), [&](const SlotView& v) { return v.slot == slot.slot; })) continue;
    SlotView v{slot.slot, m, player, {}};
    if (player && player->clip)
      for (const auto& n : player->clip->notifies) v.notes.push_back({n.time, n.name});
    views.push_back(std::move(v));
  }
  HandFrame base;
  base.now = now;
  base.frame_dt = dt;
  base.hardcore = combat::match_hardcore(world);

  struct Job {
    eng::Entity e;
    HandFrame frame;
  };
  std::vector<Job> jobs;
  for (auto [e, tf, mover, angles, state, health, input, offhand, melee, local] :
       world.query<const eng::Transform, const movement::Mover, const movement::ViewAngles,
                   const weapons::WeaponState, const combat::Health*, const weapons::WeaponInput*,
                   const grenades::Offhand*, const melee::Melee*, const splitscreen::LocalSlot*>(
           eng::With<LiveHands>{})) {
    // Starting from the shared base gives each pawn the same clock and match rule, and nothing
    // gathered for one pawn leaks into the next.
    HandFrame f = base;
    // The inspection and the reload notes come from the view model of the
    // pawn's own slot.
    const SlotView* own = nullptr;
    // A pawn without a LocalSlot, or whose slot has no view model, keeps the HandFrame defaults
    // for inspection, clip and notes.
    if (local)
      for (const SlotView& v : views)
        if (v.slot == local->slot) {
          own = &v;
          break;
        }
    if (own) {
      // The weight keeps this true after the request is gone, until the inspection has blended out
      // completely.
      f.inspecting = own->motion && (own->motion->inspect_requested || own->motion->inspect_weight > 0.0f);
      if (const auto* anim = own->anim; anim && anim->clip) {
        // The clip's address serves purely as an identity to tell one clip from another; it means
        // nothing across runs.
        f.clip_id = reinterpret_cast<std::uintptr_t>(anim->clip.get());
        f.clip_time = anim->time;
        // Frames over rate give seconds: 45 frames at 30 per second last 1.5 s. The floor of 0.001
        // also covers a rate of zero, so the length is always positive.
        f.clip_length = anim->clip->framerate > 0.0f
                            ? std::max(static_cast<float>(anim->clip->numframes) / anim->clip->framerate, 0.001f)
                            : 0.001f;
        f.notes = own->notes;
      }
    }
    f.velocity = mover.velocity;
    f.lean = mover.lean;
    f.on_ground = mover.on_ground;
    f.sprinting = mover.sprinting;
    f.weapon_busy = state.busy != 0;
    f.record = state.stats.get();
    f.clip = state.clip;
    f.ads = state.ads;
    f.laser = state.laser;
    f.shots = state.shots;
    if (const auto* kit = world.get<loadout::Loadout>(e)) {
      f.has_loadout = true;
      f.switching = kit->switch_phase != loadout::kPhaseIdle;
      f.switch_flag = kit->raising;
    }
    if (health) {
      f.health = health->hp;
      f.last_hurt = health->last_hit;
    }
    f.offhand = offhand != nullptr;
    f.melee = melee != nullptr;
    if (input) f.fire_held = input->fire;
    const glm::quat view = view_rotation(angles.yaw, angles.pitch);
    const glm::vec3 right = view * glm::vec3(1, 0, 0);
    for (const combat::Damage& d : damage) {
      // Every hit on this pawn gets its own entry, so two hits in one frame are not summed.
      if (d.victim != e) continue;
      float side = 0.0f;
      if (d.attacker)
        if (const auto* src = world.get<eng::Transform>(*d.attacker)) {
          // Height is dropped, so only the compass direction counts. Side runs from -1 (attacker
          // to the left) to 1 (to the right): at yaw 0, an attacker straight along +x gives 1, and
          // one ahead gives 0. The length test keeps normalize from dividing by zero when both
          // stand on the same spot.
          glm::vec3 to(src->translation.x - tf.translation.x, 0.0f, src->translation.z - tf.translation.z);
          if (glm::length(to) > 0.0f) side = glm::dot(right, glm::normalize(to));
        }
      f.hurts.emplace_back(d.amount, side);
    }
    jobs.push_back({e, std::move(f)});
  }
  for (Job& j : jobs) {
    LiveHands* h = world.get_mut<LiveHands>(j.e);
    if (!h) continue;
    // While the switch is off the whole state is replaced by a fresh one each frame, so nothing
    // from before carries over when it comes back on.
    if (!enabled) {
      *h = LiveHands{};
      continue;
    }
    if (!h->seeded) live_hands_first_update(*h, j.e.to_bits(), now);
    // These pointers are used unchecked because the first pass's query required all three
    // components. Anything added between the passes must not remove them.
    const auto* tf = world.get<eng::Transform>(j.e);
    const auto* mover = world.get<movement::Mover>(j.e);
    const auto* angles = world.get<movement::ViewAngles>(j.e);
    // Probed here rather than in the first pass because it needs the pawn's own reach, as it
    // stands before this frame's step.
    j.frame.wall = probe_wall(spatial.world(), tf->translation + glm::vec3(0, mover->eye_height, 0),
                              view_rotation(angles->yaw, angles->pitch), h->reach);
    live_hands_step(*h, j.frame);
  }
}

}  // namespace first_person::live_hands
