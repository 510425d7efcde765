#pragma once
// The film values of each world camera from the map's look, the display
// settings, the film tunables and night vision, and the shaders of the film
// and glow passes that grade the frame with them.
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/render/post/effects.hpp"
#include "game/vision/look.hpp"

namespace vision {

inline constexpr std::string_view kFilmShaderPath = "embedded://tarnwick/film.frag";
inline constexpr std::string_view kGlowSetupShaderPath = "embedded://tarnwick/glow_setup.frag";
inline constexpr std::string_view kGlowBlurShaderPath = "embedded://tarnwick/glow_blur.frag";
inline constexpr std::string_view kFilmCommonShaderPath = "embedded://tarnwick/film_common.glsl";
std::string_view film_common_shader_source();
std::string_view film_shader_source();
std::string_view glow_setup_shader_source();
std::string_view glow_blur_shader_source();

// The display settings and the frame's lens values the film starts from.
struct FilmSettings {
  bool film_tint = false;  // r_filmtint on: the look keeps its colour cast
  bool bloom = true;       // r_bloom
  bool aces = false;       // the rich-look grade
};
struct LensValues {
  glm::vec4 lens{0}, split_dark{0}, split_light{0};
};

// Resource: while `off`, the lens effects (grain, vignette, dirt, split
// toning) stay away, for comparison pictures; without it they follow the settings.
struct LensEffectsForcedOff {
  bool off = false;
  bool operator==(const LensEffectsForcedOff&) const = default;
};
// Whether grain, vignette, dirt and split toning are on: TARNWICK_FILMFX
// not "0", r_filmfx on, one local player, and not `forced_off`.
bool lens_effects_on(std::optional<std::string_view> filmfx, bool film_fx_setting, std::uint32_t local_players,
                     bool forced_off);
// The fully saturated colour of a hue in degrees (any value, taken modulo 360).
glm::vec3 hue_colour(float degrees);
// The lens values from the film tunables (per map first) at app time `t`.
LensValues lens_values(std::string_view map, double t);

// The film a camera needs, or none: `lens` is set while lens effects are on,
// `slot` says whether the camera is a local player's slot camera and
// `night` whether that slot's night look is active.
std::optional<FilmUniform> camera_film(const MapLook& look, const FilmSettings& settings,
                                       const std::optional<LensValues>& lens, bool slot, bool night);

// The engine's grade pass that draws a film: the film and glow shaders with its values.
// The film stage compiled for this look's switches (inversion, S-curve,
// glow, split toning, dirt, vignette, grain): a variant path of film.frag.
std::string film_stage_path(const FilmUniform& film);
eng::render::ScreenGrade screen_grade_for(const FilmUniform& film);

// Every frame: film values onto the world cameras, the engine's bloom off them.
void update_film_uniform(eng::World& world);

}  // namespace vision
