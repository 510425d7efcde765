// The console commands that menu scripts hand over with "exec": settings,
// statistics, the campaign's difficulty, mission starts and the continue,
// and the save test of savegameshow/savegamehide.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "game/campaign/missions.hpp"
#include "game/campaign/progress.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

// Empty content and default remaining records, so a test starts without any setting or statistic
// carried over from another.
UiRecords fresh_state() { return ui_records_new(std::make_shared<UiContent>(), {}, {}); }

TEST(ConsoleCommands, SettingWords) {
  struct Case {
    const char* what;
    const char* before;  // the setting "s" first (none: unset)
    const char* command;
    const char* after;
  };
  // Each row runs in its own state and reads the result from the setting "s". Toggle gives "1" for
  // an unset or zero value, where "0.0" counts as zero, and "0" for anything else, text included.
  // A semicolon separates two commands on one line, which run in order.
  const Case cases[] = {
      {"set joins the words", nullptr, "set s two words", "two words"},
      {"the word in capitals, the value kept as written", nullptr, "SETA s Big", "Big"},
      {"toggle on a text", "abc", "toggle s", "0"},
      {"toggle on a zero written otherwise", "0.0", "toggle s", "1"},
      {"toggle on a number", "2", "toggle s", "0"},
      {"toggle on an unset setting", nullptr, "toggle s", "1"},
      {"setfromdvar", nullptr, "set src hello; setfromdvar s src", "hello"},
      {"statgetindvar", nullptr, "statset 2301 7; statgetindvar 2301 s", "7"},
      {"statgetindvar of a missing statistic", nullptr, "statgetindvar 2302 s", "0"},
  };
  for (const Case& c : cases) {
    UiRecords state = fresh_state();
    // A null value leaves the setting unset, which is a different case from setting it to an empty
    // text.
    if (c.before) dvar_set(state.core, state.stats, "s", c.before);
    console_commands_run(state, c.command);
    EXPECT_EQ(dvar_get(state.core, "s"), c.after) << c.what;
  }
}

TEST(ConsoleCommands, StatsetOfAClassWeaponSlotClearsItsCamoStats) {
  UiRecords state = fresh_state();
  // The statistics to be cleared lie 4600 and 4700 above the slot: 203 + 4600 = 4803 and 203 +
  // 4700 = 4903. The entries for 204 are filled the same way to show that it gets no such
  // clearing.
  state.stats.stats = {{4803, 5}, {4903, 6}, {4804, 5}, {4904, 6}};
  // Reset first, so that the later check proves the command itself marked the statistics as
  // changed.
  state.stats.changed = false;
  console_commands_run(state, "statset 203 12");
  EXPECT_EQ(state.stats.stats.at(203), 12);
  EXPECT_EQ(state.stats.stats.at(4803), 0);
  EXPECT_EQ(state.stats.stats.at(4903), 0);
  EXPECT_TRUE(state.stats.changed);
  console_commands_run(state, "statset 204 3");
  EXPECT_EQ(state.stats.stats.at(4804), 5);
  EXPECT_EQ(state.stats.stats.at(4904), 6);
}

// A campaign of 21 missions and a progress file of the test's own.
struct CampaignMenus {
  // Initialized before the constructor body runs, so it holds the table as it was before the body
  // replaces it. The destructor puts it back for the tests that follow.
  std::vector<campaign::Mission> before = campaign::campaign_missions();
  std::filesystem::path file;
  CampaignMenus() {
    std::vector<campaign::Mission> table(21);
    for (std::size_t i = 0; i < table.size(); ++i) table[i].level = "sp_m" + std::to_string(i);
    campaign::set_campaign_missions(table);
    // The process id and the test name keep test processes running side by side from sharing one
    // progress file.
    file = std::filesystem::temp_directory_path() /
           ("tarnwick_console_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    // A leftover file would break the cases that expect no progress file, so it goes before the
    // environment variable points there.
    std::filesystem::remove(file);
    ::setenv("TARNWICK_CAMPAIGN_PROGRESS", file.c_str(), 1);
  }
  // Undoes the three process-wide changes: the variable, the file and the mission table.
  ~CampaignMenus() {
    ::unsetenv("TARNWICK_CAMPAIGN_PROGRESS");
    std::filesystem::remove(file);
    campaign::set_campaign_missions(before);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // command reads it.
  void progress(const std::string& text) { std::ofstream(file) << text; }
  std::string file_text() {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST(ConsoleCommands, MissionStartsAndTheContinue) {
  struct Case {
    const char* what;
    const char* progress;  // the file's text (none: no file)
    const char* command;
    std::optional<std::string> start;
  };
  // The table has rows 0 to 20, so a saved row of 99 is held to 20 and -3 to 0. A word or a
  // missing file also starts at row 0. A level outside the table leaves no pending map and no
  // campaign start.
  const Case cases[] = {
      {"map of a mission in capitals", nullptr, "map SP_M3", "sp_m3"},
      {"devmap", nullptr, "devmap sp_m4", "sp_m4"},
      {"map of a level outside the table", nullptr, "map mp_crash", std::nullopt},
      {"continue at row 7", "mis_01=7\n", "loadgame_continue", "sp_m7"},
      {"continue past the table's end", "mis_01=99\n", "loadgame_continue", "sp_m20"},
      {"continue with a negative row", "mis_01=-3\n", "loadgame_continue", "sp_m0"},
      {"continue with a word", "mis_01=seven\n", "loadgame_continue", "sp_m0"},
      {"continue without a file", nullptr, "loadgame_continue", "sp_m0"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so a progress file written for one row is gone before the next.
    CampaignMenus menus;
    if (c.progress) menus.progress(c.progress);
    UiRecords state = fresh_state();
    console_commands_run(state, c.command);
    EXPECT_EQ(state.core.pending_map, c.start) << c.what;
    EXPECT_EQ(state.core.start_campaign, c.start.has_value()) << c.what;
  }
}

TEST(ConsoleCommands, DifficultyGoesToTheSettingAndTheProgressFile) {
  CampaignMenus menus;
  UiRecords state = fresh_state();
  // The command word is matched without regard to case, as the second command shows. The first
  // must reach both the setting and the file, since the file is what outlasts the state.
  console_commands_run(state, "difficultyfu");
  EXPECT_EQ(dvar_get(state.core, "g_gameskill"), "3");
  EXPECT_NE(menus.file_text().find("g_gameskill=3"), std::string::npos) << menus.file_text();
  console_commands_run(state, "DifficultyEasy");
  EXPECT_EQ(dvar_get(state.core, "g_gameskill"), "0");
}

TEST(ConsoleCommands, TheSaveTestAndTheContinueRow) {
  struct Case {
    std::optional<std::string> mis_01;
    bool save;
    std::size_t row;
  };
  // Whether a save exists and where it continues are separate answers. "x" counts as a save
  // because it is not zero, yet its row reads as 0. Zero with blanks around it, an empty value and
  // a missing one all mean no save. "25" is held to row 20, here without the CampaignMenus table.
  const Case cases[] = {
      {"0", false, 0}, {" 0 ", false, 0}, {"", false, 0}, {std::nullopt, false, 0},
      {"1", true, 1},  {"+5", true, 5},   {"25", true, 20}, {"x", true, 0},
  };
  for (const Case& c : cases) {
    campaign::Settings progress;
    if (c.mis_01) progress["mis_01"] = *c.mis_01;
    EXPECT_EQ(campaign_save_exists(progress), c.save) << c.mis_01.value_or("(none)");
    EXPECT_EQ(campaign_continue_row(progress), c.row) << c.mis_01.value_or("(none)");
  }
}

}  // namespace
}  // namespace ui
