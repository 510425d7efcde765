#pragma once
// The sets viewmodel publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace viewmodel {

enum class ViewmodelOrder : std::uint8_t {
  // assemble_view_models: writes eng::GlobalTransform, eng::Transform, models::AnimPlayer,
  // viewmodel::ViewModelSlot.
  AssembleViewModels,
  // killcam_view_model: writes eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility,
  // eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster, eng::RenderLayers, eng::SkinnedMesh,
  // eng::Transform, eng::Visibility, gunmodel::GunSurface.
  KillcamViewModel,
  // pose_view_models: writes eng::Transform, viewmodel::WeaponMotion and reads viewmodel::FeelOffsets.
  PoseViewModels,
};

}  // namespace viewmodel
