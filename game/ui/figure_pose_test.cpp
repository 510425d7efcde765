/*
 * Checks the spec parser, the load list and the aim angles without reading a zone. HeldLoads hands
 * figure_pose_thread a start function whose jobs spin until released, so entries stay in the
 * Loading state as long as a test needs and the order of the list is predictable. figure_pose
 * itself is not called, so the test that needs settled loads sets their state by hand.
 */
#include "game/ui/figure_pose.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(FigureSpec, Fields) {
  struct Case {
    std::string_view spec;
    std::optional<std::string_view> key;
    std::string_view gun;
    std::uint64_t camo;
  } cases[] = {
      {"char:dez_assault|camo:+12|gun:m4:silencer", "dez_assault", "m4:silencer", 12},
      {"char:dez_assault|gun:m4:gl|gun:m4:silencer", "dez_assault", "m4:silencer", 0},
      {"char:DEZ_Assault", "dez_assault", "ak47:", 0},
      {"char:spetsnaz|camo:7|camo:x1|hat:red", "spetsnaz", "ak47:", 0},  // a bad camo reads 0
      {"char:spetsnaz|camo:99999999999999999999999", "spetsnaz", "ak47:", 0},
      {"char:nobody", std::nullopt, "", 0},
      {"char:", std::nullopt, "", 0},
      {"gun:m4", std::nullopt, "", 0},
      {"Char:spetsnaz", std::nullopt, "", 0},
  };
  for (const Case& c : cases) {
    const auto got = figure_spec_parse(c.spec);
    // Must stop the test on a mismatch: past it, got and c.key are either both set or both empty,
    // and the reads below need both.
    ASSERT_EQ(got.has_value(), c.key.has_value()) << c.spec;
    if (!got) continue;
    EXPECT_EQ(got->row->key, *c.key) << c.spec;
    EXPECT_EQ(got->gun, c.gun) << c.spec;
    EXPECT_EQ(got->camo, c.camo) << c.spec;
  }
}

// Loads whose threads end only when released; counts the threads started.
struct HeldLoads {
  // Each job's lambda holds its own share of the flag, so a thread still spinning after this
  // object is gone reads valid memory.
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  int started = 0;
  FigureLoadStart start() {
    // Captures this for the counter, so the object must outlive the use of the start functions it
    // hands out.
    return [this](const wardrobe::ZoneSet&) {
      ++started;
      return std::make_unique<wardrobe::Job<wardrobe::ReadZones>>([flag = release]() -> base::Result<wardrobe::ReadZones> {
        while (!flag->load()) std::this_thread::yield();
        return wardrobe::ReadZones{};
      });
    };
  }
  ~HeldLoads() { release->store(true); }
};

std::vector<std::string> zones(const FigureLoads& loads) {
  std::vector<std::string> out;
  for (const auto& l : loads) out.push_back(l.zone);
  return out;
}

TEST(FigureLoads, EvictionKeepsLoadsStillRunning) {
  HeldLoads held;
  FigureLoads loads;
  for (std::string_view spec : {"char:spetsnaz", "char:woodland_recon", "char:dez_cqb", "char:marine_ghillie"})
    EXPECT_FALSE(figure_pose_thread(loads, spec, held.start())) << spec;
  // Nothing has left the loading state: all four stay.
  EXPECT_EQ(zones(loads), (std::vector<std::string>{"mp_saltmarsh", "mp_kestrel", "mp_tarnpit", "mp_grindle"}));
  EXPECT_EQ(held.started, 4);
  // Asked again, a load moves to the end and no thread starts.
  EXPECT_FALSE(figure_pose_thread(loads, "char:SPETSNAZ|gun:m4:", held.start()));
  // The match goes by zones, so neither the key's letter case nor the gun field starts another
  // read.
  EXPECT_EQ(held.started, 4);
  EXPECT_EQ(zones(loads), (std::vector<std::string>{"mp_kestrel", "mp_tarnpit", "mp_grindle", "mp_saltmarsh"}));
  // A spec without a character never waits.
  EXPECT_TRUE(figure_pose_thread(loads, "gun:m4", held.start()));
  EXPECT_TRUE(figure_pose_thread(loads, "char:nobody", held.start()));
}

TEST(FigureLoads, TheOldestSettledLoadGoesFirst) {
  HeldLoads held;
  FigureLoads loads;
  for (std::string_view spec : {"char:spetsnaz", "char:woodland_recon", "char:dez_cqb"})
    figure_pose_thread(loads, spec, held.start());
  for (auto& l : loads) l.state = FigureLoadState::Loaded;  // as posing leaves them
  // This request moves mp_kestrel behind mp_tarnpit and leaves mp_saltmarsh the oldest, which the
  // fourth load then pushes out.
  EXPECT_TRUE(figure_pose_thread(loads, "char:woodland_recon", held.start()));  // loaded: at once
  EXPECT_FALSE(figure_pose_thread(loads, "char:marine_ghillie", held.start()));
  EXPECT_EQ(zones(loads), (std::vector<std::string>{"mp_tarnpit", "mp_kestrel", "mp_grindle"}));
  EXPECT_EQ(figure_load_remove(loads, 1).zone, "mp_kestrel");
  EXPECT_EQ(zones(loads), (std::vector<std::string>{"mp_tarnpit", "mp_grindle"}));
}

TEST(FigureAim, Angles) {
  // The height 0.381 is 1.524 - 1.143, so a target there has its chest point level with the eyes
  // of a figure at y = 0, and pitch is 0. In the last case the infinite length gives a zero
  // direction, and atan2(-0, -0) is -pi, not 0.
  struct Case {
    glm::vec3 p, t;
    float yaw, pitch;
  } cases[] = {
      {{0, 0, 0}, {0, 0.381f, -5}, 0.0f, 0.0f},                  // straight ahead at eye height
      {{0, 0, 0}, {5, 0.381f, 0}, -std::numbers::pi_v<float> / 2, 0.0f},
      {{0, 0, 0}, {0, 0.381f + 5, -5}, 0.0f, std::numbers::pi_v<float> / 4},
      {{std::numeric_limits<float>::infinity(), 0, 0}, {0, 0, 0}, std::atan2(-0.0f, -0.0f), 0.0f},  // no direction
  };
  for (const Case& c : cases) {
    const auto [yaw, pitch] = figure_aim_angles(c.p, c.t);
    EXPECT_NEAR(yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
  }
}

}  // namespace
}  // namespace ui
