// The phone's screenshots: file names, the shot timetable and the takes of
// two phone raises in one match.
#include "game/killstreaks/mocap_shots.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/state/game_state.hpp"
#include "game/weapons/state.hpp"

namespace killstreaks::hands {
namespace {

using P = HandsPhase;

TEST(MocapShots, FileNames) {
  struct Case {
    std::uint32_t take;
    P phase;
    float since;
    const char* want;
  };
  // The time is given in seconds and rounded to whole milliseconds: 0.0667 s is 66.7 ms and
  // becomes 0067, and 12.3456 s becomes 12346.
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
  // A shot moves the next one to 1/15 s after its own time. The shot at 1.0 makes 1.0667 the next
  // due time, so 1.0167 and 1.06 give nothing and 1.07 does; that one moves it to about 1.137, so
  // 1.13 is too early although the phase has changed. The raise that starts at 4.0 differs from
  // the one at 1.0 and so opens take 2, while repeated frames of one raise share its start and
  // count once.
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
  // The frames share one MocapShots and must run in this order, since each result depends on the
  // shots before it.
  for (const Frame& f : frames)
    EXPECT_EQ(mocap_shot_step(shots, f.phase, f.start, f.now), f.want) << f.now;
  EXPECT_EQ(shots.take, 2u);
}

// Two UAV calls in one match: the phone's shots carry the takes 1 and 2,
// each with its raise, press and put-away, into the named folder; a laptop
// in another pawn's hands is never photographed.
struct Requests {
  // Paths gathered over all frames of the test, since the check comes only after both calls have
  // ended.
  std::vector<std::filesystem::path> paths;
};
void collect_requests(eng::World& w) {
  std::vector<std::filesystem::path> got;
  for (const eng::ScreenshotRequest& r : w.read<eng::ScreenshotRequest>()) got.push_back(r.path);
  auto& paths = w.resource_mut<Requests>().paths;
  paths.insert(paths.end(), got.begin(), got.end());
}

// Runs the hand systems on a fixed 50 ms clock. That step is shorter than 1/15 s, so within a
// phase a shot falls due on every second frame, 100 ms apart.
TEST(MocapShots, TwoPhoneRaisesAreTwoTakes) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
  app.init_state<GameState>(GameState::InGame);
  app.add_message<StreakNotice>();
  app.add_message<eng::ScreenshotRequest>();
  app.init_resource<Requests>();
  add_hand_systems(app);
  // Ordered after the hands advance, so a shot sees the phase of its own frame and not that of the
  // frame before.
  app.add_systems(eng::Update, mocap_screenshots).after(advance_hardpoint_hands);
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
  w.resource_mut<HardpointDefs>() = HardpointDefs{phone, nullptr, phone};
  combat::Pawn me;
  me.name = "Me";
  const eng::Entity caller =
      w.spawn(me, weapons::weapon_state_for(gun), weapons::WeaponInput{}, grenades::GrenadeInput{});
  HardpointHands at_laptop;
  at_laptop.weapon = laptop;
  // RaiseItem is one of the photographed phases, so this pawn shows that the held weapon decides
  // as well as the phase. Its end lies far beyond the few seconds the test runs.
  at_laptop.phase = P::RaiseItem;
  at_laptop.phase_end = 1e9f;
  at_laptop.hold = true;
  combat::Pawn other;
  other.name = "Other";
  w.spawn(other, at_laptop, weapons::weapon_state_for(gun));

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick_mocap_shots_test";
  // Clears what an earlier run may have left, so that finding the folder at the end shows it was
  // made during this run.
  std::filesystem::remove_all(folder);
  ::setenv("TARNWICK_MOCAPSHOT", folder.c_str(), 1);
  app.update();
  for (int call = 0; call < 2; ++call) {
    // Read anew for each call, so the second CallingIn carries a later time than the first.
    const float now = w.resource<eng::Time>().elapsed_secs();
    w.insert(caller, CallingIn{now, StreakKind::Uav, 0});
    w.send(StreakNotice{StreakNotice::CalledIn{"Me", 0, StreakKind::Uav}});
    // The first two frames run whether or not the caller has its hands component yet; without that
    // the loop could stop before the phone comes up. After that it stops once the component is
    // gone, or after 80 frames, which is 4 s.
    for (int i = 0; i < 80 && (i < 2 || w.has<HardpointHands>(caller)); ++i) app.update();
    ASSERT_FALSE(w.has<HardpointHands>(caller)) << call;
    // The test inserted this component itself and takes it off here, so the second call starts
    // from the same state as the first.
    w.remove<CallingIn>(caller);
  }
  ::unsetenv("TARNWICK_MOCAPSHOT");

  std::set<std::string> kinds;
  for (const std::filesystem::path& p : w.resource<Requests>().paths) {
    EXPECT_EQ(p.parent_path(), folder);
    const std::string name = p.filename().string();
    // Cuts the milliseconds and the extension: c1_raise_0067.png becomes c1_raise. The set then
    // merges the many shots of one phase, so the check does not depend on how many were taken.
    kinds.insert(name.substr(0, name.rfind('_')));
  }
  // Equality also rules out extra names, so a third take or a shot credited to the wrong raise
  // would fail here.
  EXPECT_EQ(kinds, (std::set<std::string>{"c1_raise", "c1_press", "c1_putaway", "c2_raise", "c2_press", "c2_putaway"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace killstreaks::hands
