#pragma once
// Volumetric clouds over the sky of the camera marked nimbra::AtmosCamera.
// Each frame a compute pass (the GPU span "atmos_clouds", before the cameras
// draw) marches the clouds at a reduced resolution into an HDR storage
// image: rgb the clouds' light (premultiplied, in the sky cube's units), a
// the transmittance; the same pass then copies that image into the history
// image, which the next frame's march reprojects and reuses for three
// pixels out of four. The camera's own view lays the clouds image over the
// pixels where nothing was drawn, with a quad at the far plane. With the
// package's own sky the pass also writes one face of its second cube a frame.
//
// The clouds run once the noise volumes have arrived from their worker
// thread, a camera carries AtmosCamera and a sky description is there
// (HostSky, else OwnSkyCube) with its `enabled` set.
//
// CloudMarchPath{fragment} keeps the earlier march for comparison: offscreen
// cameras drawing the march as a fragment stage into two images that take
// turns as output and history, and a face camera whose image is copied into
// the cube face.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/channel.hpp"
#include "engine/render/image.hpp"
#include "nimbra/atmos.hpp"
#include "nimbra/cloud_noise/cloud_noise.hpp"
#include "nimbra/clouds/params.hpp"

namespace eng {
struct CustomMaterial;
struct Mesh;
}  // namespace eng

namespace nimbra::clouds {

// The host's sky description, filled by the host every frame: the look
// values themselves, its sky cube and whether the clouds are drawn.
struct HostSky : SkyValues {
  eng::Handle<eng::Image> cloud_sky;  // a cube: the sky around the clouds
  std::optional<eng::Handle<eng::Image>> sky;  // read by the water, not here
  bool enabled = false;
};

// The package's own sky: the same look values (its storm follows the tops,
// its fog is a number), its sky cube without clouds and a cube the clouds
// may fill (a storage image: the compute pass writes its faces).
struct OwnSkyCube : SkyLook {
  eng::Handle<eng::Image> cloud_sky;
  eng::Handle<eng::Image> cube;
  float fog = 0.0f;
  bool enabled = false;
  std::uint32_t complete = 0;  // the host's flag naming the finished cube; not read here
};

SkyValues sky_values(const HostSky& sky);
SkyValues sky_values(const OwnSkyCube& sky);

// The receiving end of the noise worker's channel; emptied when the value arrives.
struct CloudNoiseReceiver {
  struct State {
    std::mutex mutex;
    std::optional<eng::Channel<cloud_noise::CloudNoise>> rx;
  };
  std::shared_ptr<State> state = std::make_shared<State>();
};

// The noise textures as image assets.
struct CloudNoiseImages {
  eng::Handle<eng::Image> base, detail, curl;
};

// The cube march of a frame: the block (its face in size.w) and the cube
// whose face it writes (the own sky cube's second image).
struct CubeWork {
  eng::Handle<eng::Image> target;
  CloudParams params;
};

// This frame's clouds while they are on: the screen block, the images
// (`output` written this frame, `history` last frame's), the sky cube and,
// with the package's own sky, the cube march.
struct ScreenClouds {
  CloudParams params;
  std::optional<CubeWork> cube;
  eng::Handle<eng::Image> base, detail, curl, output, history, background;
};

// Marks the quad that shows the clouds over the sky.
struct LayerQuad {};
// Marks the quad and camera of the march pass.
struct MarchPass {};
// Marks the quad and camera of the cube march: one face of the own sky
// cube a frame, drawn into a 256 x 256 image and copied into that face.
struct CubePass {};

// The layer quad's material values: x the sky box's brightness; and the
// clouds image it shows.
struct CloudLayer {
  glm::vec4 look{1000.0f, 0, 0, 0};
  eng::Handle<eng::Image> clouds;
};

// Which march writes the clouds: the compute pass, or (for comparison) the
// fragment stage drawn by offscreen cameras.
struct CloudMarchPath {
  bool fragment = false;
};

// The compute pass's GPU span (diagnostics "render/atmos_clouds/elapsed_gpu").
inline constexpr const char* kCloudsSpan = "atmos_clouds";
// Workgroups of 8 x 8 pixels over a clouds image of `size`.
glm::uvec3 cloud_workgroups(glm::uvec2 size);

// The render layer of the march pass (seen by its own camera only).
inline constexpr unsigned kMarchLayer = 61;
// The render layer of the cube march.
inline constexpr unsigned kCubeLayer = 62;
inline constexpr std::uint32_t kCubeFaceSize = 256;

inline constexpr const char* kCloudsComputeShader = "embedded://nimbra/clouds.comp";
inline constexpr const char* kCloudsCubeComputeShader = "embedded://nimbra/clouds_cube.comp";
inline constexpr const char* kCloudsShader = "embedded://nimbra/clouds.frag";
inline constexpr const char* kCloudsCubeShader = "embedded://nimbra/clouds_cube.frag";
inline constexpr const char* kMarchVertexShader = "embedded://nimbra/clouds.vert";
inline constexpr const char* kLayerVertexShader = "embedded://nimbra/cloud_layer.vert";
inline constexpr const char* kLayerShader = "embedded://nimbra/cloud_layer.frag";
// The march as compute stages: the screen march and one cube face.
const char* clouds_compute_shader_source();
const char* clouds_cube_compute_shader_source();
const char* clouds_shader_source();
// The same march for one face of a cube: the sky behind shows through
// the clouds' transmittance.
const char* clouds_cube_shader_source();
const char* march_vertex_shader_source();
const char* layer_vertex_shader_source();
const char* layer_shader_source();

// The layer quad's material for these values.
eng::CustomMaterial layer_material(const CloudLayer& layer);

struct CloudsPlugin : eng::LayerPlugin<kLayer> {
  // Starts the noise worker while the app is built.
  bool noise_worker = true;
  // The worker's cache file (none: always built, never kept).
  std::optional<std::filesystem::path> noise_cache = cloud_noise::cloud_noise_cache_path();
  // March in the fragment stage of offscreen cameras (CloudMarchPath).
  bool fragment_march = false;
  void build(eng::App& app) override;
};

// Turns the noise into image assets (3-D when deeper than 1, RGBA 8-bit unorm, repeating).
CloudNoiseImages noise_images(eng::Assets<eng::Image>& images, cloud_noise::CloudNoise noise);

}  // namespace nimbra::clouds
