// The hands' photograph runs: the phone's file names, its shot timetable and
// the takes of two phone raises in one match, beside the hands run's
// numbered shots while the hands are up.
#include "game/harness/streaks/hand_shots.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/state/game_state.hpp"
#include "game/weapons/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::streaks::hands {
namespace {

using P = killstreaks::hands::HandsPhase;

TEST(MocapShots, FileNames) {
  struct Case {
    std::uint32_t take;
    P phase;
    float since;
    const char* want;
  };
  const Case cases[] = {
      {1, P::RaiseItem, 0.0667f, "c1_raise_0067.png"},
      {2, P::Press, 0.0f, "c2_press_0000.png"},
      {3, P::PutAway, 0.9f, "c3_putaway_0900.png"},
      {0, P::RaiseItem, 0.0f, "c1_raise_0000.png"},        // a take of at least 1
      {1, P::Press, -0.2f, "c1_press_0000.png"},          // not below 0
      {1, P::PutAway, 12.3456f, "c1_putaway_12346.png"},  // more than four digits
  };
  for (const Case& c : cases) EXPECT_EQ(mocap_shot_name(c.take, c.phase, c.since), c.want) << c.want;
}

// Frames a few hundredths of a second apart: shots 1/15 s apart at most; other
// phases take none and leave the timetable alone.
TEST(MocapShots, ShotsFifteenTimesASecondAndATakePerRaise) {
  MocapShots shots;
  struct Frame {
    P phase;
    float start, now;
    std::optional<std::string> want;
  };
  const std::vector<Frame> frames = {
      {P::LowerGun, 0.5f, 0.9f, std::nullopt},
      {P::RaiseItem, 1.0f, 1.0f, "c1_raise_0000.png"},
      {P::RaiseItem, 1.0f, 1.0f + 1 / 60.0f, std::nullopt},
      {P::RaiseItem, 1.0f, 1.06f, std::nullopt},
      {P::RaiseItem, 1.0f, 1.07f, "c1_raise_0070.png"},
      {P::Press, 1.1f, 1.13f, std::nullopt},
      {P::Press, 1.1f, 1.2f, "c1_press_0100.png"},
      {P::Hold, 1.2f, 1.5f, std::nullopt},
      {P::PutAway, 1.5f, 1.5f, "c1_putaway_0000.png"},
      {P::RaiseItem, 4.0f, 4.02f, "c2_raise_0020.png"},
      {P::RaiseItem, 4.0f, 4.05f, std::nullopt},
  };
  for (const Frame& f : frames)
    EXPECT_EQ(mocap_shot_step(shots, f.phase, f.start, f.now), f.want) << f.now;
  EXPECT_EQ(shots.take, 2u);
}

// Two UAV calls in one match, both runs on through the plugin: the phone's
// shots carry the takes 1 and 2, each with its raise, press and put-away,
// into the named folder, and a laptop in another pawn's hands is never
// photographed by it; the hands run numbers its shots from h000 into its
// own folder.
struct Requests {
  std::vector<std::filesystem::path> paths;
};
void collect_requests(eng::World& w) {
  std::vector<std::filesystem::path> got;
  for (const eng::ScreenshotRequest& r : w.read<eng::ScreenshotRequest>()) got.push_back(r.path);
  auto& paths = w.resource_mut<Requests>().paths;
  paths.insert(paths.end(), got.begin(), got.end());
}

TEST(HandShots, TwoPhoneRaisesAreTwoTakesAndTheHandsAreNumbered) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "tarnwick_hand_shots_test";
  const std::filesystem::path phone_dir = scratch / "mocap", hands_dir = scratch / "hands";
  std::filesystem::remove_all(scratch);
  ::testing::ScopedEnv phone_run("TARNWICK_MOCAPSHOT", phone_dir.c_str());
  ::testing::ScopedEnv hands_run("TARNWICK_HANDSHOT", hands_dir.c_str());

  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
  app.init_state<GameState>(GameState::InGame);
  app.add_message<killstreaks::StreakNotice>();
  app.add_message<eng::ScreenshotRequest>();
  app.init_resource<Requests>();
  killstreaks::hands::add_hand_systems(app);
  app.add_plugin<HandShotsPlugin>();
  app.add_systems(eng::Last, collect_requests);
  auto gun = std::make_shared<weapons::WeaponStats>();
  gun->name = "ak47_mp";
  gun->drop_time = gun->raise_time = 0.3f;
  auto phone = std::make_shared<weapons::WeaponStats>();
  phone->name = "radar_mp";
  phone->drop_time = 0.6f;
  phone->raise_time = 1.2f;
  auto laptop = std::make_shared<weapons::WeaponStats>();
  laptop->name = "airstrike_mp";
  eng::World& w = app.world();
  w.resource_mut<killstreaks::hands::HardpointDefs>() = killstreaks::hands::HardpointDefs{phone, nullptr, phone};
  combat::Pawn me;
  me.name = "Me";
  const eng::Entity caller =
      w.spawn(me, weapons::weapon_state_for(gun), weapons::WeaponInput{}, ::grenades::GrenadeInput{});
  killstreaks::hands::HardpointHands at_laptop;
  at_laptop.weapon = laptop;
  at_laptop.phase = P::RaiseItem;
  at_laptop.phase_end = 1e9f;
  at_laptop.hold = true;
  combat::Pawn other;
  other.name = "Other";
  w.spawn(other, at_laptop, weapons::weapon_state_for(gun));

  app.update();
  for (int call = 0; call < 2; ++call) {
    const float now = w.resource<eng::Time>().elapsed_secs();
    w.insert(caller, killstreaks::hands::CallingIn{now, killstreaks::StreakKind::Uav, 0});
    w.send(killstreaks::StreakNotice{killstreaks::StreakNotice::CalledIn{"Me", 0, killstreaks::StreakKind::Uav}});
    for (int i = 0; i < 80 && (i < 2 || w.has<killstreaks::hands::HardpointHands>(caller)); ++i) app.update();
    ASSERT_FALSE(w.has<killstreaks::hands::HardpointHands>(caller)) << call;
    w.remove<killstreaks::hands::CallingIn>(caller);
  }

  std::set<std::string> kinds;
  std::vector<std::string> hand_names;
  for (const std::filesystem::path& p : w.resource<Requests>().paths) {
    const std::string name = p.filename().string();
    if (p.parent_path() == hands_dir) {
      hand_names.push_back(name);
      continue;
    }
    EXPECT_EQ(p.parent_path(), phone_dir) << p;
    kinds.insert(name.substr(0, name.rfind('_')));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"c1_raise", "c1_press", "c1_putaway", "c2_raise", "c2_press", "c2_putaway"}));
  ASSERT_FALSE(hand_names.empty());
  for (std::size_t i = 0; i < hand_names.size(); ++i) EXPECT_EQ(hand_names[i], fmt::format("h{:03}.png", i));
  EXPECT_TRUE(std::filesystem::is_directory(phone_dir));
  EXPECT_TRUE(std::filesystem::is_directory(hands_dir));
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace harness::streaks::hands
