#pragma once
// Camera effects applied after a camera's lit colour is drawn: each is a
// camera component (the same struct travels in the render world's
// CameraView) with its own pass. A camera without any of them renders as
// before, without the chain.
#include <cstdint>
#include <limits>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng::render {

// The curve that maps HDR radiance to the display's range.
enum class Tonemapping : std::uint8_t {
  None,               // clamped to [0, 1]
  Reinhard,           // x / (1 + x) per channel
  ReinhardLuminance,  // the luminance through x / (1 + x), hue kept
  AcesFitted,         // the fitted ACES reference and output transform
  AgX,                // the AgX base look (the default)
  TonyMcMapface,      // neutral, desaturating to white as energy rises
};

// Colour grading: a global section applied first (exposure in stops, white
// balance, hue rotation in radians), per-range sections weighted by
// luminance (shadows below midtones_range.x, highlights above
// midtones_range.y), and a saturation applied after tone mapping.
struct ColorGradingGlobal {
  float exposure = 0.0f;
  float temperature = 0.0f;  // positive warmer
  float tint = 0.0f;         // positive towards magenta
  float hue = 0.0f;          // radians around the grey axis
  float post_saturation = 1.0f;
  glm::vec2 midtones_range{0.2f, 0.7f};
  friend bool operator==(const ColorGradingGlobal&, const ColorGradingGlobal&) = default;
};
struct ColorGradingSection {
  float saturation = 1.0f;
  float contrast = 1.0f;  // around middle grey (0.18)
  float gamma = 1.0f;
  float gain = 1.0f;
  float lift = 0.0f;
  friend bool operator==(const ColorGradingSection&, const ColorGradingSection&) = default;
};
struct ColorGrading {
  ColorGradingGlobal global;
  ColorGradingSection shadows, midtones, highlights;
  friend bool operator==(const ColorGrading&, const ColorGrading&) = default;
};

// A noise of under half an 8-bit step added after tone mapping, hiding bands
// in smooth gradients.
enum class DebandDither : std::uint8_t { Disabled, Enabled };

enum class BloomCompositeMode : std::uint8_t { EnergyConserving, Additive };
struct BloomPrefilter {
  float threshold = 0.0f;          // radiance below it does not bloom
  float threshold_softness = 0.0f;  // 0 hard knee, 1 fully soft
  friend bool operator==(const BloomPrefilter&, const BloomPrefilter&) = default;
};
// Bloom: the image is halved into a mip chain (the largest at most
// max_mip_dimension on its long side) and added back up, low frequencies
// weighted by the boost.
struct Bloom {
  float intensity = 0.15f;
  float low_frequency_boost = 0.7f;
  float low_frequency_boost_curvature = 0.95f;
  float high_pass_frequency = 1.0f;
  BloomPrefilter prefilter;
  BloomCompositeMode composite_mode = BloomCompositeMode::EnergyConserving;
  std::uint32_t max_mip_dimension = 512;
  glm::vec2 scale{1.0f, 1.0f};
  friend bool operator==(const Bloom&, const Bloom&) = default;
};

// Auto-exposure from a histogram of the image's log luminance: the pixels
// between the filter's fractions set the target, corrected by the
// compensation curve (EV in, EV correction out), and the exposure moves
// towards it at speed_brighten / speed_darken stops a second, slowing
// linearly within exponential_transition_distance stops of it.
struct AutoExposure {
  glm::vec2 range{-8.0f, 8.0f};   // EV the histogram covers and the exposure stays in
  glm::vec2 filter{0.10f, 0.90f};  // fractions of the pixels that count
  float speed_brighten = 3.0f;
  float speed_darken = 1.0f;
  float exponential_transition_distance = 1.5f;
  std::vector<glm::vec2> compensation_curve;  // (EV, correction) points, sorted; empty: none
  friend bool operator==(const AutoExposure&, const AutoExposure&) = default;
};

// Multisampling of a camera's colour and depth: its prepass and main pass
// draw into multisampled images (2, 4 or 8 samples; a count the device
// lacks takes the next lower one it has, else the next higher), resolved
// before the effects. 1 is off, as is a camera without the component.
struct Msaa {
  std::uint32_t samples = 4;
  friend bool operator==(const Msaa&, const Msaa&) = default;
};
// Fast approximate anti-aliasing on the tone-mapped image.
enum class Sensitivity : std::uint8_t { Low, Medium, High, Ultra, Extreme };
struct Fxaa {
  bool enabled = true;
  Sensitivity edge_threshold = Sensitivity::High;
  Sensitivity edge_threshold_min = Sensitivity::High;
  friend bool operator==(const Fxaa&, const Fxaa&) = default;
};

// Morphological anti-aliasing: edges found by luma, blended along them.
enum class SmaaPreset : std::uint8_t { Low, Medium, High, Ultra };
struct Smaa {
  SmaaPreset preset = SmaaPreset::High;
  friend bool operator==(const Smaa&, const Smaa&) = default;
};

// Temporal anti-aliasing: the projection is jittered each frame and the
// image blended with its history, reprojected by the motion vectors.
struct TemporalAntiAliasing {
  bool reset = false;  // drop the history this frame
  friend bool operator==(const TemporalAntiAliasing&, const TemporalAntiAliasing&) = default;
};

struct ContrastAdaptiveSharpening {
  bool enabled = true;
  float sharpening_strength = 0.6f;  // 0 to 1
  bool denoise = false;
  friend bool operator==(const ContrastAdaptiveSharpening&, const ContrastAdaptiveSharpening&) = default;
};

// Depth of field from a thin lens: the focal length follows from the
// camera's field of view and the sensor height.
enum class DepthOfFieldMode : std::uint8_t { Gaussian, Bokeh };
struct DepthOfField {
  DepthOfFieldMode mode = DepthOfFieldMode::Bokeh;
  float focal_distance = 10.0f;  // metres
  float sensor_height = 0.01866f;  // metres
  float aperture_f_stops = 1.0f;
  float max_circle_of_confusion_diameter = 64.0f;  // pixels
  float max_depth = std::numeric_limits<float>::infinity();  // metres; farther counts as this
  friend bool operator==(const DepthOfField&, const DepthOfField&) = default;
};

// Motion blur along the motion vectors: the shutter angle is the fraction
// of the frame the shutter stays open (1 = 360 degrees); samples on each side.
struct MotionBlur {
  float shutter_angle = 0.5f;
  std::uint32_t samples = 1;
  friend bool operator==(const MotionBlur&, const MotionBlur&) = default;
};

// A colour fringe growing towards the corners; the lookup is a row of
// colours from the fringe's outer to its inner edge (none: a spectrum).
struct ChromaticAberration {
  float intensity = 0.02f;
  std::uint32_t max_samples = 8;
  std::uint32_t color_lut = 0;  // renderer image id; 0 the built-in spectrum
  friend bool operator==(const ChromaticAberration&, const ChromaticAberration&) = default;
};

// Darkening towards the edges around `center` (picture fractions).
struct Vignette {
  float intensity = 0.5f;
  float radius = 0.75f;
  float smoothness = 2.0f;
  float roundness = 1.0f;  // 1 a circle whatever the aspect, 0 following the picture
  glm::vec2 center{0.5f, 0.5f};
  float edge_compensation = 1.0f;
  glm::vec4 color{0, 0, 0, 1};  // linear
  friend bool operator==(const Vignette&, const Vignette&) = default;
};

// Barrel (positive) or pincushion (negative) distortion about `center`.
struct LensDistortion {
  float intensity = 0.5f;
  float scale = 1.0f;
  glm::vec2 multiplier{1.0f, 1.0f};
  glm::vec2 center{0.5f, 0.5f};
  float edge_curvature = 0.0f;
  friend bool operator==(const LensDistortion&, const LensDistortion&) = default;
};

// Grain laid over the final picture, new every frame.
struct FilmGrain {
  float intensity = 0.05f;
  float response = 0.8f;  // 0 even, 1 strongest in the midtones
  float grain_size = 1.0f;  // pixels
  friend bool operator==(const FilmGrain&, const FilmGrain&) = default;
};

// Ambient occlusion from the depth and normal prepass: the lit colour is
// darkened where nearby geometry hides the surrounding hemisphere. The
// quality sets the samples a pixel takes (4, 8, 16, 32); geometry is taken
// to be constant_object_thickness metres thick behind its depth. Samples
// reach up to `radius` metres from the surface; the unhidden fraction v
// darkens as clamp(v^power, min_visibility, 1) (v itself by default).
enum class SsaoQuality : std::uint8_t { Low, Medium, High, Ultra };
struct ScreenSpaceAmbientOcclusion {
  SsaoQuality quality_level = SsaoQuality::High;
  float constant_object_thickness = 0.25f;
  float radius = 0.5f;
  float power = 1.0f;
  float min_visibility = 0.0f;
  friend bool operator==(const ScreenSpaceAmbientOcclusion&, const ScreenSpaceAmbientOcclusion&) = default;
};

// Contact shadows: from each pixel a short ray in view space towards the
// sun (the first directional light the camera sees, preferring one with
// shadows) is marched in `linear_steps` steps over `length` metres against
// the depth; a step behind the drawn surface by less than `thickness`
// metres counts as shadowed, and the lit colour there is darkened by
// `intensity`. It catches the small shadows that shadow maps and lightmaps
// miss (under props, where a body meets the floor).
struct ContactShadows {
  std::uint32_t linear_steps = 8;
  float thickness = 0.15f;
  float length = 0.35f;
  float intensity = 0.6f;
  friend bool operator==(const ContactShadows&, const ContactShadows&) = default;
};
// Render scale: the camera's passes draw the top-left `share` of its
// rectangle (each side), and the picture is stretched back over the whole
// rectangle before tone mapping, either plainly (sharpened by `sharpness`
// against its four neighbours, 0 none) or with an edge-adaptive upsample
// followed by a robust sharpening of the given sharpness.
enum class UpscaleMethod : std::uint8_t { Stretch, EdgeAdaptive };
struct RenderScale {
  float share = 1.0f;  // 0.25 to 1
  UpscaleMethod method = UpscaleMethod::EdgeAdaptive;
  float sharpness = 0.25f;  // 0 to 1
  friend bool operator==(const RenderScale&, const RenderScale&) = default;
};
// The rectangle a camera's passes draw under a render scale: the top-left
// share of `size`, at least a pixel each way.
glm::uvec2 scaled_size(glm::uvec2 size, const std::optional<RenderScale>& scale);

// Volumetric fog of a camera: the fog volumes it sees are ray-marched at
// half its resolution in `step_count` steps (the start of the march moved by
// up to a step a frame when `jitter` > 0, by a frame-varying noise scaled by
// it), lit by the directional lights marked volumetric through their shadow
// maps and by the ambient colour times its intensity, then upsampled with
// the depth and laid over the lit colour (colour + light in the air, the
// scene behind dimmed by what the air absorbs).
struct VolumetricFog {
  glm::vec4 ambient_color{1, 1, 1, 1};  // linear
  float ambient_intensity = 0.1f;
  float jitter = 0.0f;
  std::uint32_t step_count = 64;
  friend bool operator==(const VolumetricFog&, const VolumetricFog&) = default;
};
// A box of fog (the cube [-0.5, 0.5]^3 its transform places) for cameras
// with volumetric fog. Density is per metre; absorption and scattering are
// the shares of it that absorb and scatter light; the asymmetry is the
// Henyey-Greenstein g (positive: forward, towards a light ahead). The light
// tint and intensity scale the lights scattered in it. The density texture
// offset is handed to the march's shader as it is (the stock shader has no
// density texture and does not read it).
struct FogVolume {
  glm::vec4 fog_color{1, 1, 1, 1};  // linear
  float density_factor = 0.1f;
  glm::vec3 density_texture_offset{0, 0, 0};
  float absorption = 0.3f;
  float scattering = 0.3f;
  float scattering_asymmetry = 0.5f;
  glm::vec4 light_tint{1, 1, 1, 1};  // linear
  float light_intensity = 1.0f;
  friend bool operator==(const FogVolume&, const FogVolume&) = default;
};

// God rays: the streaks of sunlight fanning out from the sun past what stands
// before it, drawn at half resolution: a mask of the sky (pixels at the far
// plane) in a tight core around the sun, a blur of it along the line towards
// the sun (walking `density` of the way in 40 steps), and the rays in the
// sun's colour added onto the lit colour, strongest around the sun and
// levelling off at `cap`. A strength of 0 or less draws nothing.
struct GodRays {
  glm::vec2 sun_uv{0.5f, 0.5f};  // the sun on the camera's picture: (0, 0) top left, (1, 1) bottom right
  float strength = 0.0f;
  float cap = 0.25f;
  glm::vec3 color{1, 1, 1};  // linear, largest channel 1
  float density = 0.6f;
  friend bool operator==(const GodRays&, const GodRays&) = default;
};

// A grade drawn by the program's own fragment shaders (embedded:// paths) on
// the display-ready picture, after the tone mapping and before the edge
// anti-aliasing. `values` reach every pass as params[0..8]. With `glow` on
// and both glow shaders named, a glow is made first at a quarter of the
// picture's size (at least a pixel each way): `glow_setup` reads the
// picture into one quarter image, `glow_blur` runs across it (params[9].x
// 0) into a second and down (params[9].x 1) back into the first. The grade
// then reads the picture at binding 1 and the glow at binding 2 (without a
// glow, the picture again).
struct ScreenGrade {
  std::array<glm::vec4, 9> values{};
  std::string shader;
  bool glow = false;
  std::string glow_setup, glow_blur;
  friend bool operator==(const ScreenGrade&, const ScreenGrade&) = default;
};

// Every effect a camera carries this frame; none present is the plain image.
struct PostEffects {
  std::optional<Tonemapping> tonemapping;
  std::optional<ColorGrading> color_grading;
  std::optional<DebandDither> deband_dither;
  std::optional<Bloom> bloom;
  std::optional<AutoExposure> auto_exposure;
  std::optional<Fxaa> fxaa;
  std::optional<Smaa> smaa;
  std::optional<TemporalAntiAliasing> taa;
  std::optional<ContrastAdaptiveSharpening> cas;
  std::optional<DepthOfField> depth_of_field;
  std::optional<MotionBlur> motion_blur;
  std::optional<ChromaticAberration> chromatic_aberration;
  std::optional<Vignette> vignette;
  std::optional<LensDistortion> lens_distortion;
  std::optional<FilmGrain> film_grain;
  std::optional<ScreenSpaceAmbientOcclusion> ssao;
  std::optional<ContactShadows> contact_shadows;
  std::optional<RenderScale> render_scale;
  std::optional<VolumetricFog> volumetric_fog;
  std::optional<GodRays> god_rays;
  std::optional<ScreenGrade> screen_grade;
  // Where the lit colour goes before any effect (a renderer image id of an
  // HDR render target of the camera's target size), for screen-space
  // reflections; 0 none.
  std::uint32_t lit_copy_target = 0;
  bool any() const {
    return lit_copy_target != 0 || tonemapping || color_grading || deband_dither == DebandDither::Enabled || bloom || auto_exposure ||
           (fxaa && fxaa->enabled) || smaa || taa || (cas && cas->enabled) || depth_of_field || motion_blur ||
           chromatic_aberration || vignette || lens_distortion || film_grain || ssao ||
           (contact_shadows && contact_shadows->linear_steps > 0) ||
           (render_scale && render_scale->share < 1.0f) || volumetric_fog ||
           (god_rays && god_rays->strength > 0.0f) || (screen_grade && !screen_grade->shader.empty());
  }
  // Effects that read the camera's depth.
  bool needs_depth() const {
    return depth_of_field.has_value() || ssao.has_value() || contact_shadows.has_value() || volumetric_fog.has_value() ||
           (god_rays && god_rays->strength > 0.0f);
  }
  // Effects that read the prepass's normals.
  bool needs_normals() const { return ssao.has_value(); }
  // Effects that read the prepass's motion vectors.
  bool needs_motion() const { return motion_blur.has_value() || taa.has_value(); }
};

}  // namespace eng::render
