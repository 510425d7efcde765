#pragma once
// Camera effects as components: inserted on a camera entity, each runs as
// its own pass from the next frame on; removed, it costs nothing.
#include "engine/core/world.hpp"
#include "engine/render/post/effects.hpp"

namespace eng {

using render::AutoExposure;
using render::Bloom;
using render::BloomCompositeMode;
using render::BloomPrefilter;
using render::ColorGrading;
using render::ContactShadows;
using render::ColorGradingGlobal;
using render::ColorGradingSection;
using render::ChromaticAberration;
using render::ContrastAdaptiveSharpening;
using render::DebandDither;
using render::DepthOfField;
using render::DepthOfFieldMode;
using render::FilmGrain;
using render::LensDistortion;
using render::MotionBlur;
using render::Msaa;
using render::Fxaa;
using render::Sensitivity;
using render::RenderScale;
using render::ScreenSpaceAmbientOcclusion;
using render::Smaa;
using render::SmaaPreset;
using render::SsaoQuality;
using render::TemporalAntiAliasing;
using render::Tonemapping;
using render::UpscaleMethod;
using render::Vignette;
using render::FogVolume;
using render::GodRays;
using render::ScreenGrade;
using render::VolumetricFog;

// The effects camera `e` carries, for the render world.
void extract_post_effects(const World& world, Entity e, render::PostEffects& out);

}  // namespace eng
