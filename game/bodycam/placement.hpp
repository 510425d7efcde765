#pragma once
// Placement of the world camera and the first-person gun in the body-camera
// style: the camera sits on a mount that trails the aim with a soft,
// speed-dependent lag bounded to an ellipse of angles; the gun points where
// the player aims, plus the handling's offsets. Overwrites the classic
// placement for the frame.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/bodycam/handling.hpp"

namespace eng {
class World;
}

namespace bodycam {

// An angle brought into [-pi, pi).
float wrap_angle(float x);

struct ViewPlacement {
  glm::vec3 camera_translation{0.0f};
  glm::quat camera_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 gun_translation{0.0f};  // in the camera's frame
  glm::quat gun_rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Advances the lag of `h` by dt seconds and places both views for a pawn at
// `position` with view angles (yaw, pitch) and aim fraction `aim`.
ViewPlacement place_views(Handling& h, glm::vec3 position, const movement::Mover& mover, float yaw, float pitch,
                          float aim, float dt);

// Post-update, after the classic camera and view-model placement.
void place_bodycam_views(eng::World& world);

}  // namespace bodycam
