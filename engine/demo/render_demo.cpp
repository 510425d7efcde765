// A small scene for the renderer: textured boxes on a floor, a sun casting
// shadows, a lamp, fog, a sky that a reflection probe also holds, and a
// skinned pole bending back and forth. Opens a window when a display exists (Escape or closing it
// quits; --frames N stops after N frames), otherwise renders one 640x360
// frame to a PNG (--out PATH, default "render-demo.png"). Camera effects
// are switched on with --effect NAME (repeatable) and toggled with F1, F2, ...
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/engine.hpp"
#include "engine/demo/demo_effects.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"

namespace {

struct Spin {
  float speed = 1.0f;  // radians per second
};
// The upper joint of the skinned pole.
struct Sway {};

// A square pole 0.3 wide from 0 to 2 high in eight rings: the lower half on
// joint 0, the upper half on joint 1 (blended across the middle ring).
eng::Mesh pole() {
  eng::Mesh m;
  const float w = 0.15f;
  const glm::vec2 corners[4] = {{-w, -w}, {w, -w}, {w, w}, {-w, w}};
  for (int ring = 0; ring <= 8; ++ring) {
    const float y = 0.25f * float(ring);
    const float upper = std::clamp((y - 0.75f) / 0.5f, 0.0f, 1.0f);
    for (const glm::vec2& c : corners) {
      m.positions.push_back({c.x, y, c.y});
      m.normals.push_back(glm::normalize(glm::vec3(c.x, 0, c.y)));
      m.joints.push_back({0, 1, 0, 0});
      m.weights.push_back({1 - upper, upper, 0, 0});
    }
  }
  std::vector<std::uint16_t> idx;
  for (int ring = 0; ring < 8; ++ring)
    for (int side = 0; side < 4; ++side) {
      const auto a = std::uint16_t(ring * 4 + side), b = std::uint16_t(ring * 4 + (side + 1) % 4);
      const auto c = std::uint16_t(a + 4), d = std::uint16_t(b + 4);
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  m.indices = std::move(idx);
  return m;
}

struct DemoOptions {
  std::string out = "render-demo.png";
  long frames = -1;
  std::vector<std::string> effects;  // --effect NAME, switched on at the start
};

eng::Image checker(glm::u8vec4 a, glm::u8vec4 b) {
  eng::Image img = eng::Image::solid(64, 64, a);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      if (((x / 8) + (y / 8)) % 2) std::memcpy(&img.data[(y * 64 + x) * 4], &b, 4);
  return img;
}

void setup_scene(eng::World& world, const eng::RenderTarget& target) {
  auto& meshes = world.resource_mut<eng::Assets<eng::Mesh>>();
  auto& images = world.resource_mut<eng::Assets<eng::Image>>();
  auto& materials = world.resource_mut<eng::Assets<eng::StandardMaterial>>();
  const auto box = meshes.add(eng::Mesh::cuboid(1, 1, 1));
  const auto floor = meshes.add(eng::Mesh::cuboid(20, 0.2f, 20));
  const auto tiles = images.add(checker({200, 200, 200, 255}, {90, 90, 100, 255}));
  const glm::vec4 colours[] = {{0.9f, 0.2f, 0.1f, 1}, {0.1f, 0.6f, 0.9f, 1}, {0.9f, 0.8f, 0.1f, 1},
                               {0.3f, 0.9f, 0.3f, 1}, {0.8f, 0.3f, 0.9f, 1}};
  eng::StandardMaterial floor_mat;
  floor_mat.base_color_texture = tiles;
  floor_mat.perceptual_roughness = 0.9f;
  world.spawn(eng::Mesh3d{floor}, eng::MeshMaterial3d{materials.add(floor_mat)},
              eng::Transform::from_xyz(0, -0.6f, 0));
  for (int i = 0; i < 5; ++i) {
    eng::StandardMaterial m;
    m.base_color = colours[i];
    m.base_color_texture = tiles;
    m.metallic = i == 2 ? 1.0f : 0.0f;
    m.perceptual_roughness = 0.35f + 0.1f * float(i);
    const float x = -3.0f + 1.5f * float(i);
    world.spawn(eng::Mesh3d{box}, eng::MeshMaterial3d{materials.add(m)}, eng::Transform::from_xyz(x, 0, 0),
                Spin{0.4f + 0.2f * float(i)});
  }
  eng::StandardMaterial glass;
  glass.base_color = {0.6f, 0.9f, 1.0f, 0.4f};
  glass.alpha_mode = eng::AlphaMode::blend();
  glass.cull_mode = eng::CullMode::None;
  world.spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(2.5f, 1.5f))}, eng::MeshMaterial3d{materials.add(glass)},
              eng::Transform::from_xyz(0, 0.3f, 1.6f));

  const std::array<glm::u8vec4, 6> sky = {glm::u8vec4{150, 180, 220, 255}, {150, 180, 220, 255}, {90, 140, 220, 255},
                                          {60, 60, 60, 255},               {150, 180, 220, 255}, {150, 180, 220, 255}};
  const auto sky_image = images.add(eng::Image::solid_cube(4, sky));
  // The sky as a reflection probe over the whole floor: the metal box shows it.
  world.spawn(eng::ReflectionProbe{sky_image, 0.8f, false}, eng::Transform::from_scale({12, 6, 12}));

  // The skinned pole: two joint entities, the upper one swaying.
  const eng::Entity base = world.spawn(eng::Transform::from_xyz(2.4f, -0.5f, 1.6f));
  const eng::Entity top = world.spawn(eng::Transform::from_xyz(0, 1, 0), eng::ChildOf{base}, Sway{});
  auto& bindposes = world.resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  const auto inverse = bindposes.add({{glm::mat4(1), glm::translate(glm::mat4(1), glm::vec3(0, -1, 0))}});
  eng::StandardMaterial pole_mat;
  pole_mat.base_color = {0.95f, 0.75f, 0.3f, 1};
  pole_mat.perceptual_roughness = 0.5f;
  world.spawn(eng::Mesh3d{meshes.add(pole())}, eng::MeshMaterial3d{materials.add(pole_mat)},
              eng::SkinnedMesh{inverse, {base, top}});

  eng::Camera cam;
  cam.target = target;
  cam.clear_color = eng::ClearColorConfig::custom({0.5f, 0.6f, 0.8f, 1});
  eng::DistanceFog fog;
  fog.settings.color = {0.55f, 0.62f, 0.75f, 1};
  fog.settings.start = 6;
  fog.settings.end = 30;
  world.spawn(cam, eng::Transform::from_xyz(0, 2.2f, 6.5f).looking_at({0, 0, 0}), fog,
              eng::Skybox{sky_image, 1000.0f});
  eng::DirectionalLight sun{.color = {1.0f, 0.95f, 0.9f}, .illuminance = 2500.0f, .soft_shadow_size = std::nullopt};
  sun.shadows_enabled = true;
  world.spawn(sun, eng::Transform::from_xyz(0, 0, 0).looking_at({-1.5f, -2, 0.6f}),
              eng::CascadeShadowConfig{{2, 0.1f, 30.0f, 8.0f, 0.2f}});
  world.spawn(eng::PointLight{{1.0f, 0.5f, 0.2f}, 200000.0f, 12.0f}, eng::Transform::from_xyz(0, 1.5f, 2.0f));
}

// A translucent text panel over the 3-D view: a title, a divider and a few
// wrapped lines in the bundled font, with drop shadows.
void setup_panel(eng::World& world) {
  using eng::Val;
  eng::Node panel;
  panel.position_type = eng::PositionType::Absolute;
  panel.left = Val::px(24);
  panel.top = Val::px(24);
  panel.width = Val::px(300);
  panel.flex_direction = eng::FlexDirection::Column;
  panel.padding = eng::UiRect::all(Val::px(14));
  panel.border = eng::UiRect::px(4, 0, 0, 0);
  panel.row_gap = Val::px(8);
  const eng::Entity root = world.spawn(panel, eng::BackgroundColor{{0.004f, 0.006f, 0.008f, 0.8f}},
                                       eng::BorderColor{eng::srgb_to_linear({0.45f, 0.85f, 0.35f, 1})});
  const eng::TextShadow shadow{{2, 2}, {0, 0, 0, 0.75f}};
  world.spawn(eng::Node{}, eng::Text{"TARNWICK RENDER DEMO"}, eng::TextFont{{}, 18, 650},
              eng::TextColor{eng::srgb_to_linear({0.93f, 0.92f, 0.89f, 1})}, shadow, eng::ChildOf{root});
  eng::Node rule;
  rule.height = Val::px(1);
  world.spawn(rule, eng::BackgroundColor{{1, 1, 1, 0.2f}}, eng::ChildOf{root});
  world.spawn(eng::Node{},
              eng::Text{"Five boxes turn and a skinned pole sways on a tiled floor, shadowed by the sun, "
                        "seen through fog with a sky behind them."},
              eng::TextFont{{}, 14, 400}, eng::TextColor{eng::srgb_to_linear({0.66f, 0.67f, 0.62f, 1})}, shadow,
              eng::ChildOf{root});
  world.spawn(eng::Node{}, eng::Text{"Esc quits"}, eng::TextFont{{}, 13, 600},
              eng::TextColor{eng::srgb_to_linear({0.95f, 0.79f, 0.3f, 1})}, shadow, eng::ChildOf{root});
}

void spin(eng::World& world) {
  const float dt = world.resource<const eng::Time>().delta_secs();
  for (auto [e, s, tf] : world.query<eng::Mut<Spin>, eng::Mut<eng::Transform>>())
    tf.rotation = glm::angleAxis(s.speed * dt, glm::vec3(0, 1, 0)) * tf.rotation;
}

void sway(eng::World& world) {
  const float t = world.resource<const eng::Time>().elapsed_secs();
  for (auto [e, tf] : world.query<eng::Mut<eng::Transform>>(eng::With<Sway>{}))
    tf.rotation = glm::angleAxis(0.6f * std::sin(1.5f * t) + 0.5f, glm::vec3(0, 0, 1));
}

void quit_on_escape(eng::World& world) {
  if (world.resource<const eng::ButtonInput<eng::KeyCode>>().just_pressed(eng::KeyCode::Escape))
    world.send(eng::AppExit::success());
}

}  // namespace

int main(int argc, char** argv) {
  DemoOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) options.out = argv[++i];
    else if (arg == "--frames" && i + 1 < argc) options.frames = std::strtol(argv[++i], nullptr, 10);
    else if (arg == "--effect" && i + 1 < argc) options.effects.push_back(argv[++i]);
  }
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  const bool windowed = eng::display_available();
  if (windowed) {
    eng::WindowPlugin window;
    window.primary_window->title = "Tarnwick render demo";
    app.add_plugin(window);
  } else {
    app.add_plugin<eng::InputPlugin>();
  }
  app.add_plugin<eng::RenderPlugin>();
  app.add_plugin<eng::UiPlugin>();
  app.add_systems(eng::Update, {spin, sway, quit_on_escape, demo::toggle_effects_by_keys});
  // The camera effects asked for on the command line, on every camera of the scene.
  auto effects = [&] {
    std::vector<eng::Entity> cameras;
    for (auto [e, cam] : app.world().query<const eng::Camera>()) cameras.push_back(e);
    for (const std::string& name : options.effects)
      for (eng::Entity e : cameras)
        if (!demo::toggle_effect(app.world(), e, name)) spdlog::warn("render demo: no effect named {}", name);
  };

  if (windowed) {
    setup_scene(app.world(), eng::RenderTarget::primary_window());
    setup_panel(app.world());
    effects();
    if (options.frames >= 0) {
      for (long i = 0; i < options.frames && !app.exit_requested(); ++i) app.update();
      return 0;
    }
    return app.run();
  }
  spdlog::info("render demo: no display, rendering {} instead", options.out);
  // A RenderAssets target: the UI's overlay names its target by that id.
  const eng::ImageId target = app.world().resource_mut<eng::RenderAssets>().add_render_target({640, 360});
  setup_scene(app.world(), eng::RenderTarget::to_image(target));
  app.world().insert_resource(eng::UiDefaultTarget{target, {640, 360}, std::nullopt});
  setup_panel(app.world());
  effects();
  app.world().send(eng::ScreenshotRequest{options.out, target});
  app.update();
  for (const eng::ScreenshotSaved& s : app.world().read<eng::ScreenshotSaved>()) return s.ok ? 0 : 1;
  return 1;
}
