#pragma once
// The SSR source image: a copy of the main camera's lit colour, taken each
// frame right after its main pass, that the surface materials bind as their
// reflection history and the map water bridge hands to the cloud, water and
// reflection package. Beside it the scene depth image, which the tagged
// cameras' prepass writes (the motion target: z the depth, w 1 where drawn)
// for the world surfaces' reflection march. Cameras are tagged, the images
// sized and bound to the world materials only while a showcase climate
// preset is active.
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace ssr {

// On a main camera whose view feeds the SSR source image.
struct SsrSource {};

// This app's two images (the build adds them to the app's store): the lit
// colour copy and the scene depth its tagged cameras' prepass writes.
struct SsrImages {
  eng::Handle<eng::Image> history, depth;
};

// This app's source image, or none in an app built without an image store.
std::optional<eng::Handle<eng::Image>> ssr_source_image(const eng::World& world);

// The image's wanted size: the upscaler's low-resolution size while it is
// active, else the window's; 0 counts as 1.
glm::uvec2 ssr_wanted_size(std::optional<glm::uvec2> low_resolution, glm::uvec2 window);
// Whether new main cameras are tagged: not in split screen.
bool ssr_tags_cameras(std::uint32_t local_players);
// The first of the frame's reflection systems: tags the main cameras.
void tag_ssr_cameras(eng::World& world);

// Main cameras get the marker, and with it the renderer's copy of their lit
// colour into the image: the first of the frame's SSR systems.
void tag_ssr_cameras(eng::World& world);

struct SsrPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ssr
