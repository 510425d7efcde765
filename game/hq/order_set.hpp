#pragma once
// The sets hq publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace hq {

enum class HqOrder : std::uint8_t {
  // hub_exposure: shares no declared state with the systems ordered against it.
  HubExposure,
  // hub_health_restore: shares no declared state with the systems ordered against it.
  HubHealthRestore,
  // hub_input_context: shares no declared state with the systems ordered against it.
  HubInputContext,
};

}  // namespace hq

namespace hq::ambient {

enum class AmbientOrder : std::uint8_t {
  // animate_hub_life: writes content::MaterialInfos, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
  // eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::ChildOf,
  // eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name,
  // eng::NoFrustumCulling, eng::SkinnedMesh, eng::Transform, eng::Visibility, mesh_bounds::MeshBoxes,
  // models::AnimPlayer, models::ModelExtent, models::Skeleton and reads content::Content.
  AnimateHubLife,
  // run_recruit_lanes: writes eng::GlobalTransform.
  RunRecruitLanes,
};

}  // namespace hq::ambient

namespace hq::reveal {

enum class RevealOrder : std::uint8_t {
  // reveal_camera: writes eng::Transform (the first slot camera's) and reads hq::reveal::Drop.
  RevealCamera,
};

}  // namespace hq::reveal
