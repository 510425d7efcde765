/*
 * Plays SampleSources through OpenAL by streaming each voice over a small ring of buffers. play
 * fills and queues the first buffers; after that pump_all takes back the played ones, refills them
 * from the source and queues them again. On a real device a feeder thread does this, on a loopback
 * device render does it between mixing steps, and a silent output has no OpenAL objects and moves
 * only through advance. The voices are shared between threads and guarded by one process-wide
 * lock.
 */
#include "engine/audio/output.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace eng::audio {

namespace {

// Four buffers of 1024 frames hold about 85 ms at 48000 Hz and normal speed. That is how long the
// feeder may be late before a voice runs dry, and also how long a change made in fill takes to be
// heard.
constexpr std::size_t kBufferFrames = 1024;
constexpr int kBuffers = 4;

// OpenAL has one current context per process; every call runs under this
// lock with its own context made current, so several outputs can coexist.
std::mutex& al_lock() {
  static std::mutex m;
  return m;
}

struct Voice {
  ALuint source = 0;
  ALuint buffers[kBuffers] = {};
  std::unique_ptr<SampleSource> src;
  // Supplies the next source for a repeating voice; when empty, the voice plays once.
  Output::Restart restart;
  std::optional<EarGains> ears;
  VoiceSettings settings;
  // There is nothing more to decode. Buffers already queued may still be playing, so state changes
  // later, once they are used up.
  bool source_ended = false;
  VoiceState state = VoiceState::Playing;
  std::optional<base::Error> error;
  // Work space for fill, kept with the voice so that its memory is used again for each buffer.
  // advance also reads the size of out to learn how many frames came.
  std::vector<float> in, out;
  double pending = 0.0;  // frames owed to a silent output's clock
};

}  // namespace

// The helper methods take no lock themselves: the caller holds al_lock, and the ones that touch
// OpenAL also need this output's context to be current.
struct Output::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool silent = false;  // no device at all: voices advance in time, unheard
  std::uint32_t rate = 0;
  LPALCRENDERSAMPLESSOFT render_samples = nullptr;
  std::unordered_map<VoiceId, Voice> voices;
  VoiceId next_id = 1;
  std::jthread feeder;

  ~Impl() {
    feeder = {};  // joins before anything below goes
    // Taken only after the feeder has been joined. The feeder needs the same lock for its round,
    // so joining it while holding the lock could wait for ever.
    std::lock_guard lock(al_lock());
    if (context) {
      alcMakeContextCurrent(context);
      for (auto& [id, v] : voices) release(v);
      // A context must not be current when it is destroyed, and it must go before its device is
      // closed.
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }
  void current() {
    if (!silent) alcMakeContextCurrent(context);
  }

  void release(Voice& v) {
    if (silent) return;
    alSourceStop(v.source);
    // Detaches the whole queue. OpenAL refuses to delete a buffer that a source still uses, so
    // stopping and detaching come first.
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
    alDeleteBuffers(kBuffers, v.buffers);
  }

  void apply(Voice& v) {
    if (silent) return;
    // Muting leaves the stored volume alone, so unmuting brings it back. A negative volume counts
    // as 0.
    alSourcef(v.source, AL_GAIN, v.settings.muted ? 0.0f : std::max(v.settings.volume, 0.0f));
    // The pitch must be above zero. advance uses the same limits, so a silent output keeps the
    // same time.
    alSourcef(v.source, AL_PITCH, std::clamp(v.settings.speed, 1.0f / 64.0f, 64.0f));
  }

  // Reads up to one buffer of the voice's sound as stereo; false when nothing came.
  // A repeating voice starts its next source where the last one ended.
  bool fill(Voice& v, ALuint buffer) {
    if (v.source_ended) return false;
    v.out.clear();
    std::uint32_t src_rate = v.src->sample_rate();
    bool fresh = false;  // the source was just restarted and has given nothing yet
    while (v.out.size() < kBufferFrames * 2) {
      std::uint16_t ch = v.src->channels();
      // Asks only for the frames still missing, so out never exceeds one buffer: after 1000 frames
      // it requests 24. The channel count is fetched again on each pass because a restarted source
      // may have another.
      v.in.resize((kBufferFrames - v.out.size() / 2) * ch);
      auto n = v.src->read(v.in);
      if (!n) {
        // Frames decoded before the error stay in out and are still played; the voice turns to
        // Failed only after them.
        v.error = n.error();
        v.source_ended = true;
        break;
      }
      for (std::size_t f = 0; f < *n; ++f) {
        const float* s = v.in.data() + f * ch;
        float l, r;
        if (ch == 1) {
          l = r = s[0];
        } else if (ch == 2) {
          l = s[0];
          r = s[1];
        } else {  // fold: even channels left, odd right
          l = r = 0.0f;
          // Each side is averaged over its own channels. With 5 channels, 0, 2 and 4 go left and
          // are divided by 3, while 1 and 3 go right and are divided by 2.
          for (std::uint16_t c = 0; c < ch; ++c) (c % 2 ? r : l) += s[c];
          l /= float((ch + 1) / 2);
          r /= float(ch / 2);
        }
        // Mixed into the samples themselves, so new ear gains reach only buffers filled after the
        // change, unlike the volume and pitch set on the source.
        if (v.ears) {
          l *= v.ears->left;
          r *= v.ears->right;
        }
        v.out.push_back(l);
        v.out.push_back(r);
      }
      if (*n > 0) {
        fresh = false;
        continue;
      }
      // The source has ended. An empty repeating sound ends too, instead of spinning.
      if (!v.restart || fresh) {
        v.source_ended = true;
        break;
      }
      auto next = v.restart();
      if (!next) {
        v.error = next.error();
        v.source_ended = true;
        break;
      }
      v.src = std::move(*next);
      fresh = true;
    }
    if (v.out.empty()) return false;
    // advance only needs the frame count in out, and there is no buffer to load.
    if (silent) return true;
    alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, v.out.data(), ALsizei(v.out.size() * sizeof(float)),
                 ALsizei(src_rate));
    return true;
  }

  void start(Voice& v) {
    if (silent) return;
    alGenSources(1, &v.source);
    alGenBuffers(kBuffers, v.buffers);
    // Fixes the voice to the listener at distance zero, so that position plays no part and the
    // left and right made in fill go straight to their speakers.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(v.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcef(v.source, AL_MAX_GAIN, 16.0f);
    apply(v);
    int queued = 0;
    // A short sound may need fewer than four buffers. The others stay out of the queue for good,
    // and release deletes them with the rest.
    for (ALuint b : v.buffers)
      if (fill(v, b)) {
        alSourceQueueBuffers(v.source, 1, &b);
        ++queued;
      }
    if (queued && !v.settings.paused) alSourcePlay(v.source);
  }

  void pump_voice(Voice& v) {
    if (v.state != VoiceState::Playing) return;
    ALint processed = 0;
    alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(v.source, 1, &b);
      // When the source has nothing left the buffer is not queued again, so the queue shrinks to
      // zero and the end is noticed below.
      if (fill(v, b)) alSourceQueueBuffers(v.source, 1, &b);
    }
    ALint queued = 0, st = 0;
    alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(v.source, AL_SOURCE_STATE, &st);
    // Both conditions are needed: an empty queue alone may be a late refill, and an ended source
    // may still have sound waiting.
    if (queued == 0 && v.source_ended) {
      if (v.state == VoiceState::Playing) v.state = v.error ? VoiceState::Failed : VoiceState::Finished;
      return;
    }
    if (v.settings.paused) {
      if (st == AL_PLAYING) alSourcePause(v.source);
    } else if (st != AL_PLAYING && queued > 0) {
      // A source that runs dry stops by itself and does not start again when buffers are added, so
      // it has to be played anew.
      alSourcePlay(v.source);  // resumed, or the queue ran dry for a moment
    }
  }

  // Silent output: every playing voice reads the frames that `seconds` of
  // playback at its speed would take, so ends and decoder errors come on time.
  void advance(float seconds) {
    for (auto& [id, v] : voices) {
      if (v.state != VoiceState::Playing || v.settings.paused) continue;
      double want = double(seconds) * double(v.src->sample_rate()) * std::clamp(double(v.settings.speed), 1.0 / 64, 64.0);
      // pending: frames owed (> 0) or decoded ahead of the clock (< 0).
      v.pending += want;
      // Example: 0.1 s at 48000 Hz owes 4800 frames. Five fills give 5120, leaving -320, so the
      // next 0.1 s owes only 4480.
      while (v.pending > 0.0 && !v.source_ended) {
        fill(v, 0);
        v.pending -= double(v.out.size() / 2);
      }
      // Waits for the clock to use up the frames decoded ahead. A 1000-frame sound advanced by 480
      // at a time stands at -520, then -40, then 440, and finishes on the third call.
      if (v.source_ended && v.pending >= 0.0) v.state = v.error ? VoiceState::Failed : VoiceState::Finished;
    }
  }

  void pump_all() {
    if (silent) return;
    current();
    for (auto& [id, v] : voices) pump_voice(v);
  }
};

Output::Output(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Output::~Output() = default;

base::Result<std::unique_ptr<Output>> Output::open_device() {
  auto impl = std::make_unique<Impl>();
  {
    // The lock lives in this inner block, so an error return releases it before ~Impl runs and
    // takes it again.
    std::lock_guard lock(al_lock());
    impl->device = alcOpenDevice(nullptr);
    if (!impl->device) return base::fail("no audio output device");
    impl->context = alcCreateContext(impl->device, nullptr);
    if (!impl->context) return base::fail("no audio output device");
    impl->current();
    alDistanceModel(AL_NONE);
    ALCint rate = 0;
    alcGetIntegerv(impl->device, ALC_FREQUENCY, 1, &rate);
    // Keeps the reported rate above zero even if the query gives nothing.
    impl->rate = std::uint32_t(std::max(rate, 1));
  }
  Impl* raw = impl.get();
  // The thread holds a plain pointer. Impl stays at its heap address when the unique_ptr moves
  // into Output, and ~Impl joins the thread before the voices go.
  impl->feeder = std::jthread([raw](std::stop_token stop) {
    while (!stop.stop_requested()) {
      {
        std::lock_guard lock(al_lock());
        raw->pump_all();
      }
      // Sleeps outside the lock, so that other threads get their turn.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  return std::unique_ptr<Output>(new Output(std::move(impl)));
}

base::Result<std::unique_ptr<Output>> Output::open_loopback(std::uint32_t sample_rate) {
  // Declared before the lock on purpose: on an error return the lock is released first, and ~Impl
  // can then take it without a deadlock.
  auto impl = std::make_unique<Impl>();
  std::lock_guard lock(al_lock());
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return base::fail("no loopback audio device");
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  impl->render_samples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !impl->render_samples) return base::fail("no loopback audio device");
  impl->device = open(nullptr);
  if (!impl->device) return base::fail("no loopback audio device");
  // The zero ends the list. Stereo float is the layout render expects, with two floats per frame.
  // No feeder is started, since render pumps the voices itself.
  ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                    ALC_FREQUENCY, ALCint(sample_rate), 0};
  impl->context = alcCreateContext(impl->device, attrs);
  if (!impl->context) return base::fail("no loopback audio device");
  impl->loopback = true;
  impl->rate = sample_rate;
  impl->current();
  alDistanceModel(AL_NONE);
  return std::unique_ptr<Output>(new Output(std::move(impl)));
}

base::Result<std::unique_ptr<Output>> Output::open_silent(std::uint32_t sample_rate) {
  auto impl = std::make_unique<Impl>();
  impl->silent = true;
  impl->rate = sample_rate;
  return std::unique_ptr<Output>(new Output(std::move(impl)));
}

bool Output::is_silent() const { return impl_->silent; }

void Output::advance(float seconds) {
  std::lock_guard lock(al_lock());
  if (impl_->silent) impl_->advance(seconds);
}

bool Output::is_loopback() const { return impl_->loopback; }
std::uint32_t Output::sample_rate() const { return impl_->rate; }

Output::VoiceId Output::play(std::unique_ptr<SampleSource> source, const VoiceSettings& settings, Restart restart,
                             std::optional<EarGains> ears) {
  std::lock_guard lock(al_lock());
  impl_->current();
  // Ids start at 1 and are not used again by this output, so an old id cannot reach a newer voice.
  VoiceId id = impl_->next_id++;
  Voice& v = impl_->voices[id];
  v.src = std::move(source);
  v.restart = std::move(restart);
  v.settings = settings;
  v.ears = ears;
  // Decodes up to four buffers before play returns. A source that fails at once still gets an id,
  // and the error shows up through state and error.
  impl_->start(v);
  return id;
}

void Output::update(VoiceId id, const VoiceSettings& settings) {
  std::lock_guard lock(al_lock());
  auto it = impl_->voices.find(id);
  // An unknown id or unchanged settings cost only a lookup, so callers may repeat the same update
  // freely.
  if (it == impl_->voices.end() || it->second.settings == settings) return;
  impl_->current();
  Voice& v = it->second;
  // Has to be worked out before the settings are overwritten.
  bool pause_changed = v.settings.paused != settings.paused;
  v.settings = settings;
  impl_->apply(v);
  // Applies the pause at once instead of at the next pump. A voice that has finished or failed is
  // left alone, so it does not start again.
  if (pause_changed && v.state == VoiceState::Playing && !impl_->silent) {
    if (settings.paused) alSourcePause(v.source);
    else alSourcePlay(v.source);
  }
}

void Output::set_ear_gains(VoiceId id, EarGains ears) {
  std::lock_guard lock(al_lock());
  auto it = impl_->voices.find(id);
  if (it != impl_->voices.end()) it->second.ears = ears;
}

void Output::stop(VoiceId id) {
  std::lock_guard lock(al_lock());
  auto it = impl_->voices.find(id);
  if (it == impl_->voices.end()) return;
  impl_->current();
  // Must come before the erase, as the voice holds the only record of its OpenAL names.
  impl_->release(it->second);
  impl_->voices.erase(it);
}

VoiceState Output::state(VoiceId id) const {
  std::lock_guard lock(al_lock());
  auto it = impl_->voices.find(id);
  return it == impl_->voices.end() ? VoiceState::Unknown : it->second.state;
}

std::optional<base::Error> Output::error(VoiceId id) const {
  std::lock_guard lock(al_lock());
  auto it = impl_->voices.find(id);
  return it == impl_->voices.end() ? std::nullopt : it->second.error;
}

// Finished and failed voices count too, until stop removes them.
std::size_t Output::voice_count() const {
  std::lock_guard lock(al_lock());
  return impl_->voices.size();
}

void Output::set_global_volume(float volume) {
  std::lock_guard lock(al_lock());
  if (impl_->silent) return;
  impl_->current();
  alListenerf(AL_GAIN, std::max(volume, 0.0f));
}

void Output::pump() {
  std::lock_guard lock(al_lock());
  impl_->pump_all();
}

// Leaves out untouched on any output other than a loopback one. out holds stereo pairs, so its
// size is halved to get frames.
void Output::render(std::span<float> out) {
  if (!impl_->loopback) return;
  std::size_t frames = out.size() / 2;
  std::size_t at = 0;
  // Mix in steps shorter than one buffer so the queues never run dry.
  constexpr std::size_t kStep = kBufferFrames / 2;
  std::lock_guard lock(al_lock());
  // For 1200 frames the steps are 512, 512 and 176, each after a refill of the queues.
  while (at < frames) {
    std::size_t n = std::min(kStep, frames - at);
    impl_->pump_all();
    impl_->render_samples(impl_->device, out.data() + at * 2, ALCsizei(n));
    at += n;
  }
}

}  // namespace eng::audio
