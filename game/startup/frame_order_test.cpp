// The game's whole app built as a start builds it, and the orders within a
// frame that players see: a vehicle's turret aims over its animation, a
// networked host's shots trace against the poses and view times of their
// frame, the network receives before the frame uses what came and sends what
// it made, an open bug report wipes the keys after every other writer, a
// confirmed hit shows on the HUD in its own frame, and a kill is scored and
// told in the frame of its shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/campaign/friends.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/loadout/class.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/match_state.hpp"
#include "game/movement/dead.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/input_set.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/startup/schedule_test_support.hpp"
#include "game/sound_events/matchflow.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/weapons/fire.hpp"
#include "game/weapons/rewind.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;

using Env = ::testing::ScopedEnv;
using testing_support::run_indices;

// A vehicle gun's turret bone turns with the player's view over the frame's
// animation pose: the aim runs after the skeletons are animated and before
// the poses are propagated, so neither the clip nor last frame's pose wins.
TEST(AppOrder, TheVehicleTurretAimIsPosedOverTheAnimation) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "0"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  const std::vector<eng::SystemFn> order = app.schedule(eng::PostUpdate).order();
  const auto at = [&](eng::SystemFn fn) { return std::find(order.begin(), order.end(), fn) - order.begin(); };
  const std::ptrdiff_t aim = at(campaign::campaign_vehicle_turret_aim);
  ASSERT_LT(aim, static_cast<std::ptrdiff_t>(order.size())) << "the aim is not posed in PostUpdate";
  EXPECT_GT(aim, at(models::animate_skeletons));
}

// A networked host's shots are traced against where the pawns were when the
// shooter saw them: the poses kept and each shooter's view time, written by
// the host's systems, are in place before the frame's shots look into them.
TEST(AppOrder, ShotsSeeThePosesAndViewTimesOfTheirFrame) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "2"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::Schedule& update = app.schedule(eng::Update);
  const std::vector<eng::SystemFn> order = update.order();
  const auto at = [&](eng::SystemFn fn) { return std::find(order.begin(), order.end(), fn) - order.begin(); };
  const std::ptrdiff_t shots = at(weapons::fire_weapons);
  ASSERT_LT(shots, static_cast<std::ptrdiff_t>(order.size()));
  struct Kept {
    const char* name;
    eng::TypeId type;
  };
  for (const Kept& kept : {Kept{"weapons::PoseHistory", eng::type_id<weapons::PoseHistory>()},
                           Kept{"weapons::ShotRewind", eng::type_id<weapons::ShotRewind>()}}) {
    SCOPED_TRACE(kept.name);
    int writers = 0;
    for (std::size_t i = 0; i < update.system_count(); ++i)
      for (const eng::TypeAccess& a : update.node(i).access)
        if (a.type == kept.type && a.write) {
          ++writers;
          EXPECT_LT(at(update.node(i).fn), shots) << update.node(i).describe();
        }
    EXPECT_GT(writers, 0) << "no system declares that it writes them";
  }
}

// In a networked match what the network brought is in place before the
// frame uses it, and what goes out is what the frame made: every game
// system of the update schedule that touches a type the receive step
// writes runs after that step's writer, and every writer of a type the send
// step reads, from the input phase to the react phase, runs before its
// reader.
TEST(AppOrder, TheNetworkReceivesBeforeUseAndSendsWhatTheFrameMade) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(testing_support::kNetworkedMatchArgs);
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::Schedule& update = app.schedule(eng::Update);
  const std::vector<std::size_t> order = run_indices(update);
  std::vector<std::size_t> at(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) at[order[r]] = r;
  const auto in_step = [&](std::size_t i, netplay::NetStep step) {
    const auto& sets = update.node(i).sets;
    return std::find(sets.begin(), sets.end(), eng::SetLabel(step)) != sets.end();
  };
  std::size_t receivers = 0, senders = 0;
  std::string late, early;
  for (std::size_t a = 0; a < update.system_count(); ++a) {
    const bool receives = in_step(a, netplay::NetStep::Receive), sends = in_step(a, netplay::NetStep::Send);
    receivers += receives;
    senders += sends;
    if (!receives && !sends) continue;
    for (std::size_t b = 0; b < update.system_count(); ++b) {
      const std::optional<state::Phase> phase = phase_of(update, b);
      if (!phase || in_step(b, receives ? netplay::NetStep::Receive : netplay::NetStep::Send)) continue;
      if (sends && *phase == state::Phase::Present) continue;
      for (const eng::TypeAccess& x : update.node(a).access)
        for (const eng::TypeAccess& y : update.node(b).access) {
          if (x.type != y.type) continue;
          if (receives && x.write && at[b] < at[a])
            late += "\n  " + update.node(b).describe() + " before " + update.node(a).describe() + " (" +
                    std::string(x.name) + ")";
          if (sends && !x.write && y.write && at[b] > at[a])
            early += "\n  " + update.node(a).describe() + " before " + update.node(b).describe() + " (" +
                     std::string(x.name) + ")";
        }
    }
  }
  EXPECT_GT(receivers, 0u);
  EXPECT_GT(senders, 0u);
  EXPECT_TRUE(late.empty()) << "systems touching what the network brought before it is taken in:" << late;
  EXPECT_TRUE(early.empty()) << "sent before the frame wrote it:" << early;
}

// An open bug report is modal: its wipe of the frame's keys and mouse
// buttons comes after every other system of the pre-update stage that
// writes them (the pads' bound keys, the open chat line's wipe), so no
// pad-bound key reaches the match while the report is open.
TEST(AppOrder, TheOpenBugReportWipesTheKeysLast) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "2"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::Schedule& pre = app.schedule(eng::PreUpdate);
  const std::vector<std::size_t> order = run_indices(pre);
  std::vector<std::size_t> at(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) at[order[r]] = r;
  std::optional<std::size_t> block;
  for (std::size_t i = 0; i < pre.system_count(); ++i)
    if (system_name(pre.node(i)) == "bugreport::bugreport_block_input") block = i;
  ASSERT_TRUE(block);
  const eng::TypeId inputs[] = {eng::type_id<eng::ButtonInput<eng::KeyCode>>(),
                                eng::type_id<eng::ButtonInput<eng::MouseButton>>()};
  std::size_t writers = 0;
  std::string later;
  for (std::size_t i = 0; i < pre.system_count(); ++i) {
    if (i == *block) continue;
    for (const eng::TypeAccess& a : pre.node(i).access) {
      if (!a.write || std::find(std::begin(inputs), std::end(inputs), a.type) == std::end(inputs)) continue;
      ++writers;
      if (at[i] > at[*block]) later += "\n  " + pre.node(i).describe() + " (" + std::string(a.name) + ")";
    }
  }
  EXPECT_GT(writers, 0u);
  EXPECT_TRUE(later.empty()) << "writers of the keys after the open report's wipe:" << later;
}

// A confirmed hit marks the HUD's hitmarker in the frame of the shot, as the
// hit sound plays: the HUD takes the frame's hits after the shots are fired.
// A system beside the shots confirms a hit by the local player on one frame;
// that frame's HUD holds it.
// The whole game on the sample yard under a fixed seed, in 16 ms frames,
// built from `args` (`built` says whether the command line was taken).
struct SampleYard {
  Env install{"HARNAK_PATH", ui::testing_support::sample_install_dir().c_str()};
  Env tuning{"TARNWICK_TUNING", "/nonexistent-dir/tuning.txt"};
  Env seed{"TARNWICK_SEED", "67"};
  eng::App app;
  bool built = false;
  explicit SampleYard(std::vector<std::string> args) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
    auto in = read_startup_inputs(args);
    if (!in) return;
    build_game_app(app, *in);
    built = true;
  }
};

// Set by the test below: a hit by the local player is confirmed beside the
// frame's shots.
struct ConfirmHit {
  bool now = false;
};
void confirm_local_hit(eng::World& world) {
  if (!std::exchange(world.resource_mut<ConfirmHit>().now, false)) return;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
    world.send(weapons::HitConfirmed{e, false});
    break;
  }
}

TEST(AppOrder, TheHitMarkerShowsInTheFrameOfTheShot) {
  SampleYard yard({"--map", "mp_drillyard", "--bots", "0"});
  ASSERT_TRUE(yard.built);
  eng::App& app = yard.app;
  app.insert_resource(ConfirmHit{});
  app.add_systems(eng::Update, confirm_local_hit)
      .in_set(state::Step::Fire)
      .after(weapons::fire_weapons);
  const auto in_match = [&] {
    const auto* game = app.world().try_resource<eng::State<state::GameState>>();
    return game && game->get() == state::GameState::InGame &&
           !app.world().query<const combat::Pawn>(eng::With<movement::LocalPlayer>{}).empty();
  };
  for (int frame = 0; frame < 600 && !in_match(); ++frame) testing_support::update_settled(app);
  ASSERT_TRUE(in_match()) << "the match did not start";
  for (int frame = 0; frame < 3; ++frame) testing_support::update_settled(app);
  const float before = app.world().resource<ui::hud::HudState>().hit_time;
  app.world().resource_mut<ConfirmHit>().now = true;
  testing_support::update_settled(app);
  const float now = app.world().resource<eng::Time>().elapsed_secs();
  EXPECT_NE(before, now);
  EXPECT_EQ(app.world().resource<ui::hud::HudState>().hit_time, now) << "the hitmarker came a frame late";
}

// The grenades' throw comes after the kill streaks' call-in gate and before
// the frame's shots; their counts, drops, flight, blasts and effects come
// after the shots and before the frame's damage is applied, as do the
// explosives', so a blast's damage is taken up with the shots' in its frame.
TEST(AppOrder, TheGrenadesThrowBeforeTheShotsAndGoOffAfterThem) {
  SampleYard yard({"--map", "mp_drillyard", "--bots", "2"});
  ASSERT_TRUE(yard.built);
  const std::vector<eng::SystemFn> order = yard.app.schedule(eng::Update).order();
  const auto at = [&](eng::SystemFn fn) {
    const std::ptrdiff_t i = std::find(order.begin(), order.end(), fn) - order.begin();
    EXPECT_LT(i, static_cast<std::ptrdiff_t>(order.size())) << "a system is not in the update schedule";
    return i;
  };
  const std::ptrdiff_t fire = at(weapons::fire_weapons), resolve = at(combat::apply_damage);
  EXPECT_LT(at(killstreaks::hands::end_calling_in), at(grenades::grenade_throw));
  for (eng::SystemFn before : {grenades::grenade_throw, grenades::spawn_thrown_grenades})
    EXPECT_LT(at(before), fire);
  for (eng::SystemFn after : {grenades::restock_grenades, grenades::martyrdom_drop, grenades::grenade_flight,
                              grenades::detonate_grenades, grenades::expire_grenade_effects,
                              explosives::launch_explosives, explosives::trigger_claymores}) {
    EXPECT_GT(at(after), fire);
    EXPECT_LT(at(after), resolve);
  }
}

// Set by the test below: the local player holds the trigger this frame.
struct HoldTrigger {
  bool now = false;
};
void hold_local_trigger(eng::World& world) {
  if (!std::exchange(world.resource_mut<HoldTrigger>().now, false)) return;
  for (auto [e, input] : world.query<eng::Mut<weapons::WeaponInput>>(eng::With<movement::LocalPlayer>{})) input.fire = true;
}

// The kills the spoken callouts' place in the frame sees: a probe in the
// step after the callouts' (they close the frame's effects), reading the
// frame's kills as they do.
struct CalloutsSaw {
  std::vector<eng::Entity> victims;
};
void probe_after_callouts(eng::World& world) {
  for (const combat::Killed& k : world.read<combat::Killed>()) world.resource_mut<CalloutsSaw>().victims.push_back(k.victim);
}

// A war match's local player shoots a bot held still in front of it at
// point-blank range: the frame whose shot kills it has applied the damage,
// scored the kill for the shooter's team, put the kill's line in the HUD's
// feed and the match's kill feed, shown the hit marker, and the spoken
// callouts of kills have seen it.
TEST(AppOrder, AKillIsScoredAndToldInTheFrameOfItsShot) {
  SampleYard yard({"--map", "mp_drillyard", "--mode", "war", "--bots", "1"});
  ASSERT_TRUE(yard.built);
  eng::App& app = yard.app;
  app.insert_resource(CalloutsSaw{});
  app.add_systems(eng::Update, probe_after_callouts)
      .in_set(state::Step::Hub)
      .reads<eng::Messages<combat::Killed>>()
      .writes<CalloutsSaw>();
  app.insert_resource(HoldTrigger{});
  app.add_systems(eng::Update, hold_local_trigger)
      .in_set(state::Phase::Simulate)
      .after(player::InputSet::Read)
      .before(weapons::fire_weapons);
  eng::World& world = app.world();
  const auto find = [&](bool local) -> std::optional<eng::Entity> {
    for (auto [e, pawn] : world.query<const combat::Pawn>())
      if (world.has<movement::LocalPlayer>(e) == local && !world.has<movement::Dead>(e)) return e;
    return std::nullopt;
  };
  const auto in_match = [&] {
    const auto* game = world.try_resource<eng::State<state::GameState>>();
    return game && game->get() == state::GameState::InGame && find(true) && find(false) &&
           world.has_resource<match::MatchState>();
  };
  // The shooter answers the class menu with a rifle and takes no damage, so
  // the bot cannot kill it first.
  const auto ready = [&] {
    for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
      if (!world.has<combat::DamageScale>(e)) world.insert(e, combat::DamageScale{0.0f});
      auto* pending = world.try_resource_mut<loadout::PendingClasses>();
      if (world.has<player::AwaitingClass>(e) && pending && !pending->slots[0])
        pending->slots[0] = loadout::PawnClass{"Rifle", {loadout::ClassGun{"ak47", "AK47", std::nullopt, 0}}, {}};
    }
  };
  for (int frame = 0; frame < 600 && !in_match(); ++frame) {
    testing_support::update_settled(app);
    ready();
  }
  ASSERT_TRUE(in_match()) << "the match did not start";
  const eng::Entity shooter = *find(true);
  const eng::Entity victim = *find(false);
  const std::string victim_name = world.get<combat::Pawn>(victim)->name;
  const combat::Team team = world.get<combat::Pawn>(shooter)->team;
  // The bot is an enemy that any hit kills.
  world.get_mut<combat::Pawn>(victim)->team = team == combat::Team::Allies ? combat::Team::Axis : combat::Team::Allies;
  const auto score = [&] {
    const auto& m = world.resource<match::MatchState>();
    return team == combat::Team::Allies ? m.allies_score : m.axis_score;
  };
  bool killed = false;
  for (int frame = 0; frame < 240 && !killed; ++frame) {
    // Each frame the bot stands 1.5 m in front of the shooter, who looks at
    // its chest and holds the trigger.
    const glm::vec3 at = world.get<eng::Transform>(shooter)->translation;
    const float yaw = world.get<movement::ViewAngles>(shooter)->yaw;
    world.get_mut<eng::Transform>(victim)->translation = at + 1.5f * movement::view_direction(yaw, 0.0f);
    world.insert(victim, movement::Frozen{});
    world.get_mut<combat::Health>(victim)->hp = 1.0f;
    world.get_mut<movement::ViewAngles>(shooter)->pitch = -0.1f;
    world.resource_mut<HoldTrigger>().now = true;
    const std::uint32_t shots = world.get<weapons::WeaponState>(shooter)->shots;
    const std::uint32_t score_before = score();
    const std::uint64_t feed_before = world.resource<combat::KillFeed>().added;
    world.resource_mut<CalloutsSaw>().victims.clear();
    testing_support::update_settled(app);
    if (!world.has<movement::Dead>(victim)) continue;
    killed = true;
    const float now = world.resource<eng::Time>().elapsed_secs();
    EXPECT_GT(world.get<weapons::WeaponState>(shooter)->shots, shots) << "the bot died in a frame without a shot";
    EXPECT_EQ(score(), score_before + 1) << "the kill was not scored in the frame of its shot";
    EXPECT_EQ(world.resource<combat::KillFeed>().added, feed_before + 1) << "no kill-feed line in the frame of the shot";
    const auto& hud = world.resource<ui::hud::HudState>();
    EXPECT_EQ(hud.hit_time, now) << "the hit marker did not show in the frame of the shot";
    EXPECT_EQ(hud.kill_time, now);
    const bool told = std::any_of(hud.notices.begin(), hud.notices.end(), [&](const ui::hud::Notice& n) {
      return n.time == now && std::any_of(n.parts.begin(), n.parts.end(), [&](const ui::hud::NoticePart& p) {
               const auto* t = std::get_if<ui::hud::NoticePart::Text>(&p.value);
               return t && t->text == victim_name;
             });
    });
    EXPECT_TRUE(told) << "the HUD's feed had no line naming " << victim_name << " in the frame of the shot";
    const std::vector<eng::Entity>& called = world.resource<CalloutsSaw>().victims;
    EXPECT_NE(std::find(called.begin(), called.end(), victim), called.end())
        << "the spoken callouts of kills did not see the kill in the frame of its shot";
  }
  EXPECT_TRUE(killed) << "no shot killed the bot";
  const std::vector<eng::SystemFn> order = app.schedule(eng::Update).order();
  const auto at = [&](eng::SystemFn fn) { return std::find(order.begin(), order.end(), fn) - order.begin(); };
  EXPECT_LT(at(combat::apply_damage), at(sound_events::matchflow::enemy_down_callouts));
  EXPECT_LT(at(sound_events::matchflow::enemy_down_callouts), at(probe_after_callouts));
}
}  // namespace
}  // namespace startup
