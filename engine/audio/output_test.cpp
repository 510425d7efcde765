/*
 * Plays short tones and one hand-written failing source through the loopback output, then judges
 * the result by each channel's RMS level in the rendered mix or by the voice's reported state.
 * Sound time moves on only when a test calls render(), so the lengths rendered before a check
 * decide what the voice has done by then. Each loopback test opens its own output, so no voice or
 * global volume carries over. Measuring windows skip the start of a render wherever a new voice or
 * a change needs time to settle.
 */
#include "engine/audio/output.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/audio/writers.hpp"

namespace {

using eng::audio::Output;
using eng::audio::VoiceState;
namespace ta = testing::audio;

constexpr std::uint32_t kRate = 48000;

eng::audio::SharedBytes share(std::vector<std::uint8_t> b) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
}

// Writes the tone as float samples, so a peak of amp reaches the mixer without rounding to
// integers; the RMS to expect is amp / sqrt(2).
std::unique_ptr<eng::audio::SampleSource> tone_source(std::uint16_t channels, float seconds, float amp = 0.5f) {
  auto bytes = share(ta::wav(channels, kRate, ta::tone(channels, kRate, 440.0f, seconds, amp), {.as_float = true}));
  return std::move(*eng::audio::open_decoder(bytes));
}

struct Level {
  float left, right;
};
// RMS of each channel over interleaved stereo frames [from, to).
Level level(const std::vector<float>& mix, std::size_t from, std::size_t to) {
  double l = 0, r = 0;
  for (std::size_t f = from; f < to; ++f) {
    l += double(mix[2 * f]) * mix[2 * f];
    r += double(mix[2 * f + 1]) * mix[2 * f + 1];
  }
  // The window must hold at least one frame: with from == to both levels would be 0 / 0, which is
  // NaN.
  double n = double(to - from);
  return {float(std::sqrt(l / n)), float(std::sqrt(r / n))};
}

std::vector<float> render(Output& out, float seconds) {
  // Two floats per frame: 0.25 s at 48000 Hz is 12000 frames and 24000 floats.
  std::vector<float> mix(std::size_t(seconds * kRate) * 2);
  out.render(mix);
  return mix;
}

std::unique_ptr<Output> loopback() {
  auto out = Output::open_loopback(kRate);
  EXPECT_TRUE(out.has_value()) << out.error().to_string();
  return std::move(*out);
}

TEST(Output, NoDeviceIsAnErrorValueOrAWorkingDevice) {
  auto out = Output::open_device();
  if (out) {
    EXPECT_FALSE((*out)->is_loopback());
  } else {
    EXPECT_EQ(out.error().message(), "no audio output device");
  }
}

TEST(Output, LoopbackMixesVoicesAtTheirVolume) {
  // The RMS of a sine is its peak over sqrt(2), here 0.5 / 1.414 = 0.354, so the case above one
  // expects about 0.530.
  const float amp = 0.5f, sine_rms = amp / std::sqrt(2.0f);
  struct Case {
    const char* name;
    std::uint16_t channels;
    eng::audio::VoiceSettings settings;
    float expect;  // rms per channel
  };
  const Case cases[] = {
      {"mono full", 1, {}, sine_rms},
      {"stereo full", 2, {}, sine_rms},
      {"half volume", 1, {.volume = 0.5f}, sine_rms * 0.5f},
      {"above one", 1, {.volume = 1.5f}, sine_rms * 1.5f},
      {"muted", 1, {.volume = 1.0f, .muted = true}, 0.0f},
      {"paused", 1, {.paused = true}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = loopback();
    out->play(tone_source(c.channels, 1.0f, amp), c.settings);
    auto mix = render(*out, 0.5f);
    // Frames 4800 to 19200 of the 24000 rendered: 0.3 s holds 132 whole periods of 440 Hz, so no
    // partial period skews the RMS.
    Level lv = level(mix, kRate / 10, kRate * 4 / 10);
    EXPECT_NEAR(lv.left, c.expect, 0.01f);
    EXPECT_NEAR(lv.right, c.expect, 0.01f);
  }
}

TEST(Output, ChangesTakeEffectOnAPlayingVoice) {
  auto out = loopback();
  auto id = out->play(tone_source(1, 2.0f), {});
  auto before = render(*out, 0.25f);
  out->update(id, {.volume = 0.25f});
  auto after = render(*out, 0.25f);
  out->update(id, {.volume = 0.25f, .paused = true});
  auto paused = render(*out, 0.25f);
  // An update replaces all the settings, so leaving out paused puts it back to false, and that is
  // what resumes the voice.
  out->update(id, {.volume = 0.25f});
  auto resumed = render(*out, 0.25f);
  float full = level(before, kRate / 10, kRate / 4).left;
  EXPECT_NEAR(level(after, kRate / 20, kRate / 4).left / full, 0.25f, 0.02f);
  EXPECT_LT(level(paused, kRate / 20, kRate / 4).left, 1e-4f);
  EXPECT_NEAR(level(resumed, kRate / 20, kRate / 4).left / full, 0.25f, 0.02f);

  // The global volume multiplies the voice's own: 0.25 * 0.5 gives the 0.125 expected below.
  out->set_global_volume(0.5f);
  auto global = render(*out, 0.25f);
  EXPECT_NEAR(level(global, kRate / 20, kRate / 4).left / full, 0.125f, 0.02f);
}

TEST(Output, SpeedChangesTheLength) {
  for (float speed : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(speed);
    auto out = loopback();
    auto id = out->play(tone_source(1, 0.5f), {.speed = speed});
    std::size_t frames = 0;
    std::vector<float> block(2 * 480);
    // The limit of 4 s, 400 blocks, ends the loop if the voice never finishes; the slowest case
    // needs about 1 s.
    while (out->state(id) == VoiceState::Playing && frames < kRate * 4) {
      out->render(block);
      frames += 480;
    }
    EXPECT_EQ(out->state(id), VoiceState::Finished);
    EXPECT_NEAR(double(frames) / kRate, 0.5 / speed, 0.1);
  }
}

TEST(Output, RepeatingVoiceRestartsItsSource) {
  auto bytes = share(ta::wav(1, kRate, ta::tone(1, kRate, 440.0f, 0.1f)));
  auto restart = [bytes] { return eng::audio::open_decoder(bytes); };
  auto out = loopback();
  // The first source comes from calling restart here; the output calls its copy for each later
  // pass. One second of a 0.1 s sound takes about ten passes, so the window from 0.8 s would be
  // silent without restarts.
  auto id = out->play(std::move(*restart()), {}, restart);
  auto mix = render(*out, 1.0f);
  EXPECT_EQ(out->state(id), VoiceState::Playing);
  EXPECT_GT(level(mix, kRate * 8 / 10, kRate).left, 0.3f);

  // An empty repeating sound ends instead of spinning.
  auto empty = share(ta::wav(1, kRate, {}));
  auto again = [empty] { return eng::audio::open_decoder(empty); };
  auto id2 = out->play(std::move(*again()), {}, again);
  render(*out, 0.05f);
  EXPECT_EQ(out->state(id2), VoiceState::Finished);
}

TEST(Output, DamagedStreamFailsThatVoiceOnly) {
  // A source that gives a little sound and then reports damage.
  struct Breaking : eng::audio::SampleSource {
    int calls = 0;
    std::uint16_t channels() const override { return 1; }
    std::uint32_t sample_rate() const override { return kRate; }
    base::Result<std::size_t> read(std::span<float> out) override {
      // The first read fills the whole span, so the voice has sound queued before the second read
      // reports the damage.
      if (calls++ > 0) return base::fail("damaged Ogg Vorbis file");
      std::fill(out.begin(), out.end(), 0.25f);
      return out.size();
    }
  };
  auto out = loopback();
  auto bad = out->play(std::make_unique<Breaking>(), {});
  auto good = out->play(tone_source(1, 1.0f), {});
  render(*out, 0.2f);
  EXPECT_EQ(out->state(bad), VoiceState::Failed);
  ASSERT_TRUE(out->error(bad).has_value());
  EXPECT_EQ(out->error(bad)->message(), "damaged Ogg Vorbis file");
  EXPECT_EQ(out->state(good), VoiceState::Playing);
  out->stop(bad);
  // Stopping forgets the voice along with its kept error, so the id becomes Unknown and only the
  // good voice is counted.
  EXPECT_EQ(out->state(bad), VoiceState::Unknown);
  EXPECT_EQ(out->voice_count(), 1u);
}

TEST(Output, EarGainsScaleEachChannel) {
  auto out = loopback();
  auto id = out->play(tone_source(1, 2.0f), {}, {}, eng::audio::EarGains{1.0f, 0.25f});
  auto mix = render(*out, 0.2f);
  Level lv = level(mix, kRate / 20, kRate / 5);
  EXPECT_NEAR(lv.right / lv.left, 0.25f, 0.01f);
  out->set_ear_gains(id, {0.0f, 1.0f});
  // Gains are applied as samples are queued, so buffers filled under the old gains still play
  // first. This render uses them up, which lets the next one be measured from frame 0.
  render(*out, 0.2f);  // the queued buffers drain
  mix = render(*out, 0.2f);
  lv = level(mix, 0, kRate / 5);
  EXPECT_LT(lv.left, 1e-4f);
  EXPECT_GT(lv.right, 0.3f);
}

}  // namespace
