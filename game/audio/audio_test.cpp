/*
 * Checks the audio code from plain functions up to whole apps. Some tests feed numbers or script
 * text straight to a function and compare the result. The PlayApp tests queue requests on Sfx,
 * step the app by a fixed 50 ms and count the player entities that appear. Updates stand in for
 * time here, so a test that gains or loses an update also moves its clock. The current map and the
 * quiet-run flag are reached without a world, so they outlive the app of the test that sets them.
 */
#include "game/audio/audio.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/sound_events/matchflow.hpp"
#include "game/audio/spatial.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/tune/store.hpp"
#include "game/weather/sound.hpp"
#include "testing/log_capture.hpp"

namespace audio {
namespace {

using bank::SoundAlias;

// Distances are in units of 0.0254 m while positions in the world are in metres, so the default
// range of 100 to 1000 is 2.54 m to 25.4 m. The samples are all zero and give only a length:
// 160000 bytes of mono 16-bit sound at 8000 Hz last 160000 / 16000 = 10 s.
SoundAlias wav_alias(float dist_min = 100, float dist_max = 1000) {
  SoundAlias a;
  a.source = bank::source::Wav{std::make_shared<const std::vector<std::uint8_t>>(
      bank::pcm_to_wav_bytes(1, 8000, 16, std::vector<std::uint8_t>(160000)))};  // 10 s
  a.dist_min = dist_min;
  a.dist_max = dist_max;
  return a;
}

// Gain falls from 1 at dist_min to 0 at dist_max. Ten metres are 393.7 units, (393.7 - 100) / 900
// = 0.326 of the way, which leaves 0.674.
TEST(SpatialMath, DistanceGain) {
  SoundAlias a = wav_alias(100, 1000);
  EXPECT_NEAR(spatial::distance_gain(a, 10.0f / 0.0254f), 0.674f, 0.001f);
  EXPECT_EQ(spatial::distance_gain(a, 50), 1.0f);
  EXPECT_EQ(spatial::distance_gain(a, 1100), 0.0f);
  // Knots pair a fraction of the way with a gain and replace the straight line. A quarter of the
  // way lies halfway between the first two knots: 1 - 0.5 × 0.8 = 0.6.
  a.falloff = {{0, 1}, {0.5f, 0.2f}, {1, 0}};
  EXPECT_NEAR(spatial::distance_gain(a, 100 + 900 * 0.25f), 0.6f, 1e-4f);
  EXPECT_EQ(spatial::distance_gain(wav_alias(500, 500), 600), 0.0f);
}

// Slots 0 and 1 are the left and right gains, 2 and 3 the delays in seconds, and 4 and 5 another
// pair, one for each ear. Directions are relative to the listener: -z is ahead, +x right and +z
// behind.
TEST(SpatialMath, EarParamsBySide) {
  auto ahead = spatial::ear_params({0, 0, -1}, 100, 1, 1, 0, false);
  EXPECT_FLOAT_EQ(ahead[0], ahead[1]);
  EXPECT_EQ(ahead[2], 0.0f);
  EXPECT_EQ(ahead[4], ahead[5]);
  // A source on the right reaches the left ear weaker and about 0.63 ms later, some 5 samples at
  // 8000 Hz.
  auto right = spatial::ear_params({1, 0, 0}, 40, 1, 1, 0, false);
  EXPECT_NEAR(right[0], 0.1995f, 1e-4f);
  EXPECT_NEAR(right[1], 1.3868f, 1e-4f);
  EXPECT_NEAR(right[2], 0.00063f, 1e-7f);
  auto far = spatial::ear_params({0, 0, -1}, 1500, 1, 1, 0, false);
  EXPECT_NEAR(far[4], 10000, 1);
  auto hidden = spatial::ear_params({0, 0, -1}, 10, 1, 1, 1, false);
  EXPECT_LE(hidden[4], 1200);
  EXPECT_NEAR(hidden[0], 0.45f, 1e-5f);
  auto behind = spatial::ear_params({0, 0, 1}, 40, 1, 1, 0, false);
  EXPECT_NEAR(behind[6], 0.45f, 1e-6f);
  auto silent = spatial::ear_params({1, 0, 0}, 40, 1, 1, 0, true);
  EXPECT_EQ(silent[0] + silent[1], 0.0f);
}

TEST(Spatializer, GainsAndDelayPerEar) {
  struct Ones : eng::audio::SampleSource {
    std::size_t left = 4000;
    std::uint16_t channels() const override { return 1; }
    std::uint32_t sample_rate() const override { return 8000; }
    base::Result<std::size_t> read(std::span<float> out) override {
      std::size_t n = std::min(out.size(), left);
      std::fill_n(out.begin(), n, 1.0f);
      left -= n;
      return n;
    }
  };
  auto params = std::make_shared<spatial::EarParams>();
  params->set({0.5f, 1.0f, 100.0f / 8000, 0.0f, 20000, 20000, 0});
  spatial::Spatializer s(std::make_unique<Ones>(), params);
  std::vector<float> out(2 * 4000);
  // The buffer holds 8000 floats and the result is 4000, so read counts frames of two samples
  // here. Frame n has its left sample at 2n and its right one at 2n + 1.
  ASSERT_EQ(*s.read(out), 4000u);
  EXPECT_EQ(out[2 * 50], 0.0f);                 // the left ear is 100 samples (capped at 126) late
  EXPECT_NEAR(out[2 * 50 + 1], 1.0f, 0.01f);
  EXPECT_NEAR(out[2 * 3000], 0.5f, 0.01f);
  // The stream ends with its source: the last 100 samples still held back for the left ear do not
  // make extra frames.
  EXPECT_EQ(*s.read(out), 0u);
}

class PlayApp : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.add_plugin<eng::TransformPlugin>();
    AudioPlugin plugin;
    // Set outright, because an empty value would leave the choice to the environment's test
    // switch.
    plugin.silent = false;
    app.add_plugin(plugin);
    bank::SoundBank b;
    app.world().insert_resource(std::move(b));
  }
  void add(std::string name, SoundAlias a) {
    // The name goes into the index as it is while lookups are lower-cased, so it has to be lower
    // case. A name added twice keeps its first alias.
    bank::extend_name_map(app.world().resource_mut<bank::SoundBank>().index, {{name, {std::move(a)}}});
  }
  Sfx& sfx() { return app.world().resource_mut<Sfx>(); }
  std::size_t flat() { return app.world().query<const FlatSound>().count(); }
  std::size_t placed() { return app.world().query<const spatial::Emitter>().count(); }
  eng::App app;
};

TEST_F(PlayApp, RequestsBecomeFlatOrPlacedSounds) {
  eng::Entity cam = app.world().spawn(eng::Transform{}, player::MainCamera{});
  add("near", wav_alias());
  SoundAlias loop = wav_alias();
  loop.looping = true;
  add("loop", loop);
  app.update();  // the camera gets its listener and ear
  ASSERT_TRUE(app.world().has<Ear>(cam));
  ASSERT_TRUE(app.world().has<eng::audio::SpatialListener>(cam));
  sfx().play("NEAR");                          // nothing given: flat
  sfx().play("near", glm::vec3(0, 0, -10));     // 10 m: placed
  sfx().play("near", glm::vec3(0, 0, -30));     // beyond dist_max: dropped
  // The holder stands at the same 30 m (1181 units, past the 1000 of dist_max), so the looping
  // alias and the entity are what set this request apart from the dropped one.
  eng::Entity holder = app.world().spawn(eng::Transform::from_xyz(0, 0, -30));
  sfx().requests.push_back({"loop", std::nullopt, holder, 1, 1, false});  // looping on an entity: started anyway
  sfx().play("missing");
  app.update();
  EXPECT_EQ(flat(), 1u);
  EXPECT_EQ(placed(), 2u);
  EXPECT_TRUE(sfx().requests.empty());
}

// A request asked to loop repeats though its alias does not, flat or placed
// on an entity: its player is not despawned at the sound's end.
TEST_F(PlayApp, ALoopedRequestRepeatsWhateverItsAlias) {
  app.world().spawn(eng::Transform{}, player::MainCamera{});
  add("once", wav_alias());
  app.update();
  const eng::Entity holder = app.world().spawn(eng::Transform::from_xyz(0, 0, -10));
  for (const bool loop : {false, true}) {
    SfxRequest flat_request{"once", std::nullopt, std::nullopt, 1, 1, false};
    SfxRequest placed_request{"once", std::nullopt, holder, 1, 1, false};
    flat_request.loop = placed_request.loop = loop;
    sfx().requests = {flat_request, placed_request};
    app.update();
    std::size_t despawning = 0, kept = 0;
    for (auto [e, ps] : app.world().query<const eng::audio::PlaybackSettings>())
      (ps.mode == eng::audio::PlaybackMode::Despawn ? despawning : kept) += 1;
    EXPECT_EQ(kept, loop ? 2u : 0u) << loop;
    for (auto [e, ps] : app.world().query<const eng::audio::PlaybackSettings>()) app.world().commands().despawn(e);
    app.world().apply_commands();
  }
}

// An alias that names itself as its secondary would go on for ever. The cut comes after two steps:
// the requested sound, its secondary and that one's secondary make 3, all started in one update.
TEST_F(PlayApp, SecondaryChainsStopAfterTwoSteps) {
  SoundAlias self = wav_alias();
  self.secondary = "echo";
  add("echo", self);
  sfx().play("echo");
  app.update();
  EXPECT_EQ(flat(), 3u);
}

TEST_F(PlayApp, DelayedRequestsWaitForTheirTime) {
  add("later", wav_alias());
  // Due at clock time 0 + 0.12. One 50 ms step is too early; after four the clock is at 0.15 at
  // least, even if the first step counts as zero.
  sfx().play_after("later", std::nullopt, 0.0f, 0.12f);
  app.update();
  EXPECT_EQ(flat(), 0u);
  EXPECT_EQ(sfx().delayed.size(), 1u);
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(flat(), 1u);
  EXPECT_TRUE(sfx().delayed.empty());
}

TEST_F(PlayApp, MasterSoundsDuckSlaves) {
  SoundAlias m = wav_alias();
  m.master = true;
  m.looping = true;
  SoundAlias s = wav_alias();
  s.looping = true;
  // Fully ducked, this slave would play at 0.2 of its volume. At a ducking of 0.5 it plays at 1 -
  // 0.5 × (1 - 0.2) = 0.6 of it, the factor checked at the end.
  s.slave_percentage = 0.2f;
  add("master", m);
  add("slave", s);
  sfx().play("slave");
  app.update();
  float start = 0;
  for (auto [e, slave] : app.world().query<const Slave>()) start = slave.volume;
  sfx().play("master");
  for (int i = 0; i < 5; ++i) app.update();  // 0.25 s with the master playing
  EXPECT_NEAR(app.world().resource<const Ducking>().value, 0.5f, 1e-4f);
  for (auto [e, slave, sink] : app.world().query<const Slave, const eng::audio::AudioSink>())
    EXPECT_NEAR(sink.volume, start * 0.6f, 1e-4f);
}

TEST(Categories, ByName) {
  struct Case {
    const char* name;
    SoundCategory category;
  };
  for (Case c : {Case{"US_1mc_lead_taken", SoundCategory::Voice}, Case{"x_mp_stm_enemydown", SoundCategory::Voice},
                 Case{"mus_intro", SoundCategory::Music}, Case{"ambient_music_loop", SoundCategory::Music},
                 Case{"mp_victory_usa", SoundCategory::Music}, Case{"weap_fire", SoundCategory::Effects}})
    EXPECT_EQ(sound_category_of(c.name), c.category) << c.name;
}

// An optional game whose sounds cannot be read costs only its groups, with
// one warning that names the game.
TEST(BackgroundLoad, OptionalGamesJoinOrWarn) {
  testing::LogCapture log;
  bank::SoundAliasGroups groups{{"weap_fire", {wav_alias()}}};
  append_optional_sounds(groups, "Sorrel", base::fail("tables broken"));
  append_optional_sounds(groups, "Ostvald", bank::SoundAliasGroups{{"ulkor/shot", {wav_alias()}}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].name, "ulkor/shot");
  EXPECT_EQ(log.matching("audio: no Sorrel sounds: tables broken").size(), 1u);
  EXPECT_TRUE(log.matching("audio: no Ostvald sounds").empty());
}

// The setting is a percentage: 80 writes 0.8. An empty result means that the level is left alone,
// which differs from 0.0, a level that is written.
TEST(MasterVolume, FollowsFocusAndSettings) {
  MasterState st = MasterState::NotSet;
  EXPECT_EQ(master_volume_step(st, true, true, 80, false), 0.8f);   // the first run always writes
  EXPECT_EQ(master_volume_step(st, true, true, 80, false), std::nullopt);
  EXPECT_EQ(master_volume_step(st, true, false, 80, false), 0.0f);  // focus lost
  EXPECT_EQ(master_volume_step(st, true, true, 80, false), 0.8f);   // regained
  // The state stays audible here, so it is the settings_changed flag that brings out a new level.
  EXPECT_EQ(master_volume_step(st, true, true, 40, true), 0.4f);    // the setting changed
  MasterState off = MasterState::NotSet;
  master_volume_step(off, false, true, 80, false);
  EXPECT_EQ(master_volume_step(off, false, false, 80, false), std::nullopt);
}

TEST(SilentMode, OpensNoDeviceAndExpiresSounds) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin<eng::TransformPlugin>();
  AudioPlugin plugin;
  plugin.silent = true;
  app.add_plugin(plugin);
  EXPECT_TRUE(output_silent(app.world()));
  EXPECT_TRUE(app.world().resource<const eng::audio::AudioOutput>().output->is_silent());
  bank::SoundBank b;
  SoundAlias a = wav_alias();
  // 20 s is far longer than the 3.6 s this test runs, so the sound's disappearance comes from the
  // silent mode's limit and not from its own end. The 26 updates before the first count make 2.6
  // s.
  a.source = bank::source::Wav{std::make_shared<const std::vector<std::uint8_t>>(
      bank::pcm_to_wav_bytes(1, 8000, 16, std::vector<std::uint8_t>(16000 * 20)))};  // 20 s
  bank::extend_name_map(b.index, {{"long", {a}}});
  app.world().insert_resource(std::move(b));
  app.world().resource_mut<Sfx>().play("long");
  app.update();
  ASSERT_EQ(app.world().query<const FlatSound>().count(), 1u);
  for (auto [e, sink] : app.world().query<const eng::audio::AudioSink>()) EXPECT_EQ(sink.volume, 0.0f);
  for (int i = 0; i < 25; ++i) app.update();
  EXPECT_EQ(app.world().query<const FlatSound>().count(), 1u);
  for (int i = 0; i < 10; ++i) app.update();  // past 3 s
  EXPECT_EQ(app.world().query<const FlatSound>().count(), 0u);
  EXPECT_TRUE(state::quiet_test_run().load());
  // The flag is not part of an app; left set, it would reach the loud app below and tests that run
  // afterwards.
  state::quiet_test_run().store(false);

  // A later app of the same process with sound plays out loud: the silence
  // was the first app's own.
  eng::App loud;
  loud.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  loud.add_plugin<eng::TransformPlugin>();
  AudioPlugin loud_plugin;
  loud_plugin.silent = false;
  loud.add_plugin(loud_plugin);
  EXPECT_FALSE(output_silent(loud.world()));
  bank::SoundBank lb;
  bank::extend_name_map(lb.index, {{"long", {a}}});
  loud.world().insert_resource(std::move(lb));
  loud.world().resource_mut<Sfx>().play("long");
  loud.update();
  ASSERT_EQ(loud.world().query<const FlatSound>().count(), 1u);
  for (auto [e, sink] : loud.world().query<const eng::audio::AudioSink>()) EXPECT_GT(sink.volume, 0.0f);
  EXPECT_TRUE(app.world().resource<const eng::audio::AudioOutput>().output->is_silent());
}

TEST(RainBeds, OnePairAtMostAndLevelsEase) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin<eng::TransformPlugin>();
  // No audio plugin is added, so nothing drains Sfx and the two queued requests, one for each bed,
  // can be counted.
  app.init_resource<Sfx>();
  app.init_resource<Mixer>();
  app.insert_resource(weather::Storm{.rain = 1.0f, .strike = std::nullopt});
  app.add_systems(eng::Update, weather::sound::update_rain_beds);
  app.world().spawn(eng::Transform{}, player::MainCamera{});
  auto beds = [&] { return app.world().query<const weather::sound::Bed>().count(); };
  app.update();
  EXPECT_EQ(beds(), 2u);
  EXPECT_EQ(app.world().resource<const Sfx>().requests.size(), 2u);
  state::set_current_map("mp_second");
  app.update();
  EXPECT_EQ(beds(), 2u);  // the previous map's pair went
  // The frame that spawns the new pair does not ease it, so ten steps of 100 ms make 1 s: outdoors
  // 1 - exp(-1 / 0.6) = 0.811 under the open sky, indoors 0.
  for (int i = 0; i < 10; ++i) app.update();
  for (auto [e, bed] : app.world().query<const weather::sound::Bed>())
    EXPECT_NEAR(bed.level, bed.outdoor ? 1.0f - std::exp(-1.0f / 0.6f) : 0.0f, 1e-3f);
}

TEST(RainBeds, OpenFractionUnderARoof) {
  weather::occlusion::RainMap roof;
  for (int z = -8; z <= 8; ++z)
    for (int x = -8; x <= 8; ++x)
      roof.store(x, z, 3.0f);
  EXPECT_EQ(weather::sound::open_fraction(&roof, {0, 0, 0}), 0.0f);
  EXPECT_EQ(weather::sound::open_fraction(&roof, {0, 5, 0}), 1.0f);
  EXPECT_EQ(weather::sound::open_fraction(nullptr, {0, 0, 0}), 1.0f);
  // Cells share slots, so a stored height counts only if it belongs to the cell asked for.
  weather::occlusion::RainMap other;
  other.store(128, 0, 3.0f);  // another cell of the same slot
  EXPECT_EQ(weather::sound::open_fraction(&other, {0, 0, 0}), 1.0f);
  EXPECT_NEAR(weather::sound::bed_level_step(0, 2.0f, 1, true, 1000), 1.6f, 1e-4f);
}

TEST(MatchFlow, ScriptParsers) {
  EXPECT_EQ(sound_events::matchflow::ambient_alias_in("main() { ambientPlay(\"ambient_backlot\"); }"), "ambient_backlot");
  EXPECT_EQ(sound_events::matchflow::ambient_alias_in("ambientPlay(\"cut"), "cut");
  EXPECT_EQ(sound_events::matchflow::ambient_alias_in("ambientplay(\"x\")"), std::nullopt);
  // Three emitters, of which one is whole: the second has two coordinates and the third an empty
  // alias, and both are left out.
  std::string fx =
      "header\nent = createLoopSound();\n ent.v[ \"origin\" ] = ( 100, 200.5, -3 );\n ent.v[ \"soundalias\" ] = "
      "\"emt_wind\";\n"
      "ent = createLoopSound();\n ent.v[ \"origin\" ] = ( 1, 2 );\n ent.v[ \"soundalias\" ] = \"emt_two\";\n"
      "ent = createLoopSound();\n ent.v[ \"origin\" ] = ( 1, 2, 3 );\n ent.v[ \"soundalias\" ] = \"\";\n";
  auto list = sound_events::matchflow::parse_ambient_emitters(fx);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (sound_events::matchflow::AmbientEmitter{{100, 200.5f, -3}, "emt_wind"}));
}

TEST(MatchFlow, LeadCalls) {
  sound_events::matchflow::LeadState st;
  EXPECT_EQ(sound_events::matchflow::lead_call(st, 10, 12, false, 0), std::nullopt);  // the first frame only records
  EXPECT_EQ(sound_events::matchflow::lead_call(st, 13, 12, false, 20), "lead_taken");
  EXPECT_EQ(sound_events::matchflow::lead_call(st, 13, 13, false, 25), std::nullopt);  // within 8 s
  EXPECT_EQ(sound_events::matchflow::lead_call(st, 13, 14, false, 40), std::nullopt);  // from level, not ahead
  sound_events::matchflow::LeadState b;
  sound_events::matchflow::lead_call(b, 20, 19, false, 0);
  EXPECT_EQ(sound_events::matchflow::lead_call(b, 20, 20, false, 10), "tied");
  EXPECT_EQ(sound_events::matchflow::lead_call(b, 20, 21, false, 12), std::nullopt);
  sound_events::matchflow::TimeState t;
  t.previous = 61;
  // 600 - 540.5 leaves 59.5 s, so the minute is crossed coming from 61. previous is set back
  // before the second call to repeat the crossing with the other flag on.
  EXPECT_TRUE(sound_events::matchflow::time_calls(t, 600, 540.5f, true, false, false).running_out_winning);
  t.previous = 61;
  EXPECT_FALSE(sound_events::matchflow::time_calls(t, 600, 540.5f, true, true, false).running_out_winning);
  t.previous = 10.5f;
  // From 10.5 to 9.8 s left passes the 10; from 9.8 to 9.6 no whole second is passed and no count
  // is due.
  EXPECT_TRUE(sound_events::matchflow::time_calls(t, 600, 590.2f, false, false, false).countdown);
  EXPECT_FALSE(sound_events::matchflow::time_calls(t, 600, 590.4f, false, false, false).countdown);
}

}  // namespace
}  // namespace audio
