#include "game/killcam/killcam.hpp"

#include <chrono>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/live.hpp"
#include "game/killcam/streak_gun.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/process_wide.hpp"
#include "game/pads/device/frame.hpp"
#include "game/state/state.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/weapons/state.hpp"
#include "game/world/load_data.hpp"

namespace killcam {
namespace {

// A killer walking along +x at 1 m/s and a local victim; a main camera.
struct KillcamApp {
  eng::App app;
  eng::Entity killer, victim, camera;
  weapons::WeaponRef rifle = [] {
    auto w = std::make_shared<weapons::WeaponStats>();
    w->name = "ak47_mp";
    w->sounds[0] = "weap_ak47_fire_npc";
    w->sounds[1] = "weap_ak47_fire_plr";
    return w;
  }();
  KillcamApp() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(10)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_message<combat::Killed>();
    app.add_message<combat::Damage>();
    app.add_message<weapons::ShotFired>();
    app.add_message<grenades::Exploded>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.add_plugin<KillcamPlugin>();
    auto& world = app.world();
    combat::Pawn k, v;
    k.name = "Bot1";
    k.team = combat::Team::Axis;
    v.name = "Player";
    movement::Mover mover;
    killer = world.spawn(eng::Transform{}, movement::ViewAngles{0.5f, 0.1f}, mover, weapons::weapon_state_for(rifle), k);
    victim = world.spawn(eng::Transform::from_xyz(0, 0, -10), movement::ViewAngles{}, mover,
                         weapons::weapon_state_for(rifle), v, movement::LocalPlayer{});
    camera = world.spawn(eng::Transform{}, eng::PerspectiveProjection{}, player::MainCamera{});
  }
  float now() { return app.world().resource<eng::Time>().elapsed_secs(); }
  // Frames until `t`, the killer walking.
  void run_until(float t) {
    while (now() < t) {
      app.update();
      app.world().get_mut<eng::Transform>(killer)->translation.x = now();
    }
  }
  void kill(const std::string& weapon = "ak47_mp") {
    auto& world = app.world();
    world.send(combat::Damage{victim, weapon, killer, 100, combat::HitLocation::Torso});
    world.send(combat::Killed{victim, weapon, killer, combat::HitLocation::Torso});
    world.insert(victim, movement::Dead{"Bot1", now() + 2.0f, false});
  }
  const Killcam& kc() { return app.world().resource<Killcam>(); }
  // The busy flag and a queued round end are process-wide: the app leaves
  // its match and starts another, whose start clears them as the program's
  // next match would, so later tests do not find a killcam still running.
  ~KillcamApp() {
    for (GameState s : {GameState::Frontend, GameState::InGame}) {
      app.world().resource_mut<eng::NextState<GameState>>().set(s);
      app.update();
    }
  }
};

TEST(Killcam, TheLocalPlayersDeathIsReplayedFromTheKillersEye) {
  KillcamApp f;
  f.run_until(5.0f);
  f.kill();
  const float died = f.now();
  f.run_until(died + 1.7f);
  EXPECT_FALSE(f.kc().replay);
  EXPECT_TRUE(killcam_busy(f.app.world()));
  EXPECT_GE(f.app.world().get<movement::Dead>(f.victim)->respawn_at, died + kRespawnHold - 0.02f);
  f.run_until(died + 1.8f);
  ASSERT_TRUE(f.kc().replay);
  const Replay& r = *f.kc().replay;
  EXPECT_EQ(r.title, "KILLCAM");
  EXPECT_EQ(r.killer_name, "Bot1");
  EXPECT_EQ(r.victim_name, "Player");
  EXPECT_EQ(r.killer_team, 1);
  EXPECT_EQ(r.kill.weapon, "ak47_mp");
  EXPECT_NEAR(r.start, r.kill.time - 2.5f, 1e-4f);
  EXPECT_NEAR(r.end, r.kill.time + 2.0f, 1e-4f);
  EXPECT_FALSE(r.time_table);
  // Half a second in: the camera stands where the killer's eyes were 2 s
  // before the kill, at normal speed.
  const float began = r.started_at;
  f.run_until(began + 0.5f);
  const float shown = replay_time(*f.kc().replay, f.now());
  EXPECT_NEAR(shown, f.kc().replay->kill.time - 2.0f, 0.02f);
  const auto* cam = f.app.world().get<eng::Transform>(f.camera);
  EXPECT_NEAR(cam->translation.x, shown, 0.08f);
  EXPECT_NEAR(cam->translation.y, movement::Mover{}.eye_height, 1e-4f);
  EXPECT_NEAR(glm::dot(cam->rotation * glm::vec3(0, 0, -1), glm::vec3(-std::sin(0.5f), 0, -std::cos(0.5f))),
              std::cos(0.1f), 1e-3f);
  // It runs out 4.5 s after it began and leaves the respawn time alone.
  f.run_until(began + 4.55f);
  EXPECT_FALSE(f.kc().replay);
  f.run_until(began + 4.6f);
  EXPECT_FALSE(killcam_busy(f.app.world()));
  EXPECT_NEAR(killcam_finish_time(f.app.world()), began + 4.5f, 0.05f);
  EXPECT_GE(f.app.world().get<movement::Dead>(f.victim)->respawn_at, died + kRespawnHold - 0.02f);
}

// The orbit resource moves the replay's camera from the killer's eye to a
// spot behind and beside the victim, looking at it.
TEST(Killcam, TheOrbitResourcePutsTheCameraBesideTheVictim) {
  for (const bool orbit : {false, true}) {
    KillcamApp f;
    if (orbit) f.app.world().insert_resource(ReplayOrbit{});
    f.run_until(5.0f);
    f.kill();
    f.run_until(f.now() + 1.8f);
    ASSERT_TRUE(f.kc().replay) << orbit;
    f.run_until(f.kc().replay->started_at + 0.5f);
    const float shown = replay_time(*f.kc().replay, f.now());
    const auto* cam = f.app.world().get<eng::Transform>(f.camera);
    const glm::vec3 want = orbit ? glm::vec3(1.778f, 1.524f, -10.0f + 3.81f)
                                 : glm::vec3(shown, movement::Mover{}.eye_height, 0.0f);
    EXPECT_NEAR(glm::length(cam->translation - want), 0.0f, 0.08f) << orbit;
    if (orbit) {
      const glm::vec3 to_victim = glm::normalize(glm::vec3(0.0f, 1.016f, -10.0f) - cam->translation);
      EXPECT_NEAR(glm::dot(cam->rotation * glm::vec3(0, 0, -1), to_victim), 1.0f, 1e-3f);
    }
  }
}

// A kill streak's kill is not seen from its caller's eyes (the rifle in his
// hands): the camera stands at the streak's gun that made it, looking at the
// victim, or beside the victim for a streak without one (an airstrike); the
// caller's view model is not shown.
TEST(Killcam, AKillStreaksKillIsSeenFromItsGun) {
  struct Case {
    const char* weapon;
    bool helicopter, sentry;
    glm::vec3 gun;
  };
  const Case cases[] = {
      {"cobra_20mm_mp", true, false, {0, 20, -30}},
      {"sentry_minigun_mp", false, true, {6, 1, -10}},
      {"artillery_mp", false, false, {}},
  };
  for (const Case& c : cases) {
    KillcamApp f;
    auto& world = f.app.world();
    if (c.helicopter || c.sentry)
      world.spawn(eng::Transform::from_xyz(c.gun.x, c.gun.y, c.gun.z),
                  StreakGun{f.killer, c.helicopter ? StreakSource::Helicopter : StreakSource::Sentry});
    f.run_until(5.0f);
    f.kill(c.weapon);
    f.run_until(f.now() + 1.8f);
    ASSERT_TRUE(f.kc().replay) << c.weapon;
    EXPECT_TRUE(f.kc().replay->streak_kill) << c.weapon;
    EXPECT_EQ(f.kc().replay->streak_source.has_value(), c.helicopter || c.sentry) << c.weapon;
    f.run_until(f.kc().replay->started_at + 0.5f);
    const auto* cam = world.get<eng::Transform>(f.camera);
    const glm::vec3 chest(0.0f, 1.016f, -10.0f);
    const glm::vec3 want = c.helicopter || c.sentry ? c.gun + 1.5f * glm::normalize(chest - c.gun)
                                                    : glm::vec3(1.778f, 1.524f, -10.0f + 3.81f);
    EXPECT_NEAR(glm::length(cam->translation - want), 0.0f, 0.02f) << c.weapon;
    EXPECT_NEAR(glm::dot(cam->rotation * glm::vec3(0, 0, -1), glm::normalize(chest - cam->translation)), 1.0f, 1e-3f)
        << c.weapon;
    EXPECT_FALSE(f.kc().replay->view_model) << c.weapon << ": no view model of the caller's rifle";
  }
}

TEST(Killcam, ReplayedBodiesTakeTheirRecordedPlacesAndTheKillersIsHidden) {
  KillcamApp f;
  eng::World& world = f.app.world();
  // Bodies: a root under each pawn, turned a little, with its animator and
  // one bone under it.
  const auto body_of = [&](eng::Entity pawn, float turn) {
    const eng::Entity root = world.spawn(eng::Transform::from_rotation(glm::angleAxis(turn, glm::vec3(0, 1, 0))),
                                         eng::Visibility::Inherited, models::AnimPlayer{}, eng::ChildOf{pawn});
    const eng::Entity bone = world.spawn(eng::Transform::from_xyz(0, 1, 0), eng::ChildOf{root});
    world.insert(pawn, thirdperson::Body{root});
    return std::pair(root, bone);
  };
  const auto [killer_body, killer_bone] = body_of(f.killer, 0.3f);
  const auto [victim_body, victim_bone] = body_of(f.victim, 0.0f);
  f.run_until(5.0f);
  f.kill();
  f.run_until(f.now() + 1.8f);
  ASSERT_TRUE(f.kc().replay);
  f.run_until(f.kc().replay->started_at + 0.5f);

  const float shown = replay_time(*f.kc().replay, f.now());
  const auto& poses = world.resource<ReplayPoses>().by_body;
  ASSERT_TRUE(poses.contains(killer_body));
  ASSERT_TRUE(poses.contains(victim_body));
  const ReplayPose& pose = poses.at(killer_body);
  EXPECT_NEAR(pose.view_yaw, 0.5f, 1e-5f);
  EXPECT_NEAR(pose.view_pitch, 0.1f, 1e-5f);
  EXPECT_NEAR(pose.body_yaw_offset, std::numbers::pi_v<float> / 2.0f - 0.3f, 1e-4f);
  EXPECT_FALSE(pose.dead);

  // Drawn where it was (the killer walked along x), its own transform left
  // to the live game; its bone follows.
  const glm::vec3 drawn = world.get<eng::GlobalTransform>(killer_body)->translation();
  EXPECT_NEAR(drawn.x, shown, 0.08f);
  EXPECT_LT(drawn.x, f.now() - 1.0f) << "not the live place";
  EXPECT_NEAR(world.get<eng::GlobalTransform>(killer_bone)->translation().x, drawn.x, 1e-4f);
  EXPECT_NEAR(world.get<eng::GlobalTransform>(killer_bone)->translation().y, drawn.y + 1.0f, 1e-4f);
  EXPECT_EQ(world.get<eng::Transform>(killer_body)->translation, glm::vec3(0.0f));
  // Turned as the live frame turned it: the view's yaw and then the body's
  // own turn under the pawn (not the view's yaw alone).
  EXPECT_NEAR(rotation_yaw(glm::quat_cast(world.get<eng::GlobalTransform>(killer_body)->matrix)), 0.5f + 0.3f, 1e-3f);

  EXPECT_EQ(*world.get<eng::Visibility>(killer_body), eng::Visibility::Hidden) << "the camera is in the killer's eye";
  EXPECT_EQ(*world.get<eng::Visibility>(victim_body), eng::Visibility::Inherited);

  f.run_until(f.kc().replay->started_at + 4.6f);
  ASSERT_FALSE(f.kc().replay);
  f.app.update();
  EXPECT_TRUE(world.resource<ReplayPoses>().by_body.empty());
  EXPECT_EQ(*world.get<eng::Visibility>(killer_body), eng::Visibility::Inherited) << "shown again after the replay";
  EXPECT_NEAR(world.get<eng::GlobalTransform>(killer_body)->translation().x, f.now(), 0.05f) << "live again";
}

TEST(Killcam, SkippingWithUseFreesTheRespawn) {
  KillcamApp f;
  f.run_until(4.0f);
  f.kill();
  f.run_until(f.now() + 2.0f);
  ASSERT_TRUE(f.kc().replay);
  f.app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyF);
  f.app.update();
  EXPECT_FALSE(f.kc().replay);
  EXPECT_LE(f.app.world().get<movement::Dead>(f.victim)->respawn_at, f.now());
}

// A skip from the keyboard's F or the pad's use button ends the replay; it
// frees the respawn at once only while the team's respawn is open.
TEST(Killcam, SkipsFromEitherDeviceAndTheTeamsRespawnHold) {
  struct Case {
    const char* what;
    bool key, pad, held;
    bool ends, respawn_now;
  };
  const Case cases[] = {
      {"F", true, false, false, true, true},
      {"the pad's use button", false, true, false, true, true},
      {"F with the team's respawn held", true, false, true, true, false},
      {"the pad with the team's respawn held", false, true, true, true, false},
      {"nothing pressed", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    KillcamApp f;
    f.app.init_resource<pads::device::PadFrame>();
    f.run_until(4.0f);
    f.kill();
    f.run_until(f.now() + 2.0f);
    ASSERT_TRUE(f.kc().replay) << c.what;
    if (c.held) combat::set_respawn_held(f.app.world(), 0, true);
    const float respawn = f.app.world().get<movement::Dead>(f.victim)->respawn_at;
    if (c.key) f.app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyF);
    if (c.pad) f.app.world().resource_mut<pads::device::PadFrame>().use_held = 1;
    f.app.update();
    EXPECT_EQ(!f.kc().replay, c.ends) << c.what;
    const float after = f.app.world().get<movement::Dead>(f.victim)->respawn_at;
    if (c.respawn_now)
      EXPECT_LE(after, f.now()) << c.what;
    else
      EXPECT_EQ(after, respawn) << c.what;
  }
}

// The killcam is off in hardcore, in split screen and in a campaign mission.
TEST(Killcam, OffInHardcoreSplitScreenAndTheCampaign) {
  struct Case {
    const char* what;
    bool hardcore;
    std::uint32_t players;
    bool campaign;
  };
  const Case cases[] = {
      {"hardcore", true, 1, false},
      {"two local players", false, 2, false},
      {"four local players", false, 4, false},
      {"a campaign mission", false, 1, true},
  };
  for (const Case& c : cases) {
    KillcamApp f;
    f.app.world().insert_resource(combat::MatchRules{0, c.hardcore});
    f.app.world().insert_resource(splitscreen::LocalPlayerCount{c.players});
    f.app.world().insert_resource(world::CampaignLevelRunning{c.campaign});
    f.run_until(3.0f);
    f.kill();
    f.run_until(6.0f);
    const bool replay = f.kc().replay.has_value(), busy = killcam_busy(f.app.world());
    EXPECT_FALSE(replay) << c.what;
    EXPECT_FALSE(busy) << c.what;
  }
}

TEST(Killcam, NoKillcamForSuicidesOrInHardcore) {
  {
    KillcamApp f;
    f.run_until(3.0f);
    f.app.world().send(combat::Killed{f.victim, "falling", std::nullopt, combat::HitLocation::Torso});
    f.app.world().send(combat::Killed{f.victim, "frag_grenade_mp", f.victim, combat::HitLocation::Torso});
    f.run_until(6.0f);
    EXPECT_FALSE(f.kc().replay);
    EXPECT_FALSE(killcam_busy(f.app.world()));
  }
  {
    KillcamApp f;
    f.app.world().insert_resource(combat::MatchRules{0, true});
    f.run_until(3.0f);
    f.kill();
    f.run_until(6.0f);
    EXPECT_FALSE(f.kc().replay);
    EXPECT_FALSE(killcam_busy(f.app.world()));
  }
}

TEST(Killcam, FinalKillcamReplaysTheLastKillInSlowMotion) {
  KillcamApp f;
  f.run_until(8.0f);
  // The victim's own killcam is skipped; the round then ends 3 s after the kill.
  f.app.world().send(combat::Killed{f.victim, "ak47_mp", f.killer, combat::HitLocation::Torso});
  const float kill = f.now();
  f.run_until(kill + 3.0f);
  request_final_killcam(f.app.world(), f.now());
  f.run_until(kill + 3.6f);
  ASSERT_TRUE(f.kc().replay);
  const Replay& r = *f.kc().replay;
  EXPECT_EQ(r.title, "FINAL KILLCAM");
  EXPECT_FALSE(r.skippable);
  ASSERT_TRUE(r.time_table);
  EXPECT_NEAR(r.start, r.kill.time - 5.0f, 1e-4f);
  // Near the kill the replay clock crawls; the fire sounds are pitched with it.
  const float began = r.started_at;
  float real = began;
  while (replay_time(*f.kc().replay, real) < r.kill.time - 0.05f) real += 0.01f;
  EXPECT_NEAR(replay_speed(*f.kc().replay, real), 0.3f, 0.02f);
  EXPECT_GT(real - began, 5.0f);
  // F does not skip it.
  f.app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyF);
  f.app.update();
  EXPECT_TRUE(f.kc().replay);
}

// Two apps in one process (as a host and a guest are): a round end in one
// shows its final killcam there and none in the other, whichever runs first.
TEST(Killcam, ARoundEndOfOneAppIsNoFinalKillcamOfAnother) {
  KillcamApp other, ended;
  for (KillcamApp* f : {&other, &ended}) {
    f->run_until(8.0f);
    f->app.world().send(combat::Killed{f->victim, "ak47_mp", f->killer, combat::HitLocation::Torso});
  }
  const float kill = ended.now();
  for (KillcamApp* f : {&other, &ended}) f->run_until(kill + 3.0f);
  request_final_killcam(ended.app.world(), ended.now());
  for (KillcamApp* f : {&other, &ended}) f->run_until(kill + 3.6f);
  EXPECT_FALSE(other.kc().replay && other.kc().replay->title == "FINAL KILLCAM");
  ASSERT_TRUE(ended.kc().replay);
  EXPECT_EQ(ended.kc().replay->title, "FINAL KILLCAM");
}

TEST(Killcam, AMatchsEndReplaysItsLastKill) {
  struct Case {
    float end_after_kill;  // seconds
    bool final_killcam;
  };
  // Ended 1 s after the kill: the final killcam starts at the kill + 2 s.
  // A kill after the end (its time past the end + 0.1 s) is none of the match's.
  for (const Case c : {Case{1.0f, true}, Case{-0.5f, false}}) {
    KillcamApp f;
    f.app.world().insert_resource(MatchView{});
    f.run_until(8.0f);
    f.app.world().send(combat::Killed{f.victim, "ak47_mp", f.killer, combat::HitLocation::Torso});
    f.app.update();
    const float kill = f.app.world().resource<record::History>().kills.back().time;
    // The victim's own killcam is skipped.
    f.app.world().resource_mut<Killcam>().pending = Pending::Nothing;
    f.app.world().resource_mut<MatchView>() = {true, kill + c.end_after_kill, false};
    f.run_until(kill + 1.95f);
    EXPECT_FALSE(f.kc().replay);
    EXPECT_EQ(killcam_busy(f.app.world()), c.final_killcam);
    f.run_until(kill + 2.05f);
    ASSERT_EQ(f.kc().replay.has_value(), c.final_killcam);
    if (!c.final_killcam) continue;
    EXPECT_EQ(f.kc().replay->title, "FINAL KILLCAM");
    EXPECT_NEAR(f.kc().replay->start, kill - 5.0f, 1e-4f);
    EXPECT_NEAR(f.kc().replay->end, kill + 2.0f, 1e-4f);
  }
}

TEST(Killcam, ANewReplayEndsTheOneShowingFirst) {
  struct Case {
    const char* what;
    bool final_request;  // a round end, else a second death of the local player
  };
  for (const Case c : {Case{"second death", false}, Case{"round end", true}}) {
    KillcamApp f;
    f.run_until(4.0f);
    f.kill();
    f.run_until(f.now() + 1.8f);
    ASSERT_TRUE(f.kc().replay) << c.what;
    const float first = f.kc().replay->started_at;
    // Something the first replay hid, and one of its copies.
    auto& world = f.app.world();
    const eng::Entity hidden = world.spawn(eng::Transform{}, eng::Visibility::Hidden);
    const eng::Entity ghost = world.spawn(Ghost{}, eng::Transform{});
    world.resource_mut<Killcam>().replay->hidden.push_back(hidden);
    if (c.final_request)
      request_final_killcam(f.app.world(), f.now());
    else
      world.send(combat::Killed{f.victim, "ak47_mp", f.killer, combat::HitLocation::Torso});
    f.run_until(f.now() + 1.8f);
    ASSERT_TRUE(f.kc().replay) << c.what;
    EXPECT_GT(f.kc().replay->started_at, first) << c.what;
    EXPECT_EQ(*world.get<eng::Visibility>(hidden), eng::Visibility::Inherited) << c.what;
    EXPECT_FALSE(world.is_alive(ghost)) << c.what;
  }
}

TEST(Killcam, ReplayedShotsSoundFromTheirShooters) {
  KillcamApp f;
  f.run_until(4.0f);
  auto& world = f.app.world();
  weapons::ShotFired own, other;
  own.shooter = f.killer;
  own.origin = {1, 1, 1};
  other.shooter = f.victim;
  other.origin = {0, 1.5f, -10};
  world.send(own);
  f.app.update();
  world.send(other);
  f.run_until(4.5f);
  f.kill();
  f.run_until(f.now() + 1.8f);
  ASSERT_TRUE(f.kc().replay);
  world.resource_mut<audio::Sfx>().requests.clear();
  f.run_until(f.kc().replay->started_at + 2.3f);
  const auto& played = world.resource<audio::Sfx>().requests;
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].name, "weap_ak47_fire_plr");
  EXPECT_FALSE(played[0].position);
  EXPECT_EQ(played[1].name, "weap_ak47_fire_npc");
  ASSERT_TRUE(played[1].position);
  EXPECT_EQ(*played[1].position, other.origin);
  EXPECT_FLOAT_EQ(played[1].pitch, 1.0f);
}

// A blast recorded before the kill is asked for again, once, when the replay
// passes it: its effect where it went off (the effects runtime plays the
// list), its sound from there; the list holds only the frame's own.
TEST(Killcam, ReplayedBlastsAskForTheirEffectsOnce) {
  KillcamApp f;
  f.run_until(4.0f);
  auto& world = f.app.world();
  grenades::Exploded blast;
  blast.weapon = "frag_grenade_mp";
  blast.effect = "explosions/grenadeexp_default";
  blast.sound = "grenade_explode_default";
  blast.attacker = f.killer;
  blast.position = {2, 0, -3};
  world.send(blast);
  f.run_until(4.5f);
  f.kill();
  f.run_until(f.now() + 1.8f);
  ASSERT_TRUE(f.kc().replay);
  world.resource_mut<audio::Sfx>().requests.clear();
  std::vector<ReplayEffects::Play> asked;
  std::size_t frames_with_plays = 0;
  while (f.now() < f.kc().replay->started_at + 2.3f) {
    f.app.update();
    const auto& plays = world.resource<ReplayEffects>().plays;
    if (!plays.empty()) ++frames_with_plays;
    asked.insert(asked.end(), plays.begin(), plays.end());
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(frames_with_plays, 1u);
  EXPECT_EQ(asked[0].effect, blast.effect);
  EXPECT_EQ(asked[0].position, blast.position);
  const auto& sounds = world.resource<audio::Sfx>().requests;
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].name, blast.sound);
  ASSERT_TRUE(sounds[0].position);
  EXPECT_EQ(*sounds[0].position, blast.position);
}

}  // namespace
}  // namespace killcam
