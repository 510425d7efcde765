#pragma once
// Screen-space reflections for the package's materials. Each frame the lit
// colour of every camera marked SsrSource is copied (before its effects)
// into one history image, which materials read in the next frame through
// the GLSL function `screen_reflection` (embedded://nimbra/ssr.glsl): it
// marches the reflected ray across the depth the camera's prepass wrote
// and returns the history's colour where the ray passes behind a surface,
// with a weight saying how much to trust it (0: use the fallback).
//
// A host may point the package at an image of its own instead (the source
// override): then nothing is copied and the materials read that image.
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "nimbra/atmos.hpp"

namespace nimbra::ssr {

// On the camera whose lit colour is copied into the history image.
struct SsrSource {};

// x strength (0: off), y roughness cut-off, z reach in metres, w 1 when
// there is an image to read.
glm::vec4 ssr_params();
// The override when set; else the history image; none before the plugin is built.
eng::Handle<eng::Image> ssr_history_texture();
// The image the cameras' prepass writes its depth into (the motion target:
// z the depth, w 1 where drawn), for screen_reflection; none before the build.
eng::Handle<eng::Image> ssr_depth_texture();
// Replaces the source override (none clears it).
void set_ssr_source(std::optional<eng::Handle<eng::Image>> image);
// True from the first frame the history holds a copy until a copy is refused.
bool ssr_ready();

// Cameras: the cameras' markers and the images fitted to them (Update),
// after the host's look (LookSet). Copy: whether the frame's copy takes
// place (Last), after the frame's image changes. The host places the sets
// in its frame.
enum class SsrSet { Cameras, Copy };

inline constexpr const char* kSsrShader = "embedded://nimbra/ssr.glsl";
const char* ssr_shader_source();

struct SsrPlugin : eng::LayerPlugin<kLayer> {
  void build(eng::App& app) override;
};

}  // namespace nimbra::ssr
