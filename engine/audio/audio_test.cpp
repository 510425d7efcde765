/*
 * Runs the plugin inside an App, mostly on the loopback device, where a test pulls the mix out
 * itself instead of waiting for real playback. The usual path is to spawn players, call app.update
 * so that the PostUpdate systems start or change voices, then render a stretch and compare channel
 * levels. Levels are judged as ratios or with tolerances, not sample by sample. Two tests do
 * without the fixture: one calls ear_gains directly, the other uses the silent output.
 */
#include "engine/audio/audio.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "testing/audio/writers.hpp"

namespace eng::audio {
namespace {

namespace ta = testing::audio;
// Shared by the test tones and the loopback output, so the sounds need no rate conversion.
constexpr std::uint32_t kRate = 48000;

class AudioApp : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    // Spatial sounds and the listener read GlobalTransform, which has to be propagated from
    // Transform before the audio systems run.
    app.add_plugin<TransformPlugin>();
    AudioPlugin plugin;
    plugin.device = AudioPlugin::Device::Loopback;
    plugin.loopback_rate = kRate;
    app.add_plugin(plugin);
  }
  World& w() { return app.world(); }
  Output& out() { return *w().resource<const AudioOutput>().output; }
  // Builds a WAV file in memory and adds it straight to the assets, so it is ready at the first
  // update without an AssetServer.
  Handle<AudioSource> tone(float seconds) {
    return w().resource_mut<Assets<AudioSource>>().add(
        AudioSource::from(ta::wav(1, kRate, ta::tone(1, kRate, 440.0f, seconds, 0.5f))));
  }
  // Renders `seconds` and gives the RMS of each channel.
  std::pair<float, float> listen(float seconds) {
    // Two interleaved channels: 0.3 seconds is 14400 frames, or 28800 floats.
    std::vector<float> mix(std::size_t(seconds * kRate) * 2);
    out().render(mix);
    double l = 0, r = 0;
    std::size_t n = mix.size() / 2;
    // The first quarter is left out so that a level still settling does not weigh on the result.
    // Of 14400 frames, 3600 are skipped and the mean is taken over the other 10800.
    for (std::size_t f = n / 4; f < n; ++f) {
      l += double(mix[2 * f]) * mix[2 * f];
      r += double(mix[2 * f + 1]) * mix[2 * f + 1];
    }
    return {float(std::sqrt(l / double(n - n / 4))), float(std::sqrt(r / double(n - n / 4)))};
  }
  App app;
};

TEST_F(AudioApp, SpatialSourceLeftOfTheListenerIsLouderOnTheLeft) {
  w().spawn(Transform{}, SpatialListener{});
  // Three units to the left, ear_gains yields √2 / 9, about 0.157, on the left and nothing on the
  // right, which leaves the factor of four below plenty of room.
  w().spawn(AudioPlayer<>{tone(2.0f)}, PlaybackSettings::loop().with_spatial(true), Transform::from_xyz(-3, 0, 0));
  app.update();
  app.update();
  auto [l, r] = listen(0.3f);
  EXPECT_GT(l, 0.01f);
  EXPECT_GT(l, 4.0f * r);
}

TEST_F(AudioApp, ListenerTurnedRoundHearsItOnTheOtherSide) {
  // Half a turn about y carries the left ear from x = -0.125 to +0.125, so the emitter at x = -3
  // is now on the right ear's side.
  w().spawn(Transform::from_rotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0))), SpatialListener{});
  w().spawn(AudioPlayer<>{tone(2.0f)}, PlaybackSettings::loop().with_spatial(true), Transform::from_xyz(-3, 0, 0));
  app.update();
  app.update();
  auto [l, r] = listen(0.3f);
  EXPECT_GT(r, 4.0f * l);
}

TEST_F(AudioApp, DistanceLowersTheLevel) {
  Entity listener = w().spawn(Transform{}, SpatialListener{});
  (void)listener;
  Entity src = w().spawn(AudioPlayer<>{tone(3.0f)}, PlaybackSettings::loop().with_spatial(true), Transform::from_xyz(0, 0, -2));
  app.update();
  app.update();
  listen(0.2f);  // queued audio of the first frames drains
  auto near = listen(0.3f);
  // Going from 2 to 8 units takes the gain from 1/4 to 1/64. One update is enough, since
  // propagation runs before the ear gains are computed.
  w().get_mut<Transform>(src)->translation = {0, 0, -8};
  app.update();
  // Drained again, so that audio queued with the old gain stays out of the second reading.
  listen(0.2f);
  auto far = listen(0.3f);
  EXPECT_NEAR(near.first, near.second, 0.01f);  // straight ahead: the same in both ears
  // Inverse square: four times the distance, a sixteenth of the level.
  EXPECT_NEAR(far.first / near.first, 1.0f / 16.0f, 0.01f);
}

TEST(EarGains, FollowDistanceAndSide) {
  glm::vec3 l{-0.125f, 0, 0}, r{0.125f, 0, 0};
  struct Case {
    glm::vec3 at;
    float scale, left, right;
  };
  // Scale applies before the distance curve: two units count as one at scale 0.5, giving full
  // gain, and as four at scale 2, giving 1/16.
  const Case cases[] = {
      {{0, 0, -0.5f}, 1, 1, 1},                       // within one unit: full, centred
      {{0, 0, -2}, 1, 0.25f, 0.25f},                  // inverse square
      {{0, 0, 2}, 1, 0.25f, 0.25f},                   // behind sounds like ahead
      {{-4, 0, 0}, 1, std::sqrt(2.0f) / 16, 0.0f},    // straight left
      {{4, 0, 0}, 1, 0.0f, std::sqrt(2.0f) / 16},     // straight right
      {{0, 0, -2}, 0.5f, 1, 1},                       // scaled down to one unit
      {{0, 0, -2}, 2, 1.0f / 16, 1.0f / 16},
  };
  for (const Case& c : cases) {
    EarGains g = ear_gains(c.at, l, r, c.scale);
    EXPECT_NEAR(g.left, c.left, 1e-3f) << c.at.x << " " << c.at.z << " " << c.scale;
    EXPECT_NEAR(g.right, c.right, 1e-3f) << c.at.x << " " << c.at.z << " " << c.scale;
  }
  EarGains same = ear_gains({1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1);  // no gap: no pan
  EXPECT_FLOAT_EQ(same.left, same.right);
}

TEST_F(AudioApp, ChangesToAPlayingSoundAreHeardNextFrame) {
  Entity e = w().spawn(AudioPlayer<>{tone(3.0f)}, PlaybackSettings::loop());
  app.update();
  // The reference level; later readings are divided by it, so the test does not depend on the
  // absolute loudness of the tone.
  float full = listen(0.2f).first;
  w().get_mut<AudioSink>(e)->volume = 0.5f;
  app.update();
  EXPECT_NEAR(listen(0.2f).first / full, 0.5f, 0.02f);
  w().get_mut<AudioSink>(e)->paused = true;
  app.update();
  EXPECT_LT(listen(0.2f).first, 1e-4f);
  w().get_mut<AudioSink>(e)->paused = false;
  // The sink's own volume is still 0.5, and the global volume multiplies it: 0.5 * 0.5 = 0.25 of
  // the reference.
  w().resource_mut<GlobalVolume>().volume = 0.5f;
  app.update();
  EXPECT_NEAR(listen(0.2f).first / full, 0.25f, 0.02f);
}

TEST_F(AudioApp, EndingFollowsThePlaybackMode) {
  Entity once = w().spawn(AudioPlayer<>{tone(0.05f)}, PlaybackSettings::once());
  Entity gone = w().spawn(AudioPlayer<>{tone(0.05f)}, PlaybackSettings::despawn());
  Entity removed = w().spawn(AudioPlayer<>{tone(0.05f)}, PlaybackSettings::remove());
  Entity looped = w().spawn(AudioPlayer<>{tone(0.05f)}, PlaybackSettings::loop());
  app.update();
  // Renders well past the 0.05 second tones, so three of them end while the looped one has to
  // restart several times.
  listen(0.3f);
  // Ended voices are noticed only when update_sinks reads their state, so the modes take effect in
  // an update after the rendering.
  app.update();
  app.update();
  ASSERT_TRUE(w().get<const AudioSink>(once));
  EXPECT_TRUE(w().get<const AudioSink>(once)->finished);
  EXPECT_FALSE(w().is_alive(gone));
  EXPECT_TRUE(w().is_alive(removed));
  EXPECT_FALSE(w().has<AudioSink>(removed));
  ASSERT_TRUE(w().get<const AudioSink>(looped));
  EXPECT_FALSE(w().get<const AudioSink>(looped)->finished);
  w().despawn(looped);
  app.update();
  // Zero also shows that the three ended voices were released and that the removed player did not
  // start again; the looped voice is stopped by sweep_voices.
  EXPECT_EQ(out().voice_count(), 0u);
}

TEST_F(AudioApp, DamagedSoundIsReportedOnceAndTheLoopGoesOn) {
  log::Capture capture;
  // The bytes open with the Ogg signature, so they are recognised by content as Ogg, but no usable
  // stream follows.
  auto bad = w().resource_mut<Assets<AudioSource>>().add(AudioSource::from({'O', 'g', 'g', 'S', 1, 2, 3}));
  Entity e = w().spawn(AudioPlayer<>{bad}, PlaybackSettings::once());
  // The two players cover both failure paths of start_voice: one is marked with AudioFailed, the
  // other is despawned.
  Entity d = w().spawn(AudioPlayer<>{bad}, PlaybackSettings::despawn());
  // More than one update is needed here, because a player that was tried again would add further
  // log lines.
  for (int i = 0; i < 5; ++i) app.update();
  ASSERT_TRUE(w().get<const AudioFailed>(e));
  EXPECT_EQ(w().get<const AudioFailed>(e)->message, "damaged Ogg Vorbis file");
  EXPECT_FALSE(w().is_alive(d));
  std::size_t lines = 0;
  for (const auto& line : capture.lines())
    if (line.find("audio: cannot play sound: damaged Ogg Vorbis file") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 2u);  // one for each of the two players, once
}

TEST(AudioSilent, NoDeviceKeepsTheBookkeeping) {
  App app;
  app.insert_resource(TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
  AudioPlugin plugin;
  plugin.device = AudioPlugin::Device::Silent;
  // No TransformPlugin is added: the start and update queries treat GlobalTransform as optional,
  // so a sound that is not spatial plays without it.
  app.add_plugin(plugin);
  ASSERT_TRUE(app.world().resource<const AudioOutput>().output->is_silent());
  auto h = app.world().resource_mut<Assets<AudioSource>>().add(
      AudioSource::from(ta::wav(1, kRate, ta::tone(1, kRate, 440.0f, 0.2f))));
  Entity e = app.world().spawn(AudioPlayer<>{h}, PlaybackSettings::despawn());
  app.update();
  // One step covers at most 50 ms of the 200 ms tone, so the entity must still be there; a silent
  // sound lasts as long as an audible one.
  EXPECT_TRUE(app.world().is_alive(e));
  for (int i = 0; i < 10; ++i) app.update();  // half a second of real time
  EXPECT_FALSE(app.world().is_alive(e));
}

}  // namespace
}  // namespace eng::audio
