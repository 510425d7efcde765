// The modes in a small world: the match rules, combat and the mode plugins
// over a map of two spawn points (no content, so no objectives of the map).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/match/match.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/modes/guest_notices.hpp"
#include "game/modes/objectives.hpp"
#include "game/modes/sd.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/award.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/state/ui_focus.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/record_set.hpp"
#include "game/world/records.hpp"

namespace modes {
namespace {

// The points lie 20 units apart on x and both are of kind Tdm, so tests about attackers' and
// defenders' places pass points of their own instead.
const std::vector<combat::SpawnPoint> kTwoPoints = {{glm::vec3(-10, 0, 0), 0.0f, combat::SpawnKind::Tdm},
                                                    {glm::vec3(10, 0, 0), 0.0f, combat::SpawnKind::Tdm}};

// One whole match in an App of its own. The constructor puts in the resources first, then the
// plugins, and runs one frame, so a test can read the pawns and the objectives as soon as it has
// the object. Tests then move the clock with until() and change the world by hand between frames.
struct ModeMatch {
  eng::App app;
  // `split`: the local players' teams in split screen (none: one player).
  // `map_entities`: the map zone's entity text (none: no content).
  ModeMatch(std::uint8_t mode, std::uint32_t score_limit, bool menus = false,
            std::vector<combat::SpawnPoint> points = kTwoPoints, std::vector<match::Team> split = {},
            std::string map_entities = {}) {
    ::unsetenv("TARNWICK_TIMELIMIT");
    // The text is wrapped as the only asset of a single zone, the shape in which the mode set-ups
    // get a map's entities. It goes in before the first update, because the match is set up during
    // that frame.
    if (!map_entities.empty()) {
      auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
      zones->front().assets.push_back({0, drelk::MapEntsAsset{"maps/mp/test.d3dbsp", std::move(map_entities)}});
      app.insert_resource(content::new_model_spawn_ctx(zones, nullptr));
    }
    // Each update moves the clock by exactly 1/8 s whatever the machine's speed. An eighth has an
    // exact float value, so marks such as 6.875 s and 7.125 s fall on frames and can be checked
    // from both sides.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin<match_exit::MatchExitPlugin>();
    app.insert_resource(world::MapInfo{std::move(points)});
    // One enemy bot, Dask, faces the local player, so a single kill() wipes out his side. The 600
    // s limit is far longer than any of the waits here.
    state::MatchConfig config;
    config.mode = mode;
    config.score_limit = score_limit;
    config.time_limit = 600;
    config.enemy_bots = {"Dask"};
    // The first entry also becomes the match's local team, so the config and the list of players
    // agree. With an empty list neither split-screen resource is put in here.
    if (!split.empty()) {
      config.local_team = split[0];
      splitscreen::LocalPlayers players;
      for (match::Team t : split) players.teams.push_back(static_cast<std::uint8_t>(t));
      app.insert_resource(std::move(players));
      app.insert_resource(splitscreen::LocalPlayerCount{static_cast<std::uint32_t>(split.size())});
    }
    app.insert_resource(config);
    // The content is an empty but non-null UiContent: enough for the match to count as having
    // menus, with no menu to load.
    if (menus) {
      ui::UiRecords ui;
      ui.content.content = std::make_shared<const ui::UiContent>();
      ::ui::ui_records_insert(app.world(), std::move(ui));
      // What the UI writes for the match once its menus are loaded.
      state::UiFocus focus;
      focus.ui_present = focus.menus_loaded = true;
      app.insert_resource(focus);
    }
    // Starting straight in InGame makes the first update enter the match, with no front end before
    // it.
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<match::MatchPlugin>();
    app.add_plugin<ModesPlugin>();
    app.add_plugin<audio::SfxPlugin>();
    // Runs the start of the match here. Without this frame the lookups by name that tests do right
    // after construction would find no pawn.
    app.update();
  }
  eng::World& world() { return app.world(); }
  // Gives the first pawn of that name, or a default Entity if there is none. Tests look names up
  // again after a new round or match instead of relying on an entity they kept.
  eng::Entity named(std::string_view name) {
    for (auto [e, p] : world().query<const combat::Pawn>())
      if (p.name == name) return e;
    return {};
  }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }
  // Runs whole frames until the clock reaches `t`. The slack of 0.1 ms keeps a rounding error in
  // `t` from costing an extra frame, and a time already reached runs none.
  void until(float t) {
    while (now() + 1e-4f < t) app.update();
  }
  // Marks the pawn dead directly, with a respawn asked for 2 s from now. No combat::Killed is
  // sent, so this stands for the state of being dead, not for a kill with a killer and a weapon.
  void kill(std::string_view name) {
    const eng::Entity e = named(name);
    world().insert(e, movement::Dead{std::nullopt, now() + 2.0f, false}, movement::Frozen{});
  }
  const match::Objectives& objectives() { return world().resource<match::Objectives>(); }
  // Leaves the match for the front end and starts the next one.
  void next_match() {
    // Each state gets a frame of its own. Setting both before one update would leave just the last
    // request, and the match would not be left at all.
    for (GameState s : {GameState::Frontend, GameState::InGame}) {
      world().resource_mut<eng::NextState<GameState>>().set(s);
      app.update();
    }
  }
  // Plays a search-and-destroy round to its end by wiping out the Axis, and
  // waits for the next round's start.
  void wipe_out_the_axis() {
    // The number is kept before the kill because the loop below ends when it changes. So the match
    // must have another round to come: callers keep the score limit above the rounds they play.
    const std::uint32_t round = world().resource<sd::SdState>().round;
    until(world().resource<sd::SdState>().round_start + 0.5f);
    kill("Dask");
    while (world().resource<sd::SdState>().round == round) app.update();
  }
};

// Compares with a default Objectives, so any field a mode plugin touched in a plain team
// deathmatch would show up here.
TEST(ModesInAMatch, ATeamDeathmatchLeavesTheObjectivesAtRest) {
  ModeMatch m(match::kWar, 75);
  m.until(3.0f);
  EXPECT_EQ(m.objectives(), match::Objectives{});
  EXPECT_FALSE(m.world().has_resource<sd::SdState>());
}

// Plays three rounds, each won by the Allies. With a limit of 4 the score of 3 does not end the
// match, so the fourth round, with the sides switched, can still be looked at.
TEST(ModesInAMatch, SearchAndDestroyRoundsRespawnsAndSideSwitches) {
  eng::log::Capture log;
  ModeMatch m(match::kSearchDestroy, 4);
  ASSERT_TRUE(m.world().has_resource<sd::SdState>());
  EXPECT_EQ(m.objectives().attacking_team, match::kAllies);
  EXPECT_EQ(m.objectives().timer_kind, 0);
  EXPECT_TRUE(std::isinf(m.world().resource<match::MatchState>().time_limit)) << "no match clock of its own";

  // The side expected to attack in the round that has just begun. It changes once, after round 3.
  std::uint8_t attackers = match::kAllies;
  for (std::uint32_t round = 1; round <= 3; ++round) {
    // Read again for each round, since every time below counts from the round's own start.
    const float start = m.world().resource<sd::SdState>().round_start;
    m.until(start + 0.5f);
    m.kill("Dask");  // the Axis side is wiped out
    // Dask has been dead since 0.5 s, yet at 1.0 s the round still goes on. Two frames later, at
    // 1.25 s, it must be over, which brackets the one-second grace.
    m.until(start + 1.0f);
    EXPECT_FALSE(m.world().resource<sd::SdState>().core.round_over) << "not within the round's first second";
    m.until(start + 1.25f);
    ASSERT_TRUE(m.world().resource<sd::SdState>().core.round_over) << "round " << round;
    EXPECT_EQ(m.objectives().result_key, "MP_ENEMIES_ELIMINATED");
    EXPECT_EQ(m.objectives().result_team, match::kAllies) << "Axis wiped out: Allies win";
    // The next round comes 7 s after this moment, checked one frame before and one frame after.
    const float ended = m.world().resource<sd::SdState>().round_ended_at;
    m.until(ended + 6.875f);
    // kill() asked for a respawn at about start + 2.5 s and the clock is now near start + 8 s.
    // Still being dead shows that the mode holds the respawn back.
    EXPECT_TRUE(m.world().has<movement::Dead>(m.named("Dask"))) << "the dead wait for the next round";
    m.until(ended + 7.125f);
    EXPECT_EQ(m.world().resource<sd::SdState>().round, round + 1);
    // Two more frames, as the pawns need not be back on the very frame the round number changes.
    m.until(m.now() + 0.25f);
    EXPECT_FALSE(m.world().has<movement::Dead>(m.named("Dask"))) << "everybody comes back for the new round";
    // The round number has already moved on, so at round == 3 this looks at round 4, the first
    // with the Axis attacking.
    if (round == 3) attackers = match::kAxis;
    EXPECT_EQ(m.objectives().attacking_team, attackers) << "after round " << round;
  }
  EXPECT_EQ(m.world().resource<match::MatchState>().allies_score, 3u);
  EXPECT_TRUE(log.contains("sd: round 1 to Allies (Enemies Eliminated)"));
  EXPECT_TRUE(log.contains("sd: round 4, Axis attacking"));
  EXPECT_EQ(combat::sd_attacking_side(m.world()), match::kAxis);
}

// The sides switch after the third round; the next match starts again with
// the Allies attacking, and its first spawns put each side at its own points.
TEST(ModesInAMatch, ASecondSearchAndDestroyMatchStartsWithTheAlliesAttacking) {
  // The two places are 60 units apart, so a distance under 1 leaves no doubt which side's point a
  // pawn was given.
  const glm::vec3 attackers(-30, 0, 0), defenders(30, 0, 0);
  ModeMatch m(match::kSearchDestroy, 10, false,
              {{attackers, 0.0f, combat::SpawnKind::SdAttacker}, {defenders, 0.0f, combat::SpawnKind::SdDefender}});
  // Finds the pawn by name on every call, so it stays right after respawns and in the second
  // match.
  auto at = [&](std::string_view name) { return m.world().get<eng::Transform>(m.named(name))->translation; };
  // Both passes check the same start in the same App. The second follows a match that ended with
  // the Axis attacking, so a side left over from it would fail the first checks.
  for (int match = 0; match < 2; ++match) {
    SCOPED_TRACE(match == 0 ? "first match" : "second match");
    EXPECT_EQ(m.objectives().attacking_team, match::kAllies);
    EXPECT_EQ(combat::sd_attacking_side(m.world()), match::kAllies);
    EXPECT_LT(glm::distance(at("You"), attackers), 1.0f) << "the Allies start at the attackers' points";
    EXPECT_LT(glm::distance(at("Dask"), defenders), 1.0f) << "the Axis start at the defenders' points";
    // Three rounds bring the switch, and 3 wins out of a limit of 10 leave the match running.
    for (int round = 0; round < 3; ++round) m.wipe_out_the_axis();
    ASSERT_EQ(m.objectives().attacking_team, match::kAxis);
    ASSERT_EQ(combat::sd_attacking_side(m.world()), match::kAxis);
    if (match == 0) m.next_match();
  }
}

// Two matches in one process (as a host and a guest are) each keep their own
// attacking side: a second match starting with the Allies attacking leaves
// the first one's switched sides, and its next round's spawns, alone.
TEST(ModesInAMatch, TwoMatchesInOneProcessKeepTheirOwnAttackingSide) {
  const glm::vec3 attackers(-30, 0, 0), defenders(30, 0, 0);
  const std::vector<combat::SpawnPoint> points = {{attackers, 0.0f, combat::SpawnKind::SdAttacker},
                                                  {defenders, 0.0f, combat::SpawnKind::SdDefender}};
  ModeMatch first(match::kSearchDestroy, 10, false, points);
  for (int round = 0; round < 3; ++round) first.wipe_out_the_axis();
  ASSERT_EQ(first.objectives().attacking_team, match::kAxis);
  // Made only after the first match has switched sides. If the attacking side were shared by the
  // process, this start would put it back to the Allies and the check on `first` below would fail.
  ModeMatch second(match::kSearchDestroy, 10, false, points);
  EXPECT_EQ(combat::sd_attacking_side(second.world()), match::kAllies);
  EXPECT_EQ(combat::sd_attacking_side(first.world()), match::kAxis);
  auto at = [](ModeMatch& m, std::string_view name) {
    return m.world().get<eng::Transform>(m.named(name))->translation;
  };
  EXPECT_LT(glm::distance(at(second, "You"), attackers), 1.0f) << "the second match's Allies attack";
  // A fresh round in the first match, so that its spawns are chosen while the second match exists.
  // The check of the side alone would not show where the pawns are put.
  first.wipe_out_the_axis();
  first.until(first.now() + 0.25f);
  EXPECT_EQ(combat::sd_attacking_side(first.world()), match::kAxis);
  EXPECT_LT(glm::distance(at(first, "Dask"), attackers), 1.0f) << "the first match's Axis still attack";
  EXPECT_LT(glm::distance(at(first, "You"), defenders), 1.0f);
}

TEST(ModesInAMatch, ALateDeathWaitsForTheNextRound) {
  ModeMatch m(match::kSearchDestroy, 4);
  {
    // Commands are queued, so they are applied at once and Mate is already there when the next
    // frame counts who is alive.
    eng::Commands c = m.world().commands();
    combat::spawn_pawn(c, "Mate", combat::Team::Allies, {-10, 0, 3, 0});  // so one death ends no round
    m.world().apply_commands();
  }
  m.until(10.0f);
  m.kill("You");
  m.until(20.0f);
  ASSERT_TRUE(m.world().has<movement::Dead>(m.named("You")));
  // kill() wrote a finite time, about 2 s after the death. Infinity can therefore only have been
  // written by the match's own systems, and it means no respawn by the clock.
  EXPECT_TRUE(std::isinf(m.world().get<movement::Dead>(m.named("You"))->respawn_at));
  EXPECT_TRUE(combat::respawn_held(m.world(), 0)) << "past 15 s a class choice waits too";
}

// The awards seen since the start of the test, in order. The list is not emptied, so a test's
// indexes run on across frames.
struct AwardsSeen {
  std::vector<state::Award> list;
};
// Copies each frame's awards out of the message queue into the resource. Run in the Last schedule,
// it comes after the Update systems of the same frame.
void collect_awards(eng::World& w) {
  for (const state::Award& a : w.read<state::Award>()) w.resource_mut<AwardsSeen>().list.push_back(a);
}

// The set-ups place the first objective of each label, in label order, and
// take a bomb's place from the first entity of its name only.
TEST(ModesInAMatch, SetUpsKeepTheFirstObjectiveOfEachLabel) {
  // Writes one entity as a map's text has it: a brace, then a quoted key and value on each line.
  // Pairs keep their order, and a key that is left out is really absent, which the bombs without
  // an origin rely on.
  auto ent = [](std::vector<std::pair<const char*, const char*>> kv) {
    std::string out = "{\n";
    for (const auto& [k, v] : kv) out += fmt::format("\"{}\" \"{}\"\n", k, v);
    return out + "}\n";
  };
  auto site = [&](const char* label, const char* origin) {
    return ent({{"classname", "trigger_use_touch"}, {"targetname", "bombzone"}, {"script_label", label},
                {"origin", origin}});
  };
  auto flag = [&](const char* label, const char* origin) {
    return ent({{"classname", "flag_descriptor"}, {"targetname", "flag_primary"}, {"script_label", label},
                {"origin", origin}});
  };
  // One map serves all three modes. Its labels are out of order and repeated: sites B, A, A and
  // flags C, A, C. Each bomb name comes twice, first without an origin and then with one, so
  // taking the later entity would give a visible wrong place.
  const std::string map = site("_b", "0 200 0") + site("_a", "100 0 0") + site("_a", "300 0 0") +
                          ent({{"targetname", "sd_bomb"}}) + ent({{"targetname", "sd_bomb"}, {"origin", "0 0 500"}}) +
                          ent({{"targetname", "sab_bomb"}}) + ent({{"targetname", "sab_bomb"}, {"origin", "0 0 500"}}) +
                          flag("_c", "0 0 10") + flag("_a", "10 0 0") + flag("_c", "0 0 20");
  auto names = [](eng::World& w) {
    std::vector<std::string> out;
    for (auto [e, name] : w.query<const eng::Name>()) out.push_back(name.value);
    std::sort(out.begin(), out.end());
    return out;
  };
  {
    ModeMatch m(match::kSearchDestroy, 4, false, kTwoPoints, {}, map);
    const auto& sites = m.objectives().sites;
    // Three sites in the text give two here: the second A, at 300 0 0, is dropped, and A comes
    // before B although B is written first.
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].label, 'A');
    EXPECT_EQ(sites[0].position, game_to_engine({100, 0, 0})) << "the first site of its label";
    EXPECT_EQ(sites[1].label, 'B');
    EXPECT_EQ(m.world().resource<sd::SdState>().core.bomb_home, sites[0].position)
        << "the first sd_bomb has no origin: the bomb starts at the first site";
    // The dropped site must leave no entity behind either, so the named entities are counted as
    // well as the list.
    const auto all = names(m.world());
    EXPECT_EQ(std::count(all.begin(), all.end(), "bomb site A"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "bomb site B"), 1);
  }
  {
    ModeMatch m(match::kSabotage, 4, false, kTwoPoints, {}, map);
    // Unlike search and destroy above, there is no fallback to a site: the position stays at zero,
    // and not at the 0 0 500 of the second entity.
    EXPECT_EQ(m.objectives().bomb_position, glm::vec3(0.0f)) << "the first sab_bomb has no origin";
  }
  {
    ModeMatch m(match::kDomination, 200, false, kTwoPoints, {}, map);
    const auto& flags = m.objectives().flags;
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].label, 'A');
    EXPECT_EQ(flags[1].label, 'C');
    EXPECT_EQ(flags[1].position, game_to_engine({0, 0, 10})) << "the first flag of its label";
  }
}

// The map has no flags, so the test puts one under each pawn. One run then covers a capture, two
// kills on flags and two deaths that earn nothing.
TEST(ModesInAMatch, DominationAwardsCapturersAndFlagKills) {
  ModeMatch m(match::kDomination, 200);
  m.app.init_resource<AwardsSeen>();
  // Added before the frames that matter, so the capture's award is collected on the frame it is
  // sent.
  m.app.add_systems(eng::Last, collect_awards);
  const eng::Entity you = m.named("You"), dask = m.named("Dask");
  const glm::vec3 at_you = m.world().get<eng::Transform>(you)->translation;
  const glm::vec3 at_dask = m.world().get<eng::Transform>(dask)->translation;
  // Makes sure neither pawn stands within reach of the other's flag, which would contest the
  // capture.
  ASSERT_GT(glm::distance(at_you, at_dask), 10.0f);
  std::vector<match::Flag> flags(2);
  flags[0].label = 'A';
  flags[0].position = at_you;
  flags[1].label = 'B';
  flags[1].position = at_dask;
  // Flag A keeps the default owner, so You can take it, while Dask on his own flag has nothing to
  // capture and must get no award.
  flags[1].owner = match::kAxis;  // Dask stands on his own team's flag
  m.world().resource_mut<match::Objectives>().flags = flags;
  auto seen = [&] { return m.world().resource<AwardsSeen>().list; };

  // A capture takes 10 s, and the half second more leaves four frames to spare.
  m.until(m.now() + 10.5f);
  ASSERT_EQ(m.objectives().flags[0].owner, match::kAllies);
  EXPECT_EQ(seen(), (std::vector<state::Award>{{you, state::kAwardCapture}}));

  // The victim comes first and the killer third. All four are sent before one update, so the order
  // of the awards follows the order of these messages.
  m.world().send(combat::Killed{dask, "m16_mp", you, combat::HitLocation::Torso});
  m.world().send(combat::Killed{you, "m16_mp", dask, combat::HitLocation::Torso});
  m.world().send(combat::Killed{you, "falling", std::nullopt, combat::HitLocation::Torso});
  m.world().send(combat::Killed{dask, "frag_grenade_mp", dask, combat::HitLocation::Torso});
  m.app.update();
  // One capture from before and two defence kills. The fall has no killer, and in the grenade's
  // case killer and victim are both Dask.
  ASSERT_EQ(seen().size(), 3u) << "no award for a death without a killer or by the victim himself";
  EXPECT_EQ(seen()[1], (state::Award{you, state::kAwardDefenceKill})) << "Dask died on his own flag";
  EXPECT_EQ(seen()[2], (state::Award{dask, state::kAwardDefenceKill})) << "You died on a flag now yours";
}

TEST(ModesInAMatch, WithMenusTheEndRaisesTheReturnToTheLobbyOnce) {
  eng::log::Capture log;
  ModeMatch m(match::kWar, 1, true);
  // The score limit is 1, so this one kill by You ends the match. The message is enough, with no
  // need to mark Dask dead.
  m.world().send(combat::Killed{m.named("Dask"), "m16_mp", m.named("You"), combat::HitLocation::Torso});
  m.until(m.now() + 0.25f);
  const float end = m.world().resource<match::MatchState>().end_time;
  ASSERT_GT(end, 0.0f);
  // The return is due 10 s after the end, and this goes one frame past it.
  m.until(end + 10.125f);
  EXPECT_TRUE(m.world().resource<match::MatchState>().lobby_raised);
  EXPECT_TRUE(log.contains("match: over, back to the lobby"));
  // Raising the return asks for the new state, and it takes this further frame for the front end
  // to be the current one.
  m.app.update();
  EXPECT_EQ(m.world().resource<eng::State<GameState>>().get(), GameState::Frontend) << "the menus take the player back";
}

// What the frame's announcer and sounds asked for, taken off the queue.
std::vector<std::string> heard_this_frame(eng::World& world) {
  std::vector<std::string> out;
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const audio::SfxRequest& r : sfx.requests) out.push_back(r.name);
  // Emptying the queue keeps calls apart: each returns just what was asked for since the one
  // before.
  sfx.requests.clear();
  return out;
}

// Split screen has one speaker: a line is heard in the voice of each team a
// local player is on, once however many players are on it. The second
// player takes the neutral flag A standing on it alone.
TEST(ModesInAMatch, SplitScreenHearsTheLinesOfEveryLocalPlayersTeamOnce) {
  // The order of `heard` counts, as the whole list is compared. In both cases the second player is
  // Axis and takes the flag, so the lines in the RU voice stay the same and the first player's
  // team decides whether the US line is added.
  struct Case {
    const char* what;
    match::Team first, second;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"the players on two teams", match::Team::Allies, match::Team::Axis,
       {"RU_1mc_securing_a", "RU_1mc_secure_a", "mp_war_objective_taken", "US_1mc_enemy_has_a"}},
      {"both players on the taker's team", match::Team::Axis, match::Team::Axis,
       {"RU_1mc_securing_a", "RU_1mc_secure_a", "mp_war_objective_taken"}},
  };
  for (const Case& c : cases) {
    ModeMatch m(match::kDomination, 200, false, kTwoPoints, {c.first, c.second});
    // Gives the Allies the US voice and the Axis the RU one, so a line's prefix tells whose
    // announcer spoke.
    m.world().insert_resource(AnnouncerPrefixes{"US", "RU"});
    const eng::Entity second = m.named("Player 2");
    ASSERT_TRUE(m.world().is_alive(second)) << c.what;
    // Everybody else well away from the flag.
    for (const char* name : {"Player 1", "Dask"})
      m.world().get_mut<eng::Transform>(m.named(name))->translation = glm::vec3(0, 0, 200);
    match::Flag flag;
    flag.label = 'A';
    // Placed where the second player stands, after the others were moved 200 units off, so nobody
    // contests it.
    flag.position = m.world().get<eng::Transform>(second)->translation;
    m.world().resource_mut<match::Objectives>().flags = {flag};
    // The result is dropped on purpose: it clears away what the start of the match asked for, so
    // `heard` begins with the capture.
    heard_this_frame(m.world());
    std::vector<std::string> heard;
    // Bounds the loop at three times the capture's length. If the flag is not taken by then, the
    // ASSERT after the loop fails instead of the test hanging.
    const float give_up = m.now() + 30.0f;  // a capture takes 10 s
    while (m.objectives().flags[0].owner == match::kNone && m.now() < give_up) {
      m.app.update();
      // Collected after each update, so the frame on which the owner changes is included, and with
      // it the lines for the flag being taken.
      for (std::string& name : heard_this_frame(m.world())) heard.push_back(std::move(name));
    }
    ASSERT_EQ(m.objectives().flags[0].owner, static_cast<std::uint8_t>(c.second)) << c.what;
    EXPECT_EQ(heard, c.heard) << c.what;
  }
}

// A networked guest hearing the host's objectives from the states it
// receives: its own pawn (Axis), the announcer's voices, the record.
struct GuestHearing {
  eng::App app;
  // No mode or match plugin is added: guest_objective_presentation is the system under test, and
  // the objectives change through receive() alone. So every sound heard comes from a difference
  // between received states.
  explicit GuestHearing(std::uint8_t mode) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(25)));
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.insert_resource(match::NetStart{{}, 1});
    app.insert_resource(combat::MatchRules{mode, false});
    app.init_resource<match::Objectives>();
    app.insert_resource(AnnouncerPrefixes{"US", "RU"});
    app.init_resource<audio::Sfx>();
    app.init_resource<netplay::GuestState>();
    app.add_systems(eng::Update, guest_objective_presentation);
    // The pawn marked as the local player tells the system whose side to speak for. Being Axis, it
    // gets the lines in the RU voice.
    combat::Pawn me;
    me.team = match::Team::Axis;
    app.world().spawn(me, movement::LocalPlayer{});
  }
  // A frame on which the received state is `o`; what it played.
  std::vector<std::string> receive(const match::Objectives& o) {
    // Replaces the whole state before the frame runs, as a received one would, so the system meets
    // old and new exactly one update apart.
    app.world().resource_mut<match::Objectives>() = o;
    app.update();
    return heard_this_frame(app.world());
  }
};

// The host's restart in place puts the objectives back without anybody's
// doing and its players hear nothing of it: a guest that sees the restart
// (GuestState's count of them) only notes the new state. The same change
// without a restart is what the host announced.
TEST(GuestObjectiveChanges, TheHostsRestartInPlaceIsNotAnnounced) {
  // The Allies are the guest's enemies here, so this HQ going away is news for the guest as well.
  match::Objectives held;  // the HQ held by the Allies, still 30 s to go
  held.hq_state = 1;
  held.hq_owner = match::kAllies;
  held.hq_offline_at = 1000.0f;
  match::Objectives sab;  // sabotage's bomb carried by the guest's own pawn, no round result
  sab.bomb_state = 0;
  sab.attacking_team = match::kNone;
  struct Case {
    const char* what;
    std::uint8_t mode;
    match::Objectives before;
    std::function<void(match::Objectives&)> restart;
    std::vector<std::string> announced;
  };
  // Each `restart` changes a single field, the least that could be taken for an event. The lists
  // give what the same change must announce when no restart is counted.
  const Case cases[] = {
      {"a held HQ gone", match::kHeadquarters, held, [](match::Objectives& o) { o.hq_state = 2; }, {"RU_1mc_hq_offline"}},
      {"a carried bomb back home", match::kSabotage, sab, [](match::Objectives& o) { o.carrier.reset(); }, {"RU_1mc_bomb_lost"}},
  };
  for (const Case& c : cases)
    for (const bool restarted : {false, true}) {
      // A new App for each of the four runs, so neither a noted state nor a restart count carries
      // over from one to the next.
      GuestHearing g(c.mode);
      // The carrier is an entity of this run's own world, so it cannot stand in the table of cases
      // and is filled in here.
      match::Objectives before = c.before;
      if (c.mode == match::kSabotage)
        for (auto [e, local] : g.app.world().query<const movement::LocalPlayer>()) before.carrier = e;
      // The first state received is silent, since there is nothing yet to compare it with. It
      // becomes the state the next ones are measured against.
      ASSERT_TRUE(g.receive(before).empty()) << c.what;
      EXPECT_TRUE(g.receive(before).empty()) << c.what << ": nothing changed";
      // Raised before the changed state is received, so the system sees both on the same frame and
      // can tell the restart from a real loss.
      if (restarted) ++g.app.world().resource_mut<netplay::GuestState>().restarts;
      match::Objectives after = before;
      c.restart(after);
      const std::vector<std::string> none;
      EXPECT_EQ(g.receive(after), restarted ? none : c.announced) << c.what << (restarted ? ", restarted" : "");
      // Receiving the same state again stays silent, so after a restart the change was really
      // noted and not just announced a frame late.
      EXPECT_TRUE(g.receive(after).empty()) << c.what;
    }
}

}  // namespace
}  // namespace modes
