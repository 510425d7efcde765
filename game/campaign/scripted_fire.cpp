/*
 * Fires weapons that the level's own data defines and lands their shots after a flight time. The
 * per-frame entry point first resolves impacts already in flight, then checks the weapon, the
 * trigger, the clip and the fire interval, and finally casts a ray from the camera to fix where
 * the new shot will land. LevelRunner carries the state between calls: the pending impacts, the
 * clip counts and the earliest time of the next shot. Scripts hear of both ends of a shot through
 * events on the player object.
 */
#include "game/campaign/scripted_fire.hpp"
#include "game/pads/device/devices.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "game/campaign/trace_filter.hpp"
#include "game/audio/audio.hpp"
#include "game/campaign/player_input.hpp"
#include "game/campaign/script.hpp"
#include "game/collision/layers.hpp"
#include "game/fx/fx.hpp"
#include "game/movement/mover.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "lsc/vm.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;
constexpr float kInch = 0.0254f;
constexpr float kScriptedRange = 1524.0f;  // metres: 60000 inches
constexpr const char* kDefaultExplosion = "explosions/grenadeexp_default";

void notify_player(lsc::vm::Vm& vm, std::string_view event, std::vector<lsc::ScriptValue> args) {
  // With no script object for the player, the event is dropped.
  if (const auto obj = lsc::vm::vm_entity_object(vm, lvl::PLAYER_ID)) lsc::vm::vm_notify(vm, *obj, event, std::move(args));
}

// The impacts whose time has come: effect, sound, radius damage and the scripts told.
void resolve_impacts(eng::World& world, LevelRunner& r, double now) {
  // The kept impacts go back into the runner before the loop runs. Restoring them afterwards would
  // overwrite any impact added while effects, damage and events are handled.
  auto [due, kept] = pending_impacts_split(std::move(r.pending_impacts), now);
  r.pending_impacts = std::move(kept);
  for (const PendingImpact& p : due) {
    fx::fx_queue_play(world, p.effect, fx::effect_transform(p.point, {0, 1, 0}, 0.0f));
    if (p.sound) world.resource_mut<audio::Sfx>().play(*p.sound, p.point);
    // Effects and sound use game coordinates; damage, the log and the script event use level
    // coordinates.
    const lvl::Vec3 at = game_to_level(p.point);
    if (p.radius > 0) lvl::level_radius_damage_player(r.level, r.vm, at, p.radius, p.inner, p.outer);
    if (input::forced_input(world).fire)
      eng::log::info("campaign: {} landed at [{:.1f}, {:.1f}, {:.1f}] (radius {})", p.weapon, std::round(at[0]),
                     std::round(at[1]), std::round(at[2]), base::format_plain(p.radius));
    notify_player(r.vm, "projectile_impact",
                  {lsc::vm_str_value(p.weapon), lsc::ScriptValue::of_vector(at[0], at[1], at[2]),
                   lsc::ScriptValue::of_float(p.radius)});
  }
}

}  // namespace

// Splits into due first and still waiting second, each in its original order. An impact whose due
// time equals now counts as due.
std::pair<std::vector<PendingImpact>, std::vector<PendingImpact>> pending_impacts_split(
    std::vector<PendingImpact> pending, double now) {
  std::pair<std::vector<PendingImpact>, std::vector<PendingImpact>> out;
  for (PendingImpact& p : pending) (now >= p.due ? out.first : out.second).push_back(std::move(p));
  return out;
}

PendingImpact launched_impact(const std::string& weapon, const lvl::WeaponDef& def, glm::vec3 origin,
                              glm::vec3 forward, float distance, double now) {
  PendingImpact p;
  p.weapon = weapon;
  p.effect = kDefaultExplosion;
  if (def.explosion) {
    // An empty effect name keeps the default explosion, and an empty sound name leaves the impact
    // silent.
    if (!def.explosion->fx.empty()) p.effect = def.explosion->fx;
    if (!def.explosion->sound.empty()) p.sound = def.explosion->sound;
    p.radius = def.explosion->radius;
    p.inner = def.explosion->inner;
    p.outer = def.explosion->outer;
  }
  // Speed is in inches per second and distance in metres. At speed 1000, a target 50.8 m away is
  // reached in 50.8 / 25.4 = 2 seconds. Speeds below 1 land without delay, which also avoids
  // dividing by zero.
  const double flight = def.projectile_speed >= 1 ? distance / (static_cast<double>(def.projectile_speed) * kInch) : 0.0;
  p.due = now + flight;
  // Holds only for a unit-length forward; otherwise the point would not lie at the given distance.
  p.point = origin + forward * distance;
  return p;
}

// Decides one trigger step without touching any state; the caller stores the result. With now
// 10.0, next 9.9, clip 3 and fire time 0.25, it fires and returns next 10.25 and clip 2. The
// interval counts from now, so a slow frame yields one shot and no catch-up.
ScriptedShot scripted_shot_step(bool held, double now, double next, std::int32_t clip, float fire_time) {
  ScriptedShot out{false, next, clip};
  if (!held || now < next || clip <= 0) return out;
  out.fire = true;
  // A fire time that is not a number must not fire every frame: it counts as the shortest.
  out.next = now + (std::isnan(fire_time) ? 0.05 : std::max(static_cast<double>(fire_time), 0.05));
  out.clip = clip - 1;
  return out;
}

bool campaign_fire_held(const eng::World& world) {
  if (input::forced_input(world).fire) return true;
  if (const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>())
    if (mouse->pressed(eng::MouseButton::left())) return true;
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    if (pad->buttons.pressed(eng::GamepadButton::RightTrigger2)) return true;
  return false;
}

// An exactly identity matrix is taken as a camera without a pose yet, so the eye replaces it.
// Without an eye, the identity is returned unchanged.
eng::GlobalTransform camera_or_eye(const eng::GlobalTransform& camera, const std::optional<eng::GlobalTransform>& eye) {
  return camera.matrix == glm::mat4(1.0f) && eye ? *eye : camera;
}

std::optional<eng::GlobalTransform> campaign_camera(const eng::World& world) {
  std::optional<eng::GlobalTransform> camera;
  for (auto [e, tf] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    camera = tf;
    break;
  }
  if (!camera) return std::nullopt;
  std::optional<eng::GlobalTransform> eye;
  for (auto [e, tf, mover, view] : world.query<const eng::Transform, const movement::Mover, const movement::ViewAngles>(
           eng::With<movement::LocalPlayer>{})) {
    eng::Transform t;
    t.translation = tf.translation + glm::vec3(0.0f, mover.eye_height, 0.0f);
    // Pitch is applied first and yaw second, so the view tilts about its own sideways axis and
    // gains no roll.
    t.rotation = glm::angleAxis(view.yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(view.pitch, glm::vec3(1, 0, 0));
    eye = eng::GlobalTransform::from(t);
    break;
  }
  return camera_or_eye(*camera, eye);
}

std::optional<CameraRayHit> campaign_camera_ray(const eng::World& world, glm::vec3 origin, glm::vec3 dir, float range) {
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  std::optional<eng::Entity> player;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) player = e;
  eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipHitbox);
  filter.predicate = excluded_pawn_filter(world, player);  // through the player's own hit boxes
  const auto hit = spatial.cast_ray({origin, dir, range, true}, filter);
  if (!hit) return std::nullopt;
  CameraRayHit out{hit->distance, hit->point, std::nullopt};
  // The hit box stays empty when the ray strikes something without that component, such as plain
  // geometry.
  if (const auto* hb = world.get<combat::Hitbox>(hit->entity)) out.hitbox = *hb;
  return out;
}

void campaign_player_scripted_fire(eng::World& world) {
  auto* host = world.try_resource_mut<ScriptRunnerState>();
  if (!host || !host->runner) return;
  LevelRunner& r = *host->runner;
  const double now = level_clock(world.resource<eng::Time>(), r);

  float fov = 0.0f;
  // A missing or unreadable cg_fov passes 0 to the override.
  if (const auto it = r.level.dvars.find("cg_fov"); it != r.level.dvars.end()) fov = base::parse_f32(it->second).value_or(0.0f);
  player::set_fov_override(world, fov);

  // Runs ahead of the weapon checks below, so shots in flight still land after the player switches
  // or loses the weapon.
  resolve_impacts(world, r, now);

  if (!r.level.current_weapon) return;
  const std::string weapon = base::to_ascii_lower(*r.level.current_weapon);
  if (parse_weapon_with_attachments(weapon)) return;  // the ordinary weapon system fires it
  const auto def = r.level.weapon_defs.find(weapon);
  if (def == r.level.weapon_defs.end()) return;
  const bool held = campaign_fire_held(world);
  const auto rounds = r.level.clip_ammo.find(weapon);
  // A weapon without a clip entry counts as empty and cannot fire.
  const std::int32_t clip = rounds == r.level.clip_ammo.end() ? 0 : rounds->second;
  // Logs only when the clock crosses a whole second: at 12.01 with a 0.02 step, the floors are 12
  // and 11.
  if (input::forced_input(world).fire && std::floor(now) != std::floor(now - world.resource<eng::Time>().delta_secs()))
    eng::log::info("campaign: holding {}, clip {}", weapon, clip);
  const ScriptedShot shot = scripted_shot_step(held, now, r.next_scripted_shot, clip, def->second.fire_time);
  if (!shot.fire) return;
  r.next_scripted_shot = shot.next;
  rounds->second = shot.clip;  // a shot needs a round, so the entry exists
  // The player's own fire sound, and the projectile's blast whatever its radius.
  lvl::WeaponDef shot_def = def->second;
  if (const auto use = r.weapon_player_use.find(weapon); use != r.weapon_player_use.end()) {
    if (!use->second.fire_sound.empty()) world.resource_mut<audio::Sfx>().play(use->second.fire_sound);
    // Changes only the local copy, leaving the level's weapon definition as it was.
    shot_def.explosion = use->second.blast;
  }
  // Sent before the camera lookup, so without a camera the round is still spent and the event
  // raised, but no impact follows.
  notify_player(r.vm, "weapon_fired", {});
  const auto camera = campaign_camera(world);
  if (!camera) return;
  const glm::vec3 origin = camera->translation(), dir = camera->forward();
  const auto hit = campaign_camera_ray(world, origin, dir, kScriptedRange);
  // A miss bursts at full range. Impacts were resolved earlier in this call, so even a shot with
  // no flight time lands on the next call at the soonest.
  r.pending_impacts.push_back(launched_impact(weapon, shot_def, origin, dir, hit ? hit->distance : kScriptedRange, now));
}

}  // namespace campaign::script
