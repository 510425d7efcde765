#pragma once
// Render scale and the upscaler: the world drawn at a share of the window
// while the gun and the HUD stay sharp. Each frame the settings choose one
// of two ways (a plain stretch of the drawn corner, or a two-pass
// edge-adaptive upscale with robust sharpening), at what share and with what
// sharpness, and the main cameras are set up for it; neither runs while two
// or more local players share the screen. The plugin also adds the temporal
// anti-aliasing tuning, which the same choice steers.
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "game/settings/settings.hpp"

namespace render_scale {

// On a main camera: the plain stretch is on, drawing the top-left `share`
// of the frame each way (0.5 to below 0.999).
struct RenderScale {
  float share = 1.0f;
  friend bool operator==(const RenderScale&, const RenderScale&) = default;
};

// On a view-model camera while the upscaler is on: the low-resolution
// world image its frame is filled from before the gun is drawn, and the
// strength of the sharpening pass (0 none to 1 most).
struct UpscaleFrom {
  eng::Handle<eng::Image> image;
  float sharpness = 0.0f;
  friend bool operator==(const UpscaleFrom& a, const UpscaleFrom& b) {
    return a.image == b.image && a.sharpness == b.sharpness;
  }
};

// Present exactly while the upscaler is on: the low-resolution size of the
// world in physical pixels and the HDR image the main cameras draw it into
// (the reflection source sizes its image from it).
struct LowRes {
  std::uint32_t width = 0, height = 0;
  eng::Handle<eng::Image> image;
};

struct UpscalerChoice {
  bool enabled = false;
  float share = 1.0f;
  float sharpness = 0.0f;
  friend bool operator==(const UpscalerChoice&, const UpscalerChoice&) = default;
};

// Temporal anti-aliasing is the mode: TARNWICK_AA, when set to valid text,
// is exactly "taa", else the setting asks for it (r_aa "taa"), and fewer
// than two players play.
bool aa_mode_of(std::optional<std::string_view> env_aa, bool r_aa_taa, std::uint32_t local_players);
bool aa_mode(const settings::Settings& s, std::uint32_t local_players);

// clamp(r_renderscale / 100, 0.5, 1); unreadable text counts as 0.
float render_scale_share(float r_renderscale);

// The choice from the upscaler text (TARNWICK_UPSCALER, else r_upscaler;
// none when neither), the anti-aliasing mode and r_renderscale as a number.
UpscalerChoice upscaler_choice_of(std::optional<std::string_view> upscaler, bool aa, float r_renderscale);
UpscalerChoice upscaler_choice(const settings::Settings& s, std::uint32_t local_players);

// The plain stretch's share, or none when it is off.
std::optional<float> stretch_share_of(const UpscalerChoice& choice, std::optional<std::string_view> env_upscaler,
                                      float r_renderscale, std::uint32_t local_players);

// The low-resolution size for a window of physical size `window` (each side
// times share, rounded half away from zero, at least 1), or none for a
// window under 16 pixels either way.
std::optional<glm::uvec2> low_res_size(glm::uvec2 window, float share);

// The sharpening of the plain stretch at a share: (1 - share) / 2.
float stretch_sharpening(float share);

struct RenderScalePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace render_scale
