// Bracketing the hour between keyframes, the blend of pages and grid, the
// reader's thread count, and reading the seven keyframe bakes of a map.
#include "game/tod_light/tod_light.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <cstring>

#include "drelk/zone/zone.hpp"
#include "game/atmos/climate.hpp"
#include "game/light_bin/cache.hpp"
#include "game/world/blend.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace tod_light {
namespace {

TEST(TodBracket, HoursBetweenKeyframesAndAcrossTheNight) {
  struct Case {
    float hour;
    std::size_t k;
    float t;
  } cases[] = {
      {3.0f, 6, 6.0f / 9.0f},  // between 21:00 and 6:00
      {19.5f, 4, 1.0f},        // the first pair that fits: 18 towards 19.5
      {6.0f, 0, 0.0f},   {13.0f, 2, 0.25f}, {22.5f, 6, 1.5f / 9.0f}, {-1.0f, 6, 2.0f / 9.0f},  // -1 is 23:00
      {NAN, 0, 0.0f},
  };
  for (const Case& c : cases) {
    const Bracket b = bracket_hour(c.hour);
    EXPECT_EQ(b.k, c.k) << c.hour;
    EXPECT_NEAR(b.t, c.t, 1e-5) << c.hour;
  }
  // A table that leaves part of the day uncovered falls back to the first keyframe.
  const float partial[] = {6.0f, 6.0f};
  EXPECT_EQ(bracket_hour(partial, 9.0f), (Bracket{0, 0.0f}));
}

TEST(TodBracket, ReaderThreads) {
  struct Case {
    std::optional<std::string_view> serial;
    std::size_t parallelism, want;
  } cases[] = {{"1", 16, 1}, {std::nullopt, 16, 4}, {"yes", 16, 4}, {std::nullopt, 2, 1},
               {std::nullopt, 4, 2},  {std::nullopt, 5, 3},     {"", 8, 4}};
  for (const Case& c : cases) EXPECT_EQ(keyframe_threads(c.serial, c.parallelism), c.want) << c.parallelism;
}

Keyframe flat_key(float value, float hour, std::size_t pages = 2) {
  Keyframe k;
  k.hour = hour;
  for (std::size_t p = 0; p < pages; ++p)
    k.pages.emplace_back(Page{2, 1, std::vector<std::uint16_t>(16, world::float_to_half(value))});
  model_lighting::GridRecord r;
  r.cell = {1, 2, 3};
  r.cube.fill(glm::vec3(value));
  k.grid = {r};
  return k;
}

TEST(TodBlend, PagesAndGridBlendPairwiseAndWrap) {
  std::vector<Keyframe> keys = {flat_key(1, 6), flat_key(3, 8), flat_key(5, 12)};
  keys[1].pages[1]->halves.resize(8);  // a page whose size differs is left out
  keys[1].grid.clear();                // a point missing in the next keyframe blends with zeros
  const Blend b = blend_keyframes(keys, {0, 0.25f}, nullptr);
  ASSERT_EQ(b.pages.size(), 2u);
  ASSERT_TRUE(b.pages[0]);
  EXPECT_FALSE(b.pages[1]);
  EXPECT_EQ(b.pages[0]->halves.size(), 16u);
  EXPECT_FLOAT_EQ(drelk::half_to_float(b.pages[0]->halves[5]), 1.5f);
  ASSERT_EQ(b.grid.size(), 1u);
  EXPECT_EQ(b.grid[0].cell, (std::array<std::uint32_t, 3>{1, 2, 3}));
  EXPECT_FLOAT_EQ(b.grid[0].cube[4].g, 0.75f);
  // The last keyframe blends towards the first.
  const Blend wrap = blend_keyframes(keys, {2, 0.5f}, nullptr);
  EXPECT_FLOAT_EQ(drelk::half_to_float(wrap.pages[0]->halves[0]), 3.0f);
  EXPECT_FLOAT_EQ(wrap.grid[0].cube[0].r, 3.0f);
  // A shorter page list blends up to its length.
  keys[1].pages.pop_back();
  EXPECT_EQ(blend_keyframes(keys, {0, 0.5f}, nullptr).pages.size(), 1u);
}

TEST(TodBlend, PageImagesStackTheTwoLayers) {
  const eng::Image img = page_image(Page{2, 1, std::vector<std::uint16_t>(16, 0x3C00)});
  EXPECT_EQ(img.width, 2u);
  EXPECT_EQ(img.height, 2u);
  EXPECT_EQ(img.format, eng::ImageFormat::Rgba16Float);
  EXPECT_EQ(img.data.size(), 32u);
}

// Writes the map's keyframe bakes (all but `skip`) into a bake cache of a
// per-user folder, stamped for `source`.
void write_keyframes(const std::filesystem::path& source, std::string_view map, std::optional<std::size_t> skip) {
  const auto stamp = light_bin::map_light_stamp(source, 0);
  for (std::size_t i = 0; i < kKeyframes.size(); ++i) {
    if (skip == i) continue;
    const auto folder = light_bin::light_bin_path(map, std::string("tod-") + kKeyframes[i].name);
    ASSERT_TRUE(folder);
    const std::vector<std::uint16_t> halves(16, world::float_to_half(static_cast<float>(i)));
    const light_bin::PageOut pages[] = {{2, 1, halves}};
    light_bin::GridOut g;
    g.colours.fill(static_cast<float>(i));
    const light_bin::GridOut grid[] = {g};
    ASSERT_TRUE(light_bin::light_bin_write(*folder, light_bin::light_bin_encode(stamp, pages, grid)));
  }
}

TEST(TodRead, AllSevenKeyframesOrNone) {
  testing::ScratchDir dir("tarnwick_tod");
  std::filesystem::create_directories(dir.path() / "tarnwick");
  testing::ScopedEnv local("LOCALAPPDATA", dir.path().c_str());
  const auto source = dir.path() / "mp_todtest.ff";
  std::ofstream(source) << "fastfile";
  eng::Assets<eng::Image> images;
  write_keyframes(source, "mp_todtest", 3);
  EXPECT_FALSE(read_showcase_keyframes("mp_todtest", source, 10.0f, images));  // h16 is missing
  write_keyframes(source, "mp_todtest", std::nullopt);
  auto state = read_showcase_keyframes("mp_todtest", source, 10.0f, images);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->keys->size(), 7u);
  EXPECT_EQ(state->at, (Bracket{1, 0.5f}));  // 8 towards 12
  ASSERT_EQ(state->pages.size(), 1u);
  ASSERT_TRUE(state->pages[0]);
  const eng::Image* img = images.get(*state->pages[0]);
  ASSERT_TRUE(img);
  std::uint16_t h;
  std::memcpy(&h, img->data.data(), 2);
  EXPECT_NEAR(drelk::half_to_float(h), 1.5f, 0.01f);  // keyframes 1 and 2 half way (the file stores codes)
  ASSERT_EQ(state->grid.size(), 1u);
  EXPECT_NEAR(state->grid[0].cube[5].b, 1.5f, 0.01f);
  // A map name that is not one file-name component finds no bakes.
  EXPECT_FALSE(read_showcase_keyframes("../mp_todtest", source, 10.0f, images));
}

}  // namespace
}  // namespace tod_light

namespace tod_light {
namespace {

// The re-blend runs on its own thread; the frame only polls for it.
TEST(TodUpdate, ReblendsOnAThreadWhenTheHourMovesEnough) {
  eng::App app;
  eng::World& world = app.world();
  world.init_resource<eng::Assets<eng::Image>>();
  auto keys = std::make_shared<std::vector<Keyframe>>();
  for (std::size_t i = 0; i < kKeyframes.size(); ++i) keys->push_back(flat_key(static_cast<float>(i), kKeyframes[i].hour, 1));
  TodLighting state;
  state.keys = keys;
  state.at = bracket_hour(6.0f);
  state.pages = {world.resource_mut<eng::Assets<eng::Image>>().add(page_image(*(*keys)[0].pages[0]))};
  state.grid = (*keys)[0].grid;
  const eng::Handle<eng::Image> page = *state.pages[0];
  world.insert_resource(std::move(state));
  atmos::climate::TimeOfDay tod;
  tod.map_sun = atmos::climate::MapSun{};
  tod.hour = 10.0f;  // 8 towards 12, half way
  world.insert_resource(tod);

  auto first_value = [&] {
    std::uint16_t h;
    std::memcpy(&h, world.resource<eng::Assets<eng::Image>>().get(page)->data.data(), 2);
    return drelk::half_to_float(h);
  };
  auto settle = [&] {
    update_tod_lighting(world);
    for (int i = 0; i < 20000 && world.resource<TodLighting>().job_running; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      update_tod_lighting(world);
    }
    ASSERT_FALSE(world.resource<TodLighting>().job_running);
  };
  update_tod_lighting(world);
  EXPECT_TRUE(world.resource<TodLighting>().job_running);
  settle();
  EXPECT_EQ(world.resource<TodLighting>().at, (Bracket{1, 0.5f}));
  EXPECT_FLOAT_EQ(first_value(), 1.5f);
  EXPECT_FLOAT_EQ(world.resource<TodLighting>().grid[0].cube[0].r, 1.5f);

  // Less than 1/32 of the gap: nothing starts.
  world.resource_mut<atmos::climate::TimeOfDay>().hour = 10.1f;
  update_tod_lighting(world);
  EXPECT_FALSE(world.resource<TodLighting>().job_running);
  // A new pair does, even for a small step.
  world.resource_mut<atmos::climate::TimeOfDay>().hour = 12.01f;
  settle();
  EXPECT_EQ(world.resource<TodLighting>().at.k, 2u);
  EXPECT_NEAR(first_value(), 2.0f, 0.01f);
  // Without the map's sun captured nothing happens.
  world.resource_mut<atmos::climate::TimeOfDay>().map_sun.reset();
  world.resource_mut<atmos::climate::TimeOfDay>().hour = 20.0f;
  update_tod_lighting(world);
  EXPECT_FALSE(world.resource<TodLighting>().job_running);
}

}  // namespace
}  // namespace tod_light
