/*
 * Checks the stats store by writing small files into a throwaway folder, loading them, changing
 * and saving the store, then reading the results back from disk. Expected values sit in case
 * tables that pair an input with the store, log text or kept file it must give. The environment is
 * shared by the whole process and steers both the unlock mode and where stats are read, so tests
 * that depend on it hold a guard that clears it first and puts it back last. A log capture has to
 * be alive before the load whose warnings it checks.
 */
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/stats.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/fs.hpp"
#include "engine/core/log.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

// Gives a test its own folder and removes it at scope end. The name is built from the process id
// and the test's name, so two of these alive at once in one test would share a folder; the loops
// make one per pass instead.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tw_ui_stats_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Whatever an earlier run with the same process id and test name left behind would otherwise
    // be read as this test's input.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Clears every TARNWICK_ variable for one test and restores them after.
struct CleanEnv {
  std::vector<std::pair<std::string, std::string>> saved;
  CleanEnv() {
    // Names are collected first and unset in a second loop, because unsetenv changes the very
    // environ array being walked here.
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      // Splitting at the first equals sign keeps any later ones in the value: "TARNWICK_X=a=b" is
      // saved as "TARNWICK_X" and "a=b".
      if (kv.starts_with("TARNWICK_") && eq != std::string::npos) saved.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    }
    for (auto& [k, v] : saved) ::unsetenv(k.c_str());
  }
  // Unsets what a test may have set before restoring, since a variable that was absent at the
  // start has no saved entry to overwrite it. Only these four names are cleared, so a test that
  // sets another one must unset it itself, as is done with TARNWICK_RES.
  ~CleanEnv() {
    for (const char* k : {"TARNWICK_UNLOCKS", "TARNWICK_STATSFILE", "TARNWICK_PROFILEDIR", "TARNWICK_UISHOT"})
      ::unsetenv(k);
    for (auto& [k, v] : saved) ::setenv(k.c_str(), v.c_str(), 1);
  }
};

// Sends awkward values through text and back: a negative index, the largest 32-bit value, a value
// with spaces, an empty one, and one whose line feed and backslash must be escaped to stay on one
// line.
TEST(UiStats, FileRoundTrip) {
  StatsStore store;
  store.stats = {{-5, 7}, {3000, 2147483647}};
  store.dvars = {{"cg_fov", "80"}, {"tarnwick_player_name", "two words"}, {"odd", "line\nfeed \\ back"}, {"e", ""}};
  StatsStore back;
  stats_file_parse(back, stats_file_text(store));
  EXPECT_EQ(back.stats, store.stats);
  EXPECT_EQ(back.dvars, store.dvars);

  StatsStore junk;
  // Only two lines survive. "12" has no value, "x 4" no numeric index, 99999999999 does not fit 32
  // bits and "dvar" has no name. The carriage return after "7 8" is dropped, and the name "A" is
  // stored as "a" while its value keeps everything after the separating space.
  stats_file_parse(junk, "12\nx 4\n5 99999999999\ndvar\n7 8\r\ndvar A b c\n");
  EXPECT_EQ(junk.stats, (std::map<std::int32_t, std::int32_t>{{7, 8}}));
  EXPECT_EQ(junk.dvars, (std::map<std::string, std::string>{{"a", "b c"}}));
  EXPECT_EQ(stat_get(junk, 7), 8);
  // An index the store does not hold reads as 0, so a caller can't tell it from a stored 0 without
  // looking in the map.
  EXPECT_EQ(stat_get(junk, 6), 0);
}

TEST(UiStats, LinesOfTheFile) {
  struct Case {
    const char* text;
    std::map<std::int32_t, std::int32_t> stats;
    std::map<std::string, std::string> dvars;
  };
  // One space separates a setting's name from its value and the rest is kept: "dvar n  both "
  // gives " both ", and "dvar e " gives an empty value, whereas "dvar lonely" without that space
  // is skipped. In the last case the first two lines are each one past the 32-bit range, and the
  // third sits on both limits.
  const std::vector<Case> cases = {
      {"2301 1500\n2301 1600\n", {{2301, 1600}}, {}},                      // the later line wins
      {"dvar n  both \ndvar e \n", {}, {{"n", " both "}, {"e", ""}}},       // values kept as written
      {"1 2\ndvar lonely\n3 x\n4 5", {{1, 2}, {4, 5}}, {}},               // bad lines skipped, last line counts
      {"+7 +8\n9 10 11\n12\n\t13 \t 14\n", {{7, 8}, {9, 10}, {13, 14}}, {}},  // signs, extra pieces, blanks
      {"2147483648 1\n1 -2147483649\n-2147483648 2147483647\n", {{INT32_MIN, INT32_MAX}}, {}},
  };
  for (const Case& c : cases) {
    StatsStore s;
    stats_file_parse(s, c.text);
    EXPECT_EQ(s.stats, c.stats) << c.text;
    EXPECT_EQ(s.dvars, c.dvars) << c.text;
  }
  StatsStore order;
  // Inserted out of order on purpose: the maps sort, so the text comes out by numeric index, then
  // by setting name, and the same store always gives the same bytes.
  order.stats = {{260, 1}, {5, 2}, {-3, 3}};
  order.dvars = {{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(stats_file_text(order), "-3 3\n5 2\n260 1\ndvar a 1\ndvar b 2\n");
  EXPECT_EQ(stats_file_text(StatsStore{}), "");
}

// Menu content with a class table and a stats table.
UiContent table_content() {
  // Both tables hold the stat index in column 1. The class table's value is in column 5, so its
  // first row reads as stat 200 = 7 after trimming; the stats table's mark is in column 3, tested
  // before trimming, which is why a single blank there still counts.
  UiContent c;
  drelk::zone::generic::StringTable classes;
  classes.column_count = 6;
  classes.row_count = 3;
  classes.values = {"", " 200 ", "", "", "", " 7 ",  //
                    "", "201", "", "", "", "x",      // value not a number: skipped
                    "", "260", "", "", "", "5"};     // overrides the built-in 260
  c.string_tables["mp/classtable.csv"] = classes;
  drelk::zone::generic::StringTable items;
  items.column_count = 4;
  items.row_count = 5;
  items.values = {"", "10", "", "gun",    "", "3000", "", "camo", "", "3400", "", " ",  // a blank counts as marked
                  "", "-4", "", "perk",   "", "11",   "", ""};                           // not marked
  c.string_tables["mp/statstable.csv"] = items;
  return c;
}

TEST(UiStats, DefaultsFromTheTables) {
  CleanEnv env;
  const UiContent content = table_content();
  ASSERT_TRUE(find_string_table(content, "MP/ClassTable.csv"));
  EXPECT_FALSE(find_string_table(content, "mp/ranktable.csv"));
  // With no file, no environment setting and a store that is never saved, the mode is "all", so
  // the marked rows of the stats table get their unlocked values as well as the class table's
  // defaults.
  StatsStore s = stats_store_load(&content, std::nullopt, std::nullopt, false);
  EXPECT_EQ(stat_get(s, 200), 7);
  EXPECT_FALSE(s.stats.contains(201));
  // The class table is applied after the built-in value 1, so its 5 wins; the null content further
  // down shows the 1 left alone.
  EXPECT_EQ(stat_get(s, 260), 5);
  EXPECT_EQ(stat_get(s, 10), 1);
  EXPECT_EQ(stat_get(s, 3000), 7999);
  EXPECT_EQ(stat_get(s, 3400), 268369919);
  EXPECT_EQ(stat_get(s, -4), 1) << "negative indices are below 3000";
  EXPECT_FALSE(s.stats.contains(11));
  EXPECT_EQ(stat_get(stats_store_load(nullptr, std::nullopt, std::nullopt, false), 260), 1);
}

TEST(UiStats, UnlockModes) {
  const UiContent content = table_content();
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no file
    bool persistent;
    std::optional<std::string> env;
    std::string mode;
    bool dirty;
  };
  // The last column tells whether loading alone leaves something to save. Choosing a mode the file
  // lacks does, and so does an environment mode that differs from the file's. Table defaults do
  // not: the "harnak" file holds no stat 200, yet its store stays unchanged. The "maybe" file
  // already holds each unlocked value, so merging them alters nothing.
  const std::vector<Case> cases = {
      {"new profile", std::nullopt, true, std::nullopt, "harnak", true},
      {"no profile", std::nullopt, false, std::nullopt, "all", true},
      // A profile's file read without its unlock line follows the
      // progression; a file a test run only reads keeps everything unlocked.
      {"file without the setting", "dvar x 1\n", true, std::nullopt, "harnak", true},
      {"read-only file without the setting", "dvar x 1\n", false, std::nullopt, "all", true},
      {"file says harnak", "dvar tarnwick_unlocks harnak\n", true, std::nullopt, "harnak", false},
      {"file says something else", "dvar tarnwick_unlocks maybe\n10 1\n3000 7999\n3400 268369919\n-4 1\n", true,
       std::nullopt, "maybe", false},
      {"environment over the file", "dvar tarnwick_unlocks harnak\n", true, "all", "all", true},
      {"upper-case environment ignored", "dvar tarnwick_unlocks harnak\n", true, "ALL", "harnak", false},
  };
  for (const Case& c : cases) {
    // Made anew in each pass, so that a mode set for one case is gone before the next one loads.
    CleanEnv env;
    TempDir dir;
    const fs::path file = dir.path / "stats.txt";
    if (c.file) {
      ASSERT_TRUE(base::atomic_write_file(file, *c.file));
    }
    if (c.env) ::setenv("TARNWICK_UNLOCKS", c.env->c_str(), 1);
    StatsStore s = stats_store_load(&content, file, file, c.persistent);
    EXPECT_EQ(s.dvars.at("tarnwick_unlocks"), c.mode) << c.name;
    EXPECT_EQ(s.changed, c.dirty) << c.name;
    EXPECT_EQ(stats_unlock_mode_is_harnak(s), c.mode == "harnak") << c.name;
  }
  // Outside "harnak" mode the unlock defaults apply, keeping the new bit.
  CleanEnv env;
  TempDir dir;
  const fs::path file = dir.path / "stats.txt";
  ASSERT_TRUE(base::atomic_write_file(file, "dvar tarnwick_unlocks all\n10 65536\n3000 7999\n"));
  StatsStore all = stats_store_load(&content, file, file, true);
  // The unlocked value of stat 10 is 1, and it is combined with the file's value bit by bit: 65536
  // | 1 = 65537. Overwriting would lose the 65536 the player already had.
  EXPECT_EQ(stat_get(all, 10), 65537);
  EXPECT_EQ(stat_get(all, 3400), 268369919) << "an index absent from the file gets its default";
  // Stat 10 was raised and stat 3400 added, so the store must be saved although the file already
  // named its mode.
  EXPECT_TRUE(all.changed);
  ASSERT_TRUE(base::atomic_write_file(file, "dvar tarnwick_unlocks harnak\n10 0\n"));
  EXPECT_EQ(stat_get(stats_store_load(&content, file, file, true), 10), 0) << "harnak mode keeps the file's value";
}

TEST(UiStats, LinesNotUnderstoodKeepTheFileAsideLikeAnUnreadableOne) {
  CleanEnv env;
  struct Case {
    const char* text;
    std::size_t not_understood;
  };
  // Each text ends with a complete unlock line, so none counts as cut short and skipped lines
  // alone decide whether the file is kept. The blank line and the extra piece in "9 10 11" are not
  // counted; "12" and "dvar lonely" make two.
  const Case cases[] = {
      {"2301 1500\ndvar a b\n\n9 10 11\ndvar tarnwick_unlocks harnak\n", 0},
      {"2301 1500\nnext_format 1\ndvar tarnwick_unlocks harnak\n", 1},
      {"2301 1500\n12\ndvar lonely\ndvar tarnwick_unlocks harnak\n", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StatsStore parsed;
    EXPECT_EQ(stats_file_parse(parsed, c.text), c.not_understood);
    TempDir dir;
    const fs::path file = dir.path / "stats.txt";
    ASSERT_TRUE(base::atomic_write_file(file, c.text));
    StatsStore s = stats_store_load(nullptr, file, file, true);
    EXPECT_EQ(stat_get(s, 2301), 1500) << "what was understood is used";
    EXPECT_EQ(s.keep_old_file, c.not_understood > 0);
    s.stats[1] = 2;
    // Writing to the stats map directly does not mark the store, and an unmarked store is not
    // saved, so the old file would not be moved aside either.
    s.changed = true;
    ASSERT_TRUE(stats_save_if_dirty(s));
    // "none" comes back when there is no such file, which is what the fully understood text must
    // lead to.
    EXPECT_EQ(base::read_text_file(dir.path / "stats.txt.unreadable").value_or("none"),
              c.not_understood > 0 ? c.text : "none");
    // A file named only for reading is never moved.
    StatsStore reader = stats_store_load(nullptr, std::nullopt, dir.path / "stats.txt.unreadable", false);
    EXPECT_FALSE(reader.keep_old_file);
  }
}

// A file that ends short of what a save writes (cut at a line end, cut
// inside a line, emptied) unlocks nothing: it is said, read as far as it goes
// in the progression's mode, and kept aside before the next save writes over
// it. The same for a profile's own file.
TEST(UiStats, FilesCutShortAreSaidKeptAsideAndUnlockNothing) {
  const UiContent content = table_content();
  CleanEnv env;
  StatsStore saved;
  // Stat 3000 is 5 because the unlocked value 7999 already contains those bits: merging would give
  // 7999, so a 5 after loading proves that no unlocking took place.
  saved.stats = {{260, 1}, {2301, 1500}, {3000, 5}};
  saved.dvars = {{"cg_fov", "80"}, {"tarnwick_player_name", "Ann"}, {"tarnwick_unlocks", "harnak"},
                 {"ui_menustyle", "classic"}};
  // Settings are written after the stats and in name order, so the unlock line comes after the
  // player's name and before the menu style. Where the text is cut therefore decides which of them
  // survive.
  const std::string whole = stats_file_text(saved);
  const std::size_t unlock_at = whole.find("dvar tarnwick_unlocks");
  ASSERT_NE(unlock_at, std::string::npos);
  struct Case {
    const char* name;
    std::string text;
    const char* why;  // null: the file is whole
    std::optional<std::string> player;
  };
  // The cut at 24 characters leaves "dvar tarnwick_unlocks ha". Taken at its word, "ha" is not
  // "harnak" and would unlock everything, so an unfinished unlock line must be ignored. Two line
  // feeds alone count as empty, although the text does end at a line end.
  const Case cases[] = {
      {"whole", whole, nullptr, "Ann"},
      {"cut at a line end before the unlock line", whole.substr(0, unlock_at), "it ends before its unlock line", "Ann"},
      {"cut among the stats", whole.substr(0, whole.find("dvar ")), "it ends before its unlock line", std::nullopt},
      {"cut inside the unlock line", whole.substr(0, unlock_at + 24), "it ends inside a line", "Ann"},
      {"emptied", "", "it is empty", std::nullopt},
      {"blanks only", "\n\n", "it is empty", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(stats_file_cut_short(c.text), c.why);
    // The same texts go through both ways of opening a store: directly by path, and beside a
    // persistent one as another profile's file.
    for (const char* where : {"stats.txt", "profiles/ann/stats.txt"}) {
      SCOPED_TRACE(where);
      TempDir dir;
      const fs::path file = dir.path / where;
      ASSERT_TRUE(base::create_folders(file.parent_path()));
      ASSERT_TRUE(base::atomic_write_file(file, c.text));
      eng::log::Capture log;
      StatsStore persistent;
      // A save path is all that makes this store count as persistent; without it
      // stats_store_for_path would return none.
      persistent.save_path = dir.path / "stats.txt";
      // The string_view makes this a comparison of characters; comparing the two plain pointers
      // would compare addresses.
      StatsStore s = std::string_view(where) == "stats.txt"
                         ? stats_store_load(&content, file, file, true)
                         : stats_store_for_path(persistent, &content, file).value_or(StatsStore{});
      EXPECT_EQ(s.dvars.at("tarnwick_unlocks"), "harnak") << "nothing is unlocked by the missing lines";
      if (std::string_view(c.text).find("3000 5") != std::string_view::npos)
        EXPECT_EQ(stat_get(s, 3000), 5) << "the unlock stat read is not raised to everything unlocked";
      if (c.player) EXPECT_EQ(s.dvars.at("tarnwick_player_name"), *c.player);
      if (std::string_view(c.text).find("2301 1500") != std::string_view::npos) EXPECT_EQ(stat_get(s, 2301), 1500);
      EXPECT_EQ(s.keep_old_file, c.why != nullptr);
      // For the whole file the reason is left empty, and the check below then expects this text to
      // be absent from the log.
      const std::string warning = "ui: the stats file " + file.string() + " is damaged (" + (c.why ? c.why : "") +
                                  "); what it holds is used, the unlocks follow the progression; the file is kept "
                                  "aside at the next save";
      EXPECT_EQ(log.contains(warning), c.why != nullptr) << warning;
      s.changed = true;
      ASSERT_TRUE(stats_save_if_dirty(s));
      // The emptied file is kept too, so "" here means an empty file set aside and "none" means
      // nothing was set aside.
      EXPECT_EQ(base::read_text_file(file.string() + ".unreadable").value_or("none"), c.why ? c.text : "none");
      const std::string now = base::read_text_file(file).value_or("");
      EXPECT_NE(now.find("dvar tarnwick_unlocks harnak\n"), std::string::npos) << now;
      // The new file has its unlock line and a finished last line, so the next load does not
      // report it as damaged again.
      EXPECT_EQ(stats_file_cut_short(now), nullptr) << now;
    }
  }
}

TEST(UiStats, DamagedFilesAreKeptAndFailedSavesRetried) {
  CleanEnv env;
  TempDir dir;
  const fs::path file = dir.path / "stats.txt";
  // The byte 0xff never occurs in UTF-8. The whole file is then refused, including its first line,
  // which would read well by itself.
  const std::string bad = "2301 1500\n\xff\xfe not text\n";
  ASSERT_TRUE(base::atomic_write_file(file, bad));
  StatsStore s = stats_store_load(nullptr, file, file, true);
  EXPECT_FALSE(s.stats.contains(2301)) << "a file that is not UTF-8 counts as absent";
  EXPECT_EQ(s.dvars.at("tarnwick_unlocks"), "harnak");
  EXPECT_TRUE(s.keep_old_file);
  s.stats[2301] = 5;
  // No mark is set by hand here: the load already left the store changed by choosing a mode that
  // no readable file supplied.
  ASSERT_TRUE(stats_save_if_dirty(s));
  EXPECT_EQ(base::read_text_file(dir.path / "stats.txt.unreadable").value_or(""), bad) << "the old file is kept";
  EXPECT_EQ(stat_get(stats_store_load(nullptr, std::nullopt, file, false), 2301), 5);
  // A second damaged file does not replace the first one kept.
  ASSERT_TRUE(base::atomic_write_file(file, "\xc3"));
  StatsStore again = stats_store_load(nullptr, file, file, true);
  ASSERT_TRUE(stats_save_if_dirty(again));
  EXPECT_EQ(base::read_text_file(dir.path / "stats.txt.unreadable.1").value_or(""), "\xc3");
  EXPECT_EQ(base::read_text_file(dir.path / "stats.txt.unreadable").value_or(""), bad);

  // A folder that cannot be made: the store stays changed, so a later save still writes it.
  ASSERT_TRUE(base::atomic_write_file(dir.path / "blocker", "x"));
  StatsStore blocked;
  // The parent of this path is a regular file, so no folder can be made there and the save fails
  // before anything is written.
  blocked.save_path = dir.path / "blocker" / "stats.txt";
  blocked.stats[1] = 2;
  blocked.changed = true;
  EXPECT_FALSE(stats_save_if_dirty(blocked));
  EXPECT_TRUE(blocked.changed);
  EXPECT_TRUE(blocked.save_failed);
  EXPECT_EQ(base::read_text_file(dir.path / "blocker").value_or(""), "x") << "nothing else is touched";
  blocked.save_path = dir.path / "free" / "stats.txt";
  // The store is not marked again: the mark left by the failed save is what makes this one write,
  // and its success clears both flags.
  ASSERT_TRUE(stats_save_if_dirty(blocked));
  EXPECT_FALSE(blocked.changed);
  EXPECT_FALSE(blocked.save_failed);
  EXPECT_EQ(base::read_text_file(dir.path / "free" / "stats.txt").value_or(""), "1 2\n");
}

TEST(UiStats, StoresBesideAPersistentOne) {
  CleanEnv env;
  TempDir dir;
  const fs::path other = dir.path / "profiles" / "bob" / "stats.txt";
  ASSERT_TRUE(base::create_folders(other.parent_path()));
  ASSERT_TRUE(base::atomic_write_file(other, "5 6\n"));
  StatsStore transient;
  // A store without a save path belongs to a run that must not write, so no second store that
  // could write is handed out beside it.
  EXPECT_FALSE(stats_store_for_path(transient, nullptr, other));
  StatsStore persistent;
  persistent.save_path = dir.path / "stats.txt";
  auto bob = stats_store_for_path(persistent, nullptr, other);
  ASSERT_TRUE(bob);
  EXPECT_EQ(stat_get(*bob, 5), 6);
  // The new store saves to its own file, not to that of the store it was opened beside.
  EXPECT_EQ(bob->save_path, other);
}

TEST(UiStats, SavesOnlyWhenChangedAndWithAPath) {
  TempDir dir;
  fs::path file = dir.path / "sub" / "stats.txt";
  StatsStore store = stats_store_load(nullptr, file, file, true);
  // Without content there are no table defaults, and a missing file adds nothing, which leaves the
  // built-in stat alone.
  EXPECT_EQ(store.stats, (std::map<std::int32_t, std::int32_t>{{260, 1}}));
  // The load marked the store by choosing a mode; clearing the mark lets the next lines show that
  // an unchanged store creates neither file nor folder.
  store.changed = false;
  ASSERT_TRUE(stats_save_if_dirty(store));
  EXPECT_FALSE(fs::exists(file));
  // The new value differs, so this call marks the store, and the stat written directly on the next
  // line is saved along with it.
  stats_set_dvar(store, "cg_fov", "70");
  store.stats[12] = 3;
  ASSERT_TRUE(stats_save_if_dirty(store));
  EXPECT_FALSE(store.changed);
  StatsStore again = stats_store_load(nullptr, std::nullopt, file, false);
  EXPECT_EQ(again.dvars.at("cg_fov"), "70");
  EXPECT_EQ(stat_get(again, 12), 3);
  stats_set_dvar(again, "cg_fov", "71");
  // Having nowhere to write is a success and not an error, so callers need not check for a save
  // path first.
  ASSERT_TRUE(stats_save_if_dirty(again));
  EXPECT_EQ(stats_store_load(nullptr, std::nullopt, file, false).dvars.at("cg_fov"), "70")
      << "a store without a save path never writes";
}

TEST(UiStats, WhereTheStatsComeFrom) {
  CleanEnv env;
  TempDir dir;
  ::setenv("TARNWICK_UNLOCKS", "1", 1);
  EXPECT_TRUE(stats_use_profile());
  ::setenv("TARNWICK_RES", "960x540", 1);
  EXPECT_TRUE(stats_use_profile()) << "a window size keeps the saved profile";
  ::unsetenv("TARNWICK_RES");
  ::setenv("TARNWICK_UISHOT", "main", 1);
  // TARNWICK_UISHOT counts as a test switch, unlike the unlock mode and the window size above. It
  // stays set from here on, so the loads below run as a test run.
  EXPECT_FALSE(stats_use_profile());

  fs::path test_file = dir.path / "test_stats.txt";
  ASSERT_TRUE(base::atomic_write_file(test_file, "5 6\n"));
  ::setenv("TARNWICK_STATSFILE", test_file.c_str(), 1);
  StatsStore read_only = stats_file_load(nullptr, stats_use_profile());
  EXPECT_EQ(stat_get(read_only, 5), 6);
  // The missing save path is what makes the file read only: later changes to the store have
  // nowhere to go.
  EXPECT_FALSE(read_only.save_path);
  ::unsetenv("TARNWICK_STATSFILE");
  EXPECT_EQ(stats_file_load(nullptr, stats_use_profile()).stats.size(), 1u) << "stat 260 alone";

  ::setenv("TARNWICK_PROFILEDIR", dir.path.c_str(), 1);
  // The test switch is still set, so this shows that naming a profile folder outranks it.
  EXPECT_TRUE(stats_use_profile());
  ASSERT_TRUE(base::create_folders(dir.path / "profiles" / "alice"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profiles" / "alice" / "stats.txt", "1 2\n"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", " alice \n"));
  StatsStore profile = stats_file_load(nullptr, true);
  EXPECT_EQ(stat_get(profile, 1), 2);
  EXPECT_EQ(profile.save_path, dir.path / "profiles" / "alice" / "stats.txt");
}

TEST(UiStats, ProfileNamesNeverLeaveTheDataFolder) {
  TempDir dir;
  ASSERT_TRUE(base::create_folders(dir.path / "profiles" / ".."));
  // Joined below "profiles", the name ".." would lead back to the data folder itself and "../x" to
  // a folder beside "profiles"; "a/b" would reach one level too deep.
  for (const char* name : {"..", "../x", "a/b", ""}) {
    ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", name));
    EXPECT_EQ(profile_file_path(dir.path), "") << name;
  }
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", "bob"));
  EXPECT_EQ(profile_file_path(dir.path), "") << "a profile without a stats file is the default one";
  EXPECT_EQ(profile_stats_path(dir.path, ""), dir.path / "stats.txt");
}

// A profile.txt that names no usable profile falls back to the default
// profile with a word in the log, once for each thing wrong with it, while
// the menus ask for the active profile every frame. A missing file is the
// default profile and says nothing; an empty one was cut (the program
// removes the file for the default profile).
TEST(UiStats, ADamagedProfileFileIsSaid) {
  CleanEnv env;
  TempDir dir;
  ASSERT_TRUE(base::create_folders(dir.path / "profiles" / "alice"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profiles" / "alice" / "stats.txt", "dvar tarnwick_unlocks harnak\n"));
  const std::string file = (dir.path / "profile.txt").string();
  // Blanks around the name are trimmed, but a line feed inside it makes it unusable. In the log
  // that line feed is written as \n and the stray 0xff as the Unicode replacement character, so
  // each warning stays one line of valid text.
  const struct {
    std::optional<std::string> text;  // none: no file
    std::string profile;
    std::string warning;  // empty: none
  } cases[] = {
      {std::nullopt, "", ""},
      {"", "", "ui: " + file + " is damaged (it names no profile folder: \"\"); the default profile is used"},
      {" alice\n", "alice", ""},
      {"a/b", "", "ui: " + file + " is damaged (it names no profile folder: \"a/b\"); the default profile is used"},
      {"alice\nbob", "",
       "ui: " + file + " is damaged (it names no profile folder: \"alice\\nbob\"); the default profile is used"},
      {"al\xffice", "",
       "ui: " + file + " is damaged (it names no profile folder: \"al\xef\xbf\xbdice\"); the default profile is used"},
      {"bob", "", "ui: " + file + " names the profile \"bob\", which has no stats file; the default profile is used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(no file)"));
    std::filesystem::remove(dir.path / "profile.txt");
    if (c.text) ASSERT_TRUE(base::atomic_write_file(dir.path / "profile.txt", *c.text));
    eng::log::Capture log;
    // Three calls stand for three frames and must give one warning in all. The path is the same in
    // each case, so a warning already given for one fault must not silence the next.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(profile_file_path(dir.path), c.profile);
    std::vector<std::string> want;
    if (!c.warning.empty()) want.push_back(c.warning);
    // The whole log is compared, so a repeated warning or an unexpected extra line fails as well.
    EXPECT_EQ(log.lines(), want);
  }
}

// Loading the profile's stats keeps a damaged profile.txt aside with its
// bytes, says so and plays the default profile, which a later start finds
// with no word; a test run's load touches nothing.
TEST(UiStats, ADamagedProfileFileIsKeptAside) {
  CleanEnv env;
  TempDir dir;
  ::setenv("TARNWICK_PROFILEDIR", dir.path.c_str(), 1);
  ASSERT_TRUE(base::create_folders(dir.path / "profiles" / "alice"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "profiles" / "alice" / "stats.txt", "1 2\n"));
  ASSERT_TRUE(base::atomic_write_file(dir.path / "stats.txt", "1 7\n"));
  const fs::path file = dir.path / "profile.txt", aside = dir.path / "profile.txt.unreadable";
  // "bob" is a proper folder name that merely has no stats file, so the default profile is used
  // but the file stays in place. Only texts that name no folder at all are moved aside.
  const struct {
    std::string text;
    bool kept;
  } cases[] = {{"", true}, {" \n", true}, {"a/b", true}, {"alice\nbob", true}, {"bob", false}, {"alice", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A copy left from the previous case would push the next one to a numbered name, and the
    // checks below look only for the plain one.
    fs::remove(aside);
    ASSERT_TRUE(base::atomic_write_file(file, c.text));
    EXPECT_EQ(stat_get(stats_file_load(nullptr, false), 1), 0) << "a test run reads no profile";
    EXPECT_TRUE(fs::exists(file));
    eng::log::Capture log;
    const StatsStore store = stats_file_load(nullptr, true);
    // Stat 1 tells which profile was loaded: 2 is in alice's file, 7 in the default one.
    EXPECT_EQ(stat_get(store, 1), c.text == "alice" ? 2 : 7);
    EXPECT_EQ(fs::exists(aside), c.kept);
    EXPECT_EQ(fs::exists(file), !c.kept);
    EXPECT_EQ(log.contains("ui: the damaged " + file.string() + " is kept as " + aside.string()), c.kept);
    if (!c.kept) continue;
    auto kept = base::read_text_file(aside);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, c.text);
    eng::log::Capture again;
    EXPECT_EQ(stat_get(stats_file_load(nullptr, true), 1), 7);
    // The log need not be empty, because the default stats file has no unlock line and gets a
    // warning of its own. The search is case-sensitive, so the "Profile" that the test's name puts
    // into the folder's path does not match.
    for (const std::string& line : again.lines())
      EXPECT_EQ(line.find("profile"), std::string::npos) << "the next start plays the default profile quietly: " << line;
  }
}

TEST(UiStats, AttachmentChoice) {
  const std::string good = "statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 silencer 9";
  struct Case {
    std::string script;
    std::optional<std::pair<std::int32_t, std::string>> choice;
  };
  // Letter case, quotes, brackets and commas make no difference, and other commands may stand
  // around the call. The refused scripts each break one condition: a stat ending in 3, column 5,
  // another table, a semicolon that ends the command before its 9, and a stat that is not a
  // number.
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
