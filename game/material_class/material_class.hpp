#pragma once
// The material-class shader library: in world space, what the outside
// games' small textures cannot carry: large-scale anti-tiling variation of
// colour and roughness, fine detail bumps by surface class that fade with
// distance, a roughness by class without a specular map, and specular
// anti-aliasing. Lit materials include it and call one function per
// fragment (see the source for its signature).
#include <string_view>

#include "engine/core/app.hpp"

namespace material_class {

// The library's include path and its GLSL source.
inline constexpr std::string_view kShaderPath = "embedded://tarnwick/material_class.glsl";
std::string_view shader_source();

// TARNWICK_MATCLASS's value: on unless exactly "0".
bool material_class_enabled_value(const char* value);
// Resource: the world's surfaces use their material classes in this app
// (TARNWICK_MATCLASS when the plugin was built). The map load and the props
// read it and hand it to the surface parameters, which put 1 or 0 into the
// `surface` vector's y.
struct MaterialClassSwitch {
  bool on = true;
};
// The app's switch; on without the resource.
bool material_class_enabled(const eng::World& world);

// Registers the library with the renderer's shader sources when the render
// plugin is there.
struct MaterialClassPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace material_class
