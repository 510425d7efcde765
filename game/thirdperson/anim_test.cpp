/*
 * Drives a single body frame by frame with hand-made inputs and checks the clip names, blend
 * weights and state that come out. A small harness keeps the clips, the driver's state, the gait
 * and the animator together and moves a clock in steps of 1/60 s, so thresholds and timers are
 * checked as spans of simulated time. State carries over from step to step, while a new harness
 * starts idle with nothing playing. The last two tests run the update system on a whole world
 * instead, where the inputs come from components and resources.
 */
#include "game/thirdperson/anim.hpp"

#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/content/content.hpp"
#include "game/killcam/killcam.hpp"
#include "game/movement/mover.hpp"

namespace thirdperson {
namespace {

// Every name resolves to a one-second looping clip, made once per name.
struct FakeClips {
  // The transparent comparison lets lookup search by string_view without building a string first.
  std::map<std::string, models::Clip, std::less<>> made;
  // The returned function holds a pointer to this object, so it must not outlive or be used after
  // a move of it. Clips stay in the map, so a fresh lookup each frame still gives the same clip
  // for the same name.
  ClipLookup lookup() {
    return [this](std::string_view name) {
      auto it = made.find(name);
      if (it != made.end()) return it->second;
      auto a = std::make_shared<drelk::DecodedAnim>();
      a->name = std::string(name);
      a->numframes = 30;
      a->framerate = 30;
      // Names with the "pt_" prefix, the upper-body clips, are made to end; the others loop.
      a->looping = !name.starts_with("pt_");
      return made.emplace(std::string(name), a).first->second;
    };
  }
};

struct Body {
  FakeClips clips;
  BodyAnimState state;
  thirdperson::Gait gait;
  models::AnimPlayer anim;
  float now = 1.0f;
  void step(const BodyInputs& in, float dt = 1.0f / 60) {
    // The clock moves before the driver runs, so after a step `now` is the time the driver saw and
    // can be compared with the times in the state.
    now += dt;
    drive_body(state, gait, anim, in, now, clips.lookup(), 0);
  }
  // The first step is always taken and a started step counts in full: 0.08 s is five steps, the
  // last of them 0.067 s after the first.
  void run_for(const BodyInputs& in, float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) step(in);
  }
  std::string clip() const { return anim.clip ? anim.clip->name : std::string(); }
  std::string overlay() const { return anim.overlay ? anim.overlay->name : std::string(); }
};

// The remaining inputs keep their defaults: standing, on the ground, yaw 0. So -z is forward and
// +x is right.
BodyInputs moving(glm::vec3 velocity) {
  BodyInputs in;
  in.velocity = velocity;
  return in;
}

TEST(DriveBodyAnims, ChoosesTheBaseAnimationFromTheMovement) {
  struct Case {
    const char* what;
    BodyInputs in;
    const char* clip;
  };
  // Takes the inputs by value, so `run` and `still` stay unchanged for the later cases.
  auto with = [](BodyInputs in, auto change) {
    change(in);
    return in;
  };
  const BodyInputs run = moving({0, 0, -4});
  const BodyInputs still;
  // The prone sideways case has a forward share of only 0.5 / 4.03, about 0.12, which would be a
  // strafe when standing; prone has no side direction and goes by the sign alone. The last case,
  // 0.3 m/s, is under the 0.381 m/s needed to leave idle.
  const Case cases[] = {
      {"standing still", still, "pb_stand_alert"},
      {"running forward", run, "pb_combatrun_forward_loop"},
      {"running back", moving({0, 0, 4}), "pb_combatrun_back_loop"},
      {"sprinting", with(run, [](auto& i) { i.sprinting = true; }), "pb_sprint"},
      {"aiming while moving walks", with(run, [](auto& i) { i.aiming = true; }), "pb_stand_shoot_walk_forward"},
      {"leaning while moving walks", with(run, [](auto& i) { i.lean = 0.5f; }), "pb_stand_shoot_walk_forward"},
      {"crouched running", with(run, [](auto& i) { i.stance = 1; }), "pb_crouch_run_forward"},
      {"crouched still", with(still, [](auto& i) { i.stance = 1; }), "pb_crouch_alert"},
      {"prone crawling sideways crawls forward",
       with(moving({4, 0, -0.5f}), [](auto& i) { i.stance = 2; }), "pb_prone_crawl"},
      {"prone still", with(still, [](auto& i) { i.stance = 2; }), "pb_prone_aim"},
      {"downed", with(still, [](auto& i) { i.downed = true; }), "pb_laststand_idle"},
      {"pistol run", with(run, [](auto& i) { i.weapon = BodyInputs::Weapon{false, 0, {4, 2}}; }), "pb_pistol_run_fast"},
      {"blind fire from low cover",
       with(still, [](auto& i) {
         i.cover_high = false;
         i.fire_held = true;
       }),
       "covercrouch_blindfire_1"},
      {"too slow to move", moving({0, 0, -0.3f}), "pb_stand_alert"},
  };
  for (const Case& c : cases) {
    Body b;
    // Without this the crouched and prone cases would begin with a change of stance from the
    // default standing.
    b.state.prev_stance = c.in.stance;
    // One step is enough because a gait chosen from idle is taken at once, without the debounce
    // wait.
    b.step(c.in);
    EXPECT_EQ(b.clip(), c.clip) << c.what;
  }
}

TEST(DriveBodyAnims, DiagonalMovementBlendsTheSideClip) {
  Body b;
  // Forward and right shares are both 0.71, so forward is the main direction and the side weight
  // is 45 of 90 degrees, 0.5.
  b.step(moving({2, 0, -2}));
  EXPECT_EQ(b.clip(), "pb_combatrun_forward_loop");
  ASSERT_TRUE(b.anim.sync_layer);
  EXPECT_EQ(b.anim.sync_layer->name, "pb_combatrun_right_loop");
  EXPECT_NEAR(b.anim.sync_weight, 0.5f, 1e-4);
  // The side clip alone carries the diagonal: choose_gait works out a strafe of -45 degrees here,
  // yet the gait's angle stays zero.
  EXPECT_EQ(b.gait.strafe_angle, 0.0f);
  b.step(BodyInputs{});
  // The stop has to last 0.05 s before idle is taken, and only then does the side layer go.
  b.run_for(BodyInputs{}, 0.1f);
  EXPECT_FALSE(b.anim.sync_layer);

  // A pure strafe is the side clip at full weight over the forward one.
  struct Strafe {
    glm::vec3 velocity;
    float yaw;
    const char* side;
  };
  // The second case checks that directions follow the view: at yaw pi/2 the pawn looks along -x
  // and its right is -z, so moving along +z is a strafe to the left.
  for (const Strafe& s : {Strafe{{4, 0, 0}, 0.0f, "pb_combatrun_right_loop"},
                          Strafe{{0, 0, 4}, std::numbers::pi_v<float> / 2, "pb_combatrun_left_loop"}}) {
    Body strafe;
    BodyInputs in = moving(s.velocity);
    in.yaw = s.yaw;
    strafe.step(in);
    EXPECT_EQ(strafe.state.dir, std::string_view(s.side).find("right") != std::string_view::npos ? 3 : 2);
    ASSERT_TRUE(strafe.anim.sync_layer);
    EXPECT_EQ(strafe.anim.sync_layer->name, s.side);
    EXPECT_NEAR(strafe.anim.sync_weight, 1.0f, 1e-4);
  }
}

TEST(DriveBodyAnims, ShortChangesNeverReachTheBody) {
  Body b;
  b.step(moving({0, 0, -4}));
  ASSERT_EQ(b.clip(), "pb_combatrun_forward_loop");
  b.run_for(moving({0, 0, 4}), 0.08f);  // back for less than 0.1 s
  // Going forward again matches the shown gait, which drops the pending change, so the time spent
  // going back does not count towards a later one.
  b.run_for(moving({0, 0, -4}), 0.2f);
  EXPECT_EQ(b.clip(), "pb_combatrun_forward_loop");
  // Two steps: the first notes the stop as pending and the second is only 0.017 s later.
  b.run_for(BodyInputs{}, 0.03f);  // a stop of less than 0.05 s
  b.step(moving({0, 0, -4}));
  EXPECT_EQ(b.clip(), "pb_combatrun_forward_loop");
  // Nine steps reach 0.133 s after the change was first seen, past the 0.1 s wait.
  b.run_for(moving({0, 0, 4}), 0.15f);  // a lasting change shows
  EXPECT_EQ(b.clip(), "pb_combatrun_back_loop");
  b.run_for(BodyInputs{}, 0.1f);
  EXPECT_EQ(b.clip(), "pb_stand_alert");
}

TEST(DriveBodyAnims, SpeedBetweenTheThresholdsKeepsTheGait) {
  Body idle;
  idle.run_for(moving({0, 0, -0.3f}), 0.5f);
  EXPECT_EQ(idle.clip(), "pb_stand_alert");
  Body running;
  running.step(moving({0, 0, -4}));
  // The same 0.3 m/s that could not start a gait keeps a running one, since stopping needs less
  // than 0.254 m/s.
  running.run_for(moving({0, 0, -0.3f}), 0.5f);
  EXPECT_EQ(running.clip(), "pb_combatrun_forward_loop");
}

TEST(DriveBodyAnims, LegsTurningFastOnTheSpotStep) {
  Body b;
  // In radians a second; the threshold is about 1.047. Each frame above it extends the stepping to
  // 0.25 s from then.
  b.gait.turn_rate = 2.0f;  // left, faster than 60 degrees a second
  b.step(BodyInputs{});
  EXPECT_EQ(b.clip(), "pb_stand_shoot_walk_left");
  b.gait.turn_rate = 0.0f;
  // 0.2 s after the turn ended the 0.25 s hold still runs; the next 0.1 s takes it past the end.
  b.run_for(BodyInputs{}, 0.2f);
  EXPECT_EQ(b.clip(), "pb_stand_shoot_walk_left");
  b.run_for(BodyInputs{}, 0.1f);
  EXPECT_EQ(b.clip(), "pb_stand_alert");
  b.gait.turn_rate = -0.9f;  // slower than the threshold: no step
  b.run_for(BodyInputs{}, 0.1f);
  EXPECT_EQ(b.clip(), "pb_stand_alert");
}

TEST(DriveBodyAnims, HitsFlinchStandingAndStumbleMoving) {
  // Facing -z, hit by someone in front: the push goes backwards.
  EXPECT_EQ(flinch_direction({0, 0, -5}, {0, 0, 0}, 0.0f), 1);
  EXPECT_EQ(flinch_direction({0, 0, 5}, {0, 0, 0}, 0.0f), 0);
  EXPECT_EQ(flinch_direction({5, 0, 0}, {0, 0, 0}, 0.0f), 2);
  EXPECT_EQ(flinch_direction({-5, 0, 0}, {0, 0, 0}, 0.0f), 3);
  // At yaw pi/2 the victim looks along -x, so an attacker at +x is behind and the push goes
  // forward.
  EXPECT_EQ(flinch_direction({5, 0, 0}, {0, 0, 0}, std::numbers::pi_v<float> / 2), 0);

  Body standing;
  // Sets the state directly in place of a damage message, with a window of 0.3 s.
  standing.state.flinch_until = standing.now + 0.3f;
  standing.state.flinch_dir = 1;
  standing.step(BodyInputs{});
  EXPECT_EQ(standing.overlay(), "pt_flinch_back");
  // Starting the flinch uses up the direction, so one hit does not start it again on the next
  // frame.
  EXPECT_EQ(standing.state.flinch_dir, kNone);

  Body walking;
  BodyInputs walk = moving({0, 0, -3});
  walk.aiming = true;
  walking.step(walk);
  walking.state.flinch_until = walking.now + 0.3f;
  walking.state.flinch_dir = 1;
  walking.step(walk);
  // The stumble is a base clip for the whole body, so a moving body gets no flinch overlay on top
  // of it.
  EXPECT_EQ(walking.overlay(), "");
  EXPECT_EQ(walking.clip(), "pb_stumble_walk_forward");
  walking.run_for(walk, 0.4f);
  EXPECT_EQ(walking.clip(), "pb_stand_shoot_walk_forward");
}

TEST(DriveBodyAnims, DeathsPlayOnceByStance) {
  Body prone;
  BodyInputs in;
  in.stance = 2;
  prone.state.prev_stance = 2;
  // A living frame comes first, so that the death is a change seen by the driver.
  prone.step(in);
  in.dead = true;
  prone.step(in);
  EXPECT_EQ(prone.clip(), "pb_prone_death_quickdeath");
  const float t = prone.anim.time;
  prone.step(in);
  EXPECT_EQ(prone.anim.time, t);  // not restarted
  EXPECT_TRUE(prone.state.dead_started);
  // Living again clears the mark, which lets a later death play.
  in.dead = false;
  prone.step(in);
  EXPECT_FALSE(prone.state.dead_started);

  Body downed;
  BodyInputs last_stand;
  // With both flags set the last stand's own death is chosen, not the standing one.
  last_stand.downed = true;
  last_stand.dead = true;
  downed.step(last_stand);
  EXPECT_EQ(downed.clip(), "pb_laststand_death");
}

// The standing deaths of a row of bodies, each body's pick the next word of
// the match's death generator.
std::vector<std::string> standing_deaths(const state::MatchRandom* source, int bodies) {
  base::ChaCha12Rng picks = death_pick_generator(source);
  std::vector<std::string> out;
  for (int i = 0; i < bodies; ++i) {
    Body b;
    BodyInputs in;
    b.step(in);
    in.dead = true;
    b.now += 1.0f / 60;
    // Calls the driver directly because step() passes 0 as the random word, which would give the
    // bodies one and the same pick.
    drive_body(b.state, b.gait, b.anim, in, b.now, b.clips.lookup(), picks.next_u32());
    out.push_back(b.clip());
  }
  return out;
}

// Deaths are picked from the match's random source: two matches with one
// seed (and start) fall the same way; another seed or the next match of the
// world falls another; the source itself is not drawn from.
TEST(DriveBodyAnims, DeathPicksFollowTheMatchSeed) {
  const state::MatchRandom match(4242, 0), again(4242, 0), other(4243, 0), next(4242, 1);
  // Sixteen picks in a row make it unlikely that two different sequences agree by chance.
  const std::vector<std::string> first = standing_deaths(&match, 16);
  EXPECT_EQ(standing_deaths(&again, 16), first);
  EXPECT_NE(standing_deaths(&other, 16), first);
  EXPECT_NE(standing_deaths(&next, 16), first);
  EXPECT_EQ(standing_deaths(nullptr, 16), standing_deaths(nullptr, 16)) << "outside a match the picks are fixed";
  state::MatchRandom drawn(4242, 0);
  (void)death_pick_generator(&drawn);
  // Compares the next draw with that of an untouched source of the same seed; a draw taken by the
  // generator would shift it.
  EXPECT_EQ(drawn.next_u64(), state::MatchRandom(4242, 0).next_u64()) << "the match's own sequence is left as it is";
  std::set<std::string> kinds(first.begin(), first.end());
  EXPECT_GT(kinds.size(), 1u) << "the picks vary among the standing deaths";
}

TEST(DriveBodyAnims, ShotsStartUpperBodyActions) {
  Body automatic;
  BodyInputs in;
  in.weapon = BodyInputs::Weapon{false, 0, {1, 5}};
  automatic.step(in);
  // A shot is seen as a change of the counter, not as a flag, so the count has to differ from the
  // last one the driver saw.
  in.weapon->shots = 1;
  automatic.step(in);
  EXPECT_EQ(automatic.overlay(), "pt_stand_shoot_auto");
  EXPECT_NEAR(automatic.state.action_end, automatic.now + 0.2f, 1e-5);
  const float first = automatic.state.action_start;
  automatic.run_for(in, 0.1f);
  // The second shot comes 0.1 s into an action of 0.2 s, so the restart happens while the first
  // still plays.
  in.weapon->shots = 2;
  automatic.step(in);
  EXPECT_GT(automatic.state.action_start, first);  // each shot restarts it
  // The action's 0.2 s and the 0.15 s fade after its end make 0.35 s, so 0.4 s leaves no overlay.
  automatic.run_for(in, 0.4f);
  EXPECT_EQ(automatic.overlay(), "");

  Body pistol;
  BodyInputs walk = moving({0, 0, -3});
  walk.aiming = true;
  walk.weapon = BodyInputs::Weapon{false, 0, {4, 2}};
  pistol.step(walk);
  walk.weapon->shots = 1;
  pistol.step(walk);
  EXPECT_EQ(pistol.overlay(), "");

  Body reloading;
  // Replacing the whole weapon also sets the count back to 0, which matches a new body, so only
  // the reload can start an action.
  in.weapon = BodyInputs::Weapon{true, 0, {0, 4}};
  reloading.step(in);
  EXPECT_EQ(reloading.overlay(), "pt_reload_stand_auto");
}

TEST(DriveBodyAnims, SmallFallsPlayNoLanding) {
  // The falls lie on either side of 12 * 0.0254, about 0.305 m.
  for (const float fall : {0.2f, 0.5f}) {
    Body b;
    BodyInputs air;
    air.on_ground = false;
    air.height = fall;
    b.step(air);
    // The first frame in the air sets the peak at `fall`; dropping to 0 while still airborne makes
    // the fall exactly that high.
    air.height = 0.0f;
    b.run_for(air, 0.3f);
    EXPECT_EQ(b.clip(), "pb_standjump_takeoff");
    BodyInputs ground;
    b.step(ground);
    EXPECT_EQ(b.clip(), fall > 12 * 0.0254f ? "pb_standjump_land" : "pb_stand_alert") << fall;
  }
}

// The killcam replay poses the bodies of its pawns: the driver leaves their
// animators as the replay set them, and drives the others.
TEST(DriveBodyAnims, BodiesTheReplayPosesAreLeftAlone) {
  eng::App app;
  eng::World& w = app.world();
  app.add_message<combat::Damage>();
  w.init_resource<eng::Time>();
  w.init_resource<thirdperson::Gaits>();
  w.init_resource<killcam::ReplayPoses>();
  FakeClips clips;
  const models::Clip recorded = clips.lookup()("pt_stand_shoot");
  const auto body_of = [&](eng::Entity pawn) {
    models::AnimPlayer anim;
    // Overlay and side layer are filled in beforehand so that a write by the driver would show on
    // the replayed body.
    anim.overlay = recorded;
    anim.overlay_weight = 0.7f;
    anim.sync_layer = recorded;
    anim.sync_weight = 0.5f;
    const eng::Entity root = w.spawn(std::move(anim));
    w.insert(pawn, thirdperson::Body{root}, movement::Mover{}, movement::ViewAngles{}, eng::GlobalTransform{});
    return root;
  };
  const eng::Entity replayed = body_of(w.spawn());
  const eng::Entity live = body_of(w.spawn());
  // Poses are keyed by the entity that carries the animator, not by the pawn.
  w.resource_mut<killcam::ReplayPoses>().by_body[replayed] = killcam::ReplayPose{};
  drive_body_anims(w);
  const auto* kept = w.get<models::AnimPlayer>(replayed);
  EXPECT_EQ(kept->overlay, recorded);
  EXPECT_EQ(kept->overlay_weight, 0.7f);
  EXPECT_EQ(kept->sync_layer, recorded);
  EXPECT_EQ(kept->sync_weight, 0.5f);
  // The live body began with the same overlay; its removal shows that the driver did run in this
  // world.
  EXPECT_FALSE(w.get<models::AnimPlayer>(live)->overlay);
}

// In the headquarters hub, outside its armed areas, the bodies stand in the
// hub level's relaxed idle; elsewhere in the ordinary alert pose.
TEST(DriveBodyAnims, TheHubsRelaxedNamesReachTheBodies) {
  for (const bool hub : {false, true}) {
    eng::App app;
    eng::World& w = app.world();
    app.add_message<combat::Damage>();
    w.init_resource<eng::Time>();
    w.init_resource<thirdperson::Gaits>();
    w.init_resource<killcam::ReplayPoses>();
    content::Content content;
    FakeClips clips;
    // Both names are cached in both runs, so the choice depends on the hub resource and not on
    // which clip can be found.
    for (const char* name : {"pb_stand_alert", "drillyard_dez_1_idle"}) content.clip_cache[name] = clips.lookup()(name);
    w.insert_resource(std::move(content));
    if (hub) w.insert_resource(thirdperson::RelaxedHub{"mp_drillyard"});
    const eng::Entity root = w.spawn(models::AnimPlayer{});
    movement::Mover mover;
    // An airborne body could show a jump clip in place of the idle being checked.
    mover.on_ground = true;
    w.spawn(thirdperson::Body{root}, mover, movement::ViewAngles{}, eng::GlobalTransform{});
    drive_body_anims(w);
    const auto* anim = w.get<models::AnimPlayer>(root);
    ASSERT_TRUE(anim->clip) << hub;
    EXPECT_EQ(anim->clip->name, hub ? "drillyard_dez_1_idle" : "pb_stand_alert");
  }
}

}  // namespace
}  // namespace thirdperson
