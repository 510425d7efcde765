#include "game/world/layout_removal.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "game/bake/layout.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/layout/layout_text.hpp"
#include "game/layout/sync.hpp"
#include "game/state/current_map.hpp"
#include "game/state/match_config.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;
namespace layout = layout;

// Layout files in a private folder named by TARNWICK_MAPLAYOUT_DIR.
class LayoutRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarnwick-layouts-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const char* old = ::getenv("TARNWICK_MAPLAYOUT_DIR");
    if (old) saved_ = old;
    ::setenv("TARNWICK_MAPLAYOUT_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("TARNWICK_MAPLAYOUT_DIR", saved_->c_str(), 1); else ::unsetenv("TARNWICK_MAPLAYOUT_DIR");
    state::set_current_map("");
    fs::remove_all(dir_);
  }
  void write(const std::string& key, const std::string& text) { std::ofstream(dir_ / (key + ".txt")) << text; }
  // Whether the current map's layout, read now, removes the model.
  bool removes(std::string_view name, const std::array<float, 3>& origin) const {
    return layout_removes_model(map_layout_removals(&synced_, false), name, origin);
  }
  void host_sends(std::string map, std::string text) { synced_.layout = std::pair{std::move(map), std::move(text)}; }

  layout::SyncedLayout synced_;  // the host's layout, when this game is a guest

  fs::path dir_;
  std::optional<std::string> saved_;
};

TEST_F(LayoutRemoval, RemovesExactNamesWithinTwoInches) {
  write("mp_removals",
        "# comment\n"
        "@hide:barrel_a 100 200 30 0 0 0 1 1\r\n"
        "@hide: 0 0 0 0 0 0 1 1\n"
        "barrel_a 300 0 0 0 0 0 1 1\n"
        "@hide:too_few 1 2 3 0 0 0 1\n");
  state::set_current_map("mp_removals");
  struct Case {
    std::string_view name;
    std::array<float, 3> origin;
    bool removed;
  };
  const Case cases[] = {
      {"barrel_a", {100, 200, 30}, true},
      {"barrel_a", {101, 200, 30}, true},    // distance 1
      {"barrel_a", {102, 200, 30}, false},   // distance 2 is not below 2
      {"barrel_a", {100, 201.5f, 30}, true},
      {"Barrel_a", {100, 200, 30}, false},   // letter case matters
      {"barrel_ab", {100, 200, 30}, false},  // so does every character
      {"barrel_a", {300, 0, 0}, false},      // a placed model is no removal
      {"", {0, 0, 1}, true},                 // "@hide:" alone removes only empty names
      {"x", {0, 0, 0}, false},
      {"too_few", {1, 2, 3}, false},         // a line that does not parse
  };
  for (const Case& c : cases) EXPECT_EQ(removes(c.name, c.origin), c.removed) << c.name << " " << c.origin[0];
}

TEST_F(LayoutRemoval, FollowsTheCurrentMapAndTheHostsLayout) {
  write("mp_one", "@hide:crate 0 0 0 0 0 0 1 1\n");
  write("mp_two", "@hide:lamp 10 0 0 0 0 0 1 1\n");
  state::set_current_map("mp_one");
  EXPECT_TRUE(removes("crate", {0, 0, 0}));
  EXPECT_FALSE(removes("lamp", {10, 0, 0}));
  state::set_current_map("mp_two");
  EXPECT_FALSE(removes("crate", {0, 0, 0}));
  EXPECT_TRUE(removes("lamp", {10, 0, 0}));
  // The host's layout for this same map replaces ours.
  host_sends("mp_two", "@hide:crate 0 0 0 0 0 0 1 1\n");
  EXPECT_TRUE(removes("crate", {0, 0, 0}));
  EXPECT_FALSE(removes("lamp", {10, 0, 0}));
  // An override for another map is ignored; an empty one hides our files.
  host_sends("mp_one", "@hide:lamp 10 0 0 0 0 0 1 1\n");
  EXPECT_TRUE(removes("lamp", {10, 0, 0}));
  host_sends("mp_two", "");
  EXPECT_FALSE(removes("lamp", {10, 0, 0}));
}

TEST_F(LayoutRemoval, NoLayoutRemovesNothing) {
  state::set_current_map("mp_without_layout");
  EXPECT_FALSE(removes("crate", {0, 0, 0}));
  // A key that is not one file-name component reads no file.
  write("evil", "@hide:crate 0 0 0 0 0 0 1 1\n");
  EXPECT_FALSE(layout::read_map_layout(nullptr, "../evil").has_value());
  EXPECT_TRUE(layout::read_map_layout(nullptr, "evil").has_value());
}

// The training level (the default map, the hub's) keeps two layouts: the
// hub's under "hq_" and its name, a campaign mission's under its name. The
// world's removals and the lighting reader take the same one.
TEST_F(LayoutRemoval, TheHubAndACampaignMissionOnTheTrainingLevelKeepLayoutsApart) {
  const std::string training = content::kTrainingLevelZone;
  EXPECT_EQ(training, state::kDefaultMap);
  struct Key {
    std::string map;
    bool campaign;
    std::string key;
  };
  const Key keys[] = {{training, false, "hq_" + training}, {training, true, training},
                      {"mp_other", false, "mp_other"}, {"mp_other", true, "mp_other"}, {"", false, ""}};
  for (const Key& k : keys) EXPECT_EQ(layout::map_name_normalize(k.map, k.campaign), k.key) << k.map << " " << k.campaign;

  write("hq_" + training, "@hide:hub_crate 0 0 0 0 0 0 1 1\n@light 0 0 100 0 0 0 1 1\n");
  write(training, "@hide:mission_crate 0 0 0 0 0 0 1 1\n");
  state::set_current_map(training);
  struct Case {
    bool campaign;
    const char* hidden;
    const char* kept;
    std::size_t lights;
  };
  const Case cases[] = {{false, "hub_crate", "mission_crate", 1}, {true, "mission_crate", "hub_crate", 0}};
  for (const Case& c : cases) {
    const LayoutRemovals removals = map_layout_removals(nullptr, c.campaign);
    EXPECT_TRUE(layout_removes_model(removals, c.hidden, {0, 0, 0})) << c.campaign;
    EXPECT_FALSE(layout_removes_model(removals, c.kept, {0, 0, 0})) << c.campaign;
    const bake::BakeLayout lit = bake::layout_read_lights(training, c.campaign, nullptr);
    ASSERT_EQ(lit.removed.size(), 1u) << c.campaign;
    EXPECT_EQ(lit.removed[0].model, c.hidden);
    EXPECT_EQ(lit.lights.size(), c.lights) << c.campaign;
  }
}

// Two guests in one process, each in an online match of its own on the same
// map: each plays its own host's layout, gathered from that host's parts,
// and a match torn down in one leaves the other's layout in place.
class RecordsPerApp : public LayoutRemoval {};
TEST_F(RecordsPerApp, EachGuestPlaysItsOwnHostsLayout) {
  write("mp_yard", "@hide:barrel 5 0 0 0 0 0 1 1\n");
  state::set_current_map("mp_yard");
  const std::string host_text[] = {"@hide:crate 0 0 0 0 0 0 1 1\n", "@hide:lamp 10 0 0 0 0 0 1 1\n"};
  std::array<eng::World, 2> guests;
  for (std::size_t i = 0; i < 2; ++i) {
    auto& synced = guests[i].init_resource<layout::SyncedLayout>();
    for (const auto& part : layout::layout_sync_pack_text("mp_yard", host_text[i]))
      layout::layout_sync_apply_host_layout(synced, part.map, part.part, part.parts, part.data);
  }
  auto removes_in = [](const eng::World& world, std::string_view name, const std::array<float, 3>& origin) {
    return layout_removes_model(map_layout_removals(world.try_resource<layout::SyncedLayout>(), false), name, origin);
  };
  EXPECT_TRUE(removes_in(guests[0], "crate", {0, 0, 0}));
  EXPECT_FALSE(removes_in(guests[0], "lamp", {10, 0, 0}));
  EXPECT_TRUE(removes_in(guests[1], "lamp", {10, 0, 0}));
  EXPECT_FALSE(removes_in(guests[1], "crate", {0, 0, 0}));
  layout::clear_synced_layout(guests[0].resource_mut<layout::SyncedLayout>());
  EXPECT_TRUE(removes_in(guests[0], "barrel", {5, 0, 0})) << "back to its own files";
  EXPECT_TRUE(removes_in(guests[1], "lamp", {10, 0, 0}));
  EXPECT_FALSE(removes_in(guests[1], "barrel", {5, 0, 0}));
}

// A guest lights the map with its host's lamps: the bake's stamp, live
// lighting and the time-of-day stamp read the layout's lights through the
// override as the removals do, and without one the guest's own file's.
TEST_F(RecordsPerApp, AGuestsLightsAreItsHostsLamps) {
  write("mp_yard", "@light 0 0 100 0 0 0 1 1\n");
  const bake::BakeLayout own = bake::layout_read_lights("mp_yard", false, nullptr);
  ASSERT_EQ(own.lights.size(), 1u);
  eng::World guest;
  auto& synced = guest.init_resource<layout::SyncedLayout>();
  for (const auto& part :
       layout::layout_sync_pack_text("mp_yard", "@light 0 0 100 0 0 0 1 1\n@light 50 0 100 0 0 0 1 1\n"))
    layout::layout_sync_apply_host_layout(synced, part.map, part.part, part.parts, part.data);
  const bake::BakeLayout hosts = bake::layout_read_lights("mp_yard", false, guest.try_resource<layout::SyncedLayout>());
  EXPECT_EQ(hosts.lights.size(), 2u);
  EXPECT_NE(hosts.lights_hash, own.lights_hash) << "a bake of the guest's own lamps is stale for the host's";
  // The override names one map: another map's lights are the files'.
  EXPECT_TRUE(bake::layout_read_lights("mp_other", false, &synced).lights.empty());
  layout::clear_synced_layout(synced);
  EXPECT_EQ(bake::layout_read_lights("mp_yard", false, &synced).lights_hash, own.lights_hash);
}

TEST(LayoutLines, ParseAsTheFormatSays) {
  auto line = layout::layout_parse_line("crate 100 200 300 word 0 0 0 2 0 # a comment 5 5");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->name, "crate");
  EXPECT_NEAR(line->position.x, 2.54f, 1e-6f);
  EXPECT_NEAR(line->position.y, 7.62f, 1e-6f);
  EXPECT_NEAR(line->position.z, -5.08f, 1e-6f);
  EXPECT_EQ(line->rotation, glm::quat(1, 0, 0, 0));  // (0, 0, 0, 2) normalised
  EXPECT_EQ(line->scale, 0.05f);                    // 0 raised to the minimum
  EXPECT_TRUE(line->extras.empty());
  auto big = layout::layout_parse_line("m 0 0 0 0 0 0 0 100 7 8");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->rotation, glm::quat(1, 0, 0, 0));  // all zero: identity
  EXPECT_EQ(big->scale, 20.0f);
  EXPECT_EQ(big->extras, (std::vector<float>{7, 8}));
  EXPECT_FALSE(layout::layout_parse_line("m 1 2 3 4 5 6 7"));
  EXPECT_FALSE(layout::layout_parse_line("m 1 2 3 4 5 6 7 nan"));
  EXPECT_FALSE(layout::layout_parse_line("m#1 2 3 4 5 6 7 8 9"));
  EXPECT_FALSE(layout::layout_parse_line("   "));
  // Any Unicode white space separates words (here a no-break and an ideographic space).
  auto spaced = layout::layout_parse_line("lamp\u00A01 2 3\u30000 0 0 1 1");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->name, "lamp");
  EXPECT_NEAR(spaced->position.x, 0.0254f, 1e-7f);
}

}  // namespace
}  // namespace world
