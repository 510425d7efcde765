/*
 * Exercises the profile functions against real files in a temporary data folder: the list and its
 * cache, the checks on folder names, and the commands that create, select, load and delete
 * profiles. The command tests lay out files through DataDir, build the menu state from the active
 * profile, send words with run, then check files and dvars. DataDir has to come before the state,
 * because the paths depend on the environment variable it sets. The profile list is shared by the
 * whole process, so DataDir drops it at both ends.
 */
#include "game/ui/profiles/profiles.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "base/fs.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/scoped_env.hpp"

namespace ui::profiles {
namespace {

namespace fs = std::filesystem;

// A fresh data folder named by TARNWICK_PROFILEDIR for one test.
struct DataDir {
  // Declared before env, since members are built in this order and env takes its value from path.
  fs::path path;
  testing::ScopedEnv env;
  // Cleared so that a setting in the shell that starts the tests can't influence them.
  testing::ScopedEnv unlocks{"TARNWICK_UNLOCKS", nullptr};
  // The process id keeps parallel runs apart, the test name the tests of one run. A test that
  // makes several folders in turn gets the same path again, so leftovers are removed first.
  static fs::path make() {
    auto p = fs::temp_directory_path() / ("tw_profiles_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }
  DataDir() : path(make()), env("TARNWICK_PROFILEDIR", path.c_str()) { invalidate_profile_list(); }
  // The list is dropped here too, or a test starting within two seconds could be shown profiles
  // whose files are gone.
  ~DataDir() {
    invalidate_profile_list();
    fs::remove_all(path);
  }
  void write(const fs::path& rel, std::string_view text) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << text;
  }
  // The marker text makes an absent file compare differently from an empty one.
  std::string read(const fs::path& rel) const {
    auto t = base::read_text_file(path / rel);
    return t ? *t : std::string("<missing>");
  }
};

// The menu state as the program builds it: the active profile's store and the settings pages.
UiRecords state_for_active_profile() {
  auto file = profile_stats_path(active_profile_name());
  return ui_records_new(nullptr, default_setting_pages(), stats_store_load(nullptr, file, file, true));
}

// The tests go on reading their own state after the call, so the command has to work on the same
// records, not on a copy.
bool run(MenuRecords state, std::initializer_list<std::string> words) {
  std::vector<std::string> w(words);
  return profiles_ui_command(state, w);
}

TEST(Profiles, ListShapes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path below the data folder, text
    std::vector<ProfileEntry> want;
  };
  // A missing or unreadable number counts as 0 xp: Bob has no 2301 line and Amy's says "oops".
  // Zed's line shows that extra spaces and the carriage return are trimmed from a name.
  const std::vector<Case> cases = {
      {"nothing", {}, {{"", "Player", 0}}},
      {"named only",
       {{"profiles/b/stats.txt", "dvar tarnwick_player_name carl\n2301 40\n"},
        {"profiles/a/stats.txt", "dvar tarnwick_player_name Bob\n"}},
       {{"a", "Bob", 0}, {"b", "carl", 40}}},
      {"default first, plain file and folder without stats skipped",
       {{"stats.txt", "2301 7\r\ndvar tarnwick_player_name  Zed \r\n"},
        {"profiles/x/stats.txt", "dvar tarnwick_player_name Amy\n2301 oops\n"},
        {"profiles/readme.txt", "not a profile"},
        {"profiles/empty/other.txt", ""}},
       {{"", "Zed", 7}, {"x", "Amy", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so neither files nor the cached list of the case before remain.
    DataDir dir;
    for (const auto& [rel, text] : c.files) dir.write(rel, text);
    EXPECT_EQ(list_profiles(), c.want);
  }
}

TEST(Profiles, NoDataFolderMeansNoPaths) {
  // With all four variables cleared there is nothing left to derive a data folder from, so even
  // the default profile has no path.
  testing::ScopedEnv a("TARNWICK_PROFILEDIR", nullptr), b("LOCALAPPDATA", nullptr), c("XDG_DATA_HOME", nullptr),
      d("HOME", nullptr);
  invalidate_profile_list();
  EXPECT_FALSE(profile_dir());
  EXPECT_FALSE(profile_stats_path(""));
  EXPECT_TRUE(list_profiles().empty());
  EXPECT_EQ(active_profile_name(), "");
  // The empty list built above would otherwise stay cached for the next test.
  invalidate_profile_list();
}

TEST(Profiles, StatsPathRefusesNamesThatLeaveTheFolder) {
  DataDir dir;
  EXPECT_EQ(profile_stats_path(""), dir.path / "stats.txt");
  EXPECT_EQ(profile_stats_path("bob"), dir.path / "profiles" / "bob" / "stats.txt");
  // The backslash is refused on every platform, even where it is an ordinary character in a file
  // name.
  for (const char* bad : {"..", ".", "a/b", "..\\x", "/abs"}) EXPECT_FALSE(profile_stats_path(bad)) << bad;
}

TEST(Profiles, ActiveProfileNeedsItsStatsFile) {
  DataDir dir;
  dir.write("profile.txt", "  ghost \n");
  EXPECT_EQ(active_profile_name(), "");
  // An empty stats file is enough: it only has to exist.
  dir.write("profiles/ghost/stats.txt", "");
  EXPECT_EQ(active_profile_name(), "ghost");
  dir.write("profile.txt", "../ghost");
  EXPECT_EQ(active_profile_name(), "");
}

TEST(Profiles, ListCacheKeepsItsListForTwoSeconds) {
  DataDir dir;
  // The later times are offsets from this one, so the cache ages without any waiting.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(list_profiles_at(t0).size(), 1u);
  dir.write("profiles/new/stats.txt", "dvar tarnwick_player_name New\n");
  EXPECT_EQ(list_profiles_at(t0 + std::chrono::milliseconds(1900)).size(), 1u);
  // Rebuilt: the lone default entry gives way to the named profile.
  EXPECT_EQ(list_profiles_at(t0 + std::chrono::milliseconds(2100)).front().folder, "new");
  dir.write("profiles/other/stats.txt", "");
  // The rebuild at 2100 ms restarted the two seconds, so at 2200 ms the list is only 100 ms old
  // and the second profile doesn't show yet.
  EXPECT_EQ(list_profiles_at(t0 + std::chrono::milliseconds(2200)).size(), 1u);
  invalidate_profile_list();
  EXPECT_EQ(list_profiles_at(t0 + std::chrono::milliseconds(2200)).size(), 2u);
}

TEST(Profiles, FolderNamesForTypedNames) {
  DataDir dir;
  struct Case {
    const char* typed;
    const char* want;
  };
  // The third name has 19 letters and is cut to 16. In the last one the bytes of the accented
  // letter are dropped, not replaced.
  for (const Case& c : std::vector<Case>{{"Big Al - 99", "bigal99"},
                                         {"---", "profile"},
                                         {"ABCDEFGHIJKLMNOPQRS", "abcdefghijklmnop"},
                                         {"Zoë 1", "zo1"}})
    EXPECT_EQ(unique_profile_folder_name(c.typed), c.want) << c.typed;
  dir.write("profiles/bigal99/stats.txt", "");
  dir.write("profiles/bigal991/other.txt", "");  // the folder alone makes the name taken
  // "bigal99" and "bigal991" are both taken, so the number goes on to 2.
  EXPECT_EQ(unique_profile_folder_name("Big Al - 99"), "bigal992");
}

TEST(Profiles, CreateSwitchesAndCarriesTheSettings) {
  DataDir dir;
  UiRecords state = state_for_active_profile();
  dvar_set(state.core, state.stats, "cg_fov", "90");
  dvar_set(state.core, state.stats, "ui_menustyle", "classic");
  // The typed text serves twice: trimmed, it is the player name, and reduced to letters and
  // digits, the folder "bigal99".
  dvar_set(state.core, state.stats, "ui_playerprofilenamenew", "  Big Al - 99 ");
  EXPECT_TRUE(run(state, {"createplayerprofile"}));
  EXPECT_EQ(dir.read("profile.txt"), "bigal99");
  // The new file holds the name, the unlock mode and the two changed settings, but not the dvar of
  // the name field.
  EXPECT_EQ(dir.read("profiles/bigal99/stats.txt"),
            "dvar tarnwick_player_name Big Al - 99\ndvar tarnwick_unlocks harnak\ndvar cg_fov 90\n"
            "dvar ui_menustyle classic\n");
  EXPECT_EQ(dvar_get(state.core, "com_playerProfile"), "Big Al - 99");
  EXPECT_EQ(dvar_get(state.core, "ui_profile_selected"), "bigal99");
  EXPECT_EQ(dvar_get(state.core, "cg_fov"), "90");
  EXPECT_EQ(dvar_get(state.core, "ui_playerprofilenamenew"), "");
  EXPECT_TRUE(stats_unlock_mode_is_harnak(state.stats));

  // The same name again gets the next folder; an empty name does nothing.
  dvar_set(state.core, state.stats, "ui_playerprofilenamenew", "big al 99");
  run(state, {"createplayerprofile"});
  EXPECT_EQ(dir.read("profile.txt"), "bigal991");
  // The folder name function would turn this into "profile", but the command is expected to stop
  // before that; the count of 3 below would also show an extra profile.
  dvar_set(state.core, state.stats, "ui_playerprofilenamenew", " !! ");
  run(state, {"createplayerprofile"});
  EXPECT_EQ(dir.read("profile.txt"), "bigal991");

  run(state, {"addplayerprofiles"});
  EXPECT_EQ(dvar_get(state.core, "ui_playerProfileCount"), "3")
      << "the default profile, saved at the switch, and two named";
}

TEST(Profiles, SwitchLeavesNoSettingOfTheOldProfile) {
  DataDir dir;
  dir.write("profiles/b/stats.txt", "dvar tarnwick_player_name Bee\ndvar tarnwick_clan_tag TW\ndvar snd_music 10\n");
  UiRecords state = state_for_active_profile();
  // Not saved by the test itself: the switch has to write it to the default profile's stats file
  // before loading b.
  dvar_set(state.core, state.stats, "cg_fov", "80");
  // The upper-case word checks that commands match in any letter case.
  EXPECT_TRUE(run(state, {"LOADPROFILE", "b"}));
  EXPECT_EQ(dir.read("profile.txt"), "b");
  EXPECT_EQ(dvar_get(state.core, "cg_fov"), "65") << "back to the table's default";
  EXPECT_EQ(dvar_get(state.core, "snd_music"), "10");
  // The clan tag, when the profile has one, goes in brackets before the name.
  EXPECT_EQ(dvar_get(state.core, "com_playerProfile"), "[TW] Bee");
  // The old profile kept its change.
  EXPECT_NE(dir.read("stats.txt").find("dvar cg_fov 80"), std::string::npos);
  // Selecting and loading the default again brings its setting back.
  run(state, {"selectprofile"});
  // Selecting only marks a profile; this command loads the marked one, here the default, whose
  // file holds the 80 saved at the first switch.
  run(state, {"loadplayerprofile"});
  EXPECT_EQ(dvar_get(state.core, "cg_fov"), "80");
  EXPECT_EQ(dir.read("profile.txt"), "<missing>") << "the default profile is no file";
  run(state, {"selectactiveplayerprofile"});
  EXPECT_EQ(dvar_get(state.core, "ui_profile_selected"), "");
}

// The broken file's text is given with its length of 10 bytes because it contains a zero byte,
// which would end a plain C string early.
TEST(Profiles, BadOrMissingProfileFiles) {
  DataDir dir;
  UiRecords state = state_for_active_profile();
  // A profile whose stats file is missing starts from defaults in the base game's unlock mode.
  run(state, {"loadprofile", "fresh"});
  EXPECT_EQ(dir.read("profile.txt"), "fresh");
  EXPECT_TRUE(stats_unlock_mode_is_harnak(state.stats));
  EXPECT_EQ(dvar_get(state.core, "com_playerProfile"), "Player");
  // A name that would leave the data folder is refused and nothing changes.
  run(state, {"loadprofile", ".."});
  EXPECT_EQ(dir.read("profile.txt"), "fresh");
  // A stats file that is not text drops out of the list without harm.
  dir.write("profiles/broken/stats.txt", std::string("\xff\xfe\x00garbage", 10));
  // Without this a list cached before the broken file was written could answer, and the check
  // would prove nothing.
  invalidate_profile_list();
  for (const auto& e : list_profiles()) EXPECT_NE(e.folder, "broken");
}

// Switching begins by saving the current store, so a store without a file can't be left. Creating
// still writes the new profile's stats file, but the active profile and its name stay as they
// were.
TEST(Profiles, NoSwitchWhenTheStoreIsNeverSaved) {
  DataDir dir;
  dir.write("profiles/b/stats.txt", "dvar tarnwick_player_name Bee\n");
  UiRecords state =
      ui_records_new(nullptr, default_setting_pages(), stats_store_load(nullptr, std::nullopt, std::nullopt, false));
  run(state, {"loadprofile", "b"});
  EXPECT_EQ(dir.read("profile.txt"), "<missing>");
  dvar_set(state.core, state.stats, "ui_playerprofilenamenew", "Cee");
  run(state, {"createplayerprofile"});
  EXPECT_NE(dir.read("profiles/cee/stats.txt"), "<missing>");
  EXPECT_EQ(dir.read("profile.txt"), "<missing>");
  EXPECT_EQ(dvar_get(state.core, "com_playerProfile"), "Player");
}

TEST(Profiles, DeleteKeepsTheFilesAndLeavesTheActiveProfile) {
  DataDir dir;
  dir.write("stats.txt", "dvar tarnwick_player_name First\n");
  dir.write("profiles/b/stats.txt", "dvar tarnwick_player_name Bee\n");
  UiRecords state = state_for_active_profile();
  dvar_set(state.core, state.stats, "cg_fov", "70");  // unsaved: goes with the deleted profile
  // Without an argument the command marks the default profile, which is also the active one here.
  run(state, {"selectprofile"});
  // Deleting the active profile has to save it, move its file and then load b without the usual
  // save, which would bring the deleted stats.txt back.
  EXPECT_TRUE(run(state, {"deleteplayerprofile"}));
  EXPECT_FALSE(fs::exists(dir.path / "stats.txt")) << "the deleted profile's file is not written again";
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir.path / "deleted")) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  // The default profile has no folder name of its own, so the folder under "deleted" starts with
  // the player name "First" in lower case.
  EXPECT_TRUE(kept[0].filename().string().starts_with("first-"));
  auto text = base::read_text_file(kept[0] / "stats.txt");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("dvar cg_fov 70"), std::string::npos);
  EXPECT_EQ(dir.read("profile.txt"), "b");
  EXPECT_EQ(dvar_get(state.core, "com_playerProfile"), "Bee");

  // Deleting a named profile that is not active moves its folder and keeps the active one.
  dir.write("profiles/c/stats.txt", "");
  // The delete command takes its target from this dvar, so setting it does the same as selecting c
  // in the menu.
  dvar_set(state.core, state.stats, "ui_profile_selected", "c");
  run(state, {"deleteplayerprofile"});
  EXPECT_FALSE(fs::exists(dir.path / "profiles" / "c"));
  EXPECT_EQ(dir.read("profile.txt"), "b");
}

TEST(Profiles, FailedDeleteLosesNothing) {
  DataDir dir;
  dir.write("profiles/b/stats.txt", "dvar tarnwick_player_name Bee\n");
  // A plain file of this name keeps the folder from being created, which makes the move fail.
  dir.write("deleted", "a plain file where the folder should be");
  UiRecords state = state_for_active_profile();
  dvar_set(state.core, state.stats, "ui_profile_selected", "b");
  run(state, {"deleteplayerprofile"});
  EXPECT_EQ(dir.read("profiles/b/stats.txt"), "dvar tarnwick_player_name Bee\n");
  // Only b is listed: the default profile has no stats file, and the failed delete must not have
  // written one.
  EXPECT_EQ(list_profiles().size(), 1u);
}

TEST(Profiles, OtherWordsAreNotTaken) {
  DataDir dir;
  UiRecords state = state_for_active_profile();
  EXPECT_FALSE(run(state, {"lobbyStart"}));
  // An empty word list has no first word to look at and has to be answered with false.
  EXPECT_FALSE(run(state, {}));
}

}  // namespace
}  // namespace ui::profiles
