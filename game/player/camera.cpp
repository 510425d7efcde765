/*
 * Places each local slot's camera every frame and sets its field of view. follow_teammates decides
 * first whether a dead slot watches a living teammate and records that in Spectating;
 * update_player_camera then looks from that teammate's eye or builds the slot's own pose from step
 * smoothing, bob, lean and view feel. It gathers all results before writing any camera, then eases
 * the world camera's angle and derives the weapon camera's from it. Step smoothing and the
 * followed teammate are remembered per slot, for four slots.
 */
#include "game/player/camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/player/aim.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/player/scope_style.hpp"
#include "game/player/tunables.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/tune/store.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/weapons/state.hpp"

namespace player {
namespace {

// Lengths are written as inches times this factor, so 8 * kInch is 0.2032 in world units.
constexpr float kInch = 0.0254f;
constexpr float kPi = 3.14159265358979f;
// How far above a prop's top a fallen view is kept.
constexpr float kDeathEyeClearance = 4 * kInch;

// Bob amplitude per inch per second of ground speed, before view_bob applies its caps.
struct BobRates {
  float lateral, vertical;
};
BobRates bob_rates(const movement::Mover& m) {
  if (m.stance == 1) return {0.0075f, 0.0075f};
  if (m.stance >= 2) return {0.02f, 0.005f};
  return m.sprinting ? BobRates{0.02f, 0.014f} : BobRates{0.007f, 0.007f};
}

// Kept between frames, one smoothing record per slot, so one player's stairs do not move another's
// eye.
struct CameraState {
  std::array<StepSmoothing, 4> smoothing{};
};

// Living teammates a dead slot may follow, by network id.
struct Mate {
  eng::Entity e;
  std::uint32_t id;
  combat::Team team;
  std::string name;
  glm::vec3 eye;
  float yaw, pitch;
};

// Lists living pawns of every team; the team test is made in follow_teammates, and the camera only
// looks up the chosen entity here. Equal ids keep their query order.
std::vector<Mate> living_mates(const eng::World& world) {
  std::vector<Mate> living;
  for (auto [e, pawn, tf, mover, view] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const movement::ViewAngles>(
           eng::Without<movement::Dead>{}))
    living.push_back({e, pawn.id, pawn.team, pawn.name, tf.translation + glm::vec3(0, mover.eye_height, 0), view.yaw,
                      view.pitch});
  std::stable_sort(living.begin(), living.end(), [](const Mate& a, const Mate& b) { return a.id < b.id; });
  return living;
}

}  // namespace

// Hides sudden steps by holding the eye back and letting it catch up. It returns the raw change
// since the last call and leaves the correction, to be added to the eye height, in s.offset. The
// first call has nothing to compare with and reports 0.
float step_smooth(StepSmoothing& s, float accumulator, float dt, float smooth_time, bool off) {
  const float delta = s.initialised ? accumulator - s.last : 0.0f;
  s.initialised = true;
  s.last = accumulator;
  if (off || !(smooth_time > 0.0f)) {
    // The last value was stored above even though smoothing is off, so switching it on again does
    // not see the whole time between as one step.
    s.offset = 0.0f;
    return delta;
  }
  const float d = std::fabs(delta);
  // Changes under 1 inch or over 16 are passed on at once. A step up of 8 inches sets the offset
  // to -8, which keeps the eye where it was for the moment.
  if (d >= 1 * kInch && d <= 16 * kInch) s.offset -= delta;
  s.offset = std::min(std::max(s.offset, -16 * kInch), 16 * kInch);
  // The speed follows the remaining offset but never falls below 40 inches per second, so the tail
  // ends. With 8 inches left, a smooth time of 0.1 and dt of 0.01, the eye recovers 0.8 inch.
  const float rate = std::max(std::fabs(s.offset) / std::max(smooth_time, 0.01f), 40 * kInch) * dt;
  if (s.offset > 0.0f) s.offset = std::max(s.offset - rate, 0.0f);
  else if (s.offset < 0.0f) s.offset = std::min(s.offset + rate, 0.0f);
  return delta;
}

// Sway from the phase and horizontal speed; standing still makes all of it 0. Side and yaw swing
// once per cycle, up and pitch twice, as with two footfalls.
ViewBob view_bob(const movement::Mover& m) {
  const float u = std::hypot(m.velocity.x, m.velocity.z) / kInch;
  // The added whole turn does not change the sines. A phase of 255/256 makes exactly one cycle.
  const float theta = 2.0f * kPi * (m.bob_phase * 256.0f / 255.0f + 1.0f);
  const BobRates r = bob_rates(m);
  const float w = 0.2f * std::sin(4.0f * theta + kPi / 2.0f) + std::sin(2.0f * theta);
  ViewBob out;
  // Sprinting at 300 inches per second gives a swing of 0.02 * 300 = 6 inches; from 400 on the cap
  // of 8 holds. The turning angles below use the same product with a cap of 45 degrees.
  out.side = std::sin(theta) * std::min(r.lateral * u, 8.0f) * kInch;
  out.up = w * 0.75f * std::min(r.vertical * u, 8.0f) * kInch;
  out.yaw_degrees = std::sin(theta) * std::min(r.lateral * u, 45.0f);
  out.pitch_degrees = std::min(r.vertical * u, 45.0f) * 0.75f * w;
  return out;
}

// Builds eye position and angles from the inputs alone, without touching the world. The mover
// pointer must not be null.
ViewPose view_pose(const ViewInputs& in) {
  const movement::Mover& m = *in.mover;
  ViewPose out;
  out.yaw = in.yaw;
  out.pitch = in.pitch;
  // The death view sits 8 inches above the feet and ignores both eye height and step smoothing.
  glm::vec3 eye = in.position + glm::vec3(0.0f, in.death_view ? 8 * kInch : m.eye_height + in.eye_offset, 0.0f);
  const glm::vec3 right(std::cos(in.yaw), 0.0f, -std::sin(in.yaw));
  float roll = 0.0f;
  if (!in.body_camera) {
    // Full lean moves the eye 16 inches to the side and 2 down. The body camera takes no lean at
    // all.
    eye += right * (m.lean * 16 * kInch);
    eye.y -= 2 * kInch * std::fabs(m.lean);
    roll = -in.lean_roll_degrees * kPi / 180.0f * m.lean;
  }
  float yaw_bob = 0.0f, pitch_bob = 0.0f;
  if (!in.death_view) {
    const ViewBob bob = view_bob(m);
    eye += right * bob.side;
    eye.y += bob.up;
    // Bob and lean cannot bring the eye closer than 8 inches to the feet. The feel height is added
    // afterwards and is not held by this limit.
    eye.y = std::max(eye.y, in.position.y + 8 * kInch);
    // The view turns with the bob only while aiming and only by the weapon's multiplier, whereas
    // the eye's position bobs at any time.
    const float o = in.ads * in.ads_view_bob_mult;
    if (o != 0.0f) {
      yaw_bob = -bob.yaw_degrees * o * kPi / 180.0f;
      pitch_bob = bob.pitch_degrees * o * kPi / 180.0f;
    }
    eye.y += in.feel_height;
  }
  out.eye = eye;
  out.yaw = in.yaw + yaw_bob;
  out.pitch = in.pitch - pitch_bob + (in.death_view ? 0.0f : in.feel_pitch);
  // The fallen view has a fixed tilt of 0.6 radians, about 34 degrees, in place of lean and feel.
  out.roll = in.death_view ? 0.6f : roll + in.feel_roll;
  return out;
}

// The order matters: roll turns about the camera's own forward axis, then pitch, then yaw about
// the world's up axis. With yaw innermost, turning while looking up would tilt the horizon.
glm::quat camera_rotation(float yaw, float pitch, float roll) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
         glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

// Closes a share of the gap that depends on elapsed time, so two steps of 10 ms land where one of
// 20 ms does. From 65 towards 55 with dt 0.05, it covers about 63 percent and reaches 58.7.
float smooth_fov(float fov, float target, float dt) { return fov + (target - fov) * (1.0f - std::exp(-20.0f * dt)); }

// Runs in two passes: the first reads every slot and works out its view, the second writes
// transforms and projections. A slot without a world camera is passed over.
void update_player_camera(eng::World& world) {
  CameraState& st = world.local<CameraState>();
  const float dt = world.resource<eng::Time>().delta_secs();
  const float smooth_time = tune::get(tunable::kCamZsmoothTime);
  const float lean_roll = tune::get(tunable::kLeanRoll);
  const float laser_zoom = player::laser_tune_zoom();
  const bool step_log = base::env_present("TARNWICK_STEPLOG");
  const auto* hold = world.try_resource<CameraHold>();
  const bool held_camera = hold && hold->held;
  const bool body_camera = player::bodycam_style(world);
  const std::uint32_t players = splitscreen::local_player_count(world);

  // Slots' cameras.
  std::array<std::optional<eng::Entity>, 4> world_cams{}, vm_cams{};
  for (auto [e, sc] : world.query<const splitscreen::SlotCamera>())
    if (sc.slot < 4) world_cams[sc.slot] = e;
  for (auto [e, vc] : world.query<const splitscreen::SlotViewModelCamera>())
    if (vc.slot < 4) vm_cams[vc.slot] = e;

  // The teammates the slots follow (follow_teammates chose them this frame).
  const std::vector<Mate> living = living_mates(world);

  // Collected during the query and applied after it, so no transform is written while the query is
  // still reading transforms.
  struct Write {
    eng::Entity world_cam;
    std::optional<eng::Entity> vm_cam;
    glm::vec3 eye;
    glm::quat rotation;
    std::optional<float> fov_target;  // radians
    float feel_fov = 0.0f;            // radians
    float hip = 65, aim = 65, zoom = 0, ads = 0, blend = 0;
    bool vm_world_fov = false;
  };
  std::vector<Write> writes;
  const auto* spatial = world.try_resource<eng::physics::SpatialQuery>();

  for (auto [e, slot, pawn, tf, mover, view, ws, dead, choosing, feel, watched] :
       world.query<const splitscreen::LocalSlot, const combat::Pawn, const eng::Transform, const movement::Mover,
                   const movement::ViewAngles, const weapons::WeaponState, const movement::Dead*,
                   const player::AwaitingClass*, const ViewFeel*, const Spectating*>()) {
    const std::size_t k = std::min<std::uint64_t>(slot.slot, 3);
    const auto cam = slot.slot < 4 ? world_cams[slot.slot] : std::nullopt;
    if (!cam) continue;

    // A dead slot that follows a living teammate looks from its eye.
    if (dead && watched) {
      // If the watched teammate is no longer among the living, the slot falls through to its own
      // view for this frame.
      const auto m = std::find_if(living.begin(), living.end(), [&](const Mate& x) { return x.e == watched->target; });
      if (m != living.end()) {
        // With no field of view target, the second pass moves the camera but leaves the
        // projections as they are.
        writes.push_back({*cam, std::nullopt, m->eye, camera_rotation(m->yaw, m->pitch, 0.0f), std::nullopt});
        continue;
      }
    }

    // A dead pawn that waits for a class choice keeps the standing view, without the tilt and the
    // low eye.
    const bool death_view = dead != nullptr && !choosing;
    // Called even when smoothing is off, so the stored value keeps up with the mover.
    const float delta = step_smooth(st.smoothing[k], mover.step_offset, dt, smooth_time, death_view || held_camera);
    const weapons::WeaponStats* record = ws.active();
    ViewInputs in;
    in.position = tf.translation;
    in.mover = &mover;
    in.yaw = view.yaw;
    in.pitch = view.pitch;
    in.ads = ws.ads;
    in.ads_view_bob_mult = record ? record->ads_view_bob_mult : 0.0f;
    in.death_view = death_view;
    in.body_camera = body_camera;
    in.lean_roll_degrees = lean_roll;
    in.eye_offset = st.smoothing[k].offset;
    if (feel) {
      in.feel_height = feel->height;
      in.feel_pitch = feel->pitch;
      in.feel_roll = feel->roll;
    }
    const ViewPose pose = view_pose(in);
    if (step_log && (delta != 0.0f || st.smoothing[k].offset != 0.0f || !mover.on_ground))
      eng::log::info_to("tarnwick::player", "steplog: feet {:.1f} eye {:.1f} change {:.1f} offset {:.1f} ground {} vy {}",
                        tf.translation.y / kInch, (tf.translation.y + mover.eye_height + st.smoothing[k].offset) / kInch,
                        delta / kInch, st.smoothing[k].offset / kInch, mover.on_ground, mover.velocity.y / kInch);

    // The fallen view looks out from above a solid prop the body lies in
    // (soldiers walk through props that stop shots and sight), never from inside it.
    glm::vec3 eye = pose.eye;
    // Casts from the standing eye to the fallen one and stops 4 inches short of what it hits.
    // Without lean, an eye falling from 60 inches to 8 over a prop 36 high hits after 24, moves
    // down 20 and rests at 40. A hit at distance 0 is ignored, and the length test avoids dividing
    // by zero.
    if (death_view && spatial) {
      const glm::vec3 standing = tf.translation + glm::vec3(0.0f, mover.eye_height, 0.0f);
      const glm::vec3 down = eye - standing;
      const float length = glm::length(down);
      if (length > 0.001f)
        if (const auto hit = spatial->cast_ray(eng::physics::Ray{standing, down / length, length, true},
                                               eng::physics::QueryFilter::layers(collision::kMaskWorldShotClip));
            hit && hit->distance > 0.0f)
          eye = standing + down / length * std::max(hit->distance - kDeathEyeClearance, 0.0f);
    }
    Write w{*cam, slot.slot < 4 ? vm_cams[slot.slot] : std::nullopt, eye,
            camera_rotation(pose.yaw, pose.pitch, pose.roll), std::nullopt};
    const auto [hip, aim] = player::ads_fov_target(world, body_camera, record);
    // The same blend as in blended_fov, worked out here because the second pass needs the factor
    // itself for the weapon camera.
    const float blend_product = ws.laser * laser_zoom;
    const float blend = std::isnan(blend_product) ? ws.ads : std::max(ws.ads, blend_product);
    w.fov_target = (hip + blend * (aim - hip)) * 0.017453292f;
    if (feel && !death_view) w.feel_fov = feel->fov_punch * 0.017453292f;
    w.hip = hip, w.aim = aim, w.blend = blend, w.ads = ws.ads;
    w.zoom = record ? record->ads_zoom_fov : 0.0f;
    const bool overlay = record && record->overlay.has_value();
    const bool lens = player::scope_lens_on(world), three_d = player::scope_3d_on(world);
    const bool acog = record && record->name.find("acog") != std::string::npos;
    // True when the weapon camera should use the world camera's angle. The second and third cases
    // together make that so for every body camera; the rest are styled overlays and 3D acogs for a
    // lone player, and records without a positive zoom.
    w.vm_world_fov = (three_d && players == 1 && (overlay || acog)) ||
                     (overlay && (lens || three_d) && (players == 1 || body_camera)) ||
                     ((!overlay || !(lens || three_d)) && body_camera) || !(w.zoom > 0.0f);
    writes.push_back(w);
  }

  for (const Write& w : writes) {
    if (auto* tf = world.get_mut<eng::Transform>(w.world_cam)) {
      tf->translation = w.eye;
      tf->rotation = w.rotation;
    }
    if (!w.fov_target) continue;
    float world_fov = 0.0f;
    if (world.get<eng::PerspectiveProjection>(w.world_cam)) {
      auto* proj = world.get_mut<eng::PerspectiveProjection>(w.world_cam);
      // The punch is part of the target, so it is eased in and out like the aim itself.
      proj->fov_y = smooth_fov(proj->fov_y, *w.fov_target + w.feel_fov, dt);
      world_fov = proj->fov_y;
    } else {
      continue;
    }
    if (!w.vm_cam || !world.get<eng::PerspectiveProjection>(*w.vm_cam)) continue;
    float vm = world_fov;
    if (!w.vm_world_fov) {
      const float f0 = world_fov - w.feel_fov;
      const float ads = std::min(std::max(w.ads, 0.0f), 1.0f);
      // Replaces the world's blend with the weapon's own unscaled one. With hip 80, aim 68.9, zoom
      // 55 and full aim, a settled world angle of 68.9 gives 68.9 + 55 - 68.9 = 55. Starting from
      // the eased angle lets the weapon follow the same easing.
      vm = f0 + (w.hip + ads * (w.zoom - w.hip)) * 0.017453292f - (w.hip + w.blend * (w.aim - w.hip)) * 0.017453292f;
    }
    world.get_mut<eng::PerspectiveProjection>(*w.vm_cam)->fov_y = vm;
  }

}

// Picks the living teammate each dead slot watches and keeps the choice between frames. It has to
// run before update_player_camera, which reads Spectating.
void follow_teammates(eng::World& world) {
  auto& followed = world.local<std::array<std::optional<eng::Entity>, 4>>();
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  const auto* role = world.try_resource<netplay::NetRole>();
  const bool guest = role && role->guest;
  std::array<bool, 4> has_camera{};
  for (auto [e, sc] : world.query<const splitscreen::SlotCamera>())
    if (sc.slot < 4) has_camera[sc.slot] = true;
  // The pawns the camera can look from (where they stand is its to read).
  struct Living {
    eng::Entity e;
    std::uint32_t id;
    combat::Team team;
    std::string name;
  };
  // A local teammate is named as the HUD names him: by the profile he plays as.
  const auto* shown = world.try_resource<ui::ShownNames>();
  std::vector<Living> living;
  for (auto [e, pawn, mover, view, slot] :
       world
           .query<const combat::Pawn, const movement::Mover, const movement::ViewAngles, const splitscreen::LocalSlot*>(
               eng::Without<movement::Dead>{}, eng::With<eng::Transform>{}))
    living.push_back(
        {e, pawn.id, pawn.team,
         ui::shown_name(shown, slot ? std::optional<std::uint64_t>(slot->slot) : std::nullopt, pawn.name)});
  // Sorting by id gives the candidates a steady order, so repeated clicks go through all of them
  // regardless of query order.
  std::stable_sort(living.begin(), living.end(), [](const Living& a, const Living& b) { return a.id < b.id; });

  std::vector<std::pair<eng::Entity, std::optional<Spectating>>> names;
  for (auto [e, slot, pawn, mover, view, ws, dead, input, choosing] :
       world.query<const splitscreen::LocalSlot, const combat::Pawn, const movement::Mover, const movement::ViewAngles,
                   const weapons::WeaponState, const movement::Dead*, const splitscreen::PlayerInput*,
                   const player::AwaitingClass*>(eng::With<eng::Transform>{})) {
    const std::size_t k = std::min<std::uint64_t>(slot.slot, 3);
    if (slot.slot >= 4 || !has_camera[slot.slot]) continue;
    // A slot follows only when no finite respawn time is set, no class is being chosen, the mode
    // has teams and this is not a guest. If one of these stops holding, the choice is dropped
    // below.
    if (dead && std::isinf(dead->respawn_at) && !choosing && !ffa && !guest) {
      std::vector<const Living*> cands;
      for (const Living& m : living)
        if (m.team == pawn.team && m.id != pawn.id) cands.push_back(&m);
      if (!cands.empty()) {
        // Fire hands the view to the next teammate.
        std::size_t pick = 0;
        if (followed[k])
          for (std::size_t i = 0; i < cands.size(); ++i)
            if (cands[i]->e == *followed[k]) {
              // The step wraps round: with three candidates, a click at index 2 goes to (2 + 1) %
              // 3 = 0. If the followed teammate is no longer among them, pick stays 0 and the view
              // goes to the lowest id.
              const bool click = input && input->active && input->mouse_pressed(eng::MouseButton::left());
              pick = click ? (i + 1) % cands.size() : i;
            }
        const Living& m = *cands[pick];
        followed[k] = m.e;
        names.push_back({e, Spectating{m.name, m.e}});
        continue;
      }
    }
    if (followed[k]) {
      followed[k].reset();
      // An empty value asks for Spectating to be removed; it is queued once, when the slot stops
      // following.
      names.push_back({e, std::nullopt});
    }
  }

  // Chosen before the HUD and the cameras of the frame: the notice names the
  // teammate whose eye the view is at, and the body hiding leaves the new
  // one out of the view.
  auto cmds = world.commands();
  // Adds, replaces or removes Spectating only where it differs from what the pawn already has.
  for (auto& [e, watched] : names) {
    const Spectating* held = world.get<Spectating>(e);
    if (!watched) {
      if (held) cmds.remove<Spectating>(e);
    } else if (!held) {
      cmds.insert(e, std::move(*watched));
    } else if (*held != *watched) {
      *world.get_mut<Spectating>(e) = std::move(*watched);
    }
  }
}

}  // namespace player
