/*
 * Turns the player's settings, a few environment variables and the local player count into either
 * a plain stretch or the low-resolution upscaler, and sets up the cameras for it. The pure
 * functions at the bottom make the decision, and the two Update systems store it as RenderScale,
 * UpscaleFrom and LowRes. apply_engine_scale then translates the camera components into the
 * renderer's own in PostUpdate. Both Update systems start from upscaler_choice, and a stretch
 * share exists only when that choice is disabled, so the two ways are not chosen together.
 * Components are compared before they are inserted, so an unchanged choice writes nothing.
 */
#include "game/render_scale/render_scale.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "base/env.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/post/effects.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/read.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/phase.hpp"

namespace render_scale {

namespace {

// The result points into the string held by `s`, so callers keep that optional in a named local
// for as long as they use the view.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

// Nearest whole number, halves away from zero, limited to the u32 range.
std::uint32_t round_u32(double x) {
  const double r = std::round(x);
  // Written as a negated test so that not-a-number, which fails every comparison, also ends up as
  // 0 along with zero and negative values.
  if (!(r > 0.0)) return 0;
  // Converting a double beyond the target's range is undefined behaviour, so large values stop at
  // the maximum before the cast.
  if (r >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return std::uint32_t(r);
}

std::optional<std::string> env_upscaler() { return base::env_text("TARNWICK_UPSCALER"); }

void apply_render_scale(eng::World& world) {
  const auto& s = world.resource<settings::Settings>();
  const std::uint32_t players = splitscreen::local_player_count(world);
  const auto env = env_upscaler();
  // The variable's text is passed on its own besides the choice because only the variable, not the
  // r_upscaler setting, can ask for the fixed 2/3 stretch.
  const std::optional<float> share =
      stretch_share_of(upscaler_choice(s, players), view(env), s.render_scale, players);
  auto cmds = world.commands();
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) {
    const RenderScale* held = world.get<RenderScale>(e);
    if (share) {
      if (!held || held->share != *share) cmds.insert(e, RenderScale{*share});
    } else if (held) {
      cmds.remove<RenderScale>(e);
    }
  }
}

// The main cameras' render targets: the low-resolution image while the
// upscaler is on (the world lands there and is written out), the primary
// window otherwise.
void retarget_main_cameras(eng::World& world, const eng::Handle<eng::Image>* image) {
  // The cameras to change are gathered first and written in a second loop, so no camera is
  // modified while the query is being walked.
  std::vector<eng::Entity> mains;
  for (auto [e, cam] : world.query<const eng::Camera>(eng::With<player::MainCamera>{})) {
    const bool on_image = !cam.target.window && cam.target.image.asset == (image ? *image : eng::Handle<eng::Image>{});
    // Only cameras with the wrong target are collected; one that already has the right target
    // keeps its output mode untouched.
    if (image ? !on_image : !cam.target.window) mains.push_back(e);
  }
  // On the image the main camera writes its picture (the gun camera reads it
  // from there); on the window the gun camera drawing after it writes the frame.
  for (eng::Entity e : mains) {
    eng::Camera& cam = *world.get_mut<eng::Camera>(e);
    cam.target = image ? eng::RenderTarget::to_image(*image) : eng::RenderTarget::primary_window();
    cam.output_mode = image ? eng::CameraOutputMode::Write : eng::CameraOutputMode::Skip;
  }
}

// LowRes doubles as the record that the upscaler is on. Switching on needs the window size, then
// the low-resolution size, then the image, because both the gun camera's UpscaleFrom and the main
// cameras' target carry that image's handle.
void apply_upscaler(eng::World& world) {
  const auto& s = world.resource<settings::Settings>();
  const UpscalerChoice choice = upscaler_choice(s, splitscreen::local_player_count(world));
  // A named upscaler such as "quality" comes back enabled whatever the player count, so split
  // screen has to be ruled out here.
  const bool on = choice.enabled && splitscreen::local_player_count(world) < 2;
  auto cmds = world.commands();
  if (!on) {
    // Without LowRes there is nothing to undo. Leaving here also means that SMAA on a main camera
    // is removed only on the frame the upscaler goes off, not on every frame it is off.
    if (!world.try_resource<LowRes>()) return;
    cmds.remove_resource<LowRes>();
    retarget_main_cameras(world, nullptr);
    for (auto [e] : world.query<>(eng::With<player::MainCamera>{}))
      if (world.has<eng::Smaa>(e)) cmds.remove<eng::Smaa>(e);
    for (auto [e] : world.query<>(eng::With<player::ViewModelCamera>{}))
      if (world.has<UpscaleFrom>(e)) cmds.remove<UpscaleFrom>(e);
    return;
  }
  std::optional<glm::uvec2> window;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    window = w.size;
    break;
  }
  // Returning before anything is changed keeps the previous image, targets and components in place
  // while there is no usable window size.
  if (!window) return;
  const std::optional<glm::uvec2> size = low_res_size(*window, choice.share);
  if (!size) return;
  // The HDR image the world is drawn into, made again when its size changes.
  const LowRes* held = world.try_resource<LowRes>();
  eng::Handle<eng::Image> image;
  // An equal size reuses the handle, so the comparisons below find nothing new and the cameras
  // stay as they are.
  if (held && held->width == size->x && held->height == size->y) {
    image = held->image;
  } else {
    if (auto* images = world.try_resource_mut<eng::Assets<eng::Image>>())
      image = images->add(eng::Image::hdr_target(size->x, size->y));
    cmds.insert_resource(LowRes{size->x, size->y, image});
  }

  // The main cameras take the view-model camera's SMAA preset, unless asked not to or under TAA.
  std::optional<eng::SmaaPreset> preset;
  // Only the exact text "0" turns this off; an unset variable or any other text leaves the preset
  // copy on.
  const auto upscale_aa = base::env_text("TARNWICK_UPSCALE_AA");
  if (!(upscale_aa && *upscale_aa == "0") && !aa_mode(s, splitscreen::local_player_count(world)))
    for (auto [e, smaa] : world.query<const eng::Smaa>(eng::With<player::ViewModelCamera>{})) {
      preset = smaa.preset;
      break;
    }
  const UpscaleFrom from{image, choice.sharpness};
  for (auto [e] : world.query<>(eng::With<player::ViewModelCamera>{})) {
    const UpscaleFrom* got = world.get<UpscaleFrom>(e);
    if (!got || *got != from) cmds.insert(e, from);
  }
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) {
    const eng::Smaa* smaa = world.get<eng::Smaa>(e);
    // This is reached when the copy is switched off, under TAA, or when no view-model camera
    // carries SMAA; in all three cases the main cameras lose theirs.
    if (!preset) {
      if (smaa) cmds.remove<eng::Smaa>(e);
    } else if (!smaa || smaa->preset != *preset) {
      cmds.insert(e, eng::Smaa{*preset});
    }
  }
  retarget_main_cameras(world, &image);
}

// Hands the choice to the renderer: a main camera under the plain stretch
// draws the reduced share and stretches it before tone mapping; a
// view-model camera under the upscaler fills its frame from the
// low-resolution world before it draws the gun at full size.
void apply_engine_scale(eng::World& world) {
  auto cmds = world.commands();
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) {
    // Two types share this name: unqualified it is this module's component, holding just the
    // share, while eng::RenderScale is the one handed to the renderer.
    const RenderScale* stretch = world.get<RenderScale>(e);
    const eng::RenderScale* got = world.get<eng::RenderScale>(e);
    if (stretch) {
      // A share of 0.75 is handed over with a sharpening of 0.125.
      const eng::RenderScale want{stretch->share, eng::UpscaleMethod::Stretch, stretch_sharpening(stretch->share)};
      if (!got || !(*got == want)) cmds.insert(e, want);
    } else if (got) {
      cmds.remove<eng::RenderScale>(e);
    }
  }
  for (auto [e] : world.query<>(eng::With<player::ViewModelCamera>{})) {
    const UpscaleFrom* from = world.get<UpscaleFrom>(e);
    const eng::UpscaleSource* got = world.get<eng::UpscaleSource>(e);
    if (from) {
      if (!got || !(got->image.asset == from->image) || got->sharpness != from->sharpness)
        cmds.insert(e, eng::UpscaleSource{eng::ImageRef(from->image), from->sharpness});
    } else if (got) {
      cmds.remove<eng::UpscaleSource>(e);
    }
  }
}

}  // namespace

// A variable with text decides alone: "smaa" turns the mode off even when the setting asks for
// TAA, and "TAA" does not match because case counts.
bool aa_mode_of(std::optional<std::string_view> env_aa, bool r_aa_taa, std::uint32_t local_players) {
  const bool taa = env_aa ? *env_aa == "taa" : r_aa_taa;
  return taa && local_players < 2;
}

bool aa_mode(const settings::Settings& s, std::uint32_t local_players) {
  const auto env = base::env_text("TARNWICK_AA");
  return aa_mode_of(view(env), s.taa, local_players);
}

float render_scale_share(float r_renderscale) {
  // fmax/fmin take an unreadable (not-a-number) value as the lower bound.
  return std::fmin(std::fmax(r_renderscale / 100.0f, 0.5f), 1.0f);
}

// The three named levels fix their own share and ignore both `aa` and the render scale. An absent
// text equals none of the names, so it falls through to the check for off.
UpscalerChoice upscaler_choice_of(std::optional<std::string_view> upscaler, bool aa, float r_renderscale) {
  if (upscaler == "quality") return {true, 2.0f / 3.0f, 0.8f};
  if (upscaler == "balanced") return {true, 1.0f / 1.7f, 0.85f};
  if (upscaler == "performance") return {true, 0.5f, 0.9f};
  if (!upscaler || upscaler->empty() || *upscaler == "off") {
    const float s = render_scale_share(r_renderscale);
    // Shares from 0.999 up count as full size. With TAA, 75 gives an enabled choice at 0.75, and
    // 30 is first raised to 0.5.
    if (aa && s < 0.999f) return {true, s, 0.8f};
  }
  // Unknown text, "stretch" and "Quality" included, disables the upscaler even under TAA; a
  // reduced render scale then falls to the plain stretch.
  return {};
}

UpscalerChoice upscaler_choice(const settings::Settings& s, std::uint32_t local_players) {
  const auto env = env_upscaler();
  std::optional<std::string_view> text = view(env);
  // The setting is consulted only when the variable gives no text, so "off" in the variable
  // overrides a level named in the settings.
  if (!text && s.upscaler) text = *s.upscaler;
  return upscaler_choice_of(text, aa_mode(s, local_players), s.render_scale);
}

std::optional<float> stretch_share_of(const UpscalerChoice& choice, std::optional<std::string_view> env_upscaler,
                                      float r_renderscale, std::uint32_t local_players) {
  if (choice.enabled) return std::nullopt;
  // This ignores the render scale: 2/3 applies even at 100, and two players get no stretch at all.
  if (env_upscaler == "stretch") return local_players < 2 ? std::optional(2.0f / 3.0f) : std::nullopt;
  const float share = render_scale_share(r_renderscale);
  if (share < 0.999f && local_players < 2) return share;
  return std::nullopt;
}

std::optional<glm::uvec2> low_res_size(glm::uvec2 window, float share) {
  // This also covers a window whose size is reported as zero.
  if (std::min(window.x, window.y) < 16) return std::nullopt;
  // At 1/1.7 a 1920x1080 window gives 1129.4 by 635.3, so 1129x635. The floor of 1 matters only
  // for shares far below the 0.5 that the choices here go down to.
  return glm::uvec2(std::max<std::uint32_t>(1, round_u32(double(window.x) * share)),
                    std::max<std::uint32_t>(1, round_u32(double(window.y) * share)));
}

float stretch_sharpening(float share) { return (1.0f - share) * 0.5f; }

void RenderScalePlugin::build(eng::App& app) {
  // The scale and the upscaler follow the player's settings.
  eng::needs<RenderScalePlugin, settings::SettingsRecordPlugin>(app);
  app.add_systems(eng::Update, {apply_render_scale, apply_upscaler})
      .in_set(state::Step::Draw)
      .reads<render_scale::LowRes, render_scale::RenderScale, settings::Settings>()
      .reads<splitscreen::LocalPlayerCount>();
  // Runs in a later schedule than the two systems above, so what they insert or remove reaches the
  // renderer's components within the same frame.
  app.add_systems(eng::PostUpdate, apply_engine_scale)
      .in_set(state::Step::Draw)
      .reads<eng::UpscaleSource, eng::render::RenderScale, render_scale::RenderScale, render_scale::UpscaleFrom,
             settings::Settings>();
}

}  // namespace render_scale
