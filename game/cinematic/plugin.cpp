/*
 * Plays a video full screen against the game clock. start_cinematic_bytes opens the decoder,
 * starts a thread that fills a bounded FrameChannel, builds the overlay and stores it all in the
 * Cinematic resource. On each update cinematic_playback takes frames from the channel, shows the
 * newest one due and passes the sound of the due frames to a SampleQueue, which StreamDecoder
 * drains for the audio output. The skip and queue systems stop and start videos through commands.
 * Removing the resource, as stop_cinematic does, also stops and joins the thread.
 */
#include "game/cinematic/cinematic.hpp"
#include "game/pads/device/devices.hpp"

#include <chrono>
#include <cmath>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "drelk/install/install.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/audio/audio.hpp"
#include "game/cinematic/order_set.hpp"
#include "game/dev/program_env.hpp"
#include "game/movement/movement.hpp"
#include "game/state/phase.hpp"
#include "reel/decoder.hpp"

namespace cinematic {

// Hands frames from the decode thread to cinematic_playback and used pixel buffers back the other
// way. Each method takes mutex_, and either side can announce its end: the sender with hang_up,
// the receiver with receiver_gone.
class FrameChannel {
 public:
  enum class Send : std::uint8_t { Sent, Full, Gone };
  enum class Recv : std::uint8_t { Got, Empty, HungUp };
  // Bounds both the waiting frames and the spare buffers. A 1280x720 RGBA picture takes 1280 * 720
  // * 4 = 3,686,400 bytes, so six waiting frames hold about 22 MB.
  static constexpr std::size_t kCapacity = 6;

  // Moves from p only when it returns Sent; after Full or Gone the packet is intact and the same
  // one can be tried again. Gone is tested first, so a full queue without a receiver is not
  // reported as merely Full.
  Send try_send(FramePacket& p) {
    std::lock_guard lock(mutex_);
    if (receiver_gone_) return Send::Gone;
    if (queue_.size() >= kCapacity) return Send::Full;
    queue_.push_back(std::move(p));
    // The one wait on changed_ is for a full queue or a finished sender, so smaller fills need no
    // wake-up.
    if (queue_.size() >= kCapacity) changed_.notify_all();
    return Send::Sent;
  }
  // Waits until the queue is full or the sender is done (at most `limit`).
  void wait_full_or_done(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock before sleeping and after each wake-up, so an
    // earlier notification is not missed. Running out of time returns just like success.
    changed_.wait_for(lock, limit, [&] { return sender_done_ || queue_.size() >= kCapacity; });
  }
  Recv try_recv(FramePacket& out) {
    std::lock_guard lock(mutex_);
    // Waiting frames are handed out before a hang-up is reported, so the last ones sent still get
    // shown after the decoder has finished.
    if (!queue_.empty()) {
      out = std::move(queue_.front());
      queue_.pop_front();
      return Recv::Got;
    }
    return sender_done_ ? Recv::HungUp : Recv::Empty;
  }
  void hang_up() {
    std::lock_guard lock(mutex_);
    sender_done_ = true;
    changed_.notify_all();
  }
  void receiver_gone() {
    std::lock_guard lock(mutex_);
    // No notification is needed, because the sender polls try_send instead of sleeping on
    // changed_.
    receiver_gone_ = true;
  }
  // Pixel buffers the receiver is done with go back to the sender, which
  // fills them again: a playing video allocates (and first touches) a
  // picture's worth of memory only until the buffers go round.
  void give_back(std::vector<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    // Buffers beyond the limit are freed when the parameter goes out of scope.
    if (spares_.size() < kCapacity) spares_.push_back(std::move(buffer));
  }
  std::vector<std::uint8_t> take_spare() {
    std::lock_guard lock(mutex_);
    // An empty vector means there is no spare, as at the start of a video.
    if (spares_.empty()) return {};
    std::vector<std::uint8_t> out = std::move(spares_.back());
    spares_.pop_back();
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FramePacket> queue_;
  std::vector<std::vector<std::uint8_t>> spares_;
  bool sender_done_ = false;
  bool receiver_gone_ = false;
};

// Shared between the game side, which appends samples as frames fall due, and the audio side,
// which takes them out. Both hold it by shared_ptr, so it outlives whichever goes first. The mutex
// must be held to touch samples.
struct SampleQueue {
  std::mutex mutex;
  std::deque<float> samples;
};

namespace {

// The video's sound: samples as the frames are shown, silence while none wait;
// it never ends by itself.
class StreamDecoder : public eng::audio::SampleSource {
 public:
  StreamDecoder(std::shared_ptr<SampleQueue> q, std::uint32_t rate, std::uint16_t channels)
      : q_(std::move(q)), rate_(rate), channels_(channels) {}
  std::uint16_t channels() const override { return channels_; }
  std::uint32_t sample_rate() const override { return rate_; }
  // Fills the whole span and pads with zeros when samples run out, so a late frame is heard as a
  // gap and not as the end of the sound.
  base::Result<std::size_t> read(std::span<float> out) override {
    std::lock_guard lock(q_->mutex);
    for (float& s : out) {
      if (q_->samples.empty()) {
        s = 0.0f;
      } else {
        s = q_->samples.front();
        q_->samples.pop_front();
      }
    }
    // The result counts samples per channel: a span of 1024 floats with 2 channels gives 512.
    // channels_ must not be 0, which start_cinematic_bytes ensures by making no sound for a track
    // without channels.
    return out.size() / channels_;
  }

 private:
  std::shared_ptr<SampleQueue> q_;
  std::uint32_t rate_;
  std::uint16_t channels_;
};

}  // namespace

// The asset the sound player plays.
struct StreamSound {
  std::shared_ptr<SampleQueue> samples;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;
  base::Result<std::unique_ptr<eng::audio::SampleSource>> decoder() const {
    // Decoders made from one StreamSound share its queue, so two playing at once would each take
    // part of the samples.
    return std::unique_ptr<eng::audio::SampleSource>(std::make_unique<StreamDecoder>(samples, sample_rate, channels));
  }
};

namespace {

// Owns the decode thread: asks it to stop and joins it when the video goes.
struct DecodeThread {
  std::shared_ptr<FrameChannel> channel;
  std::jthread thread;
  ~DecodeThread() {
    // Marking the receiver gone makes the next try_send return Gone, and the stop request ends the
    // loop between frames. Both come before the join, which then waits at most for the frame in
    // work and one short sleep.
    channel->receiver_gone();
    thread.request_stop();
    // The thread is not joinable if it could not be created.
    if (thread.joinable()) thread.join();
  }
};

// Runs on the decode thread and owns the decoder. The loop ends on a decode error, at the last
// frame, on a stop request or when the receiver has gone, and each way out reaches hang_up.
void decode_video_frames(std::stop_token stop, reel::Decoder decoder, std::shared_ptr<FrameChannel> channel,
                         std::string source) {
  while (!stop.stop_requested()) {
    auto frame = decoder.next_frame();
    if (!frame) {
      eng::log::warn("cinematic: frame decode failed: {}: {}", source, frame.error().to_string());
      break;
    }
    // A successful result that holds no frame is the normal end of the video, so nothing is
    // logged.
    if (!*frame) break;
    FramePacket p;
    p.rgba = channel->take_spare();  // a buffer of the right size is overwritten in place
    decoder.to_rgba(p.rgba);
    if (!(*frame)->audio.empty()) p.audio = std::move((*frame)->audio.front());
    p.index = (*frame)->index;
    bool gone = false;
    // Retries the same packet every 4 ms while the channel is full, which holds the decoder to the
    // pace of playback. The stop request is checked here too, as the outer loop is not reached
    // while waiting.
    while (true) {
      const auto r = channel->try_send(p);
      if (r == FrameChannel::Send::Sent) break;
      if (r == FrameChannel::Send::Gone || stop.stop_requested()) {
        gone = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    if (gone) break;
  }
  // Without this the receiver would go on seeing Empty, decoder_finished would stay false and the
  // video would never be marked done.
  channel->hang_up();
}

// Sound is silent while a test switch is set.
bool sound_muted_for_tests() { return dev::program_env_vars(); }

// Keeps the frame as large as fits, centred, letterboxed in black.
void fit_image_node(eng::World& world, const Cinematic& c) {
  // entities[1] is the image node, and a zero height would break the division below.
  if (c.entities.size() < 2 || c.width == 0 || c.height == 0) return;
  const auto size = eng::ui_default_target_size(world);
  if (!size) return;
  const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
  // Tries the full width first. A 1920x1080 video on a 2560x1080 target gives h = 1440, which is
  // too tall, so h becomes 1080 and w 1920. On 1024x768 it gives 1024x576 and fits at once.
  float w = size->x, h = w / aspect;
  if (h > size->y) {
    h = size->y;
    w = h * aspect;
  }
  eng::Entity image = c.entities[1];
  // Compares first, so the node is opened for writing only when its size really changes.
  if (auto* node = world.get<eng::Node>(image); node && (node->width != eng::Val::px(w) || node->height != eng::Val::px(h))) {
    eng::Node n = *node;
    n.width = eng::Val::px(w);
    n.height = eng::Val::px(h);
    *world.get_mut<eng::Node>(image) = n;
  }
}

// Collects used buffers, tops up pending, starts the clock, shows the newest frame due and decides
// whether the video is over. It only sets done; taking the video off the screen is left to the
// other systems.
void cinematic_playback(eng::World& world) {
  if (!world.try_resource<Cinematic>()) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  Cinematic& c = world.resource_mut<Cinematic>();
  auto* render = c.image != 0 ? world.try_resource_mut<eng::RenderAssets>() : nullptr;
  // The renderer hands back the buffers of frames it has uploaded.
  if (render && c.frames)
    while (auto spent = render->take_spent_data(eng::render::ImageId{c.image})) c.frames->give_back(std::move(*spent));
  // Keeps at most four frames here on top of the six in the channel. Once both are full the
  // decoder has to wait.
  while (c.pending.size() < 4 && c.frames) {
    FramePacket p;
    const auto r = c.frames->try_recv(p);
    if (r == FrameChannel::Recv::Empty) break;
    if (r == FrameChannel::Recv::HungUp) {
      c.decoder_finished = true;
      break;
    }
    c.pending.push_back(std::move(p));
  }
  // The clock starts with the first frame in hand, so the time the decoder needs to get going does
  // not cost any pictures.
  if (!c.started_at) {
    if (c.pending.empty()) {
      // A video that delivered no frame at all is over at once.
      if (c.decoder_finished) c.done = true;
      return;
    }
    c.started_at = now;
  }
  // At 30 fps, 0.25 s after the start gives 7.5, cut to 7, so frames up to index 7 are due.
  const std::uint64_t pos = frame_position(now, *c.started_at, c.fps);
  std::optional<FramePacket> latest;
  // Takes out every pending frame that is due. The sound of each is queued in order, even for
  // pictures passed over, since dropping it would cut the track; only the last picture is kept.
  // After a long hitch at most four frames are worked off per update, so catching up can take
  // several.
  while (!c.pending.empty() && c.pending.front().index <= pos) {
    FramePacket p = std::move(c.pending.front());
    c.pending.pop_front();
    if (c.audio && !p.audio.empty()) {
      std::lock_guard lock(c.audio->mutex);
      c.audio->samples.insert(c.audio->samples.end(), p.audio.begin(), p.audio.end());
    }
    // A frame passed over without being shown gives its buffer back at once.
    if (latest && c.frames) c.frames->give_back(std::move(latest->rgba));
    latest = std::move(p);
  }
  if (latest) {
    c.shown_frame = latest->index;
    // A buffer of the wrong size is not uploaded; it goes back to the decoder, as it does when
    // there is no renderer. The size_t operand comes first so the product is not worked out in 32
    // bits.
    if (render && latest->rgba.size() == std::size_t{c.width} * c.height * 4) {
      eng::Image img;
      img.width = c.width;
      img.height = c.height;
      img.data = std::move(latest->rgba);
      render->set_image_reusing(eng::render::ImageId{c.image}, std::move(img));
    } else if (c.frames) {
      c.frames->give_back(std::move(latest->rgba));
    }
  }
  // Waiting for pos to reach frame_count gives the last frame its full time: with 5 frames at 10
  // fps, frame 4 is due at 0.4 s and the video is done at 0.5 s.
  if (c.decoder_finished && c.pending.empty() && pos >= c.frame_count) c.done = true;
  fit_image_node(world, world.resource<Cinematic>());
}

// Looks for a fresh press, not a held button. The key and mouse resources are optional, so an app
// without them just has fewer ways to skip.
bool skip_pressed(const eng::World& world) {
  if (const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>())
    if (keys->just_pressed(eng::KeyCode::Escape) || keys->just_pressed(eng::KeyCode::Enter) ||
        keys->just_pressed(eng::KeyCode::Space))
      return true;
  if (const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>())
    if (mouse->just_pressed(eng::MouseButton::left())) return true;
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    if (pad->buttons.just_pressed(eng::GamepadButton::South) || pad->buttons.just_pressed(eng::GamepadButton::Start))
      return true;
  return false;
}

void cinematic_skip(eng::World& world) {
  const auto* c = world.try_resource<Cinematic>();
  if (!c || !c->skippable || !c->shown_frame || !skip_pressed(world)) return;
  // Deferred because stop_cinematic removes the resource and despawns entities, which this system
  // should not do while systems are running.
  world.commands().run([](eng::World& w) { stop_cinematic(w); });
}

void run_cinematic_queue(eng::World& world) {
  if (const auto* c = world.try_resource<Cinematic>()) {
    // A video that ended without showing a frame leaves the screen too.
    const bool over = c->done && (world.resource<Queue>().playing || !c->shown_frame);
    // A video still playing holds the queue back. One started directly stays up when done, with
    // its last frame, until something else stops it.
    if (!over) return;
    // Needed for the last video of the queue: with no name left nothing is started that would
    // replace it.
    world.commands().run([](eng::World& w) { stop_cinematic(w); });
  }
  Queue& q = world.resource_mut<Queue>();
  q.playing = false;
  if (q.names.empty()) return;
  std::string name = std::move(q.names.front());
  q.names.pop_front();
  // Set before the start is known to work. If the file is missing no Cinematic appears, and the
  // next update simply goes on to the next name.
  q.playing = true;
  world.commands().run([name = std::move(name)](eng::World& w) { start_cinematic(w, name, true); });
}

void queue_intro_videos(eng::World& world) {
  Queue& q = world.resource_mut<Queue>();
  q.names.assign(intro_names().begin(), intro_names().end());
  q.playing = false;
  auto marker = intro_marker_path();
  if (!marker) return;
  std::error_code ec;
  std::filesystem::create_directories(marker->parent_path(), ec);
  // Written when the videos are queued, not when they have played, so quitting halfway still
  // counts as seen. Errors are ignored; if the file cannot be made, the intro can come again at
  // the next start.
  std::ofstream(*marker, std::ios::binary) << "1";
}

}  // namespace

void wait_for_video_decoder(eng::World& world) {
  // Returns at once without a video or after playback has seen the decoder finish. This thread is
  // the one that empties the channel, so a full queue stays full until the next update.
  if (const Cinematic* c = world.try_resource<Cinematic>(); c && c->frames && !c->decoder_finished)
    c->frames->wait_full_or_done(std::chrono::seconds(30));
}

void start_forced_cinematic(eng::World& world) {
  // The name is copied into the command, which runs after this function has returned.
  if (auto name = base::env_text("TARNWICK_CINEMATIC"))
    world.commands().run([n = *name](eng::World& w) { start_cinematic(w, n, true); });
}

const std::vector<std::string>& intro_names() {
  static const std::vector<std::string> names = {"QZ_logo", "pellmont", "wrenfall_intro"};
  return names;
}

std::optional<std::filesystem::path> intro_marker_path() {
  const auto dir = base::user_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "intro_played";
}

bool intro_wanted() {
  if (base::env_text("TARNWICK_TESTFEATURES") != "1") return false;
  // The mere presence of another such variable is enough, whatever its value.
  for (const auto& [name, value] : base::env_all())
    if (name.starts_with("TARNWICK_") && name != "TARNWICK_TESTFEATURES") return false;
  auto marker = intro_marker_path();
  if (!marker) return false;
  std::error_code ec;
  const auto st = std::filesystem::status(*marker, ec);
  // A missing file may be reported through ec as well as through the status, so either counts as
  // no marker. A marker whose status cannot be read is treated as absent too.
  return ec || !std::filesystem::exists(st);
}

std::uint64_t frame_position(double now, double started_at, double fps) {
  const double pos = (now - started_at) * fps;
  // Written as a negated test so that not-a-number also gives 0, along with clocks at or before
  // the start.
  if (!(pos > 0)) return 0;
  // As a double this constant rounds to 2 to the power of 64, so every value that passes fits the
  // cast, which would be undefined for larger ones.
  if (pos >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(pos);
}

void stop_cinematic(eng::World& world) {
  const auto* c = world.try_resource<Cinematic>();
  if (!c) return;
  // What is needed later is copied first, because c points into the resource removed below.
  std::vector<eng::Entity> entities = c->entities;
  const bool had_image = c->image != 0;
  const std::string image_name = "cinematic/" + c->name;
  // Drops the last reference to the DecodeThread, whose destructor joins, so this call can block
  // until the frame in work is decoded.
  world.remove_resource<Cinematic>();
  for (eng::Entity e : entities)
    if (world.is_alive(e)) world.despawn(e);
  if (had_image)
    if (auto* render = world.try_resource_mut<eng::RenderAssets>())
      if (auto* images = world.try_resource_mut<eng::UiImages>()) images->remove(*render, image_name);
}

void start_cinematic(eng::World& world, const std::string& name, bool skippable) {
  // Done before the new file is looked for, so the old video goes even if the new one cannot be
  // started.
  stop_cinematic(world);
  auto install = drelk::drelk_install_dir();
  if (!install) return;
  const auto path = *install / "main" / "video" / (name + ".rlv");
  // A file that is there but cannot be read (no permission, a folder in its
  // place, a failing disk) says why; only a missing one is "not found".
  // not a per-user file: a video of the install
  auto bytes = base::read_file_if_present(path);
  // The result has two layers: an outer error means the read failed, and an empty inner value
  // means the file is absent.
  if (!bytes) {
    eng::log::warn("cinematic: {}", bytes.error().to_string());
    return;
  }
  if (!*bytes) {
    eng::log::warn("cinematic: {} not found", path.string());
    return;
  }
  start_cinematic_bytes(world, name, std::move(**bytes), skippable, path.string());
}

void start_cinematic_bytes(eng::World& world, const std::string& name, std::vector<std::uint8_t> bytes, bool skippable,
                           const std::string& source) {
  stop_cinematic(world);
  auto decoder = reel::Decoder::open(std::move(bytes));
  if (!decoder) {
    spdlog::warn("cinematic: {}: {}", name, decoder.error().to_string());
    return;
  }
  // Filled in as a local and inserted at the very end, so a failed open above leaves no half-made
  // resource behind.
  Cinematic c;
  c.name = name;
  c.width = decoder->width();
  c.height = decoder->height();
  c.fps = decoder->fps();
  c.frame_count = decoder->frames().size();
  c.skippable = skippable;
  std::optional<reel::AudioTrack> track;
  if (!decoder->tracks().empty()) track = decoder->tracks().front();
  spdlog::info("cinematic: {} ({}x{}, {:.2f} fps, {} frames, audio {})", name, c.width, c.height, c.fps, c.frame_count,
               track ? fmt::format("{} Hz x{}", track->sample_rate, track->channels) : std::string("none"));
  c.frames = std::make_shared<FrameChannel>();
  auto owner = std::make_shared<DecodeThread>();
  // Set before the thread is started, because the destructor uses the channel even if starting the
  // thread fails.
  owner->channel = c.frames;
  try {
    // jthread passes its own stop token as the first argument. The decoder is moved away here, so
    // its size, rate and track had to be copied out beforehand.
    owner->thread = std::jthread(decode_video_frames, std::move(*decoder), c.frames, source.empty() ? name : source);
  } catch (const std::system_error&) {
    // With no thread, hanging up for it makes playback see a video that delivered no frame, which
    // ends at once.
    c.frames->hang_up();
  }
  // Stored as shared_ptr<void>, which still runs the DecodeThread destructor.
  c.decode_thread = owner;
  // The frame image, black until the first frame, and the overlay showing it.
  if (auto* render = world.try_resource_mut<eng::RenderAssets>(); render && world.try_resource<eng::UiImages>()) {
    auto img = eng::Image::solid(c.width, c.height, {0, 0, 0, 255});
    c.image = world.resource_mut<eng::UiImages>().add(*render, "cinematic/" + name, std::move(img)).value;
  }
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.width = eng::Val::percent(100);
  root.height = eng::Val::percent(100);
  root.justify_content = eng::JustifyContent::Center;
  root.align_items = eng::AlignItems::Center;
  // The black background of this full-size root forms the letterbox bars around the centred image.
  const eng::Entity r = world.spawn(std::move(root), eng::BackgroundColor{{0, 0, 0, 1}}, eng::GlobalZIndex{5000},
                                    eng::Name{"cinematic"});
  eng::Node frame;
  const eng::Entity img =
      world.spawn(std::move(frame), eng::ImageNode{.image = eng::render::ImageId{c.image}, .source = std::nullopt},
                  eng::ChildOf{r});
  // The order matters: fit_image_node takes the image at index 1, and the sound entity may follow
  // as a third.
  c.entities = {r, img};
  if (track && track->channels > 0 && track->sample_rate > 0) {
    c.audio = std::make_shared<SampleQueue>();
    if (auto* sounds = world.try_resource_mut<eng::Assets<StreamSound>>()) {
      auto h = sounds->add(StreamSound{c.audio, track->sample_rate, static_cast<std::uint16_t>(track->channels)});
      auto settings = eng::audio::PlaybackSettings::once();
      settings.volume = sound_muted_for_tests() ? 0.0f : 1.0f;
      c.entities.push_back(world.spawn(eng::audio::AudioPlayer<StreamSound>{h}, settings));
    }
  }
  world.insert_resource(std::move(c));
}

void CinematicPlugin::build(eng::App& app) {
  // With a program variable set only the asset store is made, which start_cinematic_bytes needs
  // for adding the sound; otherwise the type is registered as an audio source.
  const bool test_switch = dev::program_env_vars();
  if (test_switch) eng::init_asset<StreamSound>(app);
  else eng::audio::add_audio_source<StreamSound>(app);
  app.init_resource<Queue>();
  app.add_systems(eng::Update, cinematic_playback)
      .in_set(state::Step::Script)
      .in_set(CinematicSet::Play)
      .reads<eng::Time, eng::UiDefaultTarget, eng::SdlState>()
      .writes<cinematic::Cinematic>();
  // A press skips a skippable video once it shows: its screen and sound go.
  app.add_systems(eng::Update, cinematic_skip)
      .after(cinematic_playback)
      .in_set(state::Step::Script)
      .in_set(CinematicSet::Play)
      .reads<pads::device::sony::SonyPads>()
      .reads<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>, eng::Gamepad, eng::ChildOf>()
      .writes<cinematic::Cinematic>()
          .inserts<eng::Children, eng::Transform>()
      // A skip reads the movie's parts as the last frame left them; the
      // queue's start after it hangs a new movie's parts.
      .reads_previous<eng::ChildOf>();
  // After the skip: a video that ended leaves, and the queue's next one
  // starts (its screen and sound made as the frame's commands are applied),
  // before the frame's pawns move.
  app.add_systems(eng::Update, run_cinematic_queue)
      .in_set(state::Step::Script)
      .in_set(CinematicSet::Play)
      .writes<cinematic::Cinematic, cinematic::Queue, eng::Assets<StreamSound>, eng::RenderAssets>()
      .writes<eng::Node>()
      .writes<eng::audio::AudioPlayer<StreamSound>>()
          .inserts<eng::audio::PlaybackSettings, eng::BackgroundColor, eng::ChildOf, eng::Children, eng::ComputedNode, eng::GlobalZIndex, eng::ImageNode, eng::InheritedVisibility, eng::Name, eng::Transform, eng::UiTransform, eng::Visibility, eng::ZIndex>();
  // The environment and the marker are checked once, while the app is built. TARNWICK_CINEMATIC
  // itself makes intro_wanted false, so the intro and the forced video are not both started.
  if (intro_wanted()) app.add_systems(eng::Startup, queue_intro_videos);
  // The forced video's screen (a black root and the frame's image node) and
  // its sound.
  if (base::env_text("TARNWICK_CINEMATIC"))
    app.add_systems(eng::Startup, start_forced_cinematic)
        .writes<cinematic::Cinematic, eng::Assets<StreamSound>, eng::RenderAssets>()
        .writes<eng::Node>()
        .writes<eng::audio::AudioPlayer<StreamSound>>()
        .in_set(cinematic::CinematicOrder::StartForcedCinematic)
          .inserts<eng::audio::PlaybackSettings, eng::BackgroundColor, eng::ChildOf, eng::Children, eng::ComputedNode, eng::GlobalZIndex, eng::ImageNode, eng::InheritedVisibility, eng::Name, eng::Transform, eng::UiTransform, eng::Visibility, eng::ZIndex>();
}

}  // namespace cinematic
