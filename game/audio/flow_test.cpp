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
#include "game/audio/events.hpp"
#include "game/audio/matchflow.hpp"
#include "game/audio/spatial.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/hq/current_map.hpp"
#include "game/movement/landed.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/startup/options.hpp"
#include "game/state/state.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/world/world.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace audio {
namespace {

// 160000 bytes of 16-bit mono at 8000 Hz last 10 seconds, longer than the one second that the
// longest of these simulated runs takes, so a sound does not end by itself in mid-test.
bank::SoundAlias long_alias(bool looping = true) {
  bank::SoundAlias a;
  a.source = bank::source::Wav{std::make_shared<const std::vector<std::uint8_t>>(
      bank::pcm_to_wav_bytes(1, 8000, 16, std::vector<std::uint8_t>(160000)))};
  a.dist_min = 100;
  a.dist_max = 4000;
  a.looping = looping;
  return a;
}

// An app with transforms, physics and audio but no game state, so nothing builds a bank and the
// tests supply the aliases themselves. Time moves only by update(), 50 ms a call, which makes
// fades and delays depend on the number of updates and not on the speed of the machine.
class AudioWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set through a free function and not through the app, so it is put to a known value before
    // the plugin is added.
    set_silent_mode(false);
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    AudioPlugin plugin;
    plugin.silent = false;
    app.add_plugin(plugin);
    // Starts empty; add() fills it. The index keeps the first non-empty group of a name, so adding
    // a name twice in one test leaves the first alias in place.
    app.world().insert_resource(bank::SoundBank{});
  }
  void add(std::string name, bank::SoundAlias a) {
    bank::extend_name_map(app.world().resource_mut<bank::SoundBank>().index, {{std::move(name), {std::move(a)}}});
  }
  Sfx& sfx() { return app.world().resource_mut<Sfx>(); }
  // Lists immediate requests first and delayed ones after them as "name@due". std::to_string
  // prints six decimals, hence "@0.450000" in the expectations.
  std::vector<std::string> requested() {
    std::vector<std::string> out;
    for (const auto& r : sfx().requests) out.push_back(r.name);
    for (const auto& d : sfx().delayed) out.push_back(d.request.name + "@" + std::to_string(d.due));
    return out;
  }
  eng::App app;
};

TEST_F(AudioWorld, WorldBetweenEarAndSoundLowersItsGain) {
  app.world().spawn(eng::Transform{}, player::MainCamera{});
  // The wall stands between the ear at the origin and the sound at z = -10. The other sound is as
  // far away at z = 10 with nothing between, so the two gains differ by the occlusion alone.
  app.world().spawn(eng::Transform::from_xyz(0, 0, -5), eng::physics::Collider{eng::physics::Shape::box({4, 4, 0.2f})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
  add("hum", long_alias());
  app.update();
  eng::Entity hidden = app.world().spawn(eng::Transform::from_xyz(0, 0, -10));
  eng::Entity open = app.world().spawn(eng::Transform::from_xyz(0, 0, 10));
  // The requests name an entity and no position, so each emitter becomes a child of that entity;
  // ChildOf tells the two apart below.
  sfx().requests.push_back({"hum", std::nullopt, hidden, 1, 1, false});
  sfx().requests.push_back({"hum", std::nullopt, open, 1, 1, false});
  for (int i = 0; i < 20; ++i) app.update();  // a second: the occlusion has eased in
  float hidden_gain = 0, open_gain = 0;
  for (auto [e, em, parent] : app.world().query<const spatial::Emitter, const eng::ChildOf>()) {
    auto p = em.params->get();
    (parent.parent == hidden ? hidden_gain : open_gain) = p[0] + p[1];
    if (parent.parent == hidden) {
      EXPECT_TRUE(em.occluded);
      EXPECT_GT(em.occlusion, 0.99f);
      EXPECT_LT(p[spatial::EarParams::LeftCutoff], 1300.0f);  // 1200 Hz at full occlusion
    } else {
      EXPECT_FALSE(em.occluded);
    }
  }
  // The ratio below divides by this gain.
  ASSERT_GT(open_gain, 0.0f);
  EXPECT_NEAR(hidden_gain / open_gain, 0.45f, 0.01f);
}

TEST_F(AudioWorld, EightOcclusionRaysAFrameVisitEverySound) {
  app.world().spawn(eng::Transform{}, player::MainCamera{});
  // The sounds stand at z = -20 with x from -10 to 9. Their lines to the ear cross the wall's
  // plane at a quarter of that, x from -2.5 to 2.25, well inside a wall this wide.
  app.world().spawn(eng::Transform::from_xyz(0, 0, -5), eng::physics::Collider{eng::physics::Shape::box({40, 4, 0.2f})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
  add("hum", long_alias());
  app.update();
  for (int i = 0; i < 20; ++i) sfx().play("hum", glm::vec3(float(i) - 10, 0, -20));
  std::vector<std::size_t> occluded;
  // Twenty sounds at eight rays a frame need three frames (8, 16, 20); six leave some slack.
  for (int frame = 0; frame < 6; ++frame) {
    app.update();
    std::size_t n = 0;
    for (auto [e, em] : app.world().query<const spatial::Emitter>()) n += em.occluded;
    occluded.push_back(n);
  }
  EXPECT_EQ(app.world().query<const spatial::Emitter>().count(), 20u);
  for (std::size_t f = 1; f < occluded.size(); ++f) {
    // The counts are unsigned, so a falling count would wrap to a huge difference and fail here as
    // well as in the next check.
    EXPECT_LE(occluded[f] - occluded[f - 1], 8u) << "frame " << f;  // eight rays a frame at most
    EXPECT_GE(occluded[f], occluded[f - 1]);
  }
  EXPECT_EQ(occluded.back(), 20u);  // and every sound had its turn
}

// Builds a weapon state by hand. A busy value above zero is what makes the state count as
// reloading in these tests.
weapons::WeaponState holding(weapons::WeaponRef w, std::uint32_t clip, std::uint32_t reserve, bool reloading = false) {
  weapons::WeaponState s;
  s.stats = std::move(w);
  s.clip = clip;
  s.reserve = reserve;
  s.busy = reloading ? 1 : 0;
  return s;
}

TEST_F(AudioWorld, ShotsAndLandingsBecomeRequests) {
  auto def = std::make_shared<weapons::WeaponStats>();
  // Only the sounds under test are named. Slot 2, the last shot heard from others, stays empty,
  // and the weapon class is left at its default, so the ejected shell is a rifle's.
  def->sounds[0] = "weap_ak_fire";
  def->sounds[1] = "weap_ak_fire_plr";
  def->sounds[3] = "weap_ak_last_plr";
  def->sounds[11] = "weap_bolt";
  def->impact_type = 1;
  def->fire_time = 0.5f;
  weapons::WeaponRef rifle = def;
  // The clip is already at 0, as it is after the last round was fired, so the last-shot sound is
  // due. The bot below has 5 rounds left and gets the normal one.
  eng::Entity me = app.world().spawn(eng::Transform{}, player::LocalPlayer{}, holding(rifle, 0, 30));
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(0, 0, -20), holding(rifle, 5, 30));
  // This entity has no Pawn component, which makes a hit on its box sound like metal.
  eng::Entity target = app.world().spawn(eng::Transform::from_xyz(5, 1, 0));
  app.world().spawn(eng::Transform::from_xyz(5, 1, 0), eng::physics::Collider{eng::physics::Shape::box({0.3f, 0.3f, 0.3f})},
                    eng::physics::CollisionLayers{0x8, 0}, combat::Hitbox{target});
  app.world().spawn(eng::Transform{}, player::MainCamera{});  // the listener, at the local player
  app.update();
  // Drops whatever the update queued, so only the direct calls below are counted.
  sfx().requests.clear();
  // The impact is the centre of the box, so the probing ray starts inside it and must still report
  // the box.
  app.world().send(weapons::ShotFired{rifle, me, {0, 1.5f, 0}, {5, 1, 0}, {0, 1, 0}, true, false});  // the practice target's box
  // Hits neither body nor world, so no impact sound follows. The path runs 40 m straight through
  // the listener, with the closest point 20 m from either end.
  app.world().send(weapons::ShotFired{rifle, bot, {0, 0, -20}, {0, 0, 20}, {0, 1, 0}, false, false});  // passes the listener
  app.world().send(movement::Landed{me, 10});
  // A fall of 3 is below the limit and must add nothing to the list.
  app.world().send(movement::Landed{bot, 3});
  // Run only the event systems: the play system would take the requests.
  events::shot_sounds(app.world());
  events::landing_sounds(app.world());
  float now = app.world().resource<eng::Time>().elapsed_secs();
  for (auto& d : sfx().delayed) d.due -= now;  // dues as delays from now
  auto names = requested();
  // The local shot gives the last-shot sound, the impact and a shell after 0.45 s. The bot's shot
  // gives its fire sound, the bolt after its fire time of 0.5 s and the whizby. The local landing
  // finds no ground, so its surface is "default".
  std::vector<std::string> want = {"weap_ak_last_plr", "bullet_small_metal", "weap_ak_fire", "step_run_plr_default",
                                   "shell_eject_rifle@0.450000", "weap_bolt@0.500000", "whizby"};
  // Equal size together with finding each wanted name rules out extra requests without fixing an
  // order.
  EXPECT_EQ(names.size(), want.size());
  for (const auto& w : want) EXPECT_NE(std::find(names.begin(), names.end(), w), names.end()) << w;
  // The bot's bullet passed through the listener: its whizby sounds 0.4064 m before the closest point.
  for (const auto& r : sfx().requests)
    if (r.name == "whizby") EXPECT_NEAR(r.position->z, -0.4064f, 1e-4f);
}

TEST_F(AudioWorld, ImpactsAndReloadsBecomeRequests) {
  app.world().spawn(eng::Transform::from_xyz(0, -1, 0), eng::physics::Collider{eng::physics::Shape::box({10, 1, 10})},
                    eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
  auto def = std::make_shared<weapons::WeaponStats>();
  def->sounds[6] = "weap_ak_reload";
  weapons::WeaponRef rifle = def;
  // Both pawns are in the middle of a reload, but reload_sounds leaves out the local player, so
  // one reload sound is expected and not two.
  eng::Entity bot = app.world().spawn(eng::Transform::from_xyz(3, 0, 0), holding(rifle, 0, 30, true));
  app.world().spawn(eng::Transform{}, player::LocalPlayer{}, holding(rifle, 0, 30, true));  // its own sounds
  app.update();
  sfx().requests.clear();
  struct Case {
    int type, kind;
    const char* alias;
  };
  // Type 2 and the unlisted type 7 both fall to "bullet_large", and kinds 4 and 9 both to "metal".
  // Only the first case, kind 2, asks the surface probe.
  const Case cases[] = {{1, 2, "bullet_small_default"}, {3, 0, "bullet_ap_flesh"}, {4, 3, "bulletspray_small_flesh"},
                        {2, 4, "bullet_large_metal"}, {7, 9, "bullet_large_metal"}};
  for (const Case& c : cases) app.world().send(fx::BulletImpact{{0, 2, 0}, {0, 0, 0}, c.type, c.kind});
  events::bullet_impact_sounds(app.world());
  events::reload_sounds(app.world());
  events::reload_sounds(app.world());  // once per reload
  auto names = requested();
  std::vector<std::string> want;
  for (const Case& c : cases) want.push_back(c.alias);
  want.push_back("weap_ak_reload");
  // Order counts here: the impacts in the order they were sent, then the reload, a single time in
  // spite of the two calls.
  EXPECT_EQ(names, want);
  // A new reload after the timer ran out sounds again.
  sfx().requests.clear();
  // The run with busy at 0 is needed: it is where the system forgets the bot. Going straight on to
  // another reload would look like the old one continuing.
  app.world().get_mut<weapons::WeaponState>(bot)->busy = 0;
  events::reload_sounds(app.world());
  app.world().get_mut<weapons::WeaponState>(bot)->busy = 1;
  events::reload_sounds(app.world());
  EXPECT_EQ(requested(), std::vector<std::string>{"weap_ak_reload"});
}

TEST(AudioEvents, LandingWords) {
  // The limits are tried at their edges: exactly 4 is still silent and exactly 12 is already
  // "land".
  EXPECT_EQ(events::landing_word(4, false), std::nullopt);
  EXPECT_EQ(events::landing_word(6, false), "step_walk");
  EXPECT_EQ(events::landing_word(10, true), "qstep_run");
  EXPECT_EQ(events::landing_word(12, false), "land");
  EXPECT_EQ(events::bullet_class(4), "bulletspray_small");
  EXPECT_EQ(events::bullet_class(9), "bullet_large");
}

TEST(Ambience, EmittersAndTrackGoWithTheMatch) {
  set_silent_mode(false);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  AudioPlugin plugin;
  plugin.silent = false;
  app.add_plugin(plugin);
  // The map name has to match the two script paths below, as the ambience is looked up from it.
  hq::set_current_map("mp_ambience");
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  drelk::Zone* zone = &zones->front();
  // The level script names the track, which plays flat; the effects script places one emitter with
  // its origin and alias. So a running match should hold one sound of each kind.
  std::string level = "main() { ambientPlay(\"amb_track\"); }";
  std::string fx = "ent = x;\n ent.v[ \"origin\" ] = ( 10, 20, 30 );\n ent.v[ \"soundalias\" ] = \"emt_hum\";\n";
  zone->assets.push_back({31, drelk::RawFileAsset{"maps/mp/mp_ambience.lsc", {level.begin(), level.end()}}});
  zone->assets.push_back({31, drelk::RawFileAsset{"maps/createfx/mp_ambience_fx.lsc", {fx.begin(), fx.end()}}});
  app.world().insert_resource(content::new_model_spawn_ctx(zones, nullptr));
  // Has to run after the match has started, because the start replaces the bank and aliases added
  // earlier would go with it. The updates then give the waiting sounds time to find their aliases
  // and start.
  auto with_bank = [&] {  // the match start made a bank from the zones: give it the aliases
    bank::extend_name_map(app.world().resource_mut<bank::SoundBank>().index,
                          {{"amb_track", {long_alias()}}, {"emt_hum", {long_alias()}}});
    for (int i = 0; i < 3; ++i) app.update();
  };
  // The state is only requested here; the updates carry out the change and the work that hangs on
  // it.
  auto go = [&](GameState s) {
    app.world().resource_mut<eng::NextState<GameState>>().set(s);
    for (int i = 0; i < 3; ++i) app.update();
  };
  auto count = [&] {
    return std::pair{app.world().query<const matchflow::AmbientTrack>().count(),
                     app.world().query<const matchflow::AmbientEmitterSound>().count()};
  };
  // The second match shows that leaving cleared everything and that entering starts the ambience
  // again, with neither doubled nor missing sounds.
  for (int match = 0; match < 2; ++match) {
    go(GameState::InGame);
    with_bank();
    EXPECT_EQ(count(), (std::pair<std::size_t, std::size_t>{1, 1})) << "match " << match;
    // The emitter's sound is spatial and the track is flat, so each query should find exactly one.
    EXPECT_EQ(app.world().query<const spatial::Emitter>().count(), 1u);
    EXPECT_EQ(app.world().query<const FlatSound>().count(), 1u);
    go(GameState::Frontend);
    EXPECT_EQ(count(), (std::pair<std::size_t, std::size_t>{0, 0})) << "match " << match;
    EXPECT_EQ(app.world().query<const spatial::Emitter>().count(), 0u);
  }
}

TEST(SampleInstallSounds, TheBankStartsFromIt) {
  namespace fs = std::filesystem;
  // The process id keeps test runs side by side out of each other's files, and the removal clears
  // what an earlier run with the same id left behind.
  fs::path dir = fs::temp_directory_path() / ("tarnwick-sounds-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(sample_install::write_sample_install(dir));
  auto map = common_zone::read_base_zone(dir, sample_install::kMapKey);
  auto common = common_zone::read_base_zone(dir, "common_mp");
  auto localized = common_zone::read_base_zone(dir, "localized_common_mp");
  ASSERT_TRUE(map && common && localized) << (map ? common ? localized.error() : common.error() : map.error()).to_string();
  std::vector<fs::path> archives = {dir / "main" / sample_install::kArchiveName};
  auto mounted = drelk::qzd_mount_archives(archives);
  ASSERT_TRUE(mounted);
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*map));
  zones->push_back(std::move(*common));
  // Built with false, without the background load; the localized zone's aliases are added by hand
  // on the next line. That keeps this half of the test free of threads.
  bank::SoundBank b = make_sound_bank(content::new_model_spawn_ctx(zones, *mounted), false);
  bank::extend_name_map(b.index, bank::zone_sound_alias_groups(*localized));
  eng::Assets<eng::audio::AudioSource> assets;
  for (auto zone : {sample_install::SoundZone::Map, sample_install::SoundZone::CommonMp,
                    sample_install::SoundZone::LocalizedCommonMp})
    for (const std::string& name : sample_install::sound_alias_names(zone)) {
      // Adds the alias name to a failure message, since the loop runs the same checks for many
      // names.
      SCOPED_TRACE(name);
      ASSERT_TRUE(bank::sound_bank_lookup(b, name));
      const auto& variants = *b.index.at(bank::lower_ascii(name));
      // Goes the whole way for every name: alias, source, archive file, cached asset, decoded
      // samples. An alias that merely exists in the index would not prove that its file is in the
      // archive and decodes.
      auto playable = bank::sound_bank_load_alias(b.cache, variants.front().source, b.archives.get(), assets);
      ASSERT_TRUE(playable);
      auto pcm = eng::audio::decode_all(assets.get(*playable)->bytes);
      ASSERT_TRUE(pcm) << pcm.error().to_string();
      EXPECT_GT(pcm->frames(), 0u);
    }

  // The background load reads "localized_common_mp" from the install.
  ::setenv("HARNAK_PATH", dir.c_str(), 1);
  // No zones are passed, so the name looked up at the end can only have come from the background
  // load. HARNAK_PATH stays set until the wait is over, as the load finds the install through it.
  bank::SoundBank loaded = make_sound_bank(content::new_model_spawn_ctx(nullptr, *mounted));
  // Waits at most about 5 seconds. The result enters the index only through collect_sound_load,
  // which is also what clears `loading`, so waiting without calling it would not end early.
  for (int i = 0; i < 500 && loaded.loading; ++i) {
    collect_sound_load(loaded);
    if (loaded.loading) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::unsetenv("HARNAK_PATH");
  EXPECT_FALSE(loaded.loading);
  EXPECT_TRUE(bank::sound_bank_lookup(loaded, "us_1mc_lead_taken"));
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
    // The app lives in its own block so that it is gone before the variables are unset and the
    // directory is removed. Destroying the bank waits for a load thread still running, which may
    // be reading those files.
    eng::App app;
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<world::WorldPlugin>();
    AudioPlugin plugin;
    // Nothing needs to be heard here; the bank has to be built and completed in silent mode as
    // well.
    plugin.silent = true;
    app.add_plugin(plugin);
    app.insert_resource(startup::SelectedMap{sample_install::kMapKey});
    app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    // A single update has to cover the whole chain: the state change, the map load, the factions
    // and the bank. The checks below depend on that order, as the bank takes its zones and
    // archives from the loaded content.
    app.update();
    const auto* loaded = app.world().try_resource<const content::Content>();
    ASSERT_NE(loaded, nullptr);
    const auto* factions = app.world().try_resource<const content::TeamFactions>();
    ASSERT_NE(factions, nullptr);
    EXPECT_EQ(*factions, content::team_factions(*loaded));
    EXPECT_EQ(factions->allies_prefix, "US");  // the sample map dresses no side
    EXPECT_EQ(factions->axis_prefix, "AB");
    const auto* b = app.world().try_resource<const bank::SoundBank>();
    ASSERT_NE(b, nullptr);
    // Compares pointers: the bank shares the mounted archives with the content and does not mount
    // its own.
    EXPECT_EQ(b->archives, loaded->archives);
    // The localized names are left out here because they depend on the background load, which may
    // not have finished yet.
    for (auto zone : {sample_install::SoundZone::Map, sample_install::SoundZone::CommonMp})
      for (const std::string& name : sample_install::sound_alias_names(zone))
        EXPECT_TRUE(bank::sound_bank_lookup(*b, name)) << name;
    // The playback system collects the background load without waiting.
    for (int i = 0; i < 500 && app.world().resource<const bank::SoundBank>().loading; ++i) {
      // The pause gives the load thread time, and the update lets the playback system fetch the
      // result; 500 rounds bound the wait at roughly 5 seconds plus the updates.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      app.update();
    }
    const auto& done = app.world().resource<const bank::SoundBank>();
    EXPECT_FALSE(done.loading);
    for (const std::string& name : sample_install::sound_alias_names(sample_install::SoundZone::LocalizedCommonMp))
      EXPECT_TRUE(bank::sound_bank_lookup(done, name)) << name;
  }
  ::unsetenv("TARNWICK_NOPREFETCH");
  ::unsetenv("HARNAK_PATH");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace audio
