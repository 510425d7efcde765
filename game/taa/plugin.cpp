/*
 * Keeps the cameras' temporal anti-aliasing, sharpening and mip bias in step with the settings and
 * the tunables. Two PostUpdate systems read the same anti-aliasing mode and upscaler choice, then
 * queue component changes where a camera differs from what is wanted. The pure functions near the
 * end make the numeric decisions for them. A history reset spans two schedules: the tuning system
 * raises the flag after a camera jump, and a system in First lowers it again.
 */
#include "game/taa/taa.hpp"

#include <cmath>

#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/state/phase.hpp"
#include "game/taa/tunables.hpp"
#include "game/tune/store.hpp"
#include "nimbra/clouds/cloud_set.hpp"

namespace taa {

namespace {

void apply_taa_sharpening(eng::World& world) {
  const auto& s = world.resource<settings::Settings>();
  const std::uint32_t players = splitscreen::local_player_count(world);
  const std::optional<float> strength = sharpening_for(render_scale::aa_mode(s, players), tune::get(tunable::kTaaCas),
                                                       render_scale::upscaler_choice(s, players));
  auto cmds = world.commands();
  for (auto [e] : world.query<>(eng::With<player::ViewModelCamera>{})) {
    const auto* cas = world.get<eng::ContrastAdaptiveSharpening>(e);
    if (strength) {
      // Inserts only when the strength is missing or off by 0.0001 or more, so a steady setting
      // queues nothing. The negated test also replaces a stored NaN.
      if (!cas || !(std::fabs(cas->sharpening_strength - *strength) < 0.0001f))
        cmds.insert(e, eng::ContrastAdaptiveSharpening{true, *strength, true});
    } else if (cas) {
      // Also reached when the upscaler is switched on, which clears the sharpening left from
      // before.
      cmds.remove<eng::ContrastAdaptiveSharpening>(e);
    }
  }
}

void apply_taa_tuning(eng::World& world) {
  const auto& s = world.resource<settings::Settings>();
  const std::uint32_t players = splitscreen::local_player_count(world);
  const bool aa = render_scale::aa_mode(s, players);
  const render_scale::UpscalerChoice choice = render_scale::upscaler_choice(s, players);
  auto& previous = world.local<std::optional<glm::vec3>>();
  auto cmds = world.commands();
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    const glm::vec3 p = gt.translation();
    const std::optional<glm::vec3> q = previous;
    const float cut = q ? tune::get(tunable::kTaaCut) : 0.0f;
    // Recorded even while anti-aliasing is off, so switching it on later does not compare against
    // a long outdated place.
    previous = p;
    const eng::TemporalAntiAliasing* taa = world.get<eng::TemporalAntiAliasing>(e);
    if (!aa) {
      if (!taa) continue;
      cmds.remove<eng::TemporalAntiAliasing, MipBias>(e);
      cmds.insert(e, ShadowFiltering::Gaussian);
      // The prepass goes only if it carries the marker and the camera has no motion blur, which
      // keeps it otherwise.
      if (world.has<OurMotionVectors>(e) && !world.has<eng::MotionBlur>(e))
        cmds.remove<eng::MotionVectorPrepass, OurMotionVectors>(e);
      continue;
    }
    if (!taa) {
      cmds.insert(e, eng::TemporalAntiAliasing{true});
      cmds.insert(e, ShadowFiltering::Temporal);
      if (!world.has<eng::MotionVectorPrepass>(e)) {
        cmds.insert(e, eng::MotionVectorPrepass{});
        cmds.insert(e, OurMotionVectors{});
      }
      // The mip bias waits for a later run that finds the anti-aliasing component in place.
      continue;
    }
    if (is_camera_cut(q, p, cut)) world.get_mut<eng::TemporalAntiAliasing>(e)->reset = true;
    const float b = mip_bias_for(tune::get(tunable::kTaaMipBias), choice);
    const MipBias* bias = world.get<MipBias>(e);
    if (!bias || !(std::fabs(bias->bias - b) <= 0.001f)) cmds.insert(e, MipBias{b});
    const ShadowFiltering* filter = world.get<ShadowFiltering>(e);
    if (!filter || *filter != ShadowFiltering::Temporal) cmds.insert(e, ShadowFiltering::Temporal);
  }
}

// The reset asks for one fresh history; later frames blend again.
void clear_taa_reset(eng::World& world) {
  for (auto [e, taa] : world.query<eng::Mut<eng::TemporalAntiAliasing>>(eng::With<player::MainCamera>{}))
    if (taa.reset) taa.reset = false;
}

}  // namespace

// A share below 1 has a negative log2: a tunable of -1 with a share of 0.5 gives -2. The share
// must be above zero while the upscaler is on.
float mip_bias_for(float tuned_bias, const render_scale::UpscalerChoice& choice) {
  return tuned_bias + (choice.enabled ? std::log2(choice.share) : 0.0f);
}

// Without an earlier position there is no cut. The comparison is strict: with a cut of 3, a move
// of exactly 3 keeps the history and a move of 3.1 resets it.
bool is_camera_cut(const std::optional<glm::vec3>& previous, glm::vec3 now, float cut) {
  if (!previous) return false;
  const glm::vec3 d = now - *previous;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > cut;
}

// The tunable has no limits, so a strength of zero or less is possible and means no sharpening.
std::optional<float> sharpening_for(bool aa, float cas, const render_scale::UpscalerChoice& choice) {
  if (aa && cas > 0.0f && !choice.enabled) return cas;
  return std::nullopt;
}

void TaaPlugin::build(eng::App& app) {
  // The anti-aliasing and the sharpening follow the player's settings.
  eng::needs<TaaPlugin, settings::SettingsRecordPlugin>(app);
  // The cameras' sharpening and anti-aliasing are set before the cloud layer
  // follows the cameras.
  app.add_systems(eng::PostUpdate, {apply_taa_sharpening, apply_taa_tuning})
      .before(nimbra::clouds::CloudSet::Screen)
      .after(eng::TransformSystems::Propagate)
      .after(eng::VisibilitySystems::Propagate)
      .in_set(state::Step::Follow)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::GlobalTransform, eng::render::ContrastAdaptiveSharpening, eng::render::TemporalAntiAliasing,
             settings::Settings>();
  app.add_systems(eng::First, clear_taa_reset).in_set(state::Step::Devices).writes<eng::render::TemporalAntiAliasing>();
}

}  // namespace taa
