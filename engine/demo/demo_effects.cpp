/*
 * Switches camera effects on and off by adding or removing the matching component on a camera
 * entity. toggle_effect maps a name to a component and its settings, and most names pass through
 * the small toggle helper, so the camera's own components are the only record of what is on. The
 * key system turns function-key presses into the same calls for each camera, using the position in
 * kNames as the key number.
 */
#include "engine/demo/demo_effects.hpp"

#include <array>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"

namespace demo {

namespace {

// Presence of the component is the on state. Removing it drops any settings it held, so switching
// on again starts from the value passed in. Returns the new state.
template <class C>
bool toggle(eng::World& world, eng::Entity camera, C value) {
  if (world.has<C>(camera)) {
    world.remove<C>(camera);
    return false;
  }
  world.insert(camera, std::move(value));
  return true;
}

// The position decides the key: entry 0 is F1 and entry 11 is F12. Reordering moves the keys, and
// the length has to match the key array in toggle_effects_by_keys. Names that toggle_effect
// accepts beyond these have no key.
constexpr std::array<std::string_view, 12> kNames = {"agx",      "tony",  "aces",         "grading",
                                                      "dither",   "bloom", "autoexposure", "fxaa",
                                                      "sharpen",  "dof",   "lens",         "grain"};

}  // namespace

// The span stays valid for the whole run because it views a constant with static storage.
std::span<const std::string_view> effect_names() { return kNames; }

bool toggle_effect(eng::World& world, eng::Entity camera, std::string_view name) {
  bool on = false;
  if (name == "agx" || name == "tony" || name == "aces") {
    const eng::Tonemapping curve = name == "agx"    ? eng::Tonemapping::AgX
                                   : name == "tony" ? eng::Tonemapping::TonyMcMapface
                                                    : eng::Tonemapping::AcesFitted;
    const eng::Tonemapping* current = world.get<eng::Tonemapping>(camera);
    // The three curve names share one component, so choosing another curve replaces the current
    // one and only repeating the same name removes it. With agx active, tony switches to tony, and
    // tony again takes the component away.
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
  } else if (name == "bloom") {
    on = toggle(world, camera, eng::Bloom{});
  } else if (name == "autoexposure") {
    on = toggle(world, camera, eng::AutoExposure{});
  } else if (name == "fxaa") {
    on = toggle(world, camera, eng::Fxaa{});
  } else if (name == "sharpen") {
    on = toggle(world, camera, eng::ContrastAdaptiveSharpening{});
  } else if (name == "dof") {
    eng::DepthOfField dof;
    dof.focal_distance = 7.0f;
    dof.aperture_f_stops = 0.5f;
    on = toggle(world, camera, dof);
  } else if (name == "lens") {
    // The lens group: distortion, vignette and colour fringe together.
    on = toggle(world, camera, eng::LensDistortion{0.3f, 1.15f});
    // Only the distortion's result is reported. Each of the three flips on its own presence, so
    // they move together as long as nothing else adds or removes one of them.
    toggle(world, camera, eng::Vignette{});
    toggle(world, camera, eng::ChromaticAberration{});
  } else if (name == "grain") {
    on = toggle(world, camera, eng::FilmGrain{});
  } else if (name == "renderscale") {
    on = toggle(world, camera, eng::RenderScale{0.5f});
  } else if (name == "ssao") {
    on = toggle(world, camera, eng::ScreenSpaceAmbientOcclusion{});
  } else if (name == "smaa") {
    on = toggle(world, camera, eng::Smaa{});
  } else if (name == "taa") {
    on = toggle(world, camera, eng::TemporalAntiAliasing{});
  } else if (name == "motionblur") {
    on = toggle(world, camera, eng::MotionBlur{});
  } else if (name == "msaa") {
    on = toggle(world, camera, eng::Msaa{4});
  } else if (name == "fog") {
    // The air needs a volume to fill and a sun to scatter: made the first time.
    if (world.query<const eng::FogVolume>().empty())
      world.spawn(eng::FogVolume{}, eng::Transform::from_scale(glm::vec3(60)));
    // The suns are gathered first and changed after the walk has ended. Switching fog off later
    // removes only the camera's component; the volume and the light markers stay for the next
    // time.
    std::vector<eng::Entity> suns;
    for (auto [e, sun] : world.query<const eng::DirectionalLight>()) suns.push_back(e);
    for (eng::Entity e : suns) world.insert(e, eng::VolumetricLight{});
    on = toggle(world, camera, eng::VolumetricFog{});
  } else if (name == "godrays") {
    eng::GodRays rays;
    rays.sun_uv = {0.7f, 0.25f};
    rays.strength = 1.0f;
    on = toggle(world, camera, rays);
  } else {
    // Leaves before the log line with the world untouched. True at the end means the name was
    // known, not that the effect is now on.
    return false;
  }
  spdlog::info("render demo: {} {}", name, on ? "on" : "off");
  return true;
}

void toggle_effects_by_keys(eng::World& world) {
  const auto& keys = world.resource<const eng::ButtonInput<eng::KeyCode>>();
  const eng::KeyCode fkeys[] = {eng::KeyCode::F1, eng::KeyCode::F2,  eng::KeyCode::F3,  eng::KeyCode::F4,
                                eng::KeyCode::F5, eng::KeyCode::F6,  eng::KeyCode::F7,  eng::KeyCode::F8,
                                eng::KeyCode::F9, eng::KeyCode::F10, eng::KeyCode::F11, eng::KeyCode::F12};
  // Cameras are collected before toggling because an effect may add components or spawn entities,
  // which should not happen in the middle of a query. Each camera then flips according to its own
  // state.
  std::vector<eng::Entity> cameras;
  for (auto [e, cam] : world.query<const eng::Camera>()) cameras.push_back(e);
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (keys.just_pressed(fkeys[i]))
      for (eng::Entity e : cameras) toggle_effect(world, e, kNames[i]);
}

}  // namespace demo
