/*
 * Reads the mission's level on a background thread while its loading movie plays, and holds the
 * loading screen until the read has ended. Entering the Loading state starts the movie and the
 * read; loading_bar then polls the read each frame, draws the progress and releases the hold once
 * the movie is over or the player skips it. hand_read_ahead_level later passes the zone to the
 * world loader as a resource. The single slot g_slot links these steps and is reached under its
 * lock.
 */
#include "game/campaign/loading.hpp"
#include "game/pads/device/devices.hpp"

#include <pthread.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/guarded.hpp"
#include "drelk/install/install.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/mission_set.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/state/background_result.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/state/state.hpp"
#include "game/world/load_data.hpp"
#include "game/world/map_zone.hpp"
#include "game/world/world.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace campaign::loading {
namespace {

// One read of a level. Its thread runs on to its end when the slot is
// replaced; the result, once the loading bar has seen it end, is kept
// here until the level takes it.
using ReadJob = state::BackgroundResult<drelk::Zone>;
struct Slot {
  // The name take_read_ahead_level compares, so a read for another level is not handed out.
  std::string level;
  ReadJob job;
  // Filled from the first poll that finds the read ended, with success or failure; it is kept here
  // because later callers need the same result.
  std::optional<ReadJob::Ended> ended;
};
// Empty until a read starts and again once its level has been taken.
base::Guarded<std::optional<Slot>> g_slot;

// The level of the outside game's campaign whose loading movie is the credits'.
constexpr std::string_view kCreditsLevel = "scoop";

// "read " uses 5 of the 15 characters, so 10 of the level's name remain: "outpost_night" gives
// "read outpost_ni". A longer name would be refused by pthread_setname_np, not shortened.
void name_this_thread(const std::string& level) {
  std::string name = "read " + level;
  if (name.size() > 15) name.resize(15);  // the kernel's limit
  pthread_setname_np(pthread_self(), name.c_str());
}

void campaign_loading_start(eng::World& world) {
  const auto* c = world.try_resource<Campaign>();
  if (!c) return;
  const std::string level = c->mission.level;
  world.init_resource<state::CampaignLoadingScreen>().held = true;
  world.insert_resource(LoadingStarted{world.resource<eng::Time>().elapsed_secs()});
  cinematic::start_cinematic(world, loading_movie_name(level), false);
  // The level is captured by value because the reader runs on another thread after this function
  // has returned. A failed install lookup becomes the read's error.
  read_ahead_start(level, [level]() -> base::Result<drelk::Zone> {
    const auto install = TW_TRY(drelk::drelk_install_dir());
    return world::load_map_zone(install, world::LoadClock::now(), level);
  });
}

void set_shown(eng::World& world, eng::Entity e, bool shown) {
  const eng::Visibility want = shown ? eng::Visibility::Inherited : eng::Visibility::Hidden;
  if (const auto* v = world.get<eng::Visibility>(e); v && *v != want) *world.get_mut<eng::Visibility>(e) = want;
}

}  // namespace

void loading_bar(eng::World& world) {
  // Remembers the movie root that already has a bar. It is cleared when the screen is not held, so
  // the next loading builds a new one.
  std::optional<eng::Entity>& shown_for = world.local<std::optional<eng::Entity>>();
  if (!state::campaign_loading_screen_held(world)) {
    shown_for.reset();
    return;
  }
  const bool done = read_ahead_done();
  const auto* movie = world.try_resource<cinematic::Cinematic>();
  // Without a movie on screen there is nothing to skip or finish, so the hold ends as soon as the
  // read does.
  if (!movie || movie->entities.empty()) {
    if (done) world.init_resource<state::CampaignLoadingScreen>().held = false;
    return;
  }
  const eng::Entity root = movie->entities.front();
  // Runs for the first frame of a movie and again if its root entity changes. The bar hangs under
  // the root, so it is placed relative to the movie.
  if (shown_for != root) {
    eng::Node frame;
    frame.position_type = eng::PositionType::Absolute;
    frame.left = eng::Val::percent(30);
    frame.top = eng::Val::percent(89.6f);
    frame.width = eng::Val::percent(40);
    frame.height = eng::Val::px(2);
    const eng::Entity f = world.spawn(frame, eng::BackgroundColor{{1, 1, 1, 0.15f}}, BarFrame{}, eng::ChildOf{root});
    eng::Node bar;
    // Its width is a percentage of the frame's, so the value of loading_bar_percent can be used
    // directly.
    bar.width = eng::Val::percent(0);
    bar.height = eng::Val::percent(100);
    world.spawn(bar, eng::BackgroundColor{{1, 1, 1, 0.8f}}, Bar{}, eng::ChildOf{f});
    shown_for = root;
  }
  const auto* started = world.try_resource<LoadingStarted>();
  const float t = started ? world.resource<eng::Time>().elapsed_secs() - started->at : 0.0f;
  const float percent = loading_bar_percent(t, done);
  std::vector<eng::Entity> nodes;
  for (auto [e, b] : world.query<const Bar>()) {
    nodes.push_back(e);
    if (world.get<eng::Node>(e)->width != eng::Val::percent(percent))
      world.get_mut<eng::Node>(e)->width = eng::Val::percent(percent);
  }
  for (auto [e, b] : world.query<const BarFrame>()) nodes.push_back(e);
  // The bar disappears once the read has ended, which is also when a key press starts to count.
  for (const eng::Entity e : nodes) set_shown(world, e, !done);

  // Presses made before the read has ended are ignored, and so is the movie's own end; both are
  // checked only from here on.
  if (!done) return;
  bool go = movie->done;
  if (const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>())
    go = go || keys->just_pressed(eng::KeyCode::Enter) || keys->just_pressed(eng::KeyCode::Escape);
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    go = go || pad->buttons.just_pressed(eng::GamepadButton::South) ||
         pad->buttons.just_pressed(eng::GamepadButton::Start);
  if (!go) return;
  const std::string level = world.has_resource<Campaign>() ? world.resource<Campaign>().mission.level : std::string();
  eng::log::info("campaign: into {} (movie at frame {} of {})", level,
                 movie->shown_frame ? fmt::format("Some({})", *movie->shown_frame) : std::string("None"),
                 movie->frame_count);
  world.init_resource<state::CampaignLoadingScreen>().held = false;
  cinematic::stop_cinematic(world);
}

namespace {

// Runs on leaving the Loading state, so the hold and the start time do not outlast it even if
// loading_bar never reached its release.
void campaign_loading_end(eng::World& world) {
  world.init_resource<state::CampaignLoadingScreen>().held = false;
  world.remove_resource<LoadingStarted>();
  // The loading movie goes with the loading screen, however the state was left.
  world.commands().run([](eng::World& w) { cinematic::stop_cinematic(w); });
}

}  // namespace

// Starts the job before taking the lock, then moves it into the slot. A read still running for a
// replaced slot is detached and goes on, which is why its thread owns copies of the level and the
// reader.
void read_ahead_start(const std::string& level, ZoneReader read) {
  Slot slot{level, {}, std::nullopt};
  slot.job.start([level, read = std::move(read)] {
    name_this_thread(level);
    return read();
  }, {.owner = "the level's read-ahead", .detach_on_drop = true});
  g_slot.with([&](std::optional<Slot>& s) { s = std::move(slot); });
}

// Polls without blocking. A failed read also counts as done, since the screen must not wait for it
// any longer; an empty slot counts as not done.
bool read_ahead_done() {
  return g_slot.with([](std::optional<Slot>& s) {
    if (!s) return false;
    if (!s->ended) s->ended = s->job.poll();
    return s->ended.has_value();
  });
}

// Takes the zone out of the slot, waiting for the read if it is still running. Another level's
// read stays in the slot, and a second call for the same level finds nothing.
std::optional<drelk::Zone> take_read_ahead_level(std::string_view level) {
  std::optional<Slot> slot;
  g_slot.with([&](std::optional<Slot>& s) {
    if (!s || s->level != level) return;
    slot = std::move(s);
    // Moving from an optional leaves it engaged with a moved-from Slot, so it has to be emptied
    // explicitly.
    s.reset();
  });
  if (!slot) return std::nullopt;
  // The wait happens outside the lock, so a long read does not block other users of the slot. If
  // loading_bar already saw the end, the stored result is used.
  if (!slot->ended) {
    slot->job.wait();
    slot->ended = slot->job.poll();
  }
  // A read that failed or threw gives nothing (said once, as a warning); the
  // world loader reads the level itself.
  if (!slot->ended) return std::nullopt;
  if (slot->ended->threw || !slot->ended->result) {
    eng::log::warn("campaign: reading the level ahead failed: {}", slot->ended->result.error().to_string());
    return std::nullopt;
  }
  return std::move(*slot->ended->result);
}

// The key is looked up first and moved into the resource only after the take has used it. With no
// level read ahead, no resource is inserted.
void hand_read_ahead_level(eng::World& world) {
  std::string key = world::map_load_key(world);
  if (auto zone = take_read_ahead_level(key))
    world.insert_resource(world::ReadAheadLevel{std::move(key), std::move(*zone)});
}

// The bar follows elapsed time, not real progress: 3 s give 50, and from 5.7 s it rests at 95
// until the read has ended. A negative time gives 0.
float loading_bar_percent(float t, bool done) {
  if (done) return 100;
  return 100.0f * std::clamp(t / 6.0f, 0.0f, 0.95f);
}

// "outpost" gives "outpost_load". The credits' level takes its special movie only when the
// environment check passes, and otherwise follows the same pattern.
std::string loading_movie_name(std::string_view level) {
  if (level == kCreditsLevel && base::env_text("TARNWICK_CREDITS_LOAD")) return "credits_load";
  return std::string(level) + "_load";
}

// The three systems cover one stay in the Loading state: start, per-frame bar, clean-up. The
// reads, writes and inserts also name what the cinematic and spawned nodes bring with them, so
// keep them in step with the bodies above.
void campaign_loading_systems(eng::App& app) {
  app.add_systems(eng::OnEnter(GameState::Loading), campaign_loading_start)
      .writes<state::CampaignLoadingScreen>()
      .reads<campaign::Campaign, eng::Time>()
      .writes<campaign::loading::LoadingStarted, cinematic::Cinematic, eng::RenderAssets, eng::Node, eng::Visibility, eng::Children, eng::Assets<cinematic::StreamSound>>()
          .inserts<eng::BackgroundColor, eng::GlobalZIndex, eng::Name, eng::ComputedNode, eng::UiTransform, eng::ZIndex, eng::InheritedVisibility, eng::ImageNode, eng::ChildOf, eng::Transform, eng::audio::AudioPlayer<cinematic::StreamSound>, eng::audio::PlaybackSettings>();
  // After the water's copies, which show, hide and place entities as the
  // bar does.
  app.add_systems(eng::Update, loading_bar)
      .in_set(state::Step::World)
      .in_set(MissionSet::Screens)
      .writes<state::CampaignLoadingScreen>()
      .reads<pads::device::sony::SonyPads>()
      .reads<campaign::loading::LoadingStarted, eng::Time, eng::ButtonInput<eng::KeyCode>, eng::Gamepad,
             campaign::Campaign>()
      .writes<cinematic::Cinematic, eng::Node, eng::Visibility>()
          .inserts<eng::BackgroundColor, campaign::loading::BarFrame, eng::ChildOf, eng::ComputedNode, eng::UiTransform, eng::ZIndex, eng::InheritedVisibility, eng::Transform, eng::Children, campaign::loading::Bar>();
  app.add_systems(eng::OnExit(GameState::Loading), campaign_loading_end)
      .writes<state::CampaignLoadingScreen>()
      .writes<campaign::loading::LoadingStarted, cinematic::Cinematic>();
}

}  // namespace campaign::loading
