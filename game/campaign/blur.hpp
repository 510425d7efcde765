#pragma once
// The view blurred by the scripts' screen blur and shell shock: while the
// blur amount is above 0 the main camera's grade pass draws a softened copy
// of the frame over it (through the film, when the map's look grades the
// camera), and the camera's own grade comes back once the blur is over.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/render/post/effects.hpp"
#include "game/vision/look.hpp"

namespace campaign::blur {

inline constexpr std::string_view kBlurShaderPath = "embedded://tarnwick/script_blur.frag";
inline constexpr std::string_view kFilmBlurShaderPath = "embedded://tarnwick/script_blur_film.frag";
inline constexpr std::string_view kBlurSetupShaderPath = "embedded://tarnwick/script_blur_setup.frag";
std::string_view blur_shader_source();
std::string film_blur_shader_source();
std::string_view blur_setup_shader_source();

// Marks a camera whose grade the blur has taken over.
struct ScriptBlurred {};

// The grade that blurs a view by `amount` (a Gaussian of sigma amount x
// height / 480 x 0.5 pixels), graded with `film` when the camera has one.
eng::render::ScreenGrade blur_grade(float amount, const std::optional<vision::FilmUniform>& film);

// Every frame: the main camera's grade follows the campaign's blur amount.
void campaign_screen_blur(eng::World& world);
// Registers the blur's shaders and its system.
void script_blur_systems(eng::App& app);

}  // namespace campaign::blur
