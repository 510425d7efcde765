/*
 * Two scripted runs play out against the app's elapsed time as Update systems: one switches the
 * night-vision slot 0 and takes pictures, the other holds the local player's view on the sun and
 * then beside it. Each exists only when its environment variable is set, which inserts the
 * resource that holds its folder and progress. Every frame the system compares that progress with
 * the clock, does at most one timed step and advances the progress, so a step is never repeated.
 * Both runs finish by sending a successful AppExit.
 */
#include "game/harness/vision/dev_timelines.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/env.hpp"
#include "drelk/zone/kinds.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/vision/film.hpp"
#include "game/vision/night_vision.hpp"
#include "game/vision/order_set.hpp"
#include "game/world/brush_models.hpp"

namespace harness::vision {
namespace {

struct TimedStep {
  double at;
  NightVisionTestStep step;
};
// Entries must stay in ascending time, because the count of finished steps is the index of the
// next one and no later entry is looked at. The shot at 6.06 falls just after the switch at 6.0.
constexpr std::array<TimedStep, 7> kNightSteps{{
    {5.0, {NightVisionTestStep::Shot, "off.png"}},
    {6.0, {NightVisionTestStep::On, {}}},
    {6.06, {NightVisionTestStep::Shot, "to_black.png"}},
    {6.25, {NightVisionTestStep::Shot, "powering_up.png"}},
    {7.0, {NightVisionTestStep::Shot, "on.png"}},
    {8.0, {NightVisionTestStep::Off, {}}},
    {9.0, {NightVisionTestStep::Shot, "after.png"}},
}};
constexpr double kNightExitAfter = 10.0;

// Already of unit length (0.2 + 0.8 = 1 for the squares), so it is returned without normalising.
constexpr glm::vec3 kDefaultSun{0.0f, 0.4472136f, -0.8944272f};
constexpr float kBesideYaw = 0.2617994f;  // 15 degrees

// A photograph of the primary window into `folder` (made when missing);
// nothing is sent where no renderer listens.
void shoot(eng::World& world, const std::string& folder, std::string_view file) {
  const std::filesystem::path dir(folder);
  // A failure to create the folder lands in ec instead of throwing, and the request is still sent.
  std::error_code ec;
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  if (world.try_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{dir / std::string(file), {}});
}

double app_time(const eng::World& world) {
  const auto* time = world.try_resource<const eng::Time>();
  // Without a clock the time reads 0, at which no step is due.
  return time ? time->elapsed_secs_f64() : 0.0;
}

}  // namespace

std::optional<NightVisionTestStep> night_vision_test_step(std::size_t done, double t) {
  if (done < kNightSteps.size()) {
    if (t >= kNightSteps[done].at) return kNightSteps[done].step;
    return std::nullopt;
  }
  // Equality makes Exit come back once: the caller then counts to 8, which matches neither branch.
  if (done == kNightSteps.size() && t > kNightExitAfter) return NightVisionTestStep{NightVisionTestStep::Exit, {}};
  return std::nullopt;
}

glm::vec3 sun_test_direction(std::optional<glm::vec3> p) {
  if (!p) return kDefaultSun;
  const float len = std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
  // The negated comparison also catches a NaN length; the second test catches an infinite one,
  // such as when the squares overflow.
  if (!(len > 0.0f) || !std::isfinite(len)) return kDefaultSun;
  // The source's z becomes the engine's y. For example (3, 4, 0) has length 5 and gives (0.6, 0,
  // -0.8).
  return glm::vec3(p->x, p->z, -p->y) / len;
}

SunTestAngles sun_test_angles(glm::vec3 d, int shots) {
  SunTestAngles a;
  // Yaw 0 looks along -z, hence both negations: a direction of (1, 0, 0) gives -pi/2.
  a.yaw = std::atan2(-d.x, -d.z) + (shots > 0 ? kBesideYaw : 0.0f);
  // Rounding can leave a normalised y slightly beyond 1, for which asin would return NaN.
  a.pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f));
  return a;
}

void night_vision_test(eng::World& world) {
  auto* test = world.try_resource_mut<NightVisionTest>();
  if (!test) return;
  const double t = app_time(world);
  const auto step = night_vision_test_step(test->done, t);
  if (!step) return;
  ++test->done;
  switch (step->kind) {
    case NightVisionTestStep::Shot:
      shoot(world, test->folder, step->file);
      break;
    case NightVisionTestStep::On:
    case NightVisionTestStep::Off:
      world.resource_mut<::vision::NightVisions>().slots[0] =
          ::vision::NightVision{static_cast<float>(t), step->kind == NightVisionTestStep::On};
      break;
    case NightVisionTestStep::Exit:
      world.send(eng::AppExit::success());
      break;
  }
}

void sun_flare_test(eng::World& world) {
  auto* test = world.try_resource_mut<SunFlareTest>();
  if (!test || test->exit_sent) return;
  // Worked out on the first run and then kept. If no zone or world asset is found at that moment,
  // the default direction holds for the whole run.
  if (!test->direction) {
    // The record's position is taken whether or not the record is marked present.
    std::optional<glm::vec3> position;
    if (const auto* content = world.try_resource<const content::Content>(); content && content->zone_count() > 0)
      if (const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(content->zone(0))) {
        const auto& p = gfx->sun_flare.sun_fx_position;
        position = glm::vec3(p[0], p[1], p[2]);
      }
    test->direction = sun_test_direction(position);
  }
  const double t = app_time(world);
  if (t <= 5.0) return;
  const SunTestAngles angles = sun_test_angles(*test->direction, test->shots);
  for (auto [e, view] : world.query<eng::Mut<movement::ViewAngles>>(eng::With<movement::LocalPlayer>{})) {
    view.yaw = angles.yaw;
    view.pitch = angles.pitch;
  }
  // The angles above were computed before the count changes here, so the view turns aside on the
  // frame after sun.png is requested, well ahead of the second shot.
  if (test->shots == 0 && t > 8.0) {
    shoot(world, test->folder, "sun.png");
    test->shots = 1;
  } else if (test->shots == 1 && t > 9.0) {
    shoot(world, test->folder, "beside.png");
    test->shots = 2;
  } else if (test->shots == 2 && t > 10.0) {
    test->exit_sent = true;
    world.send(eng::AppExit::success());
  }
}

void add_vision_dev_timelines(eng::App& app) {
  if (const auto folder = base::env_text("TARNWICK_NVTEST")) {
    app.insert_resource(NightVisionTest{*folder});
    // The goggles go on over the match from the spawn: no class menu covers the pictures.
    harness::skip_spawn_class_menu(app);
    // Running before the film uniform update lets a switch of the goggles reach the film in the
    // same frame. Time is the app's, not the match's, so steps already overdue on entering the
    // game run one per frame.
    app.add_systems(eng::Update, night_vision_test)
        .in_set(state::Step::Players)
        .before(::vision::VisionOrder::UpdateFilmUniform)
        .run_if(eng::in_state(GameState::InGame));
  }
  if (const auto folder = base::env_text("TARNWICK_SUNTEST")) {
    app.insert_resource(SunFlareTest{.folder = *folder, .direction = std::nullopt});
    // The player turns into the sun from the spawn: no class menu covers the pictures.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, sun_flare_test).in_set(state::Step::Players).run_if(eng::in_state(GameState::InGame));
  }
}

void VisionTimelinesPlugin::build(eng::App& app) {
  // The night vision run puts the goggles on and off.
  eng::needs<VisionTimelinesPlugin, ::vision::VisionPlugin>(app);
  add_vision_dev_timelines(app);
}

}  // namespace harness::vision
