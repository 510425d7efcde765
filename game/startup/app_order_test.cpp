// The game's app with ambiguity as an error: a match on the sample map, a
// split-screen match under the split-screen harness and a start into the
// menus are built with every schedule treating ambiguity as an error
// (outside the allowed pairs), so two systems that declare access to the
// same state, one writing, with no order between them stop the build. The
// frames run with access recording on, so a system that touches checked
// state it did not declare (or writes what it declared as a read) fails too:
// the declarations the strict build trusts are true of what the systems do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/required_set.hpp"
#include "engine/core/tie_break.hpp"
#include "game/campaign/player_input.hpp"
#include "game/combat/match_rules.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/settings_apply/applied.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settle/settle.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/game_app.hpp"
#include "game/state/phase.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/name_tags.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;

using Env = ::testing::ScopedEnv;

struct Checked {
  const char* name;
  eng::TypeId type;
  int writers = 0, readers = 0;
};

// The starts the app is built for: a bot match, a split-screen match under
// the split-screen harness (it writes the local players' devices as its pads
// appear), the menus, the hub and a campaign mission.
struct AppStart {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
};
std::vector<AppStart> app_starts(const std::string& scratch) {
  return {{"bots", {"--map", "mp_drillyard", "--bots", "2"}, {}},
          {"split",
           {"--map", "mp_drillyard", "--bots", "2", "--splitscreen", "kbm,pad"},
           {{"TARNWICK_SPLITTEST", scratch}}},
          {"menus", {}, {}},
          {"hub", {}, {{"TARNWICK_HQ", "-150, 0, 8, 0"}, {"TARNWICK_PROFILEDIR", scratch + "/hub"}}},
          {"campaign",
           {},
           {{"TARNWICK_CAMPAIGN", "sp_outpost"}, {"TARNWICK_CAMPAIGN_PROGRESS", scratch + "/campaign.txt"}}}};
}

// Where the systems added need no phase: the engine and the look package,
// libraries below the game.
const std::initializer_list<std::string_view> kOutsideThePhases = {"engine/", "nimbra/"};

// The folders whose systems declare every type they touch: the vocabulary,
// content and world layers of game/layers.txt, and the folders of the pawn,
// scene and match layers done so far. A system added from one of them fails on any
// undeclared access; the other folders are checked on the listed types until
// their declarations are written (TARNWICK_ACCESS_ALL=1 checks every type
// everywhere: the list still to write).
const std::initializer_list<std::string_view> kFullyDeclared = {
    // vocabulary
    "game/bindings/", "game/dev/", "game/settings/", "game/state/", "game/tune/",
    // content
    "game/actor_idle/", "game/collision/", "game/common_zone/", "game/content/", "game/device_lost/",
    "game/material_class/", "game/mesh_bounds/", "game/models/", "game/settings_apply/", "game/terrain/",
    "game/textures/", "game/window_icon/",
    // world
    "game/world/", "game/bake/", "game/light_bin/", "game/fixture_lights/", "game/layout/", "game/pom/",
    "game/model_material/", "game/showcase_shadow_shader/",
    // pawn, in part
    "game/camera_shake/", "game/grenmark/", "game/mapfx/", "game/ostvald/", "game/pads/", "game/render_scale/",
    "game/sorrel/",
    // scene, in part
    "game/cinematic/", "game/gi_live/", "game/ocean/", "game/probe_parallax/", "game/scatter/", "game/tod_light/",
    "game/weather/", "game/wet/",
    // match, in part
    "game/bots/", "game/clutter/", "game/cover/", "game/dropped_weapons/", "game/fx/", "game/killcam/", "game/laser/",
    "game/match/", "game/match_exit/", "game/match_record/", "game/modes/", "game/netplay/", "game/online/",
    "game/pawn_body/", "game/photo/", "game/pickups/", "game/settle/", "game/streak_records/", "game/supply/",
    "game/target_practice/", "game/third_person_view/", "game/view_model_root/", "game/viewmodel/", "game/vision/"};

bool fully_declared(std::string_view system) {
  return std::any_of(kFullyDeclared.begin(), kFullyDeclared.end(),
                     [&](std::string_view folder) { return system.find("(" + std::string(folder)) != system.npos; });
}

TEST(AppOrder, TheGameAppBuildsWithAmbiguityAsAnError) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  // The HUD log's reader of the HUD's record (it reads whether the frame drew the airstrike map).
  Env hud_log("TARNWICK_HUDLOG", "1");
  // The state that moved into resources: each is written and read by
  // systems that say so, so the check below has pairs to look at.
  std::vector<Checked> checked = {
      {"ui::laptop_screen::LaptopScreenOn", eng::type_id<ui::laptop_screen::LaptopScreenOn>()},
      {"killstreaks::StreakSelectorOpen", eng::type_id<killstreaks::StreakSelectorOpen>()},
      {"killcam::KillcamBusy", eng::type_id<killcam::KillcamBusy>()},
      {"campaign::input::ForcedInput", eng::type_id<campaign::input::ForcedInput>()},
      {"hq::HubArmed", eng::type_id<hq::HubArmed>()},
      {"hq::RevealNear", eng::type_id<hq::RevealNear>()},
      {"hq::HubUseHeld", eng::type_id<hq::HubUseHeld>()},
      {"hq::TravelRequest", eng::type_id<hq::TravelRequest>()},
      {"hq::HubActive", eng::type_id<hq::HubActive>()},
      {"hq::HubStationAt", eng::type_id<hq::HubStationAt>()},
      {"hq::HubUsePress", eng::type_id<hq::HubUsePress>()},
      {"settings_apply::ExposureOffset", eng::type_id<settings_apply::ExposureOffset>()},
      {"hq::reveal::RevealShown", eng::type_id<hq::reveal::RevealShown>()},
      {"hq::base::TravelPadAt", eng::type_id<hq::base::TravelPadAt>()},
      {"hq::base::HubHudShare", eng::type_id<hq::base::HubHudShare>()},
      {"ui::chat::ChatInput", eng::type_id<ui::chat::ChatInput>()},
      {"ui::chat::ChatEchoes", eng::type_id<ui::chat::ChatEchoes>()},
      {"ui::hud::NameTagStore", eng::type_id<ui::hud::NameTagStore>()},
      {"combat::MapEditorOpen", eng::type_id<combat::MapEditorOpen>()},
      {"combat::RespawnHolds", eng::type_id<combat::RespawnHolds>()},
      {"ui::hud::HudState", eng::type_id<ui::hud::HudState>()},
      {"splitscreen::LocalPlayers", eng::type_id<splitscreen::LocalPlayers>()},
      {"settings_apply::AppliedSettings", eng::type_id<settings_apply::AppliedSettings>()},
      {"settle::SettleGate", eng::type_id<settle::SettleGate>()},
      {"model_lighting::ModelLightWetness", eng::type_id<model_lighting::ModelLightWetness>()},
  };
  std::vector<eng::TypeId> checked_types;
  for (const Checked& c : checked) checked_types.push_back(c.type);
  ::testing::ScratchDir shots("app_order_split");
  for (const AppStart& start : app_starts(shots.path().string())) {
    const auto& args = start.args;
    SCOPED_TRACE(start.name);
    std::vector<std::unique_ptr<Env>> env;
    for (const auto& [name, value] : start.env) env.push_back(std::make_unique<Env>(name.c_str(), value.c_str()));
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
    auto in = read_startup_inputs(args);
    ASSERT_TRUE(in);
    build_game_app(app, *in);
    pin_unordered_pairs(app);
    // Every game system of a per-frame schedule sits in one phase; the
    // engine's and the look package's own systems know no game phase.
    const eng::RequiredSet phases = eng::required_set<state::Phase>(kOutsideThePhases);
    std::string unphased;
    for (const eng::ScheduleLabel& label : state::kPhasedSchedules)
      for (const std::string& line : eng::outside_required_set(app.schedule(label), phases))
        unphased += "\n  " + label.describe() + ": " + line;
    ASSERT_TRUE(unphased.empty()) << "systems outside the phases:" << unphased;
    eng::require_set(app, phases, state::kPhasedSchedules);
    for (const eng::ScheduleLabel& label : app_schedules()) {
      eng::Schedule* s = app.world().schedules().find(label);
      if (!s) continue;
      s->set_ambiguity_is_error(true);
      // Builds now: a pair with conflicting access and no order is fatal
      // here, and the message names both systems and the type.
      (void)s->order();
      if (!args.empty())
        for (std::size_t i = 0; i < s->system_count(); ++i)
          for (const auto& a : s->node(i).access)
            for (Checked& c : checked)
              if (a.type == c.type) ++(a.write ? c.writers : c.readers);
    }
    // The strict schedules run too, noting what each system touches.
    app.world().set_access_recording(true);
    for (int frame = 0; frame < 6; ++frame) app.update();
    // TARNWICK_ORDER_DUMP=<folder> writes each start's run order there,
    // to diff what a change of sets or constraints did to it.
    if (const char* dump = std::getenv("TARNWICK_ORDER_DUMP")) {
      const std::string name = start.name;
      std::ofstream(std::string(dump) + "/" + name + ".txt") << describe_app_order(app);
      // Beside it, each system in run order with its place and what it
      // touched ("r:"/"w:" recorded, "R:"/"W:" declared): the pairs a change
      // of order flips that touch the same state are found from it.
      std::ofstream access(std::string(dump) + "/" + name + ".access.txt");
      for (const eng::ScheduleLabel& label : app_schedules())
        if (eng::Schedule* s = app.world().schedules().find(label)) {
          std::vector<std::string> lines(s->system_count());
          for (std::size_t i = 0; i < s->system_count(); ++i) {
            std::string& l = lines[i];
            l = label.describe() + "\t" + s->node(i).describe() + "\t";
            for (const eng::TypeAccess& u : s->node(i).used) l += (u.write ? " w:" : " r:") + std::string(u.name);
            for (const eng::TypeAccess& d : s->node(i).access) l += (d.write ? " W:" : " R:") + std::string(d.name);
          }
          for (const std::string& n : s->order_names())
            for (std::string& l : lines)
              if (!l.empty() && l.find("\t" + n + "\t") != std::string::npos) {
                access << l << "\n";
                l.clear();
                break;
              }
        }
    }
    // Every type a system touched: the systems of kFullyDeclared are checked
    // on all of them, the rest on the listed ones (on all of them too with
    // TARNWICK_ACCESS_ALL=1: the list of declarations still to write).
    std::vector<eng::TypeId> types = checked_types;
    for (const eng::ScheduleLabel& label : app_schedules())
      if (eng::Schedule* s = app.world().schedules().find(label))
        for (std::size_t i = 0; i < s->system_count(); ++i)
          for (const eng::TypeAccess& used : s->node(i).used)
            if (std::find(types.begin(), types.end(), used.type) == types.end()) types.push_back(used.type);
    const bool all = base::env_present("TARNWICK_ACCESS_ALL");
    std::vector<std::string> listed;
    for (const eng::UndeclaredAccess& u : app.world().schedules().undeclared_access(checked_types))
      listed.push_back(u.describe());
    std::string undeclared;
    for (const eng::UndeclaredAccess& u : app.world().schedules().undeclared_access(types)) {
      const std::string line = u.describe();
      if (all || fully_declared(u.system) || std::find(listed.begin(), listed.end(), line) != listed.end())
        undeclared += "\n  " + line;
    }
    EXPECT_TRUE(undeclared.empty()) << "systems touching checked state they do not declare:" << undeclared;
    splitscreen::set_local_player_count(1);
  }
  for (const Checked& c : checked) {
    EXPECT_GT(c.writers, 0) << c.name;
    EXPECT_GT(c.readers, 0) << c.name;
  }
}

// Every schedule's run order, each system with its place.
std::string run_orders(eng::App& app) {
  std::string out;
  for (const eng::ScheduleLabel& label : app_schedules())
    if (eng::Schedule* s = app.world().schedules().find(label)) {
      out += "## " + label.describe() + "\n";
      for (const std::string& name : s->order_names()) out += name + "\n";
    }
  return out;
}

// With ties broken by place, the game's plugins added in reverse and in a
// shuffled order give every schedule the same run order as the usual order, for each start the strict
// test builds. Each plugin's build is watched too: reading a resource another
// game plugin put in the world would make its build depend on that plugin
// coming first (a missing resource is fatal, an optional one silently read
// as absent), so a read of one is a failure, named with both plugins.
TEST(AppOrder, PluginOrderChangesNoSystemOrder) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env hud_log("TARNWICK_HUDLOG", "1");
  ::testing::ScratchDir scratch("app_order_plugins");
  for (const AppStart& start : app_starts(scratch.path().string())) {
    SCOPED_TRACE(start.name);
    std::vector<std::unique_ptr<Env>> env;
    for (const auto& [name, value] : start.env) env.push_back(std::make_unique<Env>(name.c_str(), value.c_str()));
    auto in = read_startup_inputs(start.args);
    ASSERT_TRUE(in);
    const std::size_t count = game_plugins(*in).size();
    std::vector<std::size_t> usual(count), reversed(count), shuffled(count);
    for (std::size_t i = 0; i < count; ++i) usual[i] = reversed[count - 1 - i] = shuffled[i] = i;
    std::mt19937 shuffle_with(67);
    std::shuffle(shuffled.begin(), shuffled.end(), shuffle_with);
    struct Order {
      const char* name;
      const std::vector<std::size_t>& at;
    };
    std::string usual_order;
    for (const Order& order : {Order{"usual", usual}, Order{"reversed", reversed}, Order{"shuffled", shuffled}}) {
      SCOPED_TRACE(order.name);
      eng::App app;
      app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
      // Which game plugin first wrote (put in) each resource type; the
      // base's own are everyone's to read.
      std::map<eng::TypeId, std::string_view> owner;
      std::vector<eng::TypeAccess> touched;
      app.world().set_access_target(&touched);
      build_game_base(app, *in);
      for (const eng::TypeAccess& t : touched) owner.emplace(t.type, "");
      std::vector<GamePlugin> plugins = game_plugins(*in);
      std::string reads;
      for (std::size_t i : order.at) {
        touched.clear();
        plugins[i].add(app);
        for (const eng::TypeAccess& t : touched) {
          if (t.write) {
            owner.emplace(t.type, plugins[i].name);
            continue;
          }
          const auto it = owner.find(t.type);
          if (it != owner.end() && !it->second.empty() && it->second != plugins[i].name)
            reads += "\n  " + std::string(plugins[i].name) + " reads " + std::string(t.name) + " of " +
                     std::string(it->second);
        }
      }
      app.world().set_access_target(nullptr);
      EXPECT_TRUE(reads.empty()) << "plugin builds reading another plugin's resources:" << reads;
      app.finish();
      splitscreen::set_local_player_count(1);
      for (const eng::ScheduleLabel& label : app_schedules()) eng::break_ties_by_place(app, label);
      const std::string orders = run_orders(app);
      if (const char* dump = std::getenv("TARNWICK_ORDER_DUMP"))
        std::ofstream(std::string(dump) + "/" + start.name + "." + order.name + ".txt") << orders;
      if (usual_order.empty()) usual_order = orders;
      else EXPECT_EQ(orders, usual_order);
    }
  }
}

// A system added to the full app that writes checked state with no order
// against its readers stops the strict build, naming itself and the type.
void stray_killcam_writer(eng::World& world) { world.resource_mut<killcam::KillcamBusy>().busy = false; }
TEST(AppOrderDeathTest, AnUnorderedWriterStopsTheStrictBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  EXPECT_DEATH(
      {
        eng::App app;
        auto in = read_startup_inputs(std::vector<std::string>{});
        build_game_app(app, *in);
        app.add_systems(eng::Update, stray_killcam_writer).writes<killcam::KillcamBusy>();
        eng::Schedule& update = app.schedule(eng::Update);
        update.set_ambiguity_is_error(true);
        (void)update.order();
      },
      "conflicting access and no order in Update:(.|\n)*stray_killcam_writer(.|\n)*killcam::KillcamBusy");
}

// An allowed pair is ordered as it ran, so the strict build accepts it and
// the run order stays; without the pin the same pair is fatal.
struct Dial {
  int value = 0;
};
void read_dial(eng::World& world) { (void)world.resource<Dial>().value; }
void turn_dial(eng::World& world) { ++world.resource_mut<Dial>().value; }
TEST(AppOrderDeathTest, PinnedPairsKeepTheirOrderAndPassTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const UnorderedPair pairs[] = {{eng::Update, turn_dial, read_dial, "a test pair: the dial is read for nothing"}};
  auto make = [] {
    auto app = std::make_unique<eng::App>();
    app->init_resource<Dial>();
    app->add_systems(eng::Update, read_dial).reads<Dial>();
    app->add_systems(eng::Update, turn_dial).writes<Dial>();
    return app;
  };
  auto pinned = make();
  const std::vector<eng::SystemFn> before = pinned->schedule(eng::Update).order();
  pin_unordered_pairs(*pinned, pairs);
  pinned->schedule(eng::Update).set_ambiguity_is_error(true);
  EXPECT_EQ(pinned->schedule(eng::Update).order(), before);
  EXPECT_EQ(before, (std::vector<eng::SystemFn>{read_dial, turn_dial}));
  EXPECT_DEATH(
      {
        auto loose = make();
        loose->schedule(eng::Update).set_ambiguity_is_error(true);
        (void)loose->schedule(eng::Update).order();
      },
      "read_dial(.|\n)*turn_dial(.|\n)*one writes");
}

// Each allowed pair of the app names two systems of one schedule and why
// their order does not matter.
TEST(AppOrder, AllowedPairsSayWhy) {
  for (const UnorderedPair& p : unordered_pairs()) {
    EXPECT_NE(p.a, nullptr);
    EXPECT_NE(p.b, nullptr);
    EXPECT_NE(p.a, p.b);
    EXPECT_GE(p.reason.size(), 20u);
  }
}

}  // namespace
}  // namespace startup
