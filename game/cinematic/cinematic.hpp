#pragma once
// Full-screen videos from the base game's install with their sound: the
// intro sequence (once per user, with TARNWICK_TESTFEATURES=1 and no other
// program variable) and a video forced by TARNWICK_CINEMATIC. Frames are
// decoded on a thread of their own and shown by the game clock; each frame's
// sound enters the audio output as the frame is shown.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"

namespace cinematic {

// The asset a video's sound plays from (the cinematic folder's own), named
// here so the systems that start a video can declare what they write.
struct StreamSound;

// Videos waiting to play, front first; `playing` while the one on screen
// came from here.
struct Queue {
  std::deque<std::string> names;
  bool playing = false;
};

struct FramePacket {
  std::vector<std::uint8_t> rgba;
  std::vector<float> audio;  // the first track's samples, channels interleaved
  std::uint64_t index = 0;
};

// Frames from the decode thread: at most `capacity` wait; the receiver sees
// a hang-up once the sender is done.
class FrameChannel;
// Samples waiting for the audio output.
struct SampleQueue;

// The video on screen (or finished and not yet removed).
struct Cinematic {
  std::string name;
  std::optional<double> started_at;
  std::optional<std::uint64_t> shown_frame;
  std::deque<FramePacket> pending;
  std::shared_ptr<FrameChannel> frames;
  std::uint32_t image = 0;  // renderer image id; 0 without a renderer
  std::vector<eng::Entity> entities;
  double fps = 0;
  std::uint64_t frame_count = 0;
  std::shared_ptr<SampleQueue> audio;
  std::uint32_t width = 0, height = 0;
  bool decoder_finished = false;
  bool done = false;
  bool skippable = true;
  std::shared_ptr<void> decode_thread;  // joined when the video goes
};

// The systems that play the video on screen and start the next queued one,
// each frame in the simulate phase; what watches the video follows them.
enum class CinematicSet : std::uint8_t { Play };

struct CinematicPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// The intro's three videos in order.
const std::vector<std::string>& intro_names();
// "intro_played" in the per-user data folder, none without that folder.
std::optional<std::filesystem::path> intro_marker_path();
// Whether the intro is queued this start: TARNWICK_TESTFEATURES exactly "1",
// no other TARNWICK_ variable, a marker path and no marker there.
bool intro_wanted();

// For the whole-app tests: blocks until the playing video's decoder has filled
// its queue of frames or finished (30 s at most), so each frame of a test
// with a stepped clock gets the same frames however loaded the machine is.
void wait_for_video_decoder(eng::World& world);

// Starts a video from the install's main/video folder (replacing one on
// screen); a missing file ("cinematic: <path> not found"), one that cannot
// be read ("cinematic: reading <path>: <reason>") or a bad one logs a
// warning and starts nothing.
void start_cinematic(eng::World& world, const std::string& name, bool skippable);
// Starts a video from bytes already read (`name` for the log); `source`
// names the file in a frame's decode error (the name when empty).
void start_cinematic_bytes(eng::World& world, const std::string& name, std::vector<std::uint8_t> bytes, bool skippable,
                           const std::string& source = {});
void stop_cinematic(eng::World& world);
// At start-up with TARNWICK_CINEMATIC: the named video, skippable (its
// screen and sound are made as the start-up's commands are applied).
void start_forced_cinematic(eng::World& world);

// The frame position of a clock: (now - started) * fps, saturating.
std::uint64_t frame_position(double now, double started_at, double fps);

}  // namespace cinematic
