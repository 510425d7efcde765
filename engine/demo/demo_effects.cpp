#include "engine/demo/demo_effects.hpp"

#include <array>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"

namespace demo {

namespace {

template <class C>
bool toggle(eng::World& world, eng::Entity camera, C value) {
  if (world.has<C>(camera)) {
    world.remove<C>(camera);
    return false;
  }
  world.insert(camera, std::move(value));
  return true;
}

constexpr std::array<std::string_view, 5> kNames = {"agx", "tony", "aces", "grading", "dither"};

}  // namespace

std::span<const std::string_view> effect_names() { return kNames; }

bool toggle_effect(eng::World& world, eng::Entity camera, std::string_view name) {
  bool on = false;
  if (name == "agx" || name == "tony" || name == "aces") {
    const eng::Tonemapping curve = name == "agx"    ? eng::Tonemapping::AgX
                                   : name == "tony" ? eng::Tonemapping::TonyMcMapface
                                                    : eng::Tonemapping::AcesFitted;
    const eng::Tonemapping* current = world.get<eng::Tonemapping>(camera);
    on = current == nullptr || *current != curve;
    if (on)
      world.insert(camera, curve);
    else
      world.remove<eng::Tonemapping>(camera);
  } else if (name == "grading") {
    eng::ColorGrading g;
    g.global.post_saturation = 0.85f;
    g.midtones.contrast = 1.12f;
    on = toggle(world, camera, g);
  } else if (name == "dither") {
    on = toggle(world, camera, eng::DebandDither::Enabled);
  } else {
    return false;
  }
  spdlog::info("render demo: {} {}", name, on ? "on" : "off");
  return true;
}

void toggle_effects_by_keys(eng::World& world) {
  const auto& keys = world.resource<const eng::ButtonInput<eng::KeyCode>>();
  const eng::KeyCode fkeys[] = {eng::KeyCode::F1, eng::KeyCode::F2, eng::KeyCode::F3, eng::KeyCode::F4,
                                eng::KeyCode::F5, eng::KeyCode::F6, eng::KeyCode::F7, eng::KeyCode::F8};
  std::vector<eng::Entity> cameras;
  for (auto [e, cam] : world.query<const eng::Camera>()) cameras.push_back(e);
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (keys.just_pressed(fkeys[i]))
      for (eng::Entity e : cameras) toggle_effect(world, e, kNames[i]);
}

}  // namespace demo
