/*
 * Takes numbered pictures of the bot the spectator follows and ends the program once the series is
 * complete. The plugin adds the per-frame system only when the spectator resource and the folder
 * variable are both present at build time. The system keeps its counters in world-local storage
 * and works in one of two ways: at a fixed interval when a readable one is given, otherwise in
 * bursts tied to the bot's fight.
 */
#include "game/harness/bots/spectate_shots.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/spectate.hpp"
#include "game/combat/dead.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::bots {
namespace {
// The followed handle can outlast its entity, so existence is tested before the component; a bot's
// death in the game is the separate Dead component.
bool is_bot(const eng::World& world, eng::Entity e) { return world.is_alive(e) && world.has<::bots::Bot>(e); }
}  // namespace

void spectate_shots(eng::World& world) {
  const auto folder = base::env_text("TARNWICK_SPECTATE_SHOTS");
  const auto& s = world.resource<::bots::spectate::Spectator>();
  if (!folder || !s.followed || !is_bot(world, *s.followed)) return;
  struct Shots {
    std::uint32_t count = 0, in_burst = 0;
    float next = 0;
    bool burst = false;
  };
  Shots& c = world.local<Shots>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto save = [&](const std::string& name) {
    // A headless run has no renderer to take the picture; the series still counts.
    if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
    (void)base::create_folders(*folder);
    world.send(eng::ScreenshotRequest{std::filesystem::path(*folder) / name, {}});
  };
  const auto every_text = base::env_text("TARNWICK_SPECTATE_EVERY");
  // Text that does not parse as a number falls through to the bursts.
  if (const auto every = every_text ? base::parse_f32(*every_text) : std::nullopt) {
    if (now > 5 && now >= c.next) {
      c.next = now + *every;
      save(fmt::format("every_{:02}.png", c.count));
      if (++c.count == 32) world.send(eng::AppExit::success());
    }
    return;
  }
  const ::bots::Bot& bot = *world.get<::bots::Bot>(*s.followed);
  if (!c.burst && !world.has<movement::Dead>(*s.followed) && bot.behaviour == ::bots::Behaviour::Engage &&
      bot.engagement != ::bots::Engagement::None && now >= bot.first_shot_at - 0.3f) {
    // The burst is latched, so its pictures go on after the fight stops. It can be set again
    // during the four-second pause below, but its first picture then waits for next.
    c.burst = true;
    c.in_burst = 0;
  }
  if (c.burst && now >= c.next) {
    c.next = now + 0.15f;
    save(fmt::format("fight{}_{:02}.png", c.count, c.in_burst));
    if (++c.in_burst == 16) {
      c.burst = false;
      c.next = now + 4.0f;
      if (++c.count == 3) world.send(eng::AppExit::success());
    }
  }
}

void SpectateShotsPlugin::build(eng::App& app) {
  if (!app.world().has_resource<::bots::spectate::Spectator>() || !base::env_present("TARNWICK_SPECTATE_SHOTS")) return;
  // Right after the camera is placed, as it ran in the spectator's chain.
  app.add_systems(eng::PostUpdate, spectate_shots)
      .in_set(state::Step::Poses)
      .after(::bots::spectate::SpectateSet::Place)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace harness::bots
