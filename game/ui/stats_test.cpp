#include "game/ui/stats.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/fs.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tw_ui_stats_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Clears every TARNWICK_ variable for one test and restores them after.
struct CleanEnv {
  std::vector<std::pair<std::string, std::string>> saved;
  CleanEnv() {
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (kv.starts_with("TARNWICK_") && eq != std::string::npos) saved.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    }
    for (auto& [k, v] : saved) ::unsetenv(k.c_str());
  }
  ~CleanEnv() {
    for (const char* k : {"TARNWICK_UNLOCKS", "TARNWICK_STATSFILE", "TARNWICK_PROFILEDIR", "TARNWICK_UISHOT"})
      ::unsetenv(k);
    for (auto& [k, v] : saved) ::setenv(k.c_str(), v.c_str(), 1);
  }
};

TEST(UiStats, FileRoundTrip) {
  StatsStore store;
  store.stats = {{-5, 7}, {3000, 2147483647}};
  store.dvars = {{"cg_fov", "80"}, {"tarnwick_player_name", "two words"}, {"odd", "line\nfeed \\ back"}, {"e", ""}};
  StatsStore back;
  stats_file_parse(back, stats_file_text(store));
  EXPECT_EQ(back.stats, store.stats);
  EXPECT_EQ(back.dvars, store.dvars);

  StatsStore junk;
  stats_file_parse(junk, "12\nx 4\n5 99999999999\ndvar\n7 8\r\ndvar A b c\n");
  EXPECT_EQ(junk.stats, (std::map<std::int32_t, std::int32_t>{{7, 8}}));
  EXPECT_EQ(junk.dvars, (std::map<std::string, std::string>{{"a", "b c"}}));
  EXPECT_EQ(stat_get(junk, 7), 8);
  EXPECT_EQ(stat_get(junk, 6), 0);
}

TEST(UiStats, SavesOnlyWhenChangedAndWithAPath) {
  TempDir dir;
  fs::path file = dir.path / "sub" / "stats.txt";
  StatsStore store = stats_store_load(file, file);
  EXPECT_TRUE(store.stats.empty());
  ASSERT_TRUE(stats_save_if_dirty(store));
  EXPECT_FALSE(fs::exists(file));
  stats_set_dvar(store, "cg_fov", "70");
  store.stats[12] = 3;
  ASSERT_TRUE(stats_save_if_dirty(store));
  EXPECT_FALSE(store.changed);
  StatsStore again = stats_store_load(std::nullopt, file);
  EXPECT_EQ(again.dvars.at("cg_fov"), "70");
  EXPECT_EQ(stat_get(again, 12), 3);
  stats_set_dvar(again, "cg_fov", "71");
  ASSERT_TRUE(stats_save_if_dirty(again));
  EXPECT_EQ(stats_store_load(std::nullopt, file).dvars.at("cg_fov"), "70") << "a store without a save path never writes";
}

TEST(UiStats, WhereTheStatsComeFrom) {
  CleanEnv env;
  TempDir dir;
  ::setenv("TARNWICK_UNLOCKS", "1", 1);
  EXPECT_TRUE(stats_use_profile());
  ::setenv("TARNWICK_UISHOT", "main", 1);
  EXPECT_FALSE(stats_use_profile());

  fs::path test_file = dir.path / "test_stats.txt";
  ASSERT_TRUE(base::atomic_write_file(test_file, "5 6\n"));
  ::setenv("TARNWICK_STATSFILE", test_file.c_str(), 1);
  StatsStore read_only = stats_file_load(stats_use_profile());
  EXPECT_EQ(stat_get(read_only, 5), 6);
  EXPECT_FALSE(read_only.save_path);
  ::unsetenv("TARNWICK_STATSFILE");
  EXPECT_TRUE(stats_file_load(stats_use_profile()).stats.empty());

  ::setenv("TARNWICK_PROFILEDIR", dir.path.c_str(), 1);
  EXPECT_TRUE(stats_use_profile());
  ASSERT_TRUE(base::create_folders(dir.path / "profiles" / "alice"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profiles" / "alice" / "stats.txt", "1 2\n"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", " alice \n"));
  StatsStore profile = stats_file_load(true);
  EXPECT_EQ(stat_get(profile, 1), 2);
  EXPECT_EQ(profile.save_path, dir.path / "profiles" / "alice" / "stats.txt");
}

TEST(UiStats, ProfileNamesNeverLeaveTheDataFolder) {
  TempDir dir;
  ASSERT_TRUE(base::create_folders(dir.path / "profiles" / ".."));
  for (const char* name : {"..", "../x", "a/b", ""}) {
    ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", name));
    EXPECT_EQ(profile_file_path(dir.path), "") << name;
  }
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", "bob"));
  EXPECT_EQ(profile_file_path(dir.path), "") << "a profile without a stats file is the default one";
  EXPECT_EQ(profile_stats_path(dir.path, ""), dir.path / "stats.txt");
}

TEST(UiStats, AttachmentChoice) {
  const std::string good = "statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 silencer 9";
  struct Case {
    std::string script;
    std::optional<std::pair<std::int32_t, std::string>> choice;
  };
  const std::vector<Case> cases = {
      {good, std::pair{202, std::string("silencer")}},
      {"play x; STATSETUSINGTABLE(204, tablelookup(\"MP/ATTACHMENTTABLE.CSV\", 4, gl, 9)); close self",
       std::pair{204, std::string("gl")}},
      {"statsetusingtable 203 tablelookup mp/attachmenttable.csv 4 silencer 9", std::nullopt},
      {"statsetusingtable 202 tablelookup mp/attachmenttable.csv 5 silencer 9", std::nullopt},
      {"statsetusingtable 202 tablelookup mp/statstable.csv 4 silencer 9", std::nullopt},
      {"statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 silencer; 9", std::nullopt},
      {"statsetusingtable x2 tablelookup mp/attachmenttable.csv 4 silencer 9", std::nullopt},
      {"setdvar a b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(stat_set_using_table(c.script), c.choice) << c.script;
}

}  // namespace
}  // namespace ui
