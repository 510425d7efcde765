// Video playback by the game clock: to the last frame, on a skip key, a
// video without frames, and the intro queue moving on.
#include "game/cinematic/cinematic.hpp"
#include "testing/scoped_env.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "testing/reel/container_writer.hpp"
#include "testing/reel/video_writer.hpp"
#include "testing/scoped_env.hpp"

namespace cinematic {
namespace {

namespace enc = testing::reel_enc;

// Builds a silent 16x16 video in memory. Frame i has a flat luma of 20 * i cut to eight bits, so
// frame 12 gives 240 and frame 13 wraps from 260 to 4. Only frame 0 carries the true flag. With
// the default rate of 10, frames are 100 ms apart.
std::vector<std::uint8_t> video(std::uint32_t frames, std::uint32_t fps = 10) {
  enc::FileSpec spec;
  spec.width = 16;
  spec.height = 16;
  spec.rate_num = fps;
  for (std::uint32_t i = 0; i < frames; ++i) {
    enc::FramePlanes f;
    f.luma = enc::PlaneBlocks(enc::block_columns(16, false), enc::block_rows(16, false),
                              enc::Block::fill(static_cast<std::uint8_t>(20 * i)));
    f.cr = enc::PlaneBlocks(enc::block_columns(16, true), enc::block_rows(16, true), enc::Block::fill(128));
    f.cb = enc::PlaneBlocks(enc::block_columns(16, true), enc::block_rows(16, true), enc::Block::fill(128));
    spec.frames.push_back({{}, enc::write_video_packet(f, 16, 16), i == 0});
  }
  return enc::write_file(spec);
}

// An app with just the cinematic plugin and a clock that moves 50 ms per update, so a frame of a
// 10 fps video lasts two updates whatever the machine's speed. The key resource is added by hand
// because the tests press keys through it. c() gives null while no video is there.
struct Rig {
  eng::App app;
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.add_plugin<CinematicPlugin>();
  }
  eng::World& w() { return app.world(); }
  const Cinematic* c() { return w().try_resource<Cinematic>(); }
  // Frames until `done` or the limit; the decode thread runs alongside.
  void run_until(auto pred, int limit = 400) {
    // The predicate is tested before each update, so one that already holds runs none. The 1 ms
    // sleep gives the decode thread real time to deliver frames, since stepping the game clock
    // does not wait for it.
    for (int i = 0; i < limit && !pred(); ++i) {
      app.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST(Cinematic, PlaysByTheClockToItsLastFrame) {
  Rig rig;
  // The Cinematic resource is inserted before this call returns, so it can be checked without an
  // update.
  start_cinematic_bytes(rig.w(), "clip", video(5), true);
  ASSERT_TRUE(rig.c());
  EXPECT_EQ(rig.c()->frame_count, 5u);
  EXPECT_EQ(rig.c()->width, 16u);
  std::vector<std::uint64_t> shown;
  rig.run_until([&] {
    // Records a frame number only when it changes, as a frame stays up for several updates.
    if (rig.c() && rig.c()->shown_frame && (shown.empty() || shown.back() != *rig.c()->shown_frame))
      shown.push_back(*rig.c()->shown_frame);
    return rig.c() && rig.c()->done;
  });
  ASSERT_TRUE(rig.c());
  EXPECT_TRUE(rig.c()->done);
  ASSERT_FALSE(shown.empty());
  // The clock starts when the first frame has arrived, so frame 0 is the one due at position 0.
  // Frames between the first and the last may be passed over if decoding lags, which is why only
  // the ends and the order are checked.
  EXPECT_EQ(shown.front(), 0u);
  EXPECT_EQ(shown.back(), 4u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  // Not from the queue: it stays on screen with its last frame.
  for (int i = 0; i < 5; ++i) rig.app.update();
  // run_cinematic_queue removes a finished video only if Queue::playing is set or no frame was
  // shown, and neither holds here.
  EXPECT_TRUE(rig.c());
}

TEST(Cinematic, SkipKeyStopsOnlyOnceAFrameIsShown) {
  Rig rig;
  auto press = [&] {
    auto& keys = rig.w().resource_mut<eng::ButtonInput<eng::KeyCode>>();
    keys.clear();
    keys.press(eng::KeyCode::Space);
  };
  // Before the first frame arrives a skip is ignored.
  Cinematic waiting;
  // This stand-alone resource has no frame channel and no started_at, so playback returns early,
  // shown_frame stays empty and cinematic_skip ignores the key.
  waiting.name = "waiting";
  rig.w().insert_resource(std::move(waiting));
  press();
  rig.app.update();
  EXPECT_TRUE(rig.c());
  rig.w().resource_mut<eng::ButtonInput<eng::KeyCode>>().release_all();
  rig.w().resource_mut<eng::ButtonInput<eng::KeyCode>>().clear();

  // Replaces the waiting video. Forty frames at 10 fps last 4 s, or 80 updates, so the clip is
  // still far from its end when Space is pressed.
  start_cinematic_bytes(rig.w(), "long", video(40), true);
  rig.run_until([&] { return rig.c()->shown_frame.has_value(); });
  ASSERT_TRUE(rig.c()->shown_frame);
  press();
  rig.app.update();
  EXPECT_FALSE(rig.c());
}

TEST(Cinematic, VideoWithoutFramesEndsAtOnceAndTheQueueMovesOn) {
  Rig rig;
  rig.w().resource_mut<Queue>().names = {"after"};
  // Set by hand so that the empty video counts as one the queue started.
  rig.w().resource_mut<Queue>().playing = true;
  start_cinematic_bytes(rig.w(), "empty", video(0), true);
  ASSERT_TRUE(rig.c());
  EXPECT_EQ(rig.c()->frame_count, 0u);
  // The video may be marked done and removed within one update, so a missing resource counts as
  // completion too.
  rig.run_until([&] { return !rig.c() || rig.c()->done; }, 100);
  ASSERT_TRUE(!rig.c() || rig.c()->done) << "a video with no frame never completed";
  // The next frame removes it and the queue goes on (the next name has no
  // install to come from here, so nothing replaces it).
  rig.run_until([&] { return !rig.c(); }, 10);
  EXPECT_FALSE(rig.c());
  EXPECT_TRUE(rig.w().resource<Queue>().names.empty());
}

TEST(Cinematic, BadFileStartsNothing) {
  Rig rig;
  // Opening the decoder fails, and start_cinematic_bytes returns before it inserts the resource.
  start_cinematic_bytes(rig.w(), "junk", {'R', 'L', 'X', 'i', 0, 0}, true);
  EXPECT_FALSE(rig.c());
}

// Videos the install holds in forms the program cannot read: each is
// reported by its path and reason, and nothing plays.
TEST(Cinematic, AVideoThatCannotBeReadIsReportedNotThrown) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto install = std::filesystem::temp_directory_path() / ("cinematic_read_" + std::to_string(::getpid()));
  std::filesystem::remove_all(install);
  const auto videos = install / "main" / "video";
  std::filesystem::create_directories(videos);
  std::filesystem::create_directories(install / "zone");
  // A folder in the video's place, and a link to a file whose reads fail as
  // a failing disk's do (the process's memory at address 0).
  std::filesystem::create_directories(videos / "folder.rlv");
  std::filesystem::create_symlink("/proc/self/mem", videos / "bad_disk.rlv");
  {
    // The second frame's packet is damaged: the first plays, then the decoder stops.
    auto ok = video(2);
    std::ofstream(videos / "good.rlv", std::ios::binary).write(reinterpret_cast<const char*>(ok.data()), ok.size());
    enc::FileSpec spec;
    spec.width = spec.height = 16;
    spec.rate_num = 10;
    enc::FramePlanes f;
    f.luma = enc::PlaneBlocks(enc::block_columns(16, false), enc::block_rows(16, false), enc::Block::fill(9));
    f.cr = f.cb = enc::PlaneBlocks(enc::block_columns(16, true), enc::block_rows(16, true), enc::Block::fill(128));
    spec.frames.push_back({{}, enc::write_video_packet(f, 16, 16), true});
    spec.frames.push_back({{}, std::vector<std::uint8_t>(256, 0x55), false});  // "bad block type 10"
    auto bytes = enc::write_file(spec);
    std::ofstream(videos / "damaged.rlv", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // Points the install lookup at the temporary tree until the test ends, so start_cinematic finds
  // the files made above.
  testing::ScopedEnv harnak("HARNAK_PATH", install.c_str());
  // The first text comes from start_cinematic's own branch for an absent file, the other two from
  // the error of the file read, whose reason is the system's text for the error code.
  const struct {
    const char* name;
    std::string warning;
  } unreadable[] = {
      {"missing", "cinematic: " + (videos / "missing.rlv").string() + " not found"},
      {"folder", "cinematic: reading " + (videos / "folder.rlv").string() + ": " + std::strerror(EISDIR)},
      {"bad_disk", "cinematic: reading " + (videos / "bad_disk.rlv").string() + ": " + std::strerror(EIO)},
  };
  for (const auto& c : unreadable) {
    Rig rig;
    eng::log::Capture log;
    start_cinematic(rig.w(), c.name, true);
    EXPECT_FALSE(rig.c()) << c.name;
    EXPECT_TRUE(log.contains(c.warning)) << c.warning;
  }
  {
    Rig rig;
    eng::log::Capture log;
    start_cinematic(rig.w(), "good", true);
    ASSERT_TRUE(rig.c());
    EXPECT_EQ(rig.c()->frame_count, 2u);
    for (const auto& line : log.lines()) EXPECT_FALSE(line.starts_with("cinematic: ")) << line;
  }
  {
    Rig rig;
    eng::log::Capture log;
    start_cinematic(rig.w(), "damaged", true);
    ASSERT_TRUE(rig.c());
    // The header still counts two frames although one decodes, so done waits until the clock
    // reaches position 2, which is 0.2 s at 10 fps. The video was not queued and has shown a
    // frame, so the resource is still there to check.
    rig.run_until([&] { return rig.c()->done; });
    EXPECT_TRUE(rig.c()->done) << "a decode error ends the video";
    bool named = false;
    for (const auto& line : log.lines())
      named = named || line.starts_with("cinematic: frame decode failed: " + (videos / "damaged.rlv").string() + ": ");
    EXPECT_TRUE(named) << "the decode error names the file";
  }
  std::filesystem::remove_all(install);
}

// In turn: 1 s at 30 fps is frame 30, a clock before the start gives 0, a product beyond 64 bits
// gives the largest value, and not-a-number gives 0.
TEST(Cinematic, FramePositionSaturates) {
  EXPECT_EQ(frame_position(1.0, 0.0, 30.0), 30u);
  EXPECT_EQ(frame_position(0.0, 1.0, 30.0), 0u);
  EXPECT_EQ(frame_position(1e30, 0.0, 30.0), UINT64_MAX);
  EXPECT_EQ(frame_position(std::nan(""), 0.0, 30.0), 0u);
}

TEST(Cinematic, IntroOnlyWithTestFeaturesAloneAndNoMarker) {
  const auto dir = std::filesystem::temp_directory_path() / "cinematic_intro_test";
  std::filesystem::remove_all(dir);
  const char* old_local = std::getenv("LOCALAPPDATA");
  // Copied into a string because the setenv calls below may invalidate the pointer getenv
  // returned.
  const std::string saved = old_local ? old_local : "";
  ::setenv("LOCALAPPDATA", dir.c_str(), 1);
  EXPECT_FALSE(intro_wanted()) << "TARNWICK_TESTFEATURES unset";
  ::setenv("TARNWICK_TESTFEATURES", "1", 1);
  // The folder was removed above, so there is no marker and the test switch is the sole program
  // variable set.
  EXPECT_TRUE(intro_wanted());
  ::setenv("TARNWICK_CINEMATIC", "x", 1);
  EXPECT_FALSE(intro_wanted()) << "another program variable";
  ::unsetenv("TARNWICK_CINEMATIC");
  std::filesystem::create_directories(dir / "tarnwick");
  { std::ofstream(dir / "tarnwick" / "intro_played") << "whatever"; }
  // The file's content plays no part; its existence alone stops the intro.
  EXPECT_FALSE(intro_wanted()) << "the marker exists";
  ::unsetenv("LOCALAPPDATA");
  {
    // Without LOCALAPPDATA the marker lies in the per-user folder the other
    // variables give.
    ::testing::ScopedEnv xdg("XDG_DATA_HOME", dir.c_str());
    EXPECT_EQ(intro_marker_path(), dir / "tarnwick" / "intro_played");
    EXPECT_FALSE(intro_wanted()) << "the marker exists in XDG_DATA_HOME's folder";
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(intro_wanted()) << "no marker in XDG_DATA_HOME's folder";
    ::testing::ScopedEnv no_xdg("XDG_DATA_HOME", nullptr), no_home("HOME", nullptr);
    EXPECT_FALSE(intro_wanted()) << "no marker path";
  }
  ::setenv("TARNWICK_TESTFEATURES", "yes", 1);
  // The value has to be exactly "1"; other text does not switch the intro on.
  EXPECT_FALSE(intro_wanted());
  ::unsetenv("TARNWICK_TESTFEATURES");
  // LOCALAPPDATA was unset above, so it needs putting back only if it was set at the start.
  if (old_local) ::setenv("LOCALAPPDATA", saved.c_str(), 1);
  EXPECT_EQ(intro_names(), (std::vector<std::string>{"QZ_logo", "pellmont", "wrenfall_intro"}));
}

}  // namespace
}  // namespace cinematic
