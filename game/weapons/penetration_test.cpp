/*
 * Checks how a backslash-separated text of keys and values becomes a depth table, and how that
 * table reaches the world from loaded zones. The first test hands text straight to the parser. The
 * second writes small zones in memory, reads them back and runs the loader twice on one world, so
 * that it shows what survives from one load to the next.
 */
#include "game/weapons/penetration.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/content/content.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace weapons {
namespace {

constexpr std::size_t kWood = 21, kConcrete = 5;

TEST(PenetrationTable, ParsesPairs) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t row, surface;
    float want;
  };
  // A bad key costs its own pair and not the ones after it: with "\largeconcrete\3\small_wood\4"
  // the wood cell still becomes 4.
  const Case cases[] = {
      {"small wood", "\\small_wood\\2\\medium_wood\\5", 0, kWood, 2},
      {"medium wood", "\\small_wood\\2\\medium_wood\\5", 1, kWood, 5},
      {"an unnamed cell", "\\small_wood\\2\\medium_wood\\5", 2, kWood, 0},
      {"a capital prefix", "\\Small_wood\\2", 0, kWood, 0},
      {"spaces around the value", "\\large_concrete\\ 1.5 ", 2, kConcrete, 1.5f},
      {"not a number", "\\large_concrete\\lots", 2, kConcrete, 0},
      {"no underscore", "\\largeconcrete\\3\\small_wood\\4", 0, kWood, 4},
      {"an unknown surface", "\\small_lava\\3\\small_wood\\4", 0, kWood, 4},
      {"text before the first backslash", "small_wood\\9\\small_wood\\4", 0, kWood, 0},
      {"a later pair wins", "\\small_wood\\2\\small_wood\\3", 0, kWood, 3},
      {"a key without a value", "\\small_wood\\2\\medium_wood", 1, kWood, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_penetration_table(c.text).depth[c.row][c.surface], c.want) << c.what;
}

TEST(PenetrationTable, LoadsFromTheZonesAndKeepsTheLastTable) {
  auto zones_with = [](std::optional<std::string> text) {
    testing::drelk::ZoneWriter w;
    w.script_strings({});
    std::vector<drelk::Zone> zones;
    if (text) {
      w.asset_list({{31}});
      std::vector<std::uint8_t> bytes(text->begin(), text->end());
      testing::drelk::write_raw_file(w, "INFO/bullet_penetration_mp", bytes);
    } else {
      w.asset_list({});
    }
    auto image = w.image();
    auto z = drelk::drelk_read_zone(image);
    // EXPECT_TRUE does not stop the test, so the value is tested again before it is moved out; a
    // failed read yields an empty zone list.
    EXPECT_TRUE(z);
    if (z) zones.push_back(std::move(*z));
    return std::make_shared<const std::vector<drelk::Zone>>(std::move(zones));
  };
  eng::World world;
  world.insert_resource(Penetration{});
  // Trailing NULs do not spoil the last number.
  world.insert_resource(content::new_model_spawn_ctx(zones_with(std::string("\\medium_wood\\5\\large_wood\\7\0\0", 30)), nullptr));
  // The explicit length 30 covers 27 visible characters, the two written NULs and the literal's
  // own terminator; without a length the string would end at the first NUL.
  load_penetration_table(world);
  EXPECT_EQ(world.resource<Penetration>().depth[2][kWood], 7);
  // The argument is not the row index: 2 yields the 5 of row 1, not the 7 of row 2.
  EXPECT_EQ(world.resource<Penetration>().depth_for(2, kWood), 5);
  EXPECT_EQ(world.resource<Penetration>().depth_for(0, kWood), 0);
  // A map without the asset keeps the previous map's table.
  world.insert_resource(content::new_model_spawn_ctx(zones_with(std::nullopt), nullptr));
  load_penetration_table(world);
  EXPECT_EQ(world.resource<Penetration>().depth[1][kWood], 5);
}

}  // namespace
}  // namespace weapons
