#pragma once
// The sets killstreaks publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace killstreaks {

enum class KillstreaksOrder : std::uint8_t {
  // collect_streak_props: writes content::MaterialInfos, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
  // eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>,
  // killstreaks::models::StreakProps, mesh_bounds::MeshBoxes and reads content::Content.
  CollectStreakProps,
  // airstrike_cursor: reads player::laptop_screen::LaptopScreenOn.
  AirstrikeCursor,
  // refresh_key_labels: writes killstreaks::HardpointInput, killstreaks::Killstreak.
  RefreshKeyLabels,
};

}  // namespace killstreaks

namespace killstreaks::carepackage {

enum class CarepackageOrder : std::uint8_t {
  // use_crates: writes audio::Sfx, content::Content, content::MaterialInfos, eng::Assets<eng::Image>,
  // eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>,
  // eng::ChildOf, eng::Children, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d,
  // eng::Messages<killstreaks::StreakNotice>, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh,
  // eng::Visibility, eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::PendingRebuild,
  // eng::physics::Position, eng::physics::Rotation, fx::FxState, killstreaks::carepackage::UseHints,
  // mesh_bounds::MeshBoxes, models::ModelExtent, state::MatchRandom, killstreaks::Killstreak,
  // weapons::WeaponState and reads eng::GlobalTransform.
  UseCrates,
};

}  // namespace killstreaks::carepackage

namespace killstreaks::hands {

enum class HandsOrder : std::uint8_t {
  // advance_hardpoint_hands: writes killstreaks::hands::HardpointHands and reads killstreaks::sentry::Carrying.
  AdvanceHardpointHands,
  // end_calling_in: writes weapons::WeaponInput.
  EndCallingIn,
  // follow_prop_anchors: reads eng::ChildOf, eng::Transform.
  FollowPropAnchors,
  // pose_laptop_hold: reads eng::ChildOf, eng::Transform.
  PoseLaptopHold,
};

}  // namespace killstreaks::hands

namespace killstreaks::prewarm {

enum class PrewarmOrder : std::uint8_t {
  // prewarm_cleanup: shares no declared state with the systems ordered against it.
  PrewarmCleanup,
};

}  // namespace killstreaks::prewarm

namespace killstreaks::sentry {

enum class SentryOrder : std::uint8_t {
  // smoke_wrecks: shares no declared state with the systems ordered against it.
  SmokeWrecks,
};

}  // namespace killstreaks::sentry
