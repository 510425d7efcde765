// Photo mode: the switch and the next free photo number.
#include "game/photo/photo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/app.hpp"
#include "testing/scoped_env.hpp"

namespace photo {
namespace {

namespace fs = std::filesystem;

TEST(Photo, SwitchIsExactlyOne) {
  EXPECT_TRUE(photo_mode_value("1"));
  for (const char* v : {"true", " 1", "1 ", "0", ""}) EXPECT_FALSE(photo_mode_value(v)) << v;
  EXPECT_FALSE(photo_mode_value(std::nullopt));
}

// Photo mode is the app's own: each app built in the same process follows
// TARNWICK_PHOTO as it was while the app was built, whatever an app before
// it saw (the HUD hides and the bots' recording waits by it).
TEST(Photo, EachAppFollowsTheSwitchItWasBuiltWith) {
  struct Case {
    const char* photo;  // TARNWICK_PHOTO while the app is built; null: unset
    bool on;
  };
  const Case cases[] = {{"1", true}, {nullptr, false}, {"0", false}, {"1", true}};
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv photo("TARNWICK_PHOTO", c.photo);
      PhotoPlugin{}.build(app);
    }
    EXPECT_EQ(photo_mode_enabled(app.world()), c.on) << (c.photo ? c.photo : "(unset)");
  }
}

TEST(Photo, NextFreeNumberPerMapAndOnlySafeNames) {
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-photo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "mp_a_1.png") << "x";
  std::ofstream(dir / "mp_a_3.png") << "x";
  EXPECT_EQ(next_photo_path(dir, "mp_a"), dir / "mp_a_2.png");
  std::ofstream(dir / "mp_a_2.png") << "x";
  EXPECT_EQ(next_photo_path(dir, "mp_a"), dir / "mp_a_4.png");
  EXPECT_EQ(next_photo_path(dir, "mp_b"), dir / "mp_b_1.png");
  // A key that is not one file-name component never names a path.
  for (const char* bad : {"../mp_a", "a/b", "..", ""}) EXPECT_FALSE(next_photo_path(dir, bad)) << bad;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace photo
