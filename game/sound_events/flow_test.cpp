// The audio inside a running app: occlusion by the world, the match's
// ambience, gameplay messages becoming requests, and the bank built from the
// sample install.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "drelk/qzd/archive.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/sound_events/events.hpp"
#include "game/sound_events/matchflow.hpp"
#include "game/audio/spatial.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/anim_player.hpp"
#include "game/combat/dead.hpp"
#include "game/match/match.hpp"
#include "game/movement/mover.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/combat/pawn.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/fx.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/state/current_map.hpp"
#include "game/movement/landed.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/world/world.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sound_events {
namespace {

// Builds a sound of 160000 zero bytes. Read as one channel of 16-bit samples at 8000 Hz, that is
// 80000 samples or 10 s of silence, so it outlasts the second or so of clock that the tests step
// through, even when it does not loop.
audio::bank::SoundAlias long_alias(bool looping = true) {
  audio::bank::SoundAlias a;
  a.source = audio::bank::source::Wav{std::make_shared<const std::vector<std::uint8_t>>(
      audio::bank::pcm_to_wav_bytes(1, 8000, 16, std::vector<std::uint8_t>(160000)))};
  a.dist_min = 100;
  a.dist_max = 4000;
  a.looping = looping;
  return a;
}

// Runs an app with the transform, physics, audio and sound event plugins on a clock that moves 50
// ms per update. Most tests call one sound system directly on the world and then read Sfx. They
// use app.update() for setup, because the play system inside it would take the requests away.
class AudioWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    audio::AudioPlugin plugin;
    plugin.silent = false;
    app.add_plugin(plugin);
    app.add_plugin<SoundEventsPlugin>();
    // The bank starts empty, so a test that needs an alias to be found has to add it first. Tests
    // that only compare request names need no aliases.
    app.world().insert_resource(audio::bank::SoundBank{});
  }
  void add(std::string name, audio::bank::SoundAlias a) {
    // Each name gets exactly one variant, so there is no choice between variants to make a test's
    // result vary.
    audio::bank::extend_name_map(app.world().resource_mut<audio::bank::SoundBank>().index, {{std::move(name), {std::move(a)}}});
  }
  audio::Sfx& sfx() { return app.world().resource_mut<audio::Sfx>(); }
  std::vector<std::string> requested() {
    std::vector<std::string> out;
    for (const auto& r : sfx().requests) out.push_back(r.name);
    for (const auto& d : sfx().delayed) out.push_back(d.request.name + "@" + std::to_string(d.due));
    return out;
  }
  eng::App app;
};

// Two equal sounds play 10 units from the camera, one ahead at z -10 and one behind at z 10. The
// wall at z -5 stands only in the way of the first. The distance is the same for both, so the
// ratio of their gains shows the effect of occlusion alone.
TEST_F(AudioWorld, WorldBetweenEarAndSoundLowersItsGain) {
  app.world().spawn(eng::Transform{}, player::MainCamera{});
  app.world().spawn(eng::Transform::from_xyz(0, 0, -5), eng::physics::Collider{eng::physics::Shape::box({4, 4, 0.2f})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
  add("hum", long_alias());
  app.update();
  eng::Entity hidden = app.world().spawn(eng::Transform::from_xyz(0, 0, -10));
  eng::Entity open = app.world().spawn(eng::Transform::from_xyz(0, 0, 10));
  // These requests give an entity instead of a position, and the sound is then spawned as a child
  // of that entity. The query below relies on this to tell the two emitters apart by their parent.
  sfx().requests.push_back({"hum", std::nullopt, hidden, 1, 1, false});
  sfx().requests.push_back({"hum", std::nullopt, open, 1, 1, false});
  for (int i = 0; i < 20; ++i) app.update();  // a second: the occlusion has eased in
  float hidden_gain = 0, open_gain = 0;
  for (auto [e, em, parent] : app.world().query<const audio::spatial::Emitter, const eng::ChildOf>()) {
    // The first two parameters are added together, so the comparison does not depend on how the
    // sound is shared between left and right.
    auto p = em.params->get();
    (parent.parent == hidden ? hidden_gain : open_gain) = p[0] + p[1];
    if (parent.parent == hidden) {
      EXPECT_TRUE(em.occluded);
      EXPECT_GT(em.occlusion, 0.99f);
      EXPECT_LT(p[audio::spatial::EarParams::LeftCutoff], 1300.0f);  // 1200 Hz at full occlusion
    } else {
      EXPECT_FALSE(em.occluded);
    }
  }
  // This has to stop the test on failure, because the next line divides by the open gain.
  ASSERT_GT(open_gain, 0.0f);
  EXPECT_NEAR(hidden_gain / open_gain, 0.45f, 0.01f);
}

// Twenty sounds sit at z -20 with x from -10 to 9, behind a wall wide enough to hide them all.
// With eight rays a frame they need three frames (8, 8 and 4), and six are recorded, which leaves
// room for the frame in which the sounds first appear.
TEST_F(AudioWorld, EightOcclusionRaysAFrameVisitEverySound) {
  app.world().spawn(eng::Transform{}, player::MainCamera{});
  app.world().spawn(eng::Transform::from_xyz(0, 0, -5), eng::physics::Collider{eng::physics::Shape::box({40, 4, 0.2f})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
  add("hum", long_alias());
  app.update();
  // These sounds are given a fixed position and no parent, so the emitters are counted without
  // looking at ChildOf.
  for (int i = 0; i < 20; ++i) sfx().play("hum", glm::vec3(float(i) - 10, 0, -20));
  std::vector<std::size_t> occluded;
  for (int frame = 0; frame < 6; ++frame) {
    app.update();
    std::size_t n = 0;
    for (auto [e, em] : app.world().query<const audio::spatial::Emitter>()) n += em.occluded;
    occluded.push_back(n);
  }
  EXPECT_EQ(app.world().query<const audio::spatial::Emitter>().count(), 20u);
  // Starts at 1 because the first count has no earlier one to compare with. The counts are
  // unsigned, so a falling count would wrap to a huge difference and fail the first check as well.
  // The second check makes that case readable.
  for (std::size_t f = 1; f < occluded.size(); ++f) {
    EXPECT_LE(occluded[f] - occluded[f - 1], 8u) << "frame " << f;  // eight rays a frame at most
    EXPECT_GE(occluded[f], occluded[f - 1]);
  }
  EXPECT_EQ(occluded.back(), 20u);  // and every sound had its turn
}

// Makes a weapon state with the given ammunition. Any busy value above zero stands for a reload in
// progress, so 1 is enough for the reload tests. The other fields keep their defaults.
weapons::WeaponState holding(weapons::WeaponRef w, std::uint32_t clip, std::uint32_t reserve, bool reloading = false) {
  weapons::WeaponState s;
  s.stats = std::move(w);
  s.clip = clip;
  s.reserve = reserve;
  s.busy = reloading ? 1 : 0;
  return s;
}

// Three shooters cover the ways a shot is heard: the local player firing its last round (clip 0),
// a bot, and a second split-screen player. Both systems are called once, after all the messages
// are sent, so the expected list covers all of them together.
TEST_F(AudioWorld, ShotsAndLandingsBecomeRequests) {
  auto def = std::make_shared<weapons::WeaponStats>();
  // The slots matter here: 0 is the shot as others hear it, 1 the shot as the shooting player
  // hears it, and 3 the player's last shot. The local player's clip is 0, so slot 3 is expected
  // from it and slot 1 from the second player, who still has 5 rounds.
  def->sounds[0] = "weap_ak_fire";
  def->sounds[1] = "weap_ak_fire_plr";
  def->sounds[3] = "weap_ak_last_plr";
  def->sounds[11] = "weap_bolt";
  def->impact_type = 1;
  // The fire time is also the expected delay of the "weap_bolt" sound, which is why it is due at
  // 0.500000.
  def->fire_time = 0.5f;
  weapons::WeaponRef rifle = def;
  eng::Entity me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, splitscreen::LocalSlot{0}, holding(rifle, 0, 30));
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(0, 0, -20), holding(rifle, 5, 30));
  // The second split-screen player hears its own gun, flat, with a shell eject.
  eng::Entity second = app.world().spawn(eng::Transform::from_xyz(0, 0, 20), splitscreen::LocalSlot{1}, holding(rifle, 5, 30));
  // The target has a transform but no Pawn, and the impact on its hitbox is expected to sound as
  // metal, not flesh.
  eng::Entity target = app.world().spawn(eng::Transform::from_xyz(5, 1, 0));
  app.world().spawn(eng::Transform::from_xyz(5, 1, 0), eng::physics::Collider{eng::physics::Shape::box({0.3f, 0.3f, 0.3f})},
                    eng::physics::CollisionLayers{0x8, 0}, combat::Hitbox{target});
  app.world().spawn(eng::Transform{}, player::MainCamera{});  // the listener, at the local player
  // One update lets the plugins take in the spawned bodies and transforms before the systems use
  // them. Whatever it requested is dropped on the next line.
  app.update();
  sfx().requests.clear();
  app.world().send(weapons::ShotFired{rifle, me, {0, 1.5f, 0}, {5, 1, 0}, {0, 1, 0}, true, false});  // the practice target's box
  app.world().send(weapons::ShotFired{rifle, bot, {0, 0, -20}, {0, 0, 20}, {0, 1, 0}, false, false});  // passes the listener
  app.world().send(weapons::ShotFired{rifle, second, {0, 0, 20}, {0, 0, -20}, {0, 1, 0}, false, false});  // its path passes the listener
  app.world().send(movement::Landed{me, 10});
  // A landing of 3 inches is below the 4 inch limit, so the bot's landing adds nothing to the
  // expected names. The 10 inch landing above becomes "step_run".
  app.world().send(movement::Landed{bot, 3});
  // Run only the event systems: the play system would take the requests.
  sound_events::shot_sounds(app.world());
  sound_events::landing_sounds(app.world());
  float now = app.world().resource<eng::Time>().elapsed_secs();
  // Turns the dues into delays, so the expected names can say 0.45 s and 0.5 s whatever the clock
  // shows.
  for (auto& d : sfx().delayed) d.due -= now;  // dues as delays from now
  auto names = requested();
  std::vector<std::string> want = {"weap_ak_last_plr", "bullet_small_metal", "weap_ak_fire", "step_run_plr_default",
                                   "shell_eject_rifle@0.450000", "weap_bolt@0.500000", "whizby", "weap_ak_fire_plr",
                                   "shell_eject_rifle@0.450000"};
  // The order is left open, so the size has to match as well. Searching alone would miss an extra
  // sound, and would accept a single shell eject where two are wanted, since both have the same
  // name and delay.
  EXPECT_EQ(names.size(), want.size());
  for (const auto& w : want) EXPECT_NE(std::find(names.begin(), names.end(), w), names.end()) << w;
  // The bot's bullet passed through the listener: its whizby sounds 0.4064 m before the closest point.
  for (const auto& r : sfx().requests)
    if (r.name == "whizby") {
      // The bot fires from z -20 towards z 20 and passes closest to the listener at z 0, so 0.4064
      // m (16 inches) earlier on the path is z -0.4064. The second player's shot comes the other
      // way and would give a positive z. The single "whizby" in the list is therefore the bot's.
      EXPECT_NEAR(r.position->z, -0.4064f, 1e-4f);
    }
}

// The local player's hit ticks as the applied "cg_hitmarker_sound" says; a
// bot's hit never does.
TEST_F(AudioWorld, HitAlertFollowsTheAppliedSetting) {
  eng::Entity me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, splitscreen::LocalSlot{0});
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(0, 0, -20));
  eng::Entity second = app.world().spawn(eng::Transform::from_xyz(0, 0, 20), splitscreen::LocalSlot{1});
  app.update();
  // Goes off, on and off again, so the test also shows that turning the setting off takes effect
  // after it has been on.
  for (const char* value : {"0", "1", "0"}) {
    settings::Settings s;
    s.values.emplace("cg_hitmarker_sound", value);
    settings::Settings applied = s;
    settings::read_typed(applied);
    app.world().insert_resource(applied);
    sfx().requests.clear();
    app.world().send(weapons::HitConfirmed{me, false});
    app.world().send(weapons::HitConfirmed{bot, true});
    app.world().send(weapons::HitConfirmed{second, false});  // a split-screen player's hit ticks too
    sound_events::hit_alert_sound(app.world());
    const bool on = value[0] == '1';
    const std::vector<std::string> want = on ? std::vector<std::string>{"mp_hit_alert", "mp_hit_alert"}
                                             : std::vector<std::string>{};
    EXPECT_EQ(requested(), want) << value;
    app.update();  // the messages age out
  }
}

// The floor's collider carries no surface data, so a probe that hits it gives "default". That
// separates the impact that looks at the world from those whose word follows from the kind alone.
TEST_F(AudioWorld, ImpactsAndReloadsBecomeRequests) {
  app.world().spawn(eng::Transform::from_xyz(0, -1, 0), eng::physics::Collider{eng::physics::Shape::box({10, 1, 10})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
  auto def = std::make_shared<weapons::WeaponStats>();
  def->sounds[6] = "weap_ak_reload";
  weapons::WeaponRef rifle = def;
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(3, 0, 0), holding(rifle, 0, 30, true));
  // The local player is reloading too, yet only one "weap_ak_reload" is expected, the bot's. The
  // player hears its reload through the view-model's animation notes instead.
  app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, holding(rifle, 0, 30, true));  // its own sounds
  app.update();
  sfx().requests.clear();
  struct Case {
    int type, kind;
    const char* alias;
  };
  // Type picks the bullet class and kind picks the word. Kind 2 probes the world, kinds 0 and 3
  // give flesh, and kind 4 gives metal. The last row has values outside both ranges: type 7 falls
  // back to "bullet_large" and kind 9 to metal.
  const Case cases[] = {{1, 2, "bullet_small_default"}, {3, 0, "bullet_ap_flesh"}, {4, 3, "bulletspray_small_flesh"},
                        {2, 4, "bullet_large_metal"}, {7, 9, "bullet_large_metal"}};
  for (const Case& c : cases) app.world().send(fx::BulletImpact{{0, 2, 0}, {0, 0, 0}, c.type, c.kind});
  sound_events::bullet_impact_sounds(app.world());
  sound_events::reload_sounds(app.world());
  sound_events::reload_sounds(app.world());  // once per reload
  auto names = requested();
  std::vector<std::string> want;
  for (const Case& c : cases) want.push_back(c.alias);
  want.push_back("weap_ak_reload");
  // Compares the order as well: the impacts come out in the order their messages were sent, and
  // the reload follows because its system ran second.
  EXPECT_EQ(names, want);
  // A new reload after the timer ran out sounds again.
  sfx().requests.clear();
  // The system has to run once while the timer is 0. A reload sounds when busy goes from zero to
  // above zero between two calls, so setting it to 0 and back to 1 without a call in between would
  // go unnoticed.
  app.world().get_mut<weapons::WeaponState>(bot)->busy = 0;
  sound_events::reload_sounds(app.world());
  app.world().get_mut<weapons::WeaponState>(bot)->busy = 1;
  sound_events::reload_sounds(app.world());
  EXPECT_EQ(requested(), std::vector<std::string>{"weap_ak_reload"});
}

// The loadout of a pawn with the quiet-footsteps perk.
const combat::LoadoutFacts kQuiet{{"specialty_quieter"}, std::nullopt};

// Moves the clock without running the app (its play system would take the requests).
void advance(eng::App& app, int ms) {
  // Moves the clock in steps of at most 100 ms, so 250 becomes 100, 100 and 50. A value of zero or
  // less does nothing.
  for (; ms > 0; ms -= 100) app.world().resource_mut<eng::Time>().advance_virtual(std::chrono::milliseconds(std::min(ms, 100)));
}

movement::Mover walking(float speed, float phase, std::uint8_t stance = 0, bool sprinting = false) {
  movement::Mover m;
  m.on_ground = true;
  m.velocity = {speed, 0, 0};
  m.bob_phase = phase;
  m.stance = stance;
  m.sprinting = sprinting;
  return m;
}

// Each case runs the system twice on a fresh entity: the first call records the cycle, the second
// sees it cross a step mark. The alias shows how the parts add up, as in "qstep_sprint_plr_mud": q
// for the perk, the sprint gait, plr for the local player, and the surface.
TEST_F(AudioWorld, FootstepsByGaitStanceSpeedAndSurface) {
  collision::Surfaces mud;
  mud.faces[5] = 14;  // the top face, +z in the outside game's axes: mud
  app.world().spawn(eng::Transform::from_xyz(0, -1, 0), eng::physics::Collider{eng::physics::Shape::box({50, 1, 50})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{}, mud);
  struct Case {
    movement::Mover mover;
    bool local, quiet;
    const char* alias;  // nullptr: silent
  };
  const Case cases[] = {
      {walking(3, 0.2f, 0, true), true, true, "qstep_sprint_plr_mud"},
      {walking(3, 0.2f), false, false, "step_run_mud"},
      {walking(3, 0.2f, 1), false, false, nullptr},  // crouching
      {walking(3, 0.2f, 2), false, false, nullptr},  // prone
      {walking(0.4f, 0.2f), false, false, nullptr},  // too slow
      {[] {
         auto m = walking(3, 0.2f);
         m.on_ground = false;
         return m;
       }(), false, false, nullptr},
  };
  for (const Case& c : cases) {
    eng::Entity e = app.world().spawn(eng::Transform::from_xyz(0, 0.1f, 0), c.mover);
    if (c.local) app.world().insert(e, movement::LocalPlayer{});
    if (c.quiet) app.world().insert(e, kQuiet);
    app.update();
    sfx().requests.clear();
    sound_events::footstep_sounds(app.world());  // remembers the cycle: no crossing yet
    EXPECT_TRUE(requested().empty());
    app.world().get_mut<movement::Mover>(e)->bob_phase = 0.3f;  // crosses 0.25
    sound_events::footstep_sounds(app.world());
    auto names = requested();
    // The name in the failure message is read only when the check fails, which means the list has
    // an element, so front() is not called on an empty list.
    if (c.alias) EXPECT_EQ(names, (std::vector<std::string>{c.alias}));
    else EXPECT_TRUE(names.empty()) << names.front();
    // Without this the mover would still be in the world for the next case. Its phase stays at
    // 0.3, so it would not step again, but each case is meant to have one walker.
    app.world().despawn(e);
    sfx().requests.clear();
  }
}

// Steps and landings on mud or water leave a splash effect at the feet, upright; other ground leaves none.
TEST_F(AudioWorld, StepsAndLandingsSplashOnMudAndWater) {
  // The splashes go to the effect request list, not to Sfx, so the test supplies that resource
  // itself.
  app.world().insert_resource(fx::FxState{});
  struct Case {
    std::uint8_t surface;
    const char* effect;  // nullptr: none
  };
  // Surface 14 is mud and 20 is water. 5 is some other surface, and 0 covers a face with no
  // particular surface set. Both leave no effect.
  const Case cases[] = {{14, "impacts/footstep_mud"}, {20, "impacts/footstep_water"}, {5, nullptr}, {0, nullptr}};
  for (const Case& c : cases) {
    collision::Surfaces ground;
    ground.faces[5] = c.surface;
    eng::Entity floor = app.world().spawn(eng::Transform::from_xyz(0, -1, 0),
                                          eng::physics::Collider{eng::physics::Shape::box({50, 1, 50})},
                                          eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{}, ground);
    eng::Entity e = app.world().spawn(eng::Transform::from_xyz(2, 0.1f, 3), walking(3, 0.2f));
    app.update();
    // The variable has the same name as the namespace. Lines below such as fx::WorldPlacement
    // still compile, because a name before :: is looked up only among namespaces, types and
    // templates.
    auto& fx = app.world().resource_mut<fx::FxState>();
    fx.requests.clear();
    sound_events::footstep_sounds(app.world());
    app.world().get_mut<movement::Mover>(e)->bob_phase = 0.3f;  // one step
    sound_events::footstep_sounds(app.world());
    // 10 inches is a landing that makes a sound, and it is sent after the step has been handled,
    // which fixes the order of the two effects checked below.
    app.world().send(movement::Landed{e, 10});
    sound_events::landing_sounds(app.world());
    const auto& got = app.world().resource<fx::FxState>().requests;
    if (!c.effect) {
      EXPECT_TRUE(got.empty()) << int(c.surface);
    } else {
      // Stops the test here when the count is wrong, because got[0] and got[1] are read further
      // down.
      ASSERT_EQ(got.size(), 2u) << c.effect;  // the step, then the landing
      for (const auto& r : got) {
        EXPECT_EQ(std::get<std::string>(r.name), c.effect);
        const auto* at = std::get_if<fx::WorldPlacement>(&r.placement);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->origin, glm::vec3(2, 0.1f, 3));
      }
      // The step's effect points up along its forward axis; the landing's keeps the identity turn.
      EXPECT_EQ(std::get<fx::WorldPlacement>(got[0].placement).forward, glm::vec3(0, 1, 0));
      // Compares the whole placement with one that has only its origin set, so a landing that
      // turned the effect in any way would fail.
      EXPECT_EQ(std::get<fx::WorldPlacement>(got[1].placement), fx::WorldPlacement{glm::vec3(2, 0.1f, 3)});
    }
    app.world().despawn(e);
    app.world().despawn(floor);
    sfx().requests.clear();
  }
}

// The system compares each pawn's health with the value it saw on the last call, so the test
// drives it by setting health directly. Voices are at least somewhat over 0.5 s apart: one is held
// back 0.5 s after the last and one sounds at 0.7 s.
TEST_F(AudioWorld, PainVoicesAreSpacedAndDeathsCallOut) {
  app.world().insert_resource(content::TeamFactions{});
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(2, 0, 0), combat::Pawn{"bot", 0, 0, 0, 7, combat::Team::Axis},
                                      combat::Health{100});
  eng::Entity me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{},
                                     combat::Pawn{"me", 0, 0, 0, 8, combat::Team::Allies}, combat::Health{100});
  app.update();
  sfx().requests.clear();
  auto hit = [&](eng::Entity e, float hp) { app.world().get_mut<combat::Health>(e)->hp = hp; };
  // Runs the system once and empties both lists, so each result covers one call only.
  auto pains = [&] {
    sound_events::pain_and_death_sounds(app.world());
    auto names = requested();
    sfx().requests.clear();
    sfx().delayed.clear();
    return names;
  };
  EXPECT_TRUE(pains().empty());  // remembers the health
  hit(bot, 80);
  hit(me, 80);  // the local player makes no pain sound
  auto first = pains();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].starts_with("generic_pain_arab_")) << first[0];
  // Takes the number after the last underscore, the variant of the voice. It is picked at random,
  // so the test checks the range 1 to 8 and not a fixed name.
  const int n = std::stoi(first[0].substr(first[0].rfind('_') + 1));
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 8);
  advance(app, 500);
  hit(bot, 60);
  EXPECT_TRUE(pains().empty());  // 0.5 s after the last one
  advance(app, 200);
  // Health goes from 60 to 59.5. That the drop counts as half a point shows that the silent hit
  // before it was still remembered. Measured from the last voiced value of 80 it would be 20.5
  // points, and by now, 0.7 s on, it would sound.
  hit(bot, 59.5f);
  EXPECT_TRUE(pains().empty());  // less than one point
  hit(bot, 40);
  EXPECT_EQ(pains().size(), 1u);
  advance(app, 1000);
  // Reaching zero health by itself is silent. The death voice below comes from the Killed message,
  // so a pawn that dies does not cry out twice.
  hit(bot, 0);
  EXPECT_TRUE(pains().empty());  // no pain at 0 health

  app.world().send(combat::Killed{bot, "ak47_mp", me});
  sound_events::pain_and_death_sounds(app.world());
  ASSERT_EQ(sfx().requests.size(), 1u);
  EXPECT_TRUE(sfx().requests[0].name.starts_with("generic_death_arab_"));
  // The bot stands at y 0 and its voice comes from 1.524 m (60 inches) above its feet.
  EXPECT_NEAR(sfx().requests[0].position->y, 1.524f, 1e-5f);
  ASSERT_EQ(sfx().delayed.size(), 1u);
  EXPECT_EQ(sfx().delayed[0].request.name, "bodyfall_flesh_large");
}

// Follows one player through the hurt, recovering and sprinting breaths. The system keeps state
// between calls, so the order of the frames matters. "breathing_better" sounds once, when a hurt
// player reaches the calm health. A gasp sounds when a sprint ends with little of it left.
TEST_F(AudioWorld, BreathingFollowsHealthAndSprint) {
  eng::Entity me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, combat::Health{100}, movement::Mover{});
  app.update();
  sfx().requests.clear();
  // Sets the player's state, runs the system once without moving the clock, and returns what it
  // asked for. Time passes only where advance() is called.
  auto frame = [&](float hp, bool sprinting = false, float sprint_left = 4.0f) {
    app.world().get_mut<combat::Health>(me)->hp = hp;
    auto* m = app.world().get_mut<movement::Mover>(me);
    m->sprinting = sprinting;
    m->sprint_left = sprint_left;
    sound_events::breathing_sounds(app.world());
    auto names = requested();
    sfx().requests.clear();
    return names;
  };
  using V = std::vector<std::string>;
  // Hardcore puts the low mark at 15 and the calm mark at 30. So 20 is silent, 14 is hurt, 29 is
  // neither, and 30 is calm again.
  app.world().insert_resource(combat::MatchRules{0, true});
  EXPECT_EQ(frame(20), V{});  // above 15 in hardcore
  EXPECT_EQ(frame(14), V{"breathing_hurt"});
  advance(app, 1000);
  EXPECT_EQ(frame(14), V{});  // every 1.8 s
  // 1000 and 900 ms together make 1.9 s since the last hurt breath, just over the 1.8 s spacing.
  advance(app, 900);
  EXPECT_EQ(frame(14), V{"breathing_hurt"});
  EXPECT_EQ(frame(29), V{});
  EXPECT_EQ(frame(30), V{"breathing_better"});
  // The marks change to 50 and 100 while the player stays the same, so 49 is now low. The spacing
  // of the hurt breaths carries over from before the change.
  app.world().insert_resource(combat::MatchRules{0, false});
  EXPECT_EQ(frame(49), V{});  // hurt again, but the last hurt breath was just now
  advance(app, 1800);
  EXPECT_EQ(frame(49), V{"breathing_hurt"});
  EXPECT_EQ(frame(100, true, 0.1f), V{"breathing_better"});
  EXPECT_EQ(frame(100, false, 0.1f), V{"sprint_gasp"});  // stopped with little sprint left
  // The same sprint and stop with 3.0 left makes no gasp, so it is the little sprint left, not the
  // stop alone, that triggers it.
  EXPECT_EQ(frame(100, true, 3.0f), V{});
  EXPECT_EQ(frame(100, false, 3.0f), V{});
}

// Both systems react to a change since their last call, so the first run with nothing pressed
// serves as the starting point. The pin has two slots, 9 for others and 10 for the local player,
// and the bot is expected to use slot 9.
TEST_F(AudioWorld, DryFireAndGrenadePins) {
  auto gun = std::make_shared<weapons::WeaponStats>();
  gun->sounds[5] = "weap_dryfire_plr";
  eng::Entity me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, holding(gun, 0, 0), weapons::WeaponInput{});
  auto nade = std::make_shared<weapons::WeaponStats>();
  nade->sounds[0] = "grenade_throw";
  nade->sounds[9] = "grenade_pin";
  nade->sounds[10] = "grenade_pin_plr";
  grenades::Offhand off;
  off.weapon = nade;
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(4, 0, 0), off);
  app.update();
  sfx().requests.clear();
  auto run = [&] {
    sound_events::dry_fire_sound(app.world());
    sound_events::offhand_sounds(app.world());
    auto names = requested();
    sfx().requests.clear();
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(run(), V{});
  app.world().get_mut<weapons::WeaponInput>(me)->fire = true;
  app.world().get_mut<grenades::Offhand>(bot)->phase = grenades::Phase::Pin;
  EXPECT_EQ(run(), (V{"weap_dryfire_plr", "grenade_pin"}));
  EXPECT_EQ(run(), V{});  // held trigger, same phase
  // The trigger has to be seen released before the next press can count as a new one. The run
  // below does that while the grenade moves on to the throw.
  app.world().get_mut<weapons::WeaponInput>(me)->fire = false;
  app.world().get_mut<grenades::Offhand>(bot)->phase = grenades::Phase::Throw;
  EXPECT_EQ(run(), V{"grenade_throw"});
  // The clip is still empty here. Only the reserve has changed, so it takes both being empty to
  // give the click.
  app.world().get_mut<weapons::WeaponState>(me)->reserve = 30;  // ammunition left: no click
  app.world().get_mut<weapons::WeaponInput>(me)->fire = true;
  EXPECT_EQ(run(), V{});
}

// Follows the sound state of a switch: 2 for none, 1 for raising and 0 for putting away. A sound
// comes when the state changes to 1 or 0, so a repeated call is silent, and turning from putting
// away to raising within one switch gives the raise sound.
TEST_F(AudioWorld, WeaponSwitchRaisesAndPutsAway) {
  auto gun = std::make_shared<weapons::WeaponStats>();
  gun->sounds[7] = "weap_raise_plr";
  gun->sounds[8] = "weap_putaway_plr";
  loadout::Loadout l;
  eng::Entity me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, holding(gun, 30, 30), l);
  app.update();
  sfx().requests.clear();
  auto run = [&](std::uint8_t phase, bool raising) {
    auto* lo = app.world().get_mut<loadout::Loadout>(me);
    lo->switch_phase = phase;
    lo->raising = raising;
    sound_events::weapon_switch_sounds(app.world());
    auto names = requested();
    sfx().requests.clear();
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(run(loadout::kPhaseIdle, false), V{});
  EXPECT_EQ(run(loadout::kPhaseSwitching, false), V{"weap_putaway_plr"});
  EXPECT_EQ(run(loadout::kPhaseSwitching, false), V{});
  EXPECT_EQ(run(loadout::kPhaseSwitching, true), V{"weap_raise_plr"});
  // The raising flag is still set, but an idle phase counts as no switch, so the flag alone makes
  // no sound. It also lets the toggle below count as a new raise.
  EXPECT_EQ(run(loadout::kPhaseIdle, true), V{});
  EXPECT_EQ(run(loadout::kPhaseToggle, true), V{"weap_raise_plr"});
}

// Each call compares the clip's time with the time of the call before and sounds the notes passed
// in between. A note whose alias is not in the bank is dropped, which is why this test has to fill
// the bank.
TEST_F(AudioWorld, ViewModelNotesSoundOncePerPass) {
  add("weap_mag_out", long_alias(false));
  auto clip = std::make_shared<drelk::DecodedAnim>();
  clip->framerate = 30;
  clip->numframes = 60;  // 2 s
  // A note's name is looked up in any case, as the play system does.
  clip->notifies = {{"sndnt#Weap_Mag_Out", 0.25f}, {"sndnt#weap_mag_out", 0.5f}, {"sndnt#weap_unknown", 0.75f}};
  models::AnimPlayer player;
  player.clip = clip;
  eng::Entity vm = app.world().spawn(viewmodel::ViewModelRoot{}, viewmodel::ViewModelSlot{0}, player);
  app.update();
  sfx().requests.clear();
  auto at = [&](float t) {
    app.world().get_mut<models::AnimPlayer>(vm)->time = t;
    sound_events::viewmodel_note_sounds(app.world());
    auto names = requested();
    sfx().requests.clear();
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(at(0.4f), V{});
  // A note counts at the very moment it is reached, not just after it. The request keeps the
  // note's own spelling, and only the lookup ignores case.
  EXPECT_EQ(at(0.5f), V{"Weap_Mag_Out"});
  EXPECT_EQ(at(0.9f), V{});
  EXPECT_EQ(at(1.0f), V{"weap_mag_out"});
  EXPECT_EQ(at(1.2f), V{});
  EXPECT_EQ(at(1.6f), V{});  // the second note has no sound in the bank
  // Time goes backwards from 1.6 to 0.1, which is taken as a new pass. No note lies before 0.1 s,
  // so nothing sounds yet.
  EXPECT_EQ(at(0.1f), V{});  // the clip restarted
  // One long step from 0.1 to 1.1 s passes the notes at 0.5 and 1.0 s. Both sound, in the order of
  // the clip, so a slow frame loses none.
  EXPECT_EQ(at(1.1f), (V{"Weap_Mag_Out", "weap_mag_out"}));
}

// Adds a domination match of 600 s and a local player on the allies. The tests change MatchState
// by hand and run one match system at a time, so each call stands for a frame of that system
// alone.
class Announcer : public AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    app.world().insert_resource(content::TeamFactions{});  // allies US / usa, axis AB / opfor
    match::MatchState m;
    m.mode = match::kDomination;
    m.time_limit = 600;
    app.world().insert_resource(m);
    me = app.world().spawn(eng::Transform{}, movement::LocalPlayer{}, combat::Pawn{"me", 0, 0, 0, 1, combat::Team::Allies});
    // The first direct call in the spawn music test expects the music, so this update must not use
    // up the match's start already.
    app.update();
    sfx().requests.clear();
    sfx().delayed.clear();
  }
  match::MatchState& match() { return app.world().resource_mut<match::MatchState>(); }
  // Runs one system and returns its requests with the dues as delays. Both lists are emptied every
  // time. A delayed request left over from an earlier call would have the clock subtracted from it
  // twice.
  std::vector<std::string> run(void (*system)(eng::World&)) {
    system(app.world());
    const float now = app.world().resource<eng::Time>().elapsed_secs();
    for (auto& d : sfx().delayed) d.due -= now;
    auto names = requested();
    sfx().requests.clear();
    sfx().delayed.clear();
    return names;
  }
  eng::Entity me{};
};
using V = std::vector<std::string>;

// The start of the match is recognised by its start time, so changing that value is what makes a
// new round. While the player is dead the start is kept waiting and not used up, and the music
// plays on the first call after the player is alive again.
TEST_F(Announcer, SpawnMusicOncePerStart) {
  EXPECT_EQ(run(sound_events::matchflow::spawn_music), (V{"mp_spawn_usa", "US_1mc_domination@1.500000"}));
  EXPECT_EQ(run(sound_events::matchflow::spawn_music), V{});
  match().start_time = 90;  // a new round
  app.world().insert(me, movement::Dead{});
  EXPECT_EQ(run(sound_events::matchflow::spawn_music), V{});  // not while dead
  app.world().remove<movement::Dead>(me);
  EXPECT_EQ(run(sound_events::matchflow::spawn_music), (V{"mp_spawn_usa", "US_1mc_domination@1.500000"}));
}

// Each call compares the lead with the one remembered from the call before, and a silent call
// still updates what is remembered. "tied" is expected only when the player's team was ahead, and
// calls are at least 8 s apart.
TEST_F(Announcer, LeadCallsOnlyFromALeadAndEightSecondsApart) {
  auto at = [&](std::uint32_t own, std::uint32_t other) {
    match().allies_score = own;
    match().axis_score = other;
    return run(sound_events::matchflow::lead_announcer);
  };
  EXPECT_EQ(at(10, 12), V{});  // the first frame only records
  advance(app, 9000);          // the last call time starts at 0
  EXPECT_EQ(at(13, 12), V{"US_1mc_lead_taken"});
  // The 13 to 13 score is too soon for a call but is still remembered as level. That is why
  // falling behind in the next step is silent even though 9 s have passed.
  EXPECT_EQ(at(13, 13), V{});  // within 8 s
  advance(app, 9000);
  EXPECT_EQ(at(13, 14), V{});  // the remembered lead was level
  // No time passes before this call. The silent step above did not restart the 8 s, so going from
  // behind to ahead sounds at once.
  EXPECT_EQ(at(15, 14), V{"US_1mc_lead_taken"});
  advance(app, 9000);
  EXPECT_EQ(at(15, 15), V{"US_1mc_tied"});
}

// The test moves the match's start instead of waiting. With a limit of 600 s, a start 539.95 s ago
// leaves 60.05 s, and 100 ms later the time left has crossed 60 s. The call must come from that
// crossing, not from being somewhere near it.
TEST_F(Announcer, TimeRunningOutAndCountdown) {
  match().allies_score = 5;
  advance(app, 500);
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{});
  match().start_time = app.world().resource<eng::Time>().elapsed_secs() - 539.95f;  // 60.05 s left
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{});
  advance(app, 100);  // 59.95 s left, ahead
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{"mp_time_running_out_winning"});
  // Going back 49.5 s takes the time left from 59.95 to 10.45 s. This skips to just before the
  // countdown without crossing into its range.
  match().start_time -= 49.5f;  // 10.45 s left
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{});
  advance(app, 500);  // 9.95 s
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{"ui_mp_timer_countdown"});
  // The countdown sounds once for each whole second. 9.95 and 9.45 both have 9 whole seconds left,
  // and 8.95 has 8, so the middle call is silent.
  advance(app, 500);  // 9.45 s: the same second
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{});
  advance(app, 500);  // 8.95 s
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{"ui_mp_timer_countdown"});
  // With the outcome set the countdown stops, although the time left, 7.95 s, would be a new
  // second.
  match().outcome = 0;
  advance(app, 1000);
  EXPECT_EQ(run(sound_events::matchflow::time_announcer), V{});  // decided
}

// The lines play once when the outcome leaves kRunning. Between the cases the system is run with
// kRunning again, which makes it ready for the next end. Dropping one of those runs would leave
// the following case silent.
TEST_F(Announcer, MatchEndLines) {
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), V{});
  match().outcome = 0;  // the allies won
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), (V{"mp_victory_usa", "US_1mc_mission_success"}));
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), V{});
  match().outcome = match::kRunning;
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), V{});
  match().outcome = 1;
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), (V{"mp_defeat", "US_1mc_mission_fail"}));
  match().outcome = match::kRunning;
  run(sound_events::matchflow::match_end_sounds);
  // In free-for-all no team wins, so the winner's name decides. It is compared with the local
  // player's pawn, also named "me". Without a winner the same outcome is a draw, as the last case
  // shows.
  match().mode = match::kFreeForAll;
  match().outcome = match::kNoTeam;
  match().winner = "me";
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), (V{"mp_victory_usa", "US_1mc_mission_success"}));
  match().outcome = match::kRunning;
  run(sound_events::matchflow::match_end_sounds);
  match().outcome = match::kNoTeam;
  match().winner.reset();
  EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), (V{"US_1mc_draw"}));
}

// A teammate's kill is called out at random, only when the teammate is near enough (10 m is, 40 m
// is not), and not within 6 s of the last call. Killed names the victim first and the killer last.
TEST_F(Announcer, EnemyDownCalloutsFromNearTeammates) {
  eng::Entity near = app.world().spawn(eng::Transform::from_xyz(10, 0, 0), combat::Pawn{"a", 0, 0, 0, 2, combat::Team::Allies});
  eng::Entity far = app.world().spawn(eng::Transform::from_xyz(40, 0, 0), combat::Pawn{"b", 0, 0, 0, 3, combat::Team::Allies});
  eng::Entity enemy = app.world().spawn(eng::Transform::from_xyz(0, 0, 20), combat::Pawn{"c", 0, 0, 0, 4, combat::Team::Axis});
  int far_calls = 0, near_calls = 0, enemy_calls = 0;
  const int trials = 200;
  for (int i = 0; i < trials; ++i) {
    // 6.1 s per round clears the 6 s spacing, so a call in one round cannot silence the next. The
    // two kills that must stay silent come first, with no time passing before the close kill.
    advance(app, 6100);
    app.world().send(combat::Killed{enemy, "ak47_mp", far});
    // The messages stay in the world because no update runs, so the system has to take each one
    // once. Reading an old close kill again here could add a call and break the count of zero.
    far_calls += static_cast<int>(run(sound_events::matchflow::enemy_down_callouts).size());
    app.world().send(combat::Killed{near, "ak47_mp", enemy});  // an enemy's kill
    enemy_calls += static_cast<int>(run(sound_events::matchflow::enemy_down_callouts).size());
    app.world().send(combat::Killed{enemy, "ak47_mp", near});
    auto calls = run(sound_events::matchflow::enemy_down_callouts);
    if (!calls.empty()) {
      ASSERT_EQ(calls.size(), 1u);
      const auto at = calls[0].find('@');
      EXPECT_EQ(calls[0].substr(0, at), "US_mp_stm_enemydown");
      // The clock reaches about 1220 s in this loop, where neighbouring float values are about
      // 0.0001 apart, so the delay can only be checked to roughly a thousandth.
      EXPECT_NEAR(std::stof(calls[0].substr(at + 1)), 0.6f, 1e-3f);
    }
    near_calls += static_cast<int>(calls.size());
  }
  EXPECT_EQ(far_calls, 0);
  EXPECT_EQ(enemy_calls, 0);
  // About 35 % of the close kills (200 draws: well inside 20 % to 50 %).
  EXPECT_GT(near_calls, trials / 5);
  // At 35 % about 70 of the 200 kills call out, with a standard deviation of about 7. The limits
  // of 40 and 100 are more than four of those away, so a random failure is very unlikely.
  EXPECT_LT(near_calls, trials / 2);
  // Two close kills within 6 s: one call at most.
  int burst = 0;
  advance(app, 6100);
  for (int i = 0; i < 20; ++i) {
    app.world().send(combat::Killed{enemy, "ak47_mp", near});
    burst += static_cast<int>(run(sound_events::matchflow::enemy_down_callouts).size());
  }
  // The clock stands still over the 20 kills, so after the first call the rest fall within 6 s.
  // The limit is not an exact 1, because all 20 may by chance stay silent, about twice in ten
  // thousand runs.
  EXPECT_LE(burst, 1);
}

// Split screen has one speaker: the match's voice speaks for every team a
// local player is on, in that team's voice, once however many players are
// on it (the lines due later follow the ones played at once). The second
// player (slot 1) stands 60 m from the first.
TEST_F(Announcer, SplitScreenSpeaksForEveryLocalPlayersTeamOnce) {
  struct Case {
    const char* what;
    combat::Team second;
    V spawn, lead, end;
    bool mates_call;  // an Axis pawn's kill next to the second player calls out
  };
  const Case cases[] = {
      {"the players on two teams", combat::Team::Axis,
       {"mp_spawn_usa", "mp_spawn_opfor", "US_1mc_domination@1.500000", "AB_1mc_domination@1.500000"},
       {"US_1mc_lead_taken", "AB_1mc_lead_lost"},
       {"mp_victory_usa", "US_1mc_mission_success", "mp_defeat", "AB_1mc_mission_fail"},
       true},
      {"both players on one team", combat::Team::Allies, {"mp_spawn_usa", "US_1mc_domination@1.500000"},
       {"US_1mc_lead_taken"}, {"mp_victory_usa", "US_1mc_mission_success"}, false},
  };
  for (const Case& c : cases) {
    const eng::Entity second = app.world().spawn(eng::Transform::from_xyz(60, 0, 0), splitscreen::LocalSlot{1},
                                                 combat::Pawn{"second", 0, 0, 0, 5, c.second});
    // Both cases share one MatchState, so the start time has to change for the spawn music to play
    // again.
    match().start_time += 100;  // a new start for each case
    match().outcome = match::kRunning;
    match().allies_score = 10;
    match().axis_score = 12;
    // This run with the outcome back at kRunning is needed as well as checked. It makes the end
    // lines ready to play again after the previous case.
    EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), V{}) << c.what;
    EXPECT_EQ(run(sound_events::matchflow::spawn_music), c.spawn) << c.what;
    EXPECT_EQ(run(sound_events::matchflow::spawn_music), V{}) << c.what;
    // Its result is thrown away. In the second case the remembered lead is still 13 to 12 from the
    // first, so falling to 10 to 12 may make a call here. The 9 s that follow keep such a call
    // from blocking the one being tested.
    run(sound_events::matchflow::lead_announcer);  // the lead as it stands
    advance(app, 9000);
    match().allies_score = 13;
    // One change of score gives opposite lines to opposing teams. Going from 10 to 13 against 12
    // is a lead taken for the allies and a lead lost for the axis. With both players on the allies
    // the line comes once.
    EXPECT_EQ(run(sound_events::matchflow::lead_announcer), c.lead) << c.what;
    match().outcome = 0;
    EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), c.end) << c.what;
    EXPECT_EQ(run(sound_events::matchflow::match_end_sounds), V{}) << c.what;
    run(sound_events::matchflow::lead_announcer);

    // The mate stands 5 m from the second player and 65 m from the first, so a callout can only
    // come from distance measured to the second player. The mate is on the axis: a teammate in the
    // first case and an enemy in the second.
    const eng::Entity mate = app.world().spawn(eng::Transform::from_xyz(65, 0, 0),
                                               combat::Pawn{"mate", 0, 0, 0, 6, combat::Team::Axis});
    const eng::Entity victim = app.world().spawn(eng::Transform::from_xyz(70, 0, 0),
                                                 combat::Pawn{"victim", 0, 0, 0, 7, combat::Team::Allies});
    int calls = 0;
    for (int i = 0; i < 100; ++i) {  // each close kill calls out about one time in three
      advance(app, 6100);
      app.world().send(combat::Killed{victim, "ak47_mp", mate});
      for (const std::string& call : run(sound_events::matchflow::enemy_down_callouts)) {
        EXPECT_EQ(call.substr(0, call.find('@')), "AB_mp_stm_enemydown") << c.what;
        ++calls;
      }
    }
    // With 100 kills at about one in three, no call at all is practically impossible when calls
    // are due, so a count above zero is a sound test. In the second case the kill is an enemy's
    // and the count must be zero.
    EXPECT_EQ(calls > 0, c.mates_call) << c.what << ": " << calls << " calls";
    for (eng::Entity e : {second, mate, victim}) app.world().despawn(e);
  }
}

TEST(AudioEvents, StepCyclesAliasesAndNotes) {
  struct Cross {
    float prev, c;
    bool crossed;
  };
  // The cycle runs from 0 to 1 and starts over. From 0.9 to 0.1 it passes 1 but reaches neither
  // mark, while from 0.9 to 0.3 it wraps and passes 0.25. An unchanged phase counts as no
  // movement, not as a whole cycle.
  for (Cross x : {Cross{0.2f, 0.3f, true}, Cross{0.3f, 0.7f, false}, Cross{0.7f, 0.8f, true}, Cross{0.9f, 0.1f, false},
                  Cross{0.9f, 0.3f, true}, Cross{0.5f, 0.5f, false}})
    EXPECT_EQ(sound_events::step_cycle_crossed(x.prev, x.c), x.crossed) << x.prev << " -> " << x.c;
  EXPECT_EQ(sound_events::step_alias("step_run", "wood", false, false), "step_run_wood");
  EXPECT_EQ(sound_events::step_alias("land", "dirt", true, true), "qland_plr_dirt");
  EXPECT_EQ(sound_events::breathing_thresholds(true), (std::pair{15.0f, 30.0f}));
  EXPECT_EQ(sound_events::breathing_thresholds(false), (std::pair{50.0f, 100.0f}));
  EXPECT_EQ(sound_events::note_alias("sndnt#weap_reload", "ak47_mp"), "weap_reload");
  // A weapon name starting with "ulkor_" or "tosvik_" puts that word and a slash in front and
  // lowers the note's case. The last case has no "sndnt#" to drop and still gets the same form.
  EXPECT_EQ(sound_events::note_alias("sndnt#Mag_Out", "ulkor_mp40_mp"), "ulkor/mag_out");
  EXPECT_EQ(sound_events::note_alias("Mag_In", "tosvik_kv9_mp"), "tosvik/mag_in");
}

// Samples each band of the landing height in inches. 4 is still silent, 6 is a walking step, 10 a
// running one and 12 a full landing. The perk's "q" goes in front of the word itself.
TEST(AudioEvents, LandingWords) {
  EXPECT_EQ(sound_events::landing_word(4, false), std::nullopt);
  EXPECT_EQ(sound_events::landing_word(6, false), "step_walk");
  EXPECT_EQ(sound_events::landing_word(10, true), "qstep_run");
  EXPECT_EQ(sound_events::landing_word(12, false), "land");
  EXPECT_EQ(sound_events::bullet_class(4), "bulletspray_small");
  EXPECT_EQ(sound_events::bullet_class(9), "bullet_large");
}

// Builds its own app because it needs the game states, which the fixture does not add. The sounds
// come from two script files in a zone: ambientPlay names the track, and the entity's origin and
// soundalias make one emitter.
TEST(Ambience, EmittersAndTrackGoWithTheMatch) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  audio::AudioPlugin plugin;
  plugin.silent = false;
  app.add_plugin(plugin);
  app.add_plugin<SoundEventsPlugin>();
  // The map name has to agree with the paths of the two scripts below, since they are found by it.
  state::set_current_map("mp_ambience");
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  drelk::Zone* zone = &zones->front();
  std::string level = "main() { ambientPlay(\"amb_track\"); }";
  std::string fx = "ent = x;\n ent.v[ \"origin\" ] = ( 10, 20, 30 );\n ent.v[ \"soundalias\" ] = \"emt_hum\";\n";
  zone->assets.push_back({31, drelk::RawFileAsset{"maps/mp/mp_ambience.lsc", {level.begin(), level.end()}}});
  zone->assets.push_back({31, drelk::RawFileAsset{"maps/createfx/mp_ambience_fx.lsc", {fx.begin(), fx.end()}}});
  app.world().insert_resource(content::new_model_spawn_ctx(zones, nullptr));
  auto with_bank = [&] {  // the match start made a bank from the zones: give it the aliases
    audio::bank::extend_name_map(app.world().resource_mut<audio::bank::SoundBank>().index,
                          {{"amb_track", {long_alias()}}, {"emt_hum", {long_alias()}}});
    for (int i = 0; i < 3; ++i) app.update();
  };
  // Asks for a state and then runs three updates, so that the change and the systems that follow
  // it have time to act before anything is counted.
  auto go = [&](GameState s) {
    app.world().resource_mut<eng::NextState<GameState>>().set(s);
    for (int i = 0; i < 3; ++i) app.update();
  };
  auto count = [&] {
    return std::pair{app.world().query<const sound_events::matchflow::AmbientTrack>().count(),
                     app.world().query<const sound_events::matchflow::AmbientEmitterSound>().count()};
  };
  // Plays two matches in a row. If the first left its track or emitter behind, the second would
  // count two instead of one.
  for (int match = 0; match < 2; ++match) {
    go(GameState::InGame);
    with_bank();
    EXPECT_EQ(count(), (std::pair<std::size_t, std::size_t>{1, 1})) << "match " << match;
    // The track plays as a flat sound and the emitter as a sound with a place in the world, so
    // each kind is expected exactly once.
    EXPECT_EQ(app.world().query<const audio::spatial::Emitter>().count(), 1u);
    EXPECT_EQ(app.world().query<const audio::FlatSound>().count(), 1u);
    go(GameState::Frontend);
    EXPECT_EQ(count(), (std::pair<std::size_t, std::size_t>{0, 0})) << "match " << match;
    EXPECT_EQ(app.world().query<const audio::spatial::Emitter>().count(), 0u);
  }
}

// Writes the sample install to disk, reads its zones back and checks that every alias can be
// found, loaded and decoded to at least one frame. It then repeats the lookup for a bank whose
// aliases come from the background load.
TEST(SampleInstallSounds, TheBankStartsFromIt) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory. Anything left from an earlier run with the same id is removed first.
  fs::path dir = fs::temp_directory_path() / ("tarnwick-sounds-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(sample_install::write_sample_install(dir));
  auto map = common_zone::read_base_zone(dir, sample_install::kMapKey);
  auto common = common_zone::read_base_zone(dir, "common_mp");
  auto localized = common_zone::read_base_zone(dir, "localized_common_mp");
  // The message gives the error of the first zone that failed, in the order map, common,
  // localized. Calling error() on one that was read would be invalid, hence the nested choice.
  ASSERT_TRUE(map && common && localized) << (map ? common ? localized.error() : common.error() : map.error()).to_string();
  std::vector<fs::path> archives = {dir / "main" / sample_install::kArchiveName};
  auto mounted = drelk::qzd_mount_archives(archives);
  ASSERT_TRUE(mounted);
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*map));
  zones->push_back(std::move(*common));
  // The second argument turns the background load off, so the localized aliases have to be added
  // by hand on the next line and nothing else changes the bank while it is checked.
  audio::bank::SoundBank b = audio::make_sound_bank(content::new_model_spawn_ctx(zones, *mounted), false);
  audio::bank::extend_name_map(b.index, audio::bank::zone_sound_alias_groups(*localized));
  eng::Assets<eng::audio::AudioSource> assets;
  for (auto zone : {sample_install::SoundZone::Map, sample_install::SoundZone::CommonMp,
                    sample_install::SoundZone::LocalizedCommonMp})
    for (const std::string& name : sample_install::sound_alias_names(zone)) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(audio::bank::sound_bank_lookup(b, name));
      // The index holds names in lower case, so the name is lowered before at(), which would throw
      // on a missing key. The lookup above has already made sure that the alias is there.
      const auto& variants = *b.index.at(audio::bank::lower_ascii(name));
      auto playable = audio::bank::sound_bank_load_alias(b.cache, variants.front().source, b.archives.get(), assets);
      ASSERT_TRUE(playable);
      auto pcm = eng::audio::decode_all(assets.get(*playable)->bytes);
      ASSERT_TRUE(pcm) << pcm.error().to_string();
      EXPECT_GT(pcm->frames(), 0u);
    }

  // The background load reads "localized_common_mp" from the install.
  ::setenv("HARNAK_PATH", dir.c_str(), 1);
  // No zones are passed, so the alias looked up at the end can only have come from the background
  // load.
  audio::bank::SoundBank loaded = audio::make_sound_bank(content::new_model_spawn_ctx(nullptr, *mounted));
  // Polls for at most 500 times 10 ms, about 5 s, so a load that hangs fails the check below and
  // does not block the test run.
  for (int i = 0; i < 500 && loaded.loading; ++i) {
    audio::collect_sound_load(loaded);
    if (loaded.loading) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::unsetenv("HARNAK_PATH");
  EXPECT_FALSE(loaded.loading);
  EXPECT_TRUE(audio::bank::sound_bank_lookup(loaded, "us_1mc_lead_taken"));
  fs::remove_all(dir);
}

// Entering a match on the sample install: the map load inserts the content,
// then the sound start decides the factions and builds the bank from the
// loaded zones, and the background load adds the localized aliases.
TEST(SampleInstallSounds, AMatchStartsTheBankFromTheLoadedContent) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tarnwick-match-sounds-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(sample_install::write_sample_install(dir));
  ::setenv("HARNAK_PATH", dir.c_str(), 1);
  ::setenv("TARNWICK_NOPREFETCH", "1", 1);
  {
    // The app lives in its own block so that it is gone before the environment variables are unset
    // and the directory it reads from is removed.
    eng::App app;
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<world::WorldPlugin>();
    audio::AudioPlugin plugin;
    plugin.silent = true;
    app.add_plugin(plugin);
    app.add_plugin<SoundEventsPlugin>();
    // The map has to be chosen before the state changes, because entering the match loads the
    // selected map.
    app.insert_resource(state::SelectedMap{sample_install::kMapKey});
    app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    app.update();
    const auto* loaded = app.world().try_resource<const content::Content>();
    ASSERT_NE(loaded, nullptr);
    const auto* factions = app.world().try_resource<const content::TeamFactions>();
    ASSERT_NE(factions, nullptr);
    // Compares with factions worked out afresh from the loaded content, so a default resource that
    // happened to be there would pass only if it were equal.
    EXPECT_EQ(*factions, content::team_factions(*loaded));
    EXPECT_EQ(factions->allies_prefix, "US");  // the sample map dresses no side
    EXPECT_EQ(factions->axis_prefix, "AB");
    const auto* b = app.world().try_resource<const audio::bank::SoundBank>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->archives, loaded->archives);
    // The localized aliases are left out here, since the background load may not have finished
    // after a single update. They are checked once it has.
    for (auto zone : {sample_install::SoundZone::Map, sample_install::SoundZone::CommonMp})
      for (const std::string& name : sample_install::sound_alias_names(zone))
        EXPECT_TRUE(audio::bank::sound_bank_lookup(*b, name)) << name;
    // The playback system collects the background load without waiting.
    for (int i = 0; i < 500 && app.world().resource<const audio::bank::SoundBank>().loading; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      app.update();
    }
    const auto& done = app.world().resource<const audio::bank::SoundBank>();
    EXPECT_FALSE(done.loading);
    for (const std::string& name : sample_install::sound_alias_names(sample_install::SoundZone::LocalizedCommonMp))
      EXPECT_TRUE(audio::bank::sound_bank_lookup(done, name)) << name;
  }
  ::unsetenv("TARNWICK_NOPREFETCH");
  ::unsetenv("HARNAK_PATH");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sound_events
