#pragma once
// One pawn's cover state advanced by one frame: taking cover at the wall
// around it, dashing to a wall it looks at, settling onto the spot, sliding
// along the wall, keeping the stand-off and off the wall's ends, marking the
// corners, leaning out while aiming, forcing the stance and leaving again.
// The component changes come back as a value for the caller to queue.
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/cover/cover.hpp"
#include "game/cover/probes.hpp"
#include "game/movement/mover.hpp"

namespace cover {

struct DashView {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 translation{0.0f};
};

struct StepPawn {
  movement::ViewAngles angles;
  glm::vec3* position = nullptr;  // the transform's translation, written
  movement::Mover* mover = nullptr;
  movement::MoveInput* input = nullptr;
  bool aim = false;                 // the weapon input's aim is held
  InCover* in_cover = nullptr;      // written in place when present
  const CoverDash* dash = nullptr;
};

// What the caller queues after the step (removals before insertions).
struct StepChanges {
  bool remove_dash = false;
  bool remove_in_cover = false;
  std::optional<InCover> insert_in_cover;
  std::optional<CoverDash> insert_dash;
  std::optional<LeavingCover> insert_leaving;
};

StepChanges cover_step(const Space& space, float dt, float now, bool tapped, const std::optional<DashView>& dash_view,
                       StepPawn pawn);

// The stance a prone pawn is allowed with `prone_room` inches ahead and behind
// free: 1 (crouch) when either ray hits, else the wanted stance.
std::uint8_t prone_room_stance(const Space& space, glm::vec3 position, float yaw, float pitch, std::uint8_t wanted);

// The cover pitch limits applied: nothing changes when the limits are
// inverted by the tuning.
float clamp_cover_pitch(float pitch, float up_deg, float down_deg);

}  // namespace cover
