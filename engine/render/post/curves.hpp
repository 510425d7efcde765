#pragma once
// The colour maths of the tone-mapping pass on the CPU, the same formulas
// as its GLSL: tests compare rendered pixels with these, and tools can
// preview a grade without a GPU.
#include <glm/vec3.hpp>

#include "engine/render/post/effects.hpp"

namespace eng::render {

// Rec. 709 luminance of linear RGB.
float luminance(glm::vec3 c);

// The curve applied to linear HDR radiance; the result is linear, in [0, 1].
glm::vec3 tonemap(Tonemapping curve, glm::vec3 c);

// The grade's steps before the curve (exposure, white balance, hue, the
// three luminance ranges) and after it (post saturation).
glm::vec3 grade_before_tonemap(const ColorGrading& g, glm::vec3 c);
glm::vec3 grade_after_tonemap(const ColorGrading& g, glm::vec3 c);

// The whole tone-mapping pass without dither: grade, curve, post saturation.
glm::vec3 tonemap_pass(const Tonemapping* curve, const ColorGrading* grading, glm::vec3 c);

}  // namespace eng::render
