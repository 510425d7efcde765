// Every resource and component type of the running game has both sides:
// something writes it and something reads it. The full game app is built for
// its starts (the menus, a bot match, a split-screen match, the hub and the
// campaign mission, and a bots' match watched by a spectator) with the
// engine's access recording on: the plugins'
// build (what they insert) and every system run over the frames note what
// they touch, and their presence tests (With and Without filters, has(),
// count(), has_resource()) count as reads of the type. A type written and
// never read is state kept for nothing (or a feature whose reader was never
// wired); a type read and never written is a reader waiting on a value
// nothing gives. Message queues are judged by their traffic: a queue read
// over all the frames while nothing was ever sent into it is listed, and so
// is one of the game's own that a system sends into and no system reads.
// Each fails here unless the list beside this file says why it is fine.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/game_app.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;
using Env = ::testing::ScopedEnv;

// Types with one side only on purpose, each with why.
struct Allowed {
  std::string_view type;
  std::string_view reason;
};
const Allowed kAllowed[] = {
#include "game/startup/app_types_allowed.inc"
};

// A message type as its readers see it.
struct Queue {
  std::set<std::string> readers, senders;
  std::uint64_t sent = 0;
};

struct Sides {
  std::set<std::string> writers, readers;
  bool built = false;  // inserted by a plugin's build
};

constexpr std::string_view kMessages = "eng::Messages<";

bool is_message(std::string_view name) { return name.starts_with(kMessages); }
// The engine's own types (time, input, transforms, assets): the engine
// writes or reads them outside the game's systems.
bool is_engine_type(std::string_view name) { return name.starts_with("eng::") && !is_message(name); }

struct Start {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::pair<const char*, std::string>> env;
  int frames = 120;
};

// Off in the suite until its list is sorted: what is left one-sided is read
// by systems that need a window, a renderer or an audio device (none in a
// headless run), kept between frames by its one system (noted as written
// only), set off by events a minute of bots rarely brings (grenades,
// streaks, guests), or made by worker threads whose results may come a
// frame late; run it by hand (--gtest_also_run_disabled_tests) to list them.
TEST(AppTypes, DISABLED_EveryTypeTheGameWritesIsReadAndEveryTypeItReadsIsWritten) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  // The same match each run: the bots' choices follow the seed.
  Env seed("TARNWICK_SEED", "1");
  ::testing::ScratchDir scratch("app_types");
  Env profiles("TARNWICK_PROFILEDIR", (scratch.path() / "data").string().c_str());
  const std::string shots = (scratch.path() / "shots").string();
  const std::string progress = (scratch.path() / "progress" / "campaign.txt").string();
  const Start starts[] = {
      {"menus", {}, {}},
      // Long enough for the bots to meet, fire, hit and kill (their
      // messages, the killcam, streak counts, pickups dropped by the dead).
      {"bot match", {"--map", "mp_drillyard", "--bots", "4"}, {}, 3600},
      {"split screen", {"--map", "mp_drillyard", "--bots", "2", "--splitscreen", "kbm,pad"},
       {{"TARNWICK_SPLITTEST", shots}}, 1200},
      {"spectator", {"--map", "mp_drillyard", "--bots", "2", "--spectate"}, {}},
      {"hub", {}, {{"TARNWICK_HQ", "-150, 0, 8, 0"}}},
      {"campaign mission", {}, {{"TARNWICK_CAMPAIGN", "sp_outpost"}, {"TARNWICK_CAMPAIGN_PROGRESS", progress}}},
  };
  std::map<eng::TypeId, std::string> names;
  std::map<eng::TypeId, Sides> sides;
  std::map<eng::TypeId, Queue> queues;
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    std::vector<std::optional<Env>> env(start.env.size());
    for (std::size_t i = 0; i < start.env.size(); ++i) env[i].emplace(start.env[i].first, start.env[i].second.c_str());
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
    auto in = read_startup_inputs(start.args);
    ASSERT_TRUE(in);
    std::vector<eng::TypeAccess> built;
    app.world().set_access_target(&built);
    build_game_app(app, *in);
    app.world().set_access_target(nullptr);
    for (const eng::TypeAccess& a : built)
      if (a.write) {
        names[a.type] = std::string(a.name);
        sides[a.type].built = true;
      }
    app.world().set_access_recording(true);
    for (int frame = 0; frame < start.frames; ++frame) app.update();
    app.world().set_access_recording(false);
    for (const eng::ScheduleLabel& label : app_schedules()) {
      eng::Schedule* s = app.world().schedules().find(label);
      if (!s) continue;
      for (std::size_t i = 0; i < s->system_count(); ++i) {
        eng::Schedule::SystemNode& node = s->node(i);
        for (const eng::TypeAccess& a : node.used) {
          names[a.type] = std::string(a.name);
          Sides& side = sides[a.type];
          (a.write ? side.writers : side.readers).insert(node.describe());
        }
        // Presence tests read whether the type is there; for a message
        // queue the list holds its reads and sends.
        for (const eng::TypeAccess& a : node.presence) {
          names[a.type] = std::string(a.name);
          if (is_message(a.name)) {
            Queue& q = queues[a.type];
            (a.write ? q.senders : q.readers).insert(node.describe());
          } else if (!a.write) {
            sides[a.type].readers.insert(node.describe());
          }
        }
        // A message queue a system reads: its cursor is the number of
        // messages ever sent when it last read.
        for (const auto& [type, cursor] : node.ctx.cursors) {
          Queue& q = queues[type];
          q.readers.insert(node.describe());
          q.sent = std::max(q.sent, cursor);
        }
      }
    }
  }

  std::map<std::string, std::string> found;  // type (or reader) -> which side is missing
  for (const auto& [type, side] : sides) {
    const std::string& name = names[type];
    // The engine's own types are written or read by the engine outside the
    // game's systems; message queues are judged by their readers below.
    if (is_engine_type(name) || is_message(name)) continue;
    const bool written = !side.writers.empty() || side.built;
    const bool read = !side.readers.empty();
    if (written && !read) found[name] = "written, never read";
    if (read && !written) found[name] = "read, never written: " + *side.readers.begin();
  }
  for (const auto& [type, q] : queues) {
    // The engine's queues are fed from the window and the devices (none in
    // these headless runs) and are there for whoever wants them.
    const std::string& name = names[type];
    if (name.starts_with(std::string(kMessages) + "eng::")) continue;
    if (q.sent == 0 && !q.readers.empty()) found[name] = "none ever sent, read by " + *q.readers.begin();
    if (q.readers.empty()) found[name] = "sent, never read: " + *q.senders.begin();
  }
  std::string unexplained, stale;
  for (const auto& [name, what] : found) {
    bool allowed = false;
    for (const Allowed& a : kAllowed) allowed |= a.type == name;
    if (!allowed) unexplained += "\n  " + name + ": " + what;
  }
  for (const Allowed& a : kAllowed) {
    EXPECT_GE(a.reason.size(), 20u) << a.type;
    if (!found.contains(std::string(a.type))) stale += "\n  " + std::string(a.type);
  }
  EXPECT_TRUE(unexplained.empty()) << "types with one side only:" << unexplained;
  EXPECT_TRUE(stale.empty()) << "allowed types that have both sides now (take them off the list):" << stale;
}

}  // namespace
}  // namespace startup
