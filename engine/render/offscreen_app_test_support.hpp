#pragma once
// For tests of plugins that draw: an app with the transform and render
// plugins (validation layers on when installed) and a camera drawing into a
// small image target that a frame reads back. The test adds its own plugin
// after construction, then its scene.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"

namespace eng::render::test {

struct OffscreenApp {
  App app;
  std::uint32_t width, height;
  Handle<Image> target;

  OffscreenApp(std::uint32_t w, std::uint32_t h) : width(w), height(h) {
    app.add_plugin<TransformPlugin>();
    RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    target = world().resource_mut<Assets<Image>>().add(Image::target(w, h));
  }

  World& world() { return app.world(); }

  // A camera at the origin looking down -z into the target, cleared to
  // black, with `extra` components (a fog, say) on it.
  template <typename... Cs>
  Entity camera(Cs&&... extra) {
    Camera cam;
    cam.target = RenderTarget::to_image(target);
    cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
    return world().spawn(cam, Transform{}, std::forward<Cs>(extra)...);
  }

  // Runs two updates (the first may still be loading pipelines and
  // uploads), fails the test on any render error, and reads the target.
  std::optional<Image> frame() {
    app.update();
    app.update();
    for (const RenderError& e : world().read<RenderError>()) ADD_FAILURE() << e.message;
    auto img = read_render_target(world(), target);
    EXPECT_TRUE(img);
    if (!img) return std::nullopt;
    return std::move(*img);
  }

  const std::uint8_t* pixel(const Image& img, std::uint32_t x, std::uint32_t y) const {
    return &img.data[(std::size_t(y) * width + x) * 4];
  }
};

}  // namespace eng::render::test
