#include "game/bots/demos.hpp"
#include "game/bots/learned.hpp"
#include "game/bots/motion.hpp"
#include "game/bots/nav_diagnostics.hpp"
#include "game/state/load_delay.hpp"
#include "game/state/phase.hpp"

#include <chrono>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/fs.hpp"
#include "drelk/install/install.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"

namespace bots::demos {

namespace {
constexpr const char* kTarget = "tarnwick::bots::demos";
}

bool is_demo_file(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return base::iequals(ext, ".dm_1");
}

DemoResult demos_reader(std::optional<std::filesystem::path> install) {
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<drelk::demo::ParsedDemo> demos;
  if (install) {
    std::error_code ec;
    std::filesystem::directory_iterator it(*install / "main" / "demos", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const auto path = it->path();
      if (!is_demo_file(path)) continue;
      auto bytes = base::read_file(path);
      if (!bytes) {
        eng::log::warn_to(kTarget, "demos: skipping {}: {}", path.string(), bytes.error().to_string());
        continue;
      }
      auto parsed = drelk::demo::demo_parse(*bytes);
      if (!parsed) {
        eng::log::warn_to(kTarget, "demos: skipping {}: {}", path.string(), parsed.error().to_string());
        continue;
      }
      // A demo with no snapshots (an empty file among them) teaches nothing:
      // it is left out, and said so as an error, since a demo in the folder
      // is there to be learned from.
      if (parsed->snapshots.empty()) {
        eng::log::log_to(eng::log::Level::Error, kTarget, "demos: skipping {}: {}", path.string(),
                         parsed->file_size == 0 ? "the file is empty" : "it holds no snapshots");
        continue;
      }
      // A damaged demo still teaches what it holds, but says so: a cut
      // file as fewer players, flipped bits as players who never were.
      for (const std::string& damage : drelk::demo::demo_damage(*parsed))
        eng::log::warn_to(kTarget, "demos: {}: {}", path.string(), damage);
      demos.push_back(std::move(*parsed));
    }
  }
  DemoResult result;
  result.motion = demos_motion_stats(demos);
  eng::log::info_to(kTarget, "motion matching: {} clips from {} demos ({} player tracks, {:.0f} min)",
                    result.motion.clips.size(), demos.size(), result.motion.tracks, result.motion.track_seconds / 60.0f);
  result.habits = map_habits_learn(demos);
  float held = 0.0f;
  for (const auto& [name, h] : *result.habits.maps) {
    held = 0.0f;
    for (const HeldSpot& s : h.held_spots) held += s.seconds;
    eng::log::info_to(kTarget, "demos: {}: {} players, {:.0f} min; {} spots held ({:.0f} s)", name, h.players.size(),
                      h.seconds_of_play / 60.0f, h.held_spots.size(), held);
  }
  eng::log::info_to(kTarget, "demos read in {}", base::debug_duration(std::chrono::steady_clock::now() - t0));
  return result;
}

void demos_setup(eng::App& app) {
  auto read = [pause = state::load_delay(app.world())]() mutable -> base::Result<DemoResult> {
    state::take_load_delay(pause);
    auto dir = drelk::drelk_install_dir();
    return demos_reader(dir ? std::optional<std::filesystem::path>(*dir) : std::nullopt);
  };
  Loading loading;
  const state::BackgroundStart how{.owner = "the demo reader", .thrown = "the demo reader failed"};
  // The read runs on the io pool, so whoever waits for the pools (a seeded
  // run between frames) has the demos in the same frame every time; an app
  // without pools reads on a thread of its own.
  if (auto* pools = app.world().try_resource_mut<eng::TaskPools>())
    loading.reader.start_on(pools->io(), std::move(read), how);
  else
    loading.reader.start(std::move(read), how);
  app.insert_resource(std::move(loading));
  app.add_systems(eng::Update, {demos_poll})
      .in_set(state::Step::World)
      .before(floor_line_probe)
      .writes<bots::LearnedHabits, bots::MotionDatabase, bots::demos::Loading>();
}

void demos_poll(eng::World& world) {
  auto* loading = world.try_resource_mut<Loading>();
  if (!loading) return;
  auto ended = loading->reader.poll();
  if (!ended) return;  // still reading, or taken already
  auto cmds = world.commands();
  cmds.remove_resource<Loading>();
  // A reader that stopped teaches nothing: the bots play without habits.
  if (!ended->result) {
    eng::log::log_to(eng::log::Level::Error, kTarget, "demos: {}", ended->result.error().message());
    cmds.insert_resource(LearnedHabits{});
    return;
  }
  if (!ended->result->motion.empty()) cmds.insert_resource(std::move(ended->result->motion));
  cmds.insert_resource(std::move(ended->result->habits));
}

}  // namespace bots::demos
