#pragma once
// The player's scripted weapons: the weapons the level scripts hand him that
// the base weapon list does not know (launchers and other campaign-only
// weapons) fire from his view; each shot is a pending impact at the end of a
// ray from the camera, resolved into an explosion after its flight time. The
// level script's field of view goes to the camera. Also the fire test and the
// camera ray that the turret fire shares.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/hitbox.hpp"
#include "lsc/level/level.hpp"

namespace campaign::script {

// A launched projectile that has not landed yet.
struct PendingImpact {
  std::string weapon;
  std::string effect;
  std::optional<std::string> sound;
  double due = 0;         // script seconds
  glm::vec3 point{0};     // engine metres
  float radius = 0;       // inches
  float inner = 0, outer = 0;
  friend bool operator==(const PendingImpact&, const PendingImpact&) = default;
};

// (due, kept), both in list order: an impact is due when now is at least its time.
std::pair<std::vector<PendingImpact>, std::vector<PendingImpact>> pending_impacts_split(
    std::vector<PendingImpact> pending, double now);

// The impact a shot of `weapon` makes: `distance` metres along the ray from
// `origin`, landing after distance / speed (at once without a speed).
PendingImpact launched_impact(const std::string& weapon, const lsc::level::WeaponDef& def, glm::vec3 origin,
                              glm::vec3 forward, float distance, double now);

// Whether the scripted weapon fires this frame, and what the shot costs:
// the trigger held, its time come and a round in the clip.
struct ScriptedShot {
  bool fire = false;
  double next = 0;        // the next shot's earliest script time
  std::int32_t clip = 0;  // rounds left
};
ScriptedShot scripted_shot_step(bool held, double now, double next, std::int32_t clip, float fire_time);

// The campaign's fire test: the left mouse button, any pad's right trigger,
// or the forced trigger (campaign::input::ForcedInput).
bool campaign_fire_held(const eng::World& world);
// The player's camera (the first main camera), when there is one. Until the
// camera has been placed (the level's first frame, before the camera system
// and the transforms have run) it stands at the origin: the player's eye and
// view stand in for it then, so nothing is fired from the map's origin.
std::optional<eng::GlobalTransform> campaign_camera(const eng::World& world);
eng::GlobalTransform camera_or_eye(const eng::GlobalTransform& camera, const std::optional<eng::GlobalTransform>& eye);
// A solid ray from the camera against the shot layers, passing over the
// local player's own hit boxes: the hit distance and hit box, if any.
struct CameraRayHit {
  float distance = 0;
  glm::vec3 point{0};
  std::optional<combat::Hitbox> hitbox;
};
std::optional<CameraRayHit> campaign_camera_ray(const eng::World& world, glm::vec3 origin, glm::vec3 dir, float range);

// The system (registered by the campaign plugin).
void campaign_player_scripted_fire(eng::World& world);

}  // namespace campaign::script
