/*
 * Checks the motes on the CPU side, without drawing anything. The pure functions are tested on
 * plain numbers, and motes_update is run on a small world whose draws and uniform blocks are then
 * read back. The tuning values and the current map are set outside that world, so a test that
 * changes a tuning value has to clear it again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/state/current_map.hpp"
#include "game/motes/motes.hpp"
#include "game/motes/tunables.hpp"
#include "game/tune/store.hpp"
#include "game/weather/storm.hpp"

namespace motes {
namespace {

// Leaves in full rain give 1 - 0.7 * 1 = 0.3, where dust gives 1 - 1 = 0. The tunables of 3 and -2
// check that the share stays between 0 and 1.
TEST(Motes, SharesByKindRainAndTrees) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    float tuned, rain;
    bool trees;
    float weight, share;
  } cases[] = {
      {"dust, dry", 0, 1, 0, false, 1, 1},
      {"dust in full rain", 0, 1, 1, true, 1, 0},
      {"leaves without trees", 1, 1, 0, false, 1, 0},
      {"leaves in full rain keep 30%", 1, 1, 1, true, 1, 0.3f},
      {"dust tuned over 1 is clamped", 0, 3, 0, false, 1, 1},
      {"forced off", 0, 1, 0, false, 0, 0},
      {"negative tunable", 1, -2, 0, true, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(mote_share(c.kind, c.tuned, c.rain, c.trees, c.weight), c.share, 1e-6f) << c.what;
}

TEST(Motes, PerMapTunableFallsBackToThePlainKey) {
  tune::look_value_set("motes.dust", 0.6f);
  EXPECT_FLOAT_EQ(per_map_tunable(tunable::kMotesDust, "mp_yard"), 0.6f);
  // Zero is a value that has been set, not a missing one, so it must win over the plain key's 0.6
  // on this map and leave other maps alone.
  tune::look_value_set("motes.dust.mp_yard", 0.0f);
  EXPECT_FLOAT_EQ(per_map_tunable(tunable::kMotesDust, "mp_yard"), 0.0f);
  EXPECT_FLOAT_EQ(per_map_tunable(tunable::kMotesDust, "mp_other"), 0.6f);
  // Clearing both keys keeps these values from reaching the other tests, such as the one that
  // expects dust to show.
  tune::look_value_set("motes.dust.mp_yard", std::nullopt);
  tune::look_value_set("motes.dust", std::nullopt);
  EXPECT_FLOAT_EQ(per_map_tunable(tunable::kMotesLeaves, "mp_yard"), 1.0f);
}

// Holds just the resources motes_update is given here: a clock, the material store and a storm. No
// zone is put in, so the leaves find no trees.
struct MoteScene {
  eng::World world;
  MoteScene() {
    state::set_current_map("mp_motes");
    world.insert_resource(eng::Time{});
    world.init_resource<eng::Assets<eng::CustomMaterial>>();
    // The weather's storm, dry in a light breeze.
    world.insert_resource(weather::Storm{.rain = 0.0f, .wind = {1.0f, 0.4f}});
  }
  // Sorted by kind, dust first, so that the comparisons do not hang on the order in which the
  // query visits the draws.
  std::vector<std::pair<std::uint8_t, eng::Visibility>> draws() {
    std::vector<std::pair<std::uint8_t, eng::Visibility>> out;
    for (auto [e, d, v] : world.query<const MoteDraw, const eng::Visibility>()) out.emplace_back(d.kind, v);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  }
  MoteMaterial material(std::uint8_t kind) {
    for (auto [e, d, m3] : world.query<const MoteDraw, const eng::CustomMaterial3d>())
      if (d.kind == kind) {
        MoteMaterial m;
        // Reads the block back from the raw bytes handed to the GPU, so the packing is tested
        // along with the values.
        std::memcpy(&m, world.resource<eng::Assets<eng::CustomMaterial>>().get(m3.material)->uniform_data.data(), sizeof m);
        return m;
      }
    ADD_FAILURE() << "no draw";
    return {};
  }
};

TEST(Motes, DustShowsLeavesNeedTreesAndTheSunLightsThem) {
  using V = eng::Visibility;
  MoteScene s;
  motes_update(s.world);
  ASSERT_EQ(s.draws().size(), 2u);
  // The second update must reuse the two draws; a repeated spawn would make the list longer than
  // expected.
  motes_update(s.world);
  EXPECT_EQ(s.draws(), (std::vector<std::pair<std::uint8_t, V>>{{0, V::Visible}, {1, V::Hidden}}));
  // No sun named "sun": no light; the dry breeze blows.
  MoteMaterial dust = s.material(0);
  EXPECT_EQ(dust.params.w, 0.0f);
  EXPECT_EQ(dust.air, glm::vec4(1, 0.4f, 0, 0));
  eng::DirectionalLight sun;
  // 25000 / 10000 gives the light of 2.5 expected below.
  sun.illuminance = 25000;
  sun.color = {1, 0.9f, 0.8f};
  // A light shines along its local -Z, so the way to the sun is +Z; a turn of -90 degrees about X
  // brings that to +Y, hence the 1 in sun.y.
  s.world.spawn(eng::Name{"sun"}, sun, eng::GlobalTransform::from(eng::Transform::from_rotation(
                                             glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0)))));
  eng::DirectionalLight other;
  // Brighter than the sun, so choosing the light by strength and not by name would fail the checks
  // on light and colour.
  other.illuminance = 90000;
  s.world.spawn(eng::Name{"moon"}, other, eng::GlobalTransform{});
  weather::Storm storm;
  storm.rain = 0.5f;
  storm.wind = {2, -1};
  s.world.insert_resource(storm);
  motes_update(s.world);
  dust = s.material(0);
  EXPECT_FLOAT_EQ(dust.params.w, 2.5f);
  // Dust loses all of the rain's share: 1 - 0.5 = 0.5.
  EXPECT_FLOAT_EQ(dust.params.y, 0.5f);
  EXPECT_EQ(dust.sun_color, glm::vec4(1, 0.9f, 0.8f, 1));
  EXPECT_NEAR(dust.sun.y, 1.0f, 1e-5f);
  EXPECT_EQ(dust.air, glm::vec4(2, -1, 0.5f, 0));

  // Forced off, the dust goes; lifted, it is back.
  s.world.insert_resource(MotesForcedOff{true});
  motes_update(s.world);
  EXPECT_EQ(s.draws(), (std::vector<std::pair<std::uint8_t, V>>{{0, V::Hidden}, {1, V::Hidden}}));
  s.world.insert_resource(MotesForcedOff{false});
  motes_update(s.world);
  // Lifting the switch brings back the dust alone, as the leaves are still without trees.
  EXPECT_EQ(s.draws(), (std::vector<std::pair<std::uint8_t, V>>{{0, V::Visible}, {1, V::Hidden}}));
}

}  // namespace
}  // namespace motes
