// The game's app with ambiguity as an error: a match on the sample map, a
// split-screen match under the split-screen harness, a start into the
// menus, the hub, a campaign mission, a bot match of each objective mode
// and a split-screen one of domination, bot matches with an optional game's
// gun in the player's hands and both games of a networked match, plain and
// in search and destroy
// (the host's and a guest's) are built with every schedule treating
// ambiguity as an error (outside the allowed pairs), so two systems that
// declare access to the same state, one writing, with no order between
// them stop the build. The
// frames run with access recording on, so a system that touches any
// resource or component it did not declare (or writes what it declared as a
// read) fails too: the declarations the strict build trusts are true of what
// the systems do. Scenarios beside the starts (harnesses and switches) run
// what the starts' first frames leave idle, and a system that touches
// nothing in any of them is listed with why. A drawn part builds and records
// starts in a small window of a display the same way (a bot match, and a
// scoped rifle aimed down its sights), for what the systems do only with the
// window and the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/required_set.hpp"
#include "engine/core/symbols.hpp"
#include "engine/core/task.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/climate.hpp"
#include "game/bake/bake.hpp"
#include "game/bugreport/bugreport.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/campaign/player_input.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/gi_live/gi_live.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/zones.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/map_editor/editor.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/movement/local_player.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settle/settle.hpp"
#include "game/sorrel/tables.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/installs_test_support.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/startup/schedule_test_support.hpp"
#include "game/startup/strict_scenarios_test_support.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/ui/bug_report_view.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/name_tags.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/weapons/rewind.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/load_data.hpp"
#include "nimbra/atmos.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/grenmark.hpp"
#include "tools/sample_install/ostvald.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;

using Env = ::testing::ScopedEnv;
using testing_support::AppStart;
using testing_support::bug_report_scenario;
using testing_support::live_lighting_scenario;
using testing_support::ragdoll_scenario;
using testing_support::scoped_scenario;
using testing_support::spectator_scenario;
using testing_support::switch_settings_page;
using testing_support::use_map_editor;
using testing_support::video_queue_scenario;
using testing_support::write_layout;
using testing_support::kEditedYardLayout;
using testing_support::run_indices;

struct Checked {
  const char* name;
  eng::TypeId type;
  int writers = 0, readers = 0;
};

// The start's environment, set while the returned values live.
std::vector<std::unique_ptr<Env>> start_env(const AppStart& start) {
  std::vector<std::unique_ptr<Env>> env;
  for (const auto& [name, value] : start.env) env.push_back(std::make_unique<Env>(name.c_str(), value.c_str()));
  return env;
}

// The start-up inputs of a start: its arguments, and the front end first
// where the start says so.
base::Result<StartupInputs> start_inputs(const AppStart& start) {
  auto in = read_startup_inputs(start.args);
  if (in && start.front_end) in->initial = GameState::Frontend;
  if (in) in->windowed = start.drawn;
  return in;
}
// A bot match in one of the objective modes.
AppStart mode_start(const std::string& mode) {
  return {mode, {"--map", "mp_drillyard", "--mode", mode, "--bots", "2"}, {{"TARNWICK_SEED", "67"}}, false, 800, 50ms};
}
// The starts, the optional games' sample installs written under `scratch`
// for the starts that carry their guns, and the sample install without the
// class menus (`plain_install`) for those whose players play from the start.
std::vector<AppStart> app_starts(const std::string& scratch) {
  const std::string grenmark = scratch + "/grenmark", ostvald = scratch + "/ostvald", sorrel = scratch + "/sorrel";
  EXPECT_TRUE(sample_install::write_grenmark_install(grenmark) && sample_install::write_ostvald_install(ostvald) &&
              sample_install::write_sample_sorrel_install(sorrel));
  const std::string plain = scratch + "/plain_install";
  EXPECT_TRUE(sample_install::write_sample_install(plain) && sample_install::write_sample_plain_menus(plain));
  return {{"bots", {"--map", "mp_drillyard", "--bots", "2"}, {}},
          {"split",
           {"--map", "mp_drillyard", "--bots", "2", "--splitscreen", "kbm,pad"},
           {{"TARNWICK_SPLITTEST", scratch}}},
          {"menus", {}, {}, false, 60, 16ms, false, true},
          {"hub", {}, {{"TARNWICK_HQ", "-150, 0, 8, 0"}, {"TARNWICK_PROFILEDIR", scratch + "/hub"}}},
          // The outpost mission as a player starts it: the level's time runs
          // once the match has settled (5 s of frames), and its first 0.4 s
          // start the level's script (the gate, the blur, the guns given).
          {"campaign",
           {},
           {{"TARNWICK_CAMPAIGN", "sp_outpost"}, {"TARNWICK_CAMPAIGN_PROGRESS", scratch + "/campaign.txt"}},
           false,
           108,
           50ms},
          // The objective modes, a bot match in each on the sample map (it
          // has every mode's places): 40 s of 50 ms frames, so the
          // objectives are spawned, taken, planted or held and a score or a
          // round moves. The seed fixes the bots' draws.
          mode_start("sd"),
          mode_start("sab"),
          mode_start("dom"),
          mode_start("koth"),
          // Domination in split screen (the keyboard's player and a pad's,
          // the pad made up by the split-screen harness), on the install
          // without the class menus so that both players play from the
          // start: the first player starts on flag C and takes it (at about
          // 17 s), the bots take the others and one back, and each player's
          // HUD draws the flags for its own pawn; at about 62 s the second
          // player is shot, so its own view's damage direction and its pad's
          // rumble run. 65 s of 50 ms frames.
          {"split_dom",
           {"--map", "mp_drillyard", "--mode", "dom", "--bots", "2", "--splitscreen", "kbm,pad"},
           {{"TARNWICK_SPLITTEST", scratch + "/split_dom"},
            {"HARNAK_PATH", plain},
            {"TARNWICK_SPAWN", "256, 0, 8, 0"},
            {"TARNWICK_SEED", "67"}},
           false,
           1300,
           50ms},
          // A bot match with the player carrying the Grenmark carbine: its
          // view model and held gun wait for Grenmark's gun content, then
          // are built from it (2 s of 50 ms frames).
          {"grenmark_gun",
           {"--map", "mp_drillyard", "--bots", "2"},
           {{"GRENMARK_PATH", grenmark}, {"TARNWICK_LOADOUT", "peskar_sample_carbine"}, {"TARNWICK_SEED", "67"}},
           false,
           40,
           50ms},
          // The same with Ostvald's rifle, its held gun built from
          // Ostvald's gun content.
          {"ostvald_gun",
           {"--map", "mp_drillyard", "--bots", "2"},
           {{"OSTVALD_PATH", ostvald}, {"TARNWICK_LOADOUT", "ulkor_sample_rifle"}, {"TARNWICK_SEED", "67"}},
           false,
           40,
           50ms},
          // And with Sorrel's rifle: the Sorrel gun loader starts once the
          // map is in, and the held gun is built from its content.
          {"sorrel_gun",
           {"--map", "mp_drillyard", "--bots", "2"},
           {{"SORREL_PATH", sorrel}, {"TARNWICK_LOADOUT", "tosvik_kv9"}, {"TARNWICK_SEED", "67"}},
           false,
           40,
           50ms}};
}

using testing_support::FreshOptionalInstalls;

// A system as the idle list names it: "file(name)", its place without the
// line, so lines moving above it leave the row as it is.
std::string idle_key(eng::Schedule::SystemNode& node) {
  std::string place = added_from(node);
  if (const std::size_t colon = place.rfind(':'); colon != std::string::npos) place.resize(colon);
  return place + "(" + system_name(node) + ")";
}

// Whether a system's body touched any resource or component, or tested one
// or read or sent a message, in its runs so far: what its run conditions
// touch (they are recorded with it, run or not) does not count.
bool body_touched_something(eng::Schedule& s, std::size_t i, eng::World& world) {
  eng::Schedule::SystemNode& node = s.node(i);
  // Never ran: the context keeps the tick of its last run.
  if (node.ctx.last_run == 0) return false;
  std::vector<eng::TypeAccess> by_conditions, presence_by_conditions;
  std::vector<eng::TypeAccess>* outer = world.set_access_target(&by_conditions);
  std::vector<eng::TypeAccess>* outer_presence = world.set_presence_target(&presence_by_conditions);
  std::vector<const eng::Condition*> conditions;
  for (const eng::Condition& c : node.conditions) conditions.push_back(&c);
  for (const eng::SetLabel& set : node.sets)
    for (const eng::Condition& c : s.set(set).conditions) conditions.push_back(&c);
  // In the system's own context, as the schedule runs its conditions.
  eng::SystemContext* previous = world.enter_system(node.ctx);
  for (const eng::Condition* c : conditions) (void)(*c)(world);
  world.exit_system(previous, false);
  world.set_access_target(outer);
  world.set_presence_target(outer_presence);
  auto beyond = [](const std::vector<eng::TypeAccess>& touched, const std::vector<eng::TypeAccess>& by) {
    return std::any_of(touched.begin(), touched.end(), [&](const eng::TypeAccess& t) {
      return std::none_of(by.begin(), by.end(), [&](const eng::TypeAccess& b) { return b.type == t.type; });
    });
  };
  return beyond(node.used, by_conditions) || beyond(node.presence, presence_by_conditions);
}

// Systems no start runs, by folder ("game/ui/"), file ("game/ui/x.cpp") or
// one system ("game/ui/x.cpp(ui::f)"), with why.
struct KnownIdle {
  std::string_view systems;
  std::string_view why;
};
constexpr KnownIdle kKnownIdle[] = {
    // Switches, harnesses and tools no run here turns on.
    {"game/map_editor/plugin.cpp(map_editor::map_editor_setup)",
     "the editor's scripted self-test steps only under TARNWICK_MAPEDIT, a minute of game time; the map editor "
     "start opens and uses the editor without it"},
    {"game/sorrel/plugin.cpp(sorrel::start_system)",
     "once a map is in (without the early switch) it writes only the slot its run conditions read, and with a Sorrel "
     "gun in hand the view model's lookup has started the load before it; the early start on entering the match is "
     "recorded"},
    // Their work is outside the ECS.
    {"game/common_zone/", "the common zone's read-ahead after a match runs on the io pool, outside the ECS"},
};

bool idle_row_covers(std::string_view row, std::string_view system) {
  if (row.ends_with('/') || row.ends_with(')')) return row.ends_with(')') ? system == row : system.starts_with(row);
  return system.starts_with(row) && system.size() > row.size() && system[row.size()] == '(';
}

// Runs beside the starts in the strict test only, so that what the systems
// a start adds but leaves idle touch is recorded too: harnesses and switches
// that bring about what a start's first frames never see.
std::vector<AppStart> recorded_scenarios(const std::string& scratch) {
  return {
      // The killcam harness played until it ends the program, on the install
      // without the class menus, as its run test plays it: the player walks,
      // an enemy kills it at 8 s, the replay shows and is photographed (no
      // window: the pictures are only logged). Its script and the guest's
      // inbox both write the final-killcam request, so the strict build
      // needs an order between them.
      {"killcam_harness",
       {"--map", "mp_drillyard", "--bots", "2"},
       {{"TARNWICK_KILLCAMTEST", scratch + "/killcam"},
        {"HARNAK_PATH", scratch + "/plain_install"},
        {"TARNWICK_SEED", "67"}},
       true,
       700,
       50ms},
      // The relay mission changes the level to the yard (the loading movie,
      // the read-ahead zone, the mission's exit) with the player unable to
      // die and the automatic run aiming and ending the program.
      {"campaign_level_change",
       {},
       {{"TARNWICK_CAMPAIGN", "sp_relay"},
        {"TARNWICK_CAMPAIGN_GOD", "1"},
        {"TARNWICK_CAMPAIGN_SHOTS", scratch + "/campaign_shots"},
        {"TARNWICK_CAMPAIGN_MAXTIME", "3"},
        {"TARNWICK_CAMPAIGN_PROGRESS", scratch + "/relay/campaign.txt"}},
       true,
       1200,
       50ms},
      // The outpost mission played by the campaign's drivers: placed, led
      // behind the guard, turned to him and firing, crouching, pressing use,
      // giving commands and answering a menu on their schedules. The level's
      // time runs once the match has settled (5 s of frames); the 1.2 s of
      // it after take every driver (the last due at 0.3 s) and the level's
      // script: it moves the gate, blurs the view and gives the guns, and
      // once the guard has fallen and its second has passed it wins the
      // mission, whose end screen shows, waiting for a key or a pad's press.
      // (The forced aim and throw are campaign_aim_and_throw's.) Its seed
      // is one under which a shot of the player's hits the guard in these
      // frames, so the damage and its sounds are recorded.
      {"campaign_drivers",
       {},
       {{"TARNWICK_CAMPAIGN", "sp_outpost"},
        {"TARNWICK_SEED", "4242"},
        {"TARNWICK_CAMPAIGN_PROGRESS", scratch + "/drivers/campaign.txt"},
        {"TARNWICK_CAMPAIGN_PLACE", "480,0,0,180@0"},
        {"TARNWICK_CAMPAIGN_FOLLOW", "axis@0.1"},
        {"TARNWICK_CAMPAIGN_FIRE", "1"},
        {"TARNWICK_CAMPAIGN_LOOKAT", "0,0,60@0-0.2"},
        {"TARNWICK_CAMPAIGN_STANCE", "crouch@0.1"},
        {"TARNWICK_CAMPAIGN_USE_AT", "0.1"},
        {"TARNWICK_CAMPAIGN_COMMAND", "+melee@0.2,weapnext@0.3"},
        {"TARNWICK_CAMPAIGN_MENU", "retry@0.3"}},
       false,
       124,
       50ms},
      // The scripted chat: its lines sent, then a line typed into the open
      // chat line (which takes the keys while it is open) and sent at 9 s of
      // game time, the panel's rows logged at 9.5 s.
      {"chat_script", {"--map", "mp_drillyard", "--bots", "0"}, {{"TARNWICK_CHATTEST", "1"}}, false, 400, 50ms},
      // The first-person scripted run turns and pitches the view, walks,
      // aims and fires, and films a strip; the bipod survey reports at 3 s.
      // Four seconds of match, counted in frames of the fixed step.
      {"first_person_script",
       {"--map", "mp_drillyard", "--bots", "2"},
       {{"TARNWICK_FP_PITCH", "10"},
        {"TARNWICK_FP_TURN", "~30"},
        {"TARNWICK_FP_MOVE", "ads,fire,sprint,jump"},
        {"TARNWICK_FP_ADS_AT", "2.2"},
        {"TARNWICK_FP_STRIP", scratch + "/strip,2.5,2,0.5"},
        {"TARNWICK_BIPODSCAN", "1"}},
       false,
       100,
       50ms},
      // The front end with the summary's test record: the match summary
      // opens over the home screen, a menu the summary opens itself. (Its
      // screenshot and end follow on the wall clock, so they are not waited
      // for.)
      {"match_summary", {}, {{"TARNWICK_SUMMARYTEST", "1"}}, false, 60, 50ms, false, true},
      // A bot match on the showcase island: its climate row brings the
      // storm, the wet surfaces, the open sea, the scatter, the reflections
      // and the map's daylight.
      {"showcase_climate", {"--map", "mp_saltmarsh", "--bots", "2"}, {{"TARNWICK_SEED", "67"}}, false, 100, 50ms},
      // The split-screen harness played until it ends the program: the
      // players' own menus open, so the split views are drawn. No bots, so
      // the two players' scripted course is all that happens.
      {"split_in_play",
       {"--map", "mp_drillyard", "--bots", "0", "--splitscreen", "kbm,pad"},
       {{"TARNWICK_SPLITTEST", scratch + "/split_in_play"}, {"TARNWICK_SEED", "67"}},
       true,
       400,
       50ms},
      // The kill streak harness's own script, as its run test plays it: the
      // UAV, the airstrike on the laptop's map, then the attack helicopter
      // called in, firing on the bot and shot down; the bots' statistics
      // run with the simulation log's switch.
      {"helicopter",
       {"--map", "mp_drillyard", "--bots", "1"},
       {{"TARNWICK_SIM", "66"},
        {"TARNWICK_STREAKTEST", scratch + "/helicopter"},
        {"HARNAK_PATH", scratch + "/plain_install"},
        {"TARNWICK_SEED", "67"}},
       true,
       1600,
       50ms},
      // The harness's care package and sentry script, as its run test plays
      // it: the crate called in, opened for a sentry gun, which is planted
      // and fires on a practice dummy set before it, then is wrecked. The
      // player starts north of the yard's hedge, so the gun sees the dummy.
      {"care_package_and_sentry",
       {"--map", "mp_drillyard", "--bots", "0"},
       {{"TARNWICK_SIM", "50"},
        {"TARNWICK_STREAKTEST", scratch + "/sentry"},
        {"HARNAK_PATH", scratch + "/plain_install"},
        {"TARNWICK_STREAKTEST_SORREL", "1"},
        {"TARNWICK_STREAKS", "uav,care_package,sentry_gun"},
        {"TARNWICK_DUMMY_AT", "12"},
        {"TARNWICK_SPAWN", "-100,300,0,0"},
        {"TARNWICK_SEED", "67"}},
       true,
       1000,
       50ms},
      // A bot match on the puddled yard, whose climate preset is on: the
      // scatter starts and lays its puddles.
      {"puddled_map", {"--map", "mp_ironyard", "--bots", "2"}, {{"TARNWICK_SEED", "67"}}, false, 60, 50ms},
      // The menus with a settings page switched by its key: the first
      // options page opened over the home screen at 0.5 s, E pressed on it
      // at 0.75 s and let go in the next frame.
      {"settings_page_switch", {}, {}, false, 30, 50ms, false, true, switch_settings_page},
      // The map editor opened in a bot-less match on the yard: the match
      // starts by placing the yard's layout with its figures (one waits for
      // its map's models), the editor is opened, a figure is added and
      // placed, and the editor is closed; the frames after it take the
      // closed editor's navigation reset.
      {"map_editor",
       {"--map", "mp_drillyard", "--bots", "0"},
       {{"TARNWICK_MAPLAYOUT_DIR", write_layout(scratch + "/map_editor", "mp_drillyard", kEditedYardLayout)}},
       false,
       20,
       50ms,
       false,
       false,
       use_map_editor},
      // Sorrel's gun loader started early, as the match begins (its switch),
      // on the Sorrel install the starts write: the load starts on entering
      // the match, before the map is in.
      {"sorrel_early",
       {"--map", "mp_drillyard", "--bots", "0"},
       {{"SORREL_PATH", scratch + "/sorrel"}, {"TARNWICK_SORRELEARLY", "1"}, {"TARNWICK_SEED", "67"}},
       false,
       10,
       50ms},
      // The screenshot tour until it ends the program, its start moved 7.5 s
      // ahead so that the first two views are taken at once and the last 1.5 s
      // into the match's time (which runs once the match has settled, after
      // 5 s of frames), the pawn turned to each, the world's lamps and the
      // probe boxes flipped with its views. The shots are asked for into the
      // scratch folder (with no renderer none is written).
      {"shot_tour",
       {"--map", "mp_drillyard", "--bots", "0"},
       {{"TARNWICK_SHOT", scratch + "/shot_tour"},
        {"TARNWICK_SHOT_LATE", "-7.5"},
        {"TARNWICK_WORLDLIGHTS", "1"},
        {"TARNWICK_PROBEBOX_AB", "1"},
        {"TARNWICK_SEED", "67"}},
       true,
       200,
       50ms},
      // The outpost mission with the campaign's forced aim and throws: the
      // player aims down the sights from 0.1 s of the level and throws a frag
      // at 0.1 s and a special grenade at 0.4 s, which the scripted input
      // carries onto the weapon's and the grenades' input. The level's time
      // starts once the match settles (5 s of frames), 0.6 s of level after.
      {"campaign_aim_and_throw",
       {},
       {{"TARNWICK_CAMPAIGN", "sp_outpost"},
        {"TARNWICK_CAMPAIGN_PROGRESS", scratch + "/aim_and_throw/campaign.txt"},
        {"TARNWICK_CAMPAIGN_ADS", "0.1-0.6"},
        {"TARNWICK_CAMPAIGN_THROW", "frag@0.1,smoke@0.4"}},
       false,
       112,
       50ms},
      // A match on the yard lit live: a quick bake of the yard in the
      // scenario's own user folder gives the map its rebaked pages, so the
      // load starts the live light bounce; the worker's first answer is
      // installed once half a second of game time has passed.
      live_lighting_scenario("live_lighting", "mp_drillyard", scratch + "/live_lighting"),
      // The same on the showcase island, whose climate moves the hour: the
      // light asked of the worker follows the showcase's time of day.
      live_lighting_scenario("live_lighting_showcase", "mp_saltmarsh", scratch + "/live_lighting_showcase"),
      // A bot match with the bots' look-source statistics on: every frame
      // counts each bot's look source, the first logs the statistics line.
      {"look_sources",
       {"--map", "mp_drillyard", "--bots", "2"},
       {{"TARNWICK_LOOKSRC", "1"}, {"TARNWICK_SEED", "67"}},
       false,
       20,
       50ms},
      // The sample's logo video forced at start-up and photographed by the
      // video screenshot run while it plays, which ends the program once
      // the video is done.
      {"cinematic_shots",
       {},
       {{"TARNWICK_CINEMATIC", "QZ_logo"}, {"TARNWICK_CINEMATIC_SHOTS", scratch + "/cinematic"}},
       true,
       200,
       50ms,
       false,
       true},
      // The hub's self-playing drive on the rifle range: from 8 s the player
      // is put on the range, turned onto each raised target and fires; the
      // road traffic's first vehicles spawn meanwhile.
      {"hub_drive",
       {},
       {{"TARNWICK_HQ", "-150, 0, 8, 0"},
        {"TARNWICK_PROFILEDIR", scratch + "/hub_drive"},
        {"TARNWICK_HQRUN", "range"}},
       false,
       320,
       50ms},
      // A queue of videos played through in the front end, one skipped.
      video_queue_scenario(),
      // Timed setting changes in a bot-less match: the shadows' setting and
      // the window's size (the resolution setting) changed at once, as the
      // menus change them, in the first frames of the match.
      {"timed_settings",
       {"--map", "mp_drillyard", "--bots", "0"},
       {{"TARNWICK_SETAT", "0:r_shadows=low;0:window=800x600"}, {"TARNWICK_SEED", "67"}},
       false,
       10,
       50ms},
      // A bot match with the soldiers' look in its A/B view: the toggle
      // checks every frame which side shows.
      {"charlook_ab",
       {"--map", "mp_drillyard", "--bots", "2"},
       {{"TARNWICK_CHARLOOK", "ab"}, {"TARNWICK_SEED", "67"}},
       false,
       10,
       50ms},
      // The ragdoll test's kill by a blast, its victim moved before the
      // player, who is turned to it.
      ragdoll_scenario(scratch + "/ragdoll"),
      // A bug report opened by F10 in a bot match, its picture delivered, a
      // letter typed into its dialog and the report saved with Enter; a
      // second one opened the same way and discarded with Escape.
      bug_report_scenario(scratch + "/bug_report"),
      // The sample sniper rifle aimed down its sights, its scope's view up.
      scoped_scenario(scratch + "/plain_install"),
      // A bot match watched by the spectator: following a bot in the first
      // and third person, then the free camera flown.
      spectator_scenario(),
  };
}

// The starts, then the scenarios, their files in `scratch`. The streak
// harness's scenarios run on the install without the class menus that
// app_starts() writes, as their run tests do: with a class menu open their
// player waits for a class, lying dead, and calls nothing in.
std::vector<AppStart> starts_and_scenarios(const std::filesystem::path& scratch) {
  std::vector<AppStart> out = app_starts(scratch.string());
  for (AppStart& scenario : recorded_scenarios(scratch.string())) {
    scenario.scenario = true;
    out.push_back(std::move(scenario));
  }
  return out;
}

// The networked matches, both games of each (the host's and a guest's)
// recorded: the test support's match, and the same in search and destroy:
// with no bots and the players waiting in the class menu its rounds end on
// elimination and the next ones start, so the guest takes the objectives'
// state, the rounds' results and the respawns from the host's snapshots
// (its own mode systems that decide them run only on the host).
struct NetworkedStart {
  // The games' dumps and traces are named `name` + "_host" and + "_guest".
  std::string name;
  std::vector<std::string> args;
  // A scenario's switches for each game while it is built, the host's first.
  std::vector<std::vector<std::pair<std::string, std::string>>> game_env = {};
  int frames = testing_support::kNetworkedMatchFrames;
};
std::vector<NetworkedStart> networked_starts() {
  std::vector<std::string> sd = testing_support::kNetworkedMatchArgs;
  sd.insert(sd.end(), {"--mode", "sd"});
  return {{"networked", testing_support::kNetworkedMatchArgs}, {"networked_sd", sd}};
}
// Networked matches beside the starts, in the strict test only, for what
// their games leave idle.
std::vector<NetworkedStart> networked_scenarios() {
  return {
      // The networked match's test drives: the host's player faces its
      // friend, brings it 8 m in front and kills it 3 s later; the guest
      // aims at the host's player and fires in pulses. 700 frames: the kill
      // reaches the guest and its replay plays there.
      {"networked_look",
       testing_support::kNetworkedMatchArgs,
       {{{"TARNWICK_NETLOOK", "kill"}}, {{"TARNWICK_NETLOOK", "fire"}}},
       700},
  };
}
// The games of a networked match, the host's first, as their dumps and
// traces name them.
std::vector<std::string> networked_sides(const NetworkedStart& start) {
  return {start.name + "_host", start.name + "_guest"};
}
// The start each game of a networked match is built from, before the test
// support opens its session: what a build-only test builds for it.
AppStart networked_start(const NetworkedStart& start) {
  return {start.name,
          start.args,
          {{testing_support::kNetworkedMatchSwitch.first, testing_support::kNetworkedMatchSwitch.second}}};
}

// The drawn starts, in a small window drawn within each frame's update. The
// software driver draws slowly, so their frames are few.
std::vector<AppStart> drawn_starts() {
  const auto drawn = [](std::string name, std::vector<std::pair<std::string, std::string>> env, int frames) {
    env.insert(env.end(), {{"TARNWICK_RES", "320x240"}, {"TARNWICK_RENDERTHREAD", "0"}, {"TARNWICK_SEED", "67"}});
    AppStart start{std::move(name), {"--map", "mp_drillyard", "--bots", "2"}, std::move(env), false, frames, 50ms};
    start.drawn = true;
    return start;
  };
  // A bot match: what only a renderer makes or reads in a match (1 s).
  AppStart bots = drawn("drawn_bots", {}, 20);
  // The sample sniper rifle aimed down its sights by the first-person
  // script (from 2 s of its clock), with the scope views' shadow cascades
  // limited: the scope's camera is made and its cascades are limited.
  AppStart scoped = drawn("drawn_scoped",
                          {{"TARNWICK_LOADOUT", "sample_sniper"},
                           {"TARNWICK_FP_MOVE", "ads"},
                           {"TARNWICK_FP_ADS_AT", "2"},
                           {"TARNWICK_LENSCASCADES", "1"}},
                          80);
  scoped.reached = [](eng::World& world) {
    return !world.query<>(eng::With<eng::ShadowCascadeLimit>{}).empty();
  };
  return {bots, scoped};
}

// The layers whose systems need no phase: the engine and the look package,
// libraries below the game.
const std::initializer_list<std::string_view> kOutsideThePhases = {eng::kEngineLayer, nimbra::kLayer};

// The state that moved into resources: each is written and read by systems
// that say so, so the strict check has pairs to look at.
std::vector<Checked> checked_state() {
  return {
      {"player::laptop_screen::LaptopScreenOn", eng::type_id<player::laptop_screen::LaptopScreenOn>()},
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
      {"settings_engine::ExposureOffset", eng::type_id<settings_engine::ExposureOffset>()},
      {"hq::reveal::RevealShown", eng::type_id<hq::reveal::RevealShown>()},
      {"hq::base::TravelPadAt", eng::type_id<hq::base::TravelPadAt>()},
      {"hq::base::HubHudShare", eng::type_id<hq::base::HubHudShare>()},
      {"ui::chat::ChatInput", eng::type_id<ui::chat::ChatInput>()},
      {"ui::chat::ChatEchoes", eng::type_id<ui::chat::ChatEchoes>()},
      {"ui::hud::NameTagStore", eng::type_id<ui::hud::NameTagStore>()},
      {"combat::MapEditorOpen", eng::type_id<combat::MapEditorOpen>()},
      {"combat::RespawnHolds", eng::type_id<combat::RespawnHolds>()},
      {"combat::MatchRules", eng::type_id<combat::MatchRules>()},
      {"combat::SdAttackingSide", eng::type_id<combat::SdAttackingSide>()},
      {"campaign::CampaignFlags", eng::type_id<campaign::CampaignFlags>()},
      {"world::CampaignLevelRunning", eng::type_id<world::CampaignLevelRunning>()},
      {"ui::hud::HudState", eng::type_id<ui::hud::HudState>()},
      {"splitscreen::LocalPlayers", eng::type_id<splitscreen::LocalPlayers>()},
      {"splitscreen::LocalPlayerCount", eng::type_id<splitscreen::LocalPlayerCount>()},
      {"splitscreen::LookEditorHold", eng::type_id<splitscreen::LookEditorHold>()},
      {"splitscreen::MapEditorHold", eng::type_id<splitscreen::MapEditorHold>()},
      {"settings::Settings", eng::type_id<settings::Settings>()},
      {"settle::SettleGate", eng::type_id<settle::SettleGate>()},
      {"model_lighting::ModelLightWetness", eng::type_id<model_lighting::ModelLightWetness>()},
      {"atmos::climate::GenericClimateRow", eng::type_id<atmos::climate::GenericClimateRow>()},
  };
}

// The strict test's environment: the sample install, no tuning file, the
// HUD log's reader of the HUD's record (it reads whether the frame drew the
// airstrike map) and a fixed lobby seed: the bots' lobby is the program's,
// made by the first start that names a bot, so with the seed fixed the
// seeded starts get the same bots whichever start comes first, and each
// takes one course and records one access.
struct StrictEnv {
  Env install{"HARNAK_PATH", ui::testing_support::sample_install_dir().c_str()};
  Env tuning{"TARNWICK_TUNING", "/nonexistent-dir/tuning.txt"};
  Env hud_log{"TARNWICK_HUDLOG", "1"};
  Env lobby_seed{"TARNWICK_LOBBY_SEED", "7"};
  // Every start's match draws from one seeded source, so a start takes one
  // course (its shots land or miss alike) and records the same access in
  // every run; a start's own seed overrides this one.
  Env seed{"TARNWICK_SEED", "67"};
};

// One system's traffic on one queue, at its place in the frame: the phased
// schedules in the order a frame runs them, each in its run order.
struct Traffic {
  std::size_t schedule = 0, place = 0;
  std::string system, key;
  bool sends = false, reads = false;
  bool reads_previous = false;  // its statement says it reads the frame before's
};

// "eng::Messages<weapons::HitConfirmed>" -> "weapons::HitConfirmed".
std::string_view message_of(std::string_view queue) {
  constexpr std::string_view kOpen = "eng::Messages<";
  if (!queue.starts_with(kOpen) || !queue.ends_with(">")) return {};
  std::string_view m = queue.substr(kOpen.size(), queue.size() - kOpen.size() - 1);
  while (m.ends_with(' ')) m.remove_suffix(1);
  return m;
}

// Each reader of a message queue that runs before one of the queue's
// senders in the frame, as "queue: reader before sender" lines keyed by
// queue and reader: what the starts' recorded traffic shows. Such a reader
// sees the sender's messages a frame late, and its statement says it means
// to (.reads_previous<Messages<M>>()).
struct EarlyReaders {
  // Keyed by queue and reader: the "queue: reader before sender" line.
  std::map<std::pair<std::string, std::string>, std::string> early;
  // The readers whose statements say they read the frame before's.
  std::set<std::pair<std::string, std::string>> declared;
};
EarlyReaders readers_before_senders(eng::App& app) {
  std::map<std::string, std::vector<Traffic>> queues;
  for (std::size_t k = 0; k < state::kPhasedSchedules.size(); ++k) {
    eng::Schedule* s = app.world().schedules().find(state::kPhasedSchedules[k]);
    if (!s) continue;
    const std::vector<std::size_t> order = run_indices(*s);
    for (std::size_t r = 0; r < order.size(); ++r) {
      eng::Schedule::SystemNode& node = s->node(order[r]);
      for (const eng::TypeAccess& p : node.presence) {
        const std::string_view message = message_of(p.name);
        if (!p.message || message.empty()) continue;
        std::vector<Traffic>& list = queues[std::string(message)];
        if (list.empty() || list.back().schedule != k || list.back().place != r)
          list.push_back(Traffic{k, r, state::kPhasedSchedules[k].describe() + ": " + node.describe(), idle_key(node)});
        (p.write ? list.back().sends : list.back().reads) = true;
        for (const eng::TypeAccess& d : node.previous_reads)
          if (d.type == p.type) list.back().reads_previous = true;
      }
    }
  }
  EarlyReaders out;
  for (const auto& [message, list] : queues)
    for (std::size_t a = 0; a < list.size(); ++a) {
      if (!list[a].reads) continue;
      const std::pair key(message, list[a].key);
      if (list[a].reads_previous) out.declared.insert(key);
      for (std::size_t b = a + 1; b < list.size(); ++b)
        if (list[b].sends) {
          out.early.emplace(key, message + ": " + list[a].system + " reads before " + list[b].system + " sends");
          break;
        }
    }
  return out;
}

// Games built strictly, each played with access recording on and what its
// systems touched checked: the headless starts' test and the drawn starts'
// share it.
class StrictRecording {
 public:
  StrictRecording() {
    for (const Checked& c : checked_) checked_types_.push_back(c.type);
  }

  // Builds one game strictly: its phases required, every schedule built
  // with ambiguity as an error, then recording on for its frames. A start
  // without arguments (into the menus) counts no checked pairs.
  void build(eng::App& app, const StartupInputs& in, bool count_checked) {
    build_game_app(app, in);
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
    // And in one step of its phase: the spine is the whole frame's order.
    const eng::RequiredSet steps = eng::required_set<state::Step>(kOutsideThePhases);
    std::string unstepped;
    for (const eng::ScheduleLabel& label : state::kPhasedSchedules)
      for (const std::string& line : eng::outside_required_set(app.schedule(label), steps))
        unstepped += "\n  " + label.describe() + ": " + line;
    ASSERT_TRUE(unstepped.empty()) << "systems outside the spine's steps:" << unstepped;
    for (const eng::ScheduleLabel& label : app_schedules()) {
      eng::Schedule* s = app.world().schedules().find(label);
      if (!s) continue;
      s->set_ambiguity_is_error(true);
      // Builds now: a pair with conflicting access and no order is fatal
      // here, and the message names both systems and the type.
      (void)s->order();
      if (count_checked)
        for (std::size_t i = 0; i < s->system_count(); ++i)
          for (const auto& a : s->node(i).access)
            for (Checked& c : checked_)
              if (a.type == c.type) ++(a.write ? c.writers : c.readers);
    }
    // The strict schedules run too, noting what each system touches.
    app.world().set_access_recording(true);
  }

  // One start built strictly and played: its frames, or for a harness that
  // ends the program itself, until it does; then what they showed is checked.
  void play(const AppStart& start) {
    const auto env = start_env(start);
    const FreshOptionalInstalls installs;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(start.step));
    auto in = start_inputs(start);
    ASSERT_TRUE(in);
    build(app, *in, !start.args.empty());
    if (::testing::Test::HasFatalFailure()) return;
    // Background work lands in the frame that asked for it, so each start
    // takes one course and records the same access on a loaded machine as
    // on an idle one.
    int frame = 0;
    for (; frame < start.frames && !(start.until_exit && app.exit_requested()) &&
           !(start.reached && start.reached(app.world()));
         ++frame) {
      if (start.before_frame) start.before_frame(app, frame);
      testing_support::update_settled(app);
    }
    if (start.until_exit) {
      EXPECT_TRUE(app.exit_requested()) << "the harness did not end the program in " << frame << " frames";
    }
    if (start.reached) {
      EXPECT_TRUE(start.reached(app.world())) << "the start's frames did not reach what it is there for";
    }
    // A match seeded by the system would take another course in each run.
    if (const auto* random = app.world().try_resource<state::MatchRandom>()) {
      EXPECT_EQ(std::optional(random->seed()), state::requested_match_seed())
          << "the match's draws come from the start's seed";
    }
    check(app, start.name);
  }

  // What one game's frames showed: its order dump, what its systems touched
  // undeclared, and which systems touched anything.
  void check(eng::App& app, const std::string& name) {
    // TARNWICK_ORDER_DUMP=<folder> writes each start's run order there,
    // to diff what a change of sets or constraints did to it.
    if (const char* dump = std::getenv("TARNWICK_ORDER_DUMP")) {
      std::ofstream(std::string(dump) + "/" + name + ".txt") << describe_app_order(app);
      // Beside it, each system in run order with its place and what it
      // touched ("r:"/"w:" recorded, "R:"/"W:" declared; a queue's recorded
      // reads and sends "m:"/"s:", its declared sends "S:"): the pairs a
      // change of order flips that touch the same state are found from it.
      // And the graph the order came from: each system ("N"), the sets it
      // joins, its own edges ("E", to a system's index or a set) and each
      // set's parents and edges ("S"), for a change of how order is stated.
      {
        std::ofstream graph(std::string(dump) + "/" + name + ".graph.txt");
        const auto target = [](eng::Schedule& s, const eng::OrderTarget& t) {
          if (const auto* fn = std::get_if<eng::SystemFn>(&t.v)) {
            std::string out = "fn";
            for (std::size_t j = 0; j < s.system_count(); ++j)
              if (s.node(j).fn == *fn) out += " " + std::to_string(j);
            return out;
          }
          const auto& l = std::get<eng::SetLabel>(t.v);
          return "set " + std::string(l.type_name) + "=" + std::to_string(l.value);
        };
        for (const eng::ScheduleLabel& label : app_schedules())
          if (eng::Schedule* s = app.world().schedules().find(label)) {
            const std::string sl = label.describe();
            const std::vector<eng::SystemFn> order = s->order();
            for (std::size_t i = 0; i < s->system_count(); ++i) {
              eng::Schedule::SystemNode& nd = s->node(i);
              const auto at = std::find(order.begin(), order.end(), nd.fn);
              graph << "N\t" << sl << "\t" << i << "\t" << (at - order.begin()) << "\t" << system_name(nd) << "\t"
                    << added_from(nd) << "\t";
              for (const eng::SetLabel& l : nd.sets) graph << " " << l.type_name << "=" << l.value;
              graph << "\t";
              for (const eng::TypeAccess& d : nd.access)
                graph << (d.message ? " S:" : d.insert ? " I:" : d.commutes ? " X:" : d.write ? " W:" : " R:") << d.name;
              graph << "\n";
              const auto place = [](const std::source_location& w) {
                return eng::detail::source_place(w.file_name(), w.line()) + ":" + std::to_string(w.column());
              };
              for (const auto& t : nd.before)
                graph << "E\t" << sl << "\t" << i << "\tbefore\t" << target(*s, t.target) << "\t" << place(t.where) << "\n";
              for (const auto& t : nd.after)
                graph << "E\t" << sl << "\t" << i << "\tafter\t" << target(*s, t.target) << "\t" << place(t.where) << "\n";
              for (std::size_t j : nd.after_nodes) graph << "E\t" << sl << "\t" << i << "\tchain\tfn " << j << "\n";
              for (const eng::TypeAccess& d : nd.after_writes) graph << "E\t" << sl << "\t" << i << "\tafter_writes\t" << d.name << "\n";
              for (const eng::TypeAccess& d : nd.previous_reads) graph << "E\t" << sl << "\t" << i << "\treads_previous\t" << d.name << "\n";
            }
            // The sets systems join, with their parents', walked up.
            std::vector<eng::SetLabel> labels;
            for (std::size_t i = 0; i < s->system_count(); ++i)
              for (const eng::SetLabel& l : s->node(i).sets) labels.push_back(l);
            for (std::size_t k = 0; k < labels.size(); ++k)
              for (const eng::SetLabel& p : s->set(labels[k]).parents)
                if (std::find(labels.begin(), labels.end(), p) == labels.end()) labels.push_back(p);
            for (std::size_t k = 0; k < labels.size(); ++k) {
              if (std::find(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(k), labels[k]) !=
                  labels.begin() + static_cast<std::ptrdiff_t>(k))
                continue;
              const eng::Schedule::SetNode& sn = s->set(labels[k]);
              const std::string me = std::string(sn.label.type_name) + "=" + std::to_string(sn.label.value);
              for (const eng::SetLabel& p : sn.parents)
                graph << "S\t" << sl << "\t" << me << "\tin\tset " << p.type_name << "=" << p.value << "\n";
              const auto set_place = [](const std::source_location& w) {
                return eng::detail::source_place(w.file_name(), w.line()) + ":" + std::to_string(w.column());
              };
              for (const auto& t : sn.before)
                graph << "S\t" << sl << "\t" << me << "\tbefore\t" << target(*s, t.target) << "\t" << set_place(t.where) << "\n";
              for (const auto& t : sn.after)
                graph << "S\t" << sl << "\t" << me << "\tafter\t" << target(*s, t.target) << "\t" << set_place(t.where) << "\n";
            }
          }
      }
      std::ofstream access(std::string(dump) + "/" + name + ".access.txt");
      for (const eng::ScheduleLabel& label : app_schedules())
        if (eng::Schedule* s = app.world().schedules().find(label)) {
          std::vector<std::string> lines(s->system_count());
          for (std::size_t i = 0; i < s->system_count(); ++i) {
            std::string& l = lines[i];
            l = label.describe() + "\t" + s->node(i).describe() + "\t";
            for (const eng::TypeAccess& u : s->node(i).used)
              l += (u.insert ? " i:" : u.write ? " w:" : " r:") + std::string(u.name);
            for (const eng::TypeAccess& m : s->node(i).presence)
              if (m.message) l += (m.write ? " s:" : " m:") + std::string(m.name);
            for (const eng::TypeAccess& d : s->node(i).access)
              l += (d.message ? " S:" : d.insert ? " I:" : d.commutes ? " X:" : d.write ? " W:" : " R:") + std::string(d.name);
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
    // Every type any system touched: each system declares every one it
    // reads or writes (the engine's, the look package's and the game's).
    std::vector<eng::TypeId> types = checked_types_;
    const auto add_type = [&](eng::TypeId type) {
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    };
    for (const eng::ScheduleLabel& label : app_schedules())
      if (eng::Schedule* s = app.world().schedules().find(label))
        for (std::size_t i = 0; i < s->system_count(); ++i) {
          for (const eng::TypeAccess& used : s->node(i).used) add_type(used.type);
          // And the queues it sent into or read.
          for (const eng::TypeAccess& p : s->node(i).presence)
            if (p.message) add_type(p.type);
        }
    std::string undeclared;
    for (const eng::UndeclaredAccess& u : app.world().schedules().undeclared_access(types))
      undeclared += "\n  " + u.describe();
    EXPECT_TRUE(undeclared.empty()) << "systems touching checked state they do not declare:" << undeclared;
    EarlyReaders early = readers_before_senders(app);
    for (auto& [key, line] : early.early) early_readers_.emplace(key, std::move(line));
    previous_readers_.insert(early.declared.begin(), early.declared.end());
    for (const eng::ScheduleLabel& label : app_schedules())
      if (eng::Schedule* s = app.world().schedules().find(label))
        for (std::size_t i = 0; i < s->system_count(); ++i) {
          bool& touched = touched_[label.describe() + ": " + idle_key(s->node(i))];
          touched = body_touched_something(*s, i, app.world()) || touched;
        }
  }

  // Whether each system ("schedule: file(name)") touched anything in some
  // start's frames.
  const std::map<std::string, bool>& touched() const { return touched_; }
  const std::vector<Checked>& checked() const { return checked_; }
  // Readers of a queue that run before one of its senders, over every start.
  const std::map<std::pair<std::string, std::string>, std::string>& early_readers() const { return early_readers_; }
  const std::set<std::pair<std::string, std::string>>& previous_readers() const { return previous_readers_; }

 private:
  std::vector<Checked> checked_ = checked_state();
  std::vector<eng::TypeId> checked_types_;
  std::map<std::string, bool> touched_;
  std::map<std::pair<std::string, std::string>, std::string> early_readers_;
  std::set<std::pair<std::string, std::string>> previous_readers_;
};

// The idle row a system ("file(name)") is under, if any.
std::optional<std::size_t> idle_row_of(std::string_view system) {
  for (std::size_t k = 0; k < std::size(kKnownIdle); ++k)
    if (idle_row_covers(kKnownIdle[k].systems, system)) return k;
  return std::nullopt;
}
// A recorded system's key without its schedule.
std::string_view without_schedule(const std::string& system) {
  return std::string_view(system).substr(system.find(": ") + 2);
}

TEST(AppOrder, TheGameAppBuildsWithAmbiguityAsAnError) {
  const StrictEnv env;
  ::testing::ScratchDir shots("app_order_split");
  const std::vector<AppStart> starts = starts_and_scenarios(shots.path());
  ASSERT_FALSE(starts.empty());
  StrictRecording recording;
  for (const AppStart& start : starts) {
    SCOPED_TRACE(start.name);
    recording.play(start);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The networked matches: the host's game and the guest's, each the whole
  // app built strictly, relayed to each other; each side gets its own dump.
  std::vector<NetworkedStart> networked = networked_starts();
  for (NetworkedStart& scenario : networked_scenarios()) networked.push_back(std::move(scenario));
  for (const NetworkedStart& start : networked) {
    SCOPED_TRACE(start.name);
    testing_support::NetworkedMatch match(start.args);
    std::size_t built = 0;
    ASSERT_TRUE(match.open([&](eng::App& app, const StartupInputs& in) {
      std::vector<std::unique_ptr<Env>> env;
      if (built < start.game_env.size())
        for (const auto& [name, value] : start.game_env[built])
          env.push_back(std::make_unique<Env>(name.c_str(), value.c_str()));
      ++built;
      recording.build(app, in, true);
    }));
    if (::testing::Test::HasFatalFailure()) return;
    for (int frame = 0; frame < start.frames; ++frame) match.frame();
    const std::vector<std::string> sides = networked_sides(start);
    ASSERT_EQ(match.games.size(), sides.size());
    for (std::size_t g = 0; g < match.games.size(); ++g) {
      SCOPED_TRACE(sides[g]);
      EXPECT_FALSE(match.games[g]->exit_requested());
      recording.check(*match.games[g], sides[g]);
    }
  }
  // A system that touched nothing in any start's frames declares only what
  // its run conditions showed: the check above cannot see what it would
  // touch. Each one is listed with why no start runs it.
  std::string idle, unexplained, stale;
  std::vector<bool> known_found(std::size(kKnownIdle), false);
  for (const auto& [system, touched] : recording.touched()) {
    if (touched) continue;
    const std::optional<std::size_t> known = idle_row_of(without_schedule(system));
    idle += "\n  " + system + (known ? " -- " + std::string(kKnownIdle[*known].why) : std::string(" -- (not listed)"));
    if (known) known_found[*known] = true;
    else unexplained += "\n  " + system;
  }
  for (std::size_t k = 0; k < std::size(kKnownIdle); ++k)
    if (!known_found[k]) stale += "\n  " + std::string(kKnownIdle[k].systems);
  std::printf("systems that touched nothing in the starts' frames:%s\n", idle.c_str());
  EXPECT_TRUE(unexplained.empty()) << "systems that touched nothing in any start, and are not listed as idle:"
                                   << unexplained;
  EXPECT_TRUE(stale.empty()) << "idle rows no idle system is under any more (take them off):" << stale;
  for (const Checked& c : recording.checked()) {
    EXPECT_GT(c.writers, 0) << c.name;
    EXPECT_GT(c.readers, 0) << c.name;
  }
  // Every reader of a message runs after the queue's senders in the frame,
  // or its statement says it reads the frame before's; and a statement that
  // says so is read before a sender in some start.
  std::string early, stale_previous;
  for (const auto& [key, line] : recording.early_readers())
    if (!recording.previous_readers().contains(key)) early += "\n  " + line;
  for (const auto& key : recording.previous_readers())
    if (!recording.early_readers().contains(key)) stale_previous += "\n  " + key.first + " " + key.second;
  EXPECT_TRUE(early.empty()) << "messages read before a sender of the same frame runs (order the reader after "
                                "it, or say in its statement that it reads the frame before's):" << early;
  EXPECT_TRUE(stale.empty()) << "readers of the frame before's messages that no start shows reading before a sender "
                                "(say it no more):" << stale_previous;
}

// The drawn starts, built and recorded as the headless ones are, in a small
// window of a display: what the engine's and the game's systems do only with
// the window and the renderer is declared too. They need a display: the test
// skips without one, and the suite runs it under a virtual X server as well
// (where a missing display is a failure).
TEST(AppOrder, TheDrawnGameAppBuildsWithAmbiguityAsAnError) {
  if (!eng::display_available()) {
    if (base::env_present("TW_REQUIRE_DISPLAY")) FAIL() << "no display under the virtual X server";
    GTEST_SKIP() << "no display for the drawn starts";
  }
  const StrictEnv env;
  StrictRecording recording;
  for (const AppStart& start : drawn_starts()) {
    SCOPED_TRACE(start.name);
    recording.play(start);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// TARNWICK_ORDER_DUMP=<folder>: every start's, scenario's and networked
// game's run order as the game builds it, written there without playing a
// frame (the drawn starts' too with a display), to diff what a change of
// sets or constraints did to the orders.
TEST(AppOrder, DumpsTheRunOrders) {
  const char* dump = std::getenv("TARNWICK_ORDER_DUMP");
  if (!dump) GTEST_SKIP() << "TARNWICK_ORDER_DUMP names no folder";
  const StrictEnv env;
  ::testing::ScratchDir scratch("app_order_dump");
  std::vector<AppStart> starts = starts_and_scenarios(scratch.path());
  for (const std::vector<NetworkedStart>& list : {networked_starts(), networked_scenarios()})
    for (const NetworkedStart& n : list)
      for (std::size_t g = 0; g < 2; ++g) {
        AppStart game = networked_start(n);
        game.name = networked_sides(n)[g];
        if (g < n.game_env.size()) game.env.insert(game.env.end(), n.game_env[g].begin(), n.game_env[g].end());
        starts.push_back(std::move(game));
      }
  if (eng::display_available())
    for (AppStart& start : drawn_starts()) starts.push_back(std::move(start));
  for (const AppStart& start : starts) {
    SCOPED_TRACE(start.name);
    const auto start_switches = start_env(start);
    const FreshOptionalInstalls installs;
    auto in = start_inputs(start);
    ASSERT_TRUE(in);
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(start.step));
    build_game_app(app, *in);
    app.finish();
    std::ofstream(std::string(dump) + "/" + start.name + ".txt") << describe_app_order(app);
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

// With ties broken by place, as the game builds it, the game's plugins
// added in reverse and in a shuffled order give every schedule the same run
// order as the usual order, for each start the strict test builds. Each
// plugin's build is watched too: reading a resource another game plugin put
// in the world would make its build depend on that plugin coming first (a
// missing resource is fatal, an optional one silently read as absent), so a
// read of one is a failure, named with both plugins.
TEST(AppOrder, PluginOrderChangesNoSystemOrder) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env hud_log("TARNWICK_HUDLOG", "1");
  ::testing::ScratchDir scratch("app_order_plugins");
  std::vector<AppStart> starts = app_starts(scratch.path().string());
  for (const NetworkedStart& start : networked_starts()) starts.push_back(networked_start(start));
  for (const AppStart& start : starts) {
    SCOPED_TRACE(start.name);
    const auto env = start_env(start);
    const FreshOptionalInstalls installs;
    auto in = start_inputs(start);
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
      std::vector<eng::TypeAccess> touched, tested;
      app.world().set_access_target(&touched);
      app.world().set_presence_target(&tested);
      build_game_base(app, *in);
      for (const eng::TypeAccess& t : touched) owner.emplace(t.type, "");
      std::vector<GamePlugin> plugins = game_plugins(*in);
      std::string reads;
      for (std::size_t i : order.at) {
        touched.clear();
        tested.clear();
        plugins[i].add(app);
        // A presence test of another plugin's resource decides as much as
        // a read of it. Registering a message queue or an asset store
        // (idempotent: whoever comes first makes it) tests its presence too
        // and is no such test.
        for (const eng::TypeAccess& t : tested)
          if (!t.name.starts_with("eng::Messages<") && !t.name.starts_with("eng::Assets<")) touched.push_back(t);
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
      app.world().set_presence_target(nullptr);
      EXPECT_TRUE(reads.empty()) << "plugin builds reading another plugin's resources:" << reads;
      app.finish();
      break_game_ties_by_place(app);
      const std::string orders = run_orders(app);
      if (const char* dump = std::getenv("TARNWICK_ORDER_DUMP"))
        std::ofstream(std::string(dump) + "/" + start.name + "." + order.name + ".txt") << orders;
      if (usual_order.empty()) usual_order = orders;
      else EXPECT_EQ(orders, usual_order);
    }
  }
}

// A system as the flip list names it: its phase, place and name.
std::string flip_name(eng::Schedule& s, std::size_t i) {
  const std::optional<state::Phase> phase = phase_of(s, i);
  return std::string(phase ? std::to_string(static_cast<int>(*phase)) : "-") + "\t" + added_from(s.node(i)) + "\t" +
         s.node(i).describe();
}

// Each conflicting pair (two systems of one schedule declaring access to one
// type, one writing) that `placed` runs in the other order than `added`, two
// builds of one app.
// A line a pair: "schedule, the one first before, its phase, place and name,
// the same of the second, the type". `order` gets, a line a system, the
// order of addition with each one's phase and place.
std::vector<std::string> flipped_pairs(eng::App& placed,
                                       const std::vector<std::pair<std::string, std::vector<std::size_t>>>& added,
                                       std::string& order) {
  std::vector<std::string> out;
  for (const auto& [described, added_order] : added) {
    eng::Schedule* s = nullptr;
    for (const eng::ScheduleLabel& label : app_schedules())
      if (label.describe() == described) s = placed.world().schedules().find(label);
    if (!s || s->system_count() != added_order.size()) {
      out.push_back(described + ": the two builds differ in their systems");
      continue;
    }
    const std::size_t n = s->system_count();
    std::vector<std::size_t> at_added(n), at_placed(n);
    for (std::size_t r = 0; r < n; ++r) at_added[added_order[r]] = r;
    const std::vector<std::size_t> placed_order = run_indices(*s);
    for (std::size_t r = 0; r < n; ++r) at_placed[placed_order[r]] = r;
    for (std::size_t r = 0; r < n; ++r)
      order += described + "\t" + std::to_string(r) + "\t" + flip_name(*s, added_order[r]) + "\n";
    // Declared access only: what a run records depends on which systems
    // reached which queries in its frames, which background work can move,
    // so a pair judged by it would come and go between runs.
    std::vector<std::vector<eng::TypeAccess>> touches(n);
    for (std::size_t i = 0; i < n; ++i) touches[i] = s->node(i).access;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b) {
        if ((at_added[a] < at_added[b]) == (at_placed[a] < at_placed[b])) continue;
        for (const eng::TypeAccess& x : touches[a]) {
          // As the engine judges a conflict: what only adds (an insert, a
          // write that commutes) needs no order against another write, nor a
          // commuting write against a read; two senders need none either.
          const auto y = std::find_if(touches[b].begin(), touches[b].end(), [&](const eng::TypeAccess& t) {
            const bool x_adds = x.insert || x.commutes, t_adds = t.insert || t.commutes;
            return t.type == x.type && (t.write || x.write) && !(t.message && x.message) &&
                   !((x_adds && t.write) || (t_adds && x.write)) && !(x.commutes && !t.write) &&
                   !(t.commutes && !x.write);
          });
          if (y == touches[b].end()) continue;
          const std::size_t first = at_added[a] < at_added[b] ? a : b, second = first == a ? b : a;
          out.push_back(described + "\tbefore\t" + flip_name(*s, first) + "\t" + flip_name(*s, second) + "\t" +
                        (x.write && y->write ? "both write " : "one writes ") + std::string(x.name));
          break;
        }
      }
  }
  return out;
}

// The game breaks ties by place: for each start, no two systems that touch
// the same state, one writing, run in another order than they did when ties
// fell to the order of addition. Where the two rules disagree on such a
// pair, the pair needs a declared order (a phase, a set, .before/.after),
// so neither rule decides it. TARNWICK_FLIPS=<dir> writes each start's pairs
// found, its order of addition and its run order there.
TEST(AppOrder, BreakingTiesByPlaceFlipsNoConflictingPair) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env hud_log("TARNWICK_HUDLOG", "1");
  ::testing::ScratchDir scratch("app_order_flips");
  const char* dump = std::getenv("TARNWICK_FLIPS");
  // The scenarios' harnesses add systems of their own, whose pairs are
  // judged on their declarations as well.
  const std::vector<AppStart> starts = starts_and_scenarios(scratch.path());
  ASSERT_FALSE(starts.empty());
  // The order of addition of a start's app: without the tie-break.
  using AddedOrder = std::vector<std::pair<std::string, std::vector<std::size_t>>>;
  const auto order_of_addition = [&](const StartupInputs& in) {
    AddedOrder added;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
    build_game_base(app, in);
    for (const GamePlugin& p : game_plugins(in)) p.add(app);
    app.finish();
    for (const eng::ScheduleLabel& label : app_schedules())
      if (eng::Schedule* s = app.world().schedules().find(label)) added.emplace_back(label.describe(), run_indices(*s));
    return added;
  };
  // Judges `app`'s order against the order of addition.
  const auto judge = [&](eng::App& app, const AddedOrder& added, const std::string& name) {
    std::string order, flips;
    const std::vector<std::string> found = flipped_pairs(app, added, order);
    for (const std::string& line : found) flips += "\n  " + line;
    EXPECT_TRUE(found.empty()) << found.size() << " conflicting pairs the place tie-break runs the other way:" << flips;
    if (dump) {
      std::ofstream(std::string(dump) + "/" + name + ".flips.txt") << flips;
      std::ofstream(std::string(dump) + "/" + name + ".added.txt") << order;
      std::ofstream(std::string(dump) + "/" + name + ".order.txt") << describe_app_order(app);
    }
  };
  for (const AppStart& start : starts) {
    SCOPED_TRACE(start.name);
    const auto env = start_env(start);
    const FreshOptionalInstalls installs;
    auto in = start_inputs(start);
    ASSERT_TRUE(in);
    const AddedOrder added = order_of_addition(*in);
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(50ms));
    build_game_app(app, *in);
    app.finish();
    app.world().set_access_recording(true);
    // 15 s of 50 ms frames: the match loads, settles and plays, so what
    // the systems of a match in play touch is recorded too. Background work
    // lands in the frame that asked for it.
    for (int frame = 0; frame < 300 && !start.scenario && !app.exit_requested(); ++frame) {
      testing_support::update_settled(app);
    }
    judge(app, added, start.name);
  }
  // The networked matches' two games, each judged against the order of
  // addition of the start they are built from.
  for (const NetworkedStart& start : networked_starts()) {
    SCOPED_TRACE(start.name);
    testing_support::NetworkedMatch match(start.args);
    auto in = read_startup_inputs(start.args);
    ASSERT_TRUE(in);
    const AddedOrder added = order_of_addition(*in);
    ASSERT_TRUE(match.open([](eng::App& app, const StartupInputs& in) {
      build_game_app(app, in);
      app.finish();
    }));
    for (int frame = 0; frame < testing_support::kNetworkedMatchFrames; ++frame) match.frame();
    const std::vector<std::string> sides = networked_sides(start);
    ASSERT_EQ(match.games.size(), sides.size());
    for (std::size_t g = 0; g < match.games.size(); ++g) {
      SCOPED_TRACE(sides[g]);
      judge(*match.games[g], added, sides[g]);
    }
  }
}

}  // namespace
}  // namespace startup
