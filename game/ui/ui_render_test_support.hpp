#pragma once
// For UI render tests: an app with the transform, render (validation layers
// on when installed) and UI plugins drawing into a small image target through
// a front-end 2-D camera, the sample install's menu content, and the draw
// pass's resources. The test inserts its own menus' records, then draws a frame
// from the open menus or from painted commands and reads the pixels back.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/frontend/loading.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/sample_content_test_support.hpp"

namespace ui::testing_support {

struct UiRenderApp {
  eng::App app;
  std::uint32_t width, height;
  eng::ImageId target;
  std::shared_ptr<const UiContent> content = sample_content();

  UiRenderApp(std::uint32_t w, std::uint32_t h, glm::vec4 clear = {0, 0, 0, 1}) : width(w), height(h) {
    EXPECT_TRUE(content) << "no sample content";
    app.add_plugin<eng::TransformPlugin>();
    eng::RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    app.add_plugin<eng::UiPlugin>();
    target = world().resource_mut<eng::RenderAssets>().add_render_target({w, h});
    world().insert_resource(eng::UiDefaultTarget{target, {w, h}, clear});
    eng::Camera2d camera;
    camera.clear_color = eng::ClearColorConfig::custom(clear);
    world().spawn(camera, FrontendCamera{});
    world().init_resource<UiImageCaches>();
    world().init_resource<draw::DrawList>();
    world().init_resource<draw::SpritePool>();
    world().init_resource<draw::NodePool>();
    world().init_resource<frontend::ScreenMemory>();
    world().init_resource<frontend::MatchSummaryRecord>();
    world().init_resource<frontend::LoadingCardState>();
  }
  ~UiRenderApp() { EXPECT_EQ(world().resource<const eng::RenderStats>().validation_errors, 0u); }

  eng::World& world() { return app.world(); }

  // A fresh menu state over the sample content, with default stats.
  UiRecords new_state() const { return ui_records_new(content, default_setting_pages(), StatsStore{}); }

  // A window entity (never opened: no window plugin) that gives the draw
  // pass its size and the cursor's position.
  void add_window(std::optional<glm::vec2> cursor = std::nullopt) {
    eng::Window window;
    window.size = {width, height};
    if (cursor) window.cursor_position_ = *cursor;
    world().spawn(window, eng::PrimaryWindow{});
  }

  // Resolves painted commands into the draw list (replacing what it held).
  void resolve(std::vector<draw::DrawCommand> commands) {
    assets::ImageAdder add = image_adder(world());
    draw::ImageSource images{*content, world().resource_mut<UiImageCaches>().cache, add};
    auto& list = world().resource_mut<draw::DrawList>();
    list.clear();
    draw::draw_list_resolve(images, commands, list);
  }

  // One update; fails the test on any render error and reads the target.
  eng::Image frame() {
    app.update();
    for (const eng::RenderError& e : world().read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(world(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? std::move(*img) : eng::Image{};
  }
  // The open menus drawn into the list, shown as sprites, and rendered.
  eng::Image menus_frame() {
    frontend_menu_draw(world());
    draw::draw_list_to_sprites(world());
    return frame();
  }

  // The colour at (x, y); -1s outside the image (a failed read).
  static glm::ivec3 px(const eng::Image& img, int x, int y) {
    if (x < 0 || y < 0 || std::uint32_t(x) >= img.width || std::uint32_t(y) >= img.height ||
        img.data.size() < std::size_t(img.width) * img.height * 4)
      return glm::ivec3(-1);
    const std::uint8_t* p = &img.data[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

}  // namespace ui::testing_support
