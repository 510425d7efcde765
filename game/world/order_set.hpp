#pragma once
// The sets world publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace world {

enum class WorldOrder : std::uint8_t {
  // load_world: writes content::Content, content::MaterialInfos, eng::AmbientLight, eng::Assets<eng::Image>,
  // eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::DespawnOnExit<state::GameState>,
  // eng::GlobalTransform, eng::IrradianceVolume, eng::Name, eng::RenderLayers, eng::Transform,
  // mesh_bounds::MeshBoxes, world::LiveLightingStart, world::MapInfo, world::ModelLightingRequest,
  // world::ReadAheadLevel, world::ShowcaseLighting and reads tune::ShowcasePresetInForce,
  // world::CampaignLevelRunning, world::HubLevelRunning, world::LayoutLightsHash, world::LiveLightingWanted.
  LoadWorld,
  // spawn_map_camera: writes eng::Camera, eng::DespawnOnExit<state::GameState>, eng::Exposure,
  // eng::GlobalTransform, eng::Name, eng::PerspectiveProjection, eng::Skybox, eng::Transform,
  // models::ViewCamera, player::MainCamera.
  SpawnMapCamera,
};

}  // namespace world
