/*
 * Plays a campaign mission unattended for pictures: each frame it turns the local player toward
 * the nearest other pawn, then decides whether to save a screenshot or end the program.
 * campaign_autorun gathers the clock, the mission's state and the environment's settings into
 * AutorunFacts. autorun_step decides from those facts and the AutorunRun carried between frames,
 * without touching the world, so tests can drive it. The answer comes back as an AutorunAction,
 * which the system turns into messages.
 */
#include "game/harness/campaign/autorun.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/campaign/flow.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/order_set.hpp"
#include "game/campaign/soldiers.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/phase.hpp"
#include "game/world/load_data.hpp"

namespace harness::campaign {
namespace {

// campaign_autorun reads the Campaign resource without a check of its own, so this condition has
// to hold before it runs.
bool campaign_running(const eng::World& world) { return ::campaign::campaign_active(world) && world.has_resource<::campaign::Campaign>(); }
float now_secs(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

}  // namespace

AutorunAction autorun_step(AutorunRun& run, const AutorunFacts& f) {
  AutorunAction out;
  if (!f.started) return out;
  // Starts afresh when the clock has fallen far behind the planned shot or a mission began after
  // it. With next_shot at 13.5 and a new start at 30, the names count from 000 again.
  if (run.next_shot > f.now + 1000.0f || (run.next_shot > 0 && f.start > run.next_shot)) run = AutorunRun{};
  const auto over_time = [&] { return f.now - f.start > f.max_time(); };
  if (f.state == ::campaign::MissionState::Playing) {
    if (over_time()) {
      out.exit = true;
      return out;
    }
    // The next time is counted from the actual frame, so a long frame delays later shots instead
    // of bunching them. A start at 10 with every 3 gives shots near 10.5, 13.5 and 16.5.
    if (f.now >= run.next_shot && f.now - f.start >= 0.5f) {
      run.next_shot = f.now + f.every;
      out.shot = fmt::format("{}_t{:03}.png", f.level, run.shot_count);
      ++run.shot_count;
    }
    return out;
  }
  // During a hand-over neither the end's shot nor the time limit applies, so the run carries on
  // into the next mission.
  if (f.next_level) return out;
  const float d = f.now - f.end_time;
  // With an end at 20, the shot comes just after 23.5 and the exit just after 24.5. The shot's
  // branch stands before the exit's, so even a frame that jumps past both times asks for the
  // picture first and exits in a later frame.
  if (d <= 3.5f) {
    out.exit = over_time();
  } else if (!run.end_shot_taken) {
    run.end_shot_taken = true;
    out.shot = "end.png";
  } else if (d > 4.5f) {
    out.exit = true;
  }
  return out;
}

void campaign_autorun(eng::World& world) {
  const auto folder = base::env_text("TARNWICK_CAMPAIGN_SHOTS");
  if (!folder) return;
  AutorunRun& run = world.local<AutorunRun>();
  const float now = now_secs(world);
  // Aim at the nearest other pawn.
  std::optional<eng::Entity> player;
  glm::vec3 eye{0};
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) {
    player = e;
    eye = tf.translation;
  }
  if (player) {
    std::optional<glm::vec3> target;
    float best = std::numeric_limits<float>::infinity();
    for (auto [e, tf, pawn] : world.query<const eng::Transform, const combat::Pawn>(eng::Without<movement::LocalPlayer>{})) {
      const glm::vec3 d = tf.translation - eye;
      const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (dist < best) {
        best = dist;
        target = tf.translation;
      }
    }
    if (target) {
      // The line runs from 1.524 above the player's origin to 1.143 above the target's, so on
      // level ground the view tilts slightly down.
      const glm::vec3 d = (*target + glm::vec3(0, 1.143f, 0)) - (eye + glm::vec3(0, 1.524f, 0));
      if (auto* view = world.get_mut<movement::ViewAngles>(*player)) {
        view->yaw = std::atan2(-d.x, -d.z);
        // The floor of 0.01 avoids a division by zero when the target is straight above or below.
        view->pitch = std::atan(d.y / std::max(std::sqrt(d.x * d.x + d.z * d.z), 0.01f));
      }
    }
  }
  const ::campaign::Campaign& c = world.resource<::campaign::Campaign>();
  auto number_or = [](const char* name, float fallback) {
    const auto v = base::env_text(name);
    const auto n = v ? base::parse_f32(*v) : std::nullopt;
    return n ? *n : fallback;
  };
  AutorunFacts facts;
  facts.started = c.started;
  facts.now = now;
  // Without a start time the elapsed time is 0, which allows neither a shot nor a timeout.
  facts.start = c.start_time.value_or(now);
  facts.state = c.state;
  facts.end_time = c.end_time;
  facts.next_level = c.next_level.has_value();
  facts.level = c.mission.level;
  facts.every = number_or("TARNWICK_CAMPAIGN_EVERY", 3.0f);
  facts.max_time = [&] { return number_or("TARNWICK_CAMPAIGN_MAXTIME", 90.0f); };
  const AutorunAction action = autorun_step(run, facts);
  if (action.shot && world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) {
    (void)base::create_folders(*folder);
    world.send(eng::ScreenshotRequest{std::filesystem::path(*folder) / *action.shot, {}});
  }
  if (action.exit) world.send(eng::AppExit::success());
}

void CampaignAutorunPlugin::build(eng::App& app) {
  // Where it ran as the last of the mission's chain in the input phase:
  // before the frozen soldiers wake (the tie-break by place would now put
  // it after them) and before the mission HUD (added after it while the
  // campaign's plugin added both). It turns the player's view to the
  // nearest pawn and reads the mission's state; its shots and the
  // program's end are messages.
  app.add_systems(eng::Update, campaign_autorun)
      .in_set(state::Step::Players)
      .after(::campaign::CampaignOrder::CampaignMissionEnd)
      .before(::campaign::CampaignOrder::CampaignSoldiersWake)
      .before(::campaign::hud::HudOrder::EndScreenUpdate)
      .after(::campaign::CampaignSet::Ticked)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning>()
      .reads<::campaign::Campaign, combat::Pawn, eng::Time, eng::Transform, movement::LocalPlayer>()
      .writes<movement::ViewAngles>()
      .sends<eng::AppExit, eng::ScreenshotRequest>();
}

}  // namespace harness::campaign
