#pragma once
// For tests of plugins that draw: an app with the transform and render
// plugins (validation layers on when installed) and a camera drawing into a
// small image target that a frame reads back. The test adds its own plugin
// after construction, then its scene.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"

namespace eng::render::test {

struct OffscreenApp {
  App app;
  std::uint32_t width, height;
  Handle<Image> target;
  // The clear colour of the cameras made after it is set.
  glm::vec4 clear{0, 0, 0, 1};

  OffscreenApp(std::uint32_t w, std::uint32_t h) : width(w), height(h) {
    app.add_plugin<TransformPlugin>();
    RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    target = world().resource_mut<Assets<Image>>().add(Image::target(w, h));
  }

  World& world() { return app.world(); }

  void add_shader(std::string path, std::string source) {
    world().resource_mut<RenderAssets>().add_shader(std::move(path), std::move(source));
  }

  Handle<StandardMaterial> unlit(glm::vec4 colour) {
    StandardMaterial m;
    m.base_color = colour;
    m.unlit = true;
    return world().resource_mut<Assets<StandardMaterial>>().add(m);
  }

  // A camera at `at` drawing into the target, cleared to `clear`, with
  // `extra` components (a fog, say) on it.
  template <typename... Cs>
  Entity camera_at(const Transform& at, Cs&&... extra) {
    Camera cam;
    cam.target = RenderTarget::to_image(target);
    cam.clear_color = ClearColorConfig::custom(clear);
    return world().spawn(cam, at, std::forward<Cs>(extra)...);
  }
  // The same at the origin, looking down -z.
  template <typename... Cs>
  Entity camera(Cs&&... extra) {
    return camera_at(Transform{}, std::forward<Cs>(extra)...);
  }

  // Runs `updates` updates (the first may still be loading pipelines and
  // uploads), fails the test on any render error, and reads the target.
  std::optional<Image> frame(int updates = 2) {
    for (int i = 0; i < updates; ++i) app.update();
    for (const RenderError& e : world().read<RenderError>()) ADD_FAILURE() << e.message;
    auto img = read_render_target(world(), target);
    EXPECT_TRUE(img);
    if (!img) return std::nullopt;
    return std::move(*img);
  }

  const std::uint8_t* pixel(const Image& img, std::uint32_t x, std::uint32_t y) const {
    return &img.data[(std::size_t(y) * width + x) * 4];
  }
  // The colour at (x, y), or -1s when the image is not the target's size
  // (a failed read).
  glm::ivec3 rgb(const Image& img, std::uint32_t x, std::uint32_t y) const {
    if (img.data.size() < std::size_t(width) * height * 4) return glm::ivec3(-1);
    const std::uint8_t* p = pixel(img, x, y);
    return {p[0], p[1], p[2]};
  }
  std::uint32_t validation_errors() { return world().resource<const RenderStats>().validation_errors; }
};

}  // namespace eng::render::test
