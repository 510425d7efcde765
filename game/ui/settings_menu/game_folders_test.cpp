/*
 * Checks the game folder rows from the chooser's raw output to the texts the menu shows. The pick
 * tests replace the system dialog with a function and run the real job on its thread, against a
 * scratch user folder and made-up installs. The cache, the last message and the open slot are
 * program-wide, so the fixture resets the first two around each test, and each test waits for its
 * pick to close before it reads the outcome.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/settings_menu/game_folders.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "base/process.hpp"
#include "game/ui/items.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "testing/scoped_env.hpp"

namespace ui::settings_menu {
namespace {

namespace fs = std::filesystem;

// `pick_game_folder_dialog` relies on the difference shown here: a program that ran gives a result
// with its exit code, even a failing one, while one that cannot start gives none.
TEST(RunCapture, ArgumentsReachTheProgramUnchanged) {
  // Shell syntax in an argument is only text: no shell runs it.
  const auto run = base::run_capture({"printf", "%s", "$(echo hi); touch /nonexistent/x"});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0);
  EXPECT_EQ(run->out, "$(echo hi); touch /nonexistent/x");
  const auto failing = base::run_capture({"sh", "-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->exit_code, 3);
  EXPECT_EQ(failing->out, "out\n") << "standard error is not collected";
  EXPECT_FALSE(base::run_capture({"tarnwick-no-such-program"}));
  // An empty argument list names no program, and counts as not started.
  EXPECT_FALSE(base::run_capture({}));
}

TEST(GameFolders, DialogOutputIsTrimmedAndMadeValid) {
  struct Case {
    std::string_view out;
    std::optional<std::string> want;
  } cases[] = {
      {"/games/harnak\n", "/games/harnak"},
      {"\r\n  /games/with space  \r\n", "/games/with space"},
      {"", std::nullopt},
      {" \n\t", std::nullopt},
      {"/games/\xff" "bad\n", "/games/\xEF\xBF\xBD" "bad"},
  };
  // Only the ends are trimmed, so the blank inside "with space" stays. The byte ff is not valid
  // UTF-8 and becomes EF BF BD, the replacement character. Those literals are split before "bad"
  // because b, a and d are hex digits and would be read as part of the escape.
  for (const Case& c : cases) {
    const auto got = folder_from_dialog_output(c.out);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.out;
    if (got) {
      EXPECT_EQ(got->string(), *c.want);
    }
  }
  EXPECT_EQ(folder_dialog_title(1), "Choose the Grenmark folder (the one with grenmark_mp.exe)");
}

// A scratch user folder and two would-be installs of Harnak; no variable
// points at any install.
class FolderPicks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folders; the
    // removal below clears what an earlier run with the same id may have left.
    root = fs::temp_directory_path() / ("tarnwick-folders-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // These two empty subfolders are enough for `harnak_a` to be accepted as an install; the
    // folder without them in the refusal test is turned down.
    for (const char* game : {"harnak_a", "harnak_b"}) {
      fs::create_directories(root / game / "main");
      fs::create_directories(root / game / "zone");
    }
    fs::create_directories(root / "user");
    // Each variable comes back as it was, for the tests after these.
    env.push_back(std::make_unique<testing::ScopedEnv>("LOCALAPPDATA", (root / "user").c_str()));
    env.push_back(std::make_unique<testing::ScopedEnv>("HOME", root.c_str()));
    for (const char* v : {"HARNAK_PATH", "GRENMARK_PATH", "SORREL_PATH", "OSTVALD_PATH", "TARNWICK_NOGAME"})
      env.push_back(std::make_unique<testing::ScopedEnv>(v, nullptr));
    // The cache may hold an answer under a second old from before the variables changed, so it is
    // emptied after they are set.
    game_folder_status_forget();
    forget_last_folder_pick();
  }
  void TearDown() override {
    // The variables go back first, so that a status check after the reset sees the restored
    // environment.
    env.clear();
    game_folder_status_forget();
    forget_last_folder_pick();
    fs::remove_all(root);
  }
  static void wait_closed() {
    // Waits at most 6000 times 5 ms, about 30 seconds, so a stuck pick fails the test and does not
    // hang it.
    for (int i = 0; i < 6000 && folder_picker_open(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(folder_picker_open()) << "the pick never ended";
  }
  fs::path root;
  std::vector<std::unique_ptr<testing::ScopedEnv>> env;
};

TEST_F(FolderPicks, OneDialogAtATimeAndTheSavedFolderShowsAtOnce) {
  // This also fills the cache with a miss, which the pick further down has to clear.
  EXPECT_EQ(game_folder_status_text(0), "Not found");
  EXPECT_EQ(game_folder_help(0, "Needed."), "Needed. Not found. Select to choose its folder (the one with harnak_mp.exe).");

  // The dialog blocks on this promise, which holds the pick open for as long as the checks below
  // need. The future is shared because `std::function` needs a callable that can be copied.
  auto answer = std::make_shared<std::promise<std::optional<fs::path>>>();
  auto chosen = answer->get_future().share();
  ASSERT_TRUE(folder_picker_spawn(0, [chosen](std::uint8_t) { return chosen.get(); }));
  // The slot is one for all games: game 1 is refused while game 0's dialog is open, and its
  // function must not run.
  EXPECT_FALSE(folder_picker_spawn(1, [](std::uint8_t) -> std::optional<fs::path> {
    ADD_FAILURE() << "a second dialog opened";
    return std::nullopt;
  }));
  EXPECT_EQ(folder_picker_open(), std::optional<std::uint8_t>(0));
  EXPECT_EQ(game_folder_status_text(0), "Choosing...");
  // Only the game being chosen for shows "Choosing..."; the others keep their own status.
  EXPECT_EQ(game_folder_status_text(1), "Not found");

  answer->set_value(root / "harnak_a");
  wait_closed();
  EXPECT_EQ(game_folder_status_text(0), "Your folder") << "the cache was emptied by the pick";
  // The pick's message replaces the "In ..." sentence on row 0, while row 1 still shows its
  // status.
  EXPECT_EQ(game_folder_help(0, "Needed."), "Needed. Saved. Restart the game to load it.");
  EXPECT_EQ(game_folder_help(1, "Optional."),
            "Optional. Not found. Select to choose its folder (the one with grenmark_mp.exe).");
  const auto found = game_folder_status(0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, root / "harnak_a");
}

TEST_F(FolderPicks, CancelAndRefusalKeepTheSavedFolder) {
  // The function refers to `root` of the fixture, so the pick must end before the test does;
  // `wait_closed` sees to that.
  ASSERT_TRUE(folder_picker_spawn(0, [&](std::uint8_t) { return std::optional<fs::path>(root / "harnak_a"); }));
  wait_closed();
  const fs::path paths = root / "user" / "tarnwick" / "game_paths.txt";
  // The file's text after a good pick is the reference: neither the cancel nor the refusal may
  // change it.
  const std::string saved = base::read_text_file(paths).value_or("");
  ASSERT_FALSE(saved.empty());

  ASSERT_TRUE(folder_picker_spawn(0, [](std::uint8_t) { return std::optional<fs::path>(); }));
  wait_closed();
  EXPECT_EQ(game_folder_help(0, "Needed."), "Needed. No folder chosen.");
  EXPECT_EQ(base::read_text_file(paths).value_or(""), saved);

  // A folder that is not an install is refused with the reason.
  fs::create_directories(root / "empty");
  ASSERT_TRUE(folder_picker_spawn(0, [&](std::uint8_t) { return std::optional<fs::path>(root / "empty"); }));
  wait_closed();
  const auto last = last_folder_pick();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->game, 0);
  EXPECT_TRUE(last->message.starts_with("Not saved: ")) << last->message;
  EXPECT_TRUE(last->message.ends_with(".")) << last->message;
  EXPECT_EQ(base::read_text_file(paths).value_or(""), saved);
  // The row's status comes from the saved file, not from the last pick, so a refused folder does
  // not hide the earlier one.
  EXPECT_EQ(game_folder_status_text(0), "Your folder");
}

TEST_F(FolderPicks, TheVariableComesBeforeThePlayersFolder) {
  ASSERT_TRUE(folder_picker_spawn(0, [&](std::uint8_t) { return std::optional<fs::path>(root / "harnak_a"); }));
  wait_closed();
  ::setenv("HARNAK_PATH", (root / "harnak_b").c_str(), 1);
  // Changing a variable does not empty the cache, so without this the answer from before could
  // stand for up to a second. The fixture's guard on HARNAK_PATH still puts the variable back.
  game_folder_status_forget();
  EXPECT_EQ(game_folder_status_text(0), "Set by HARNAK_PATH");
  // The last pick's message stays the help line's sentence until the next pick.
  EXPECT_EQ(game_folder_help(0, "Needed."), "Needed. Saved. Restart the game to load it.");
}

TEST_F(FolderPicks, TheFocusedRowsHelpLine) {
  UiRecords state = ui_records_new(nullptr, default_setting_pages(), StatsStore{});
  auto menu = std::make_shared<Menu>();
  menu->window.name = "options_voice";
  Item folder, plain, none;
  folder.dvar = "gamefolder_grenmark";
  plain.dvar = "cg_fov";
  // Three kinds of row: a game folder, an ordinary setting and an item with no setting. The focus
  // index below selects among them.
  menu->items = {folder, plain, none};
  OpenMenu open;
  open.name = "options_voice";
  open.menu = menu;
  state.core.open.push_back(open);
  EXPECT_EQ(focused_setting_help(state.core), "") << "no focus";
  state.core.focus_menu = "options_voice";
  state.core.focus_item = 0;
  EXPECT_EQ(focused_setting_help(state.core),
            "Optional: adds Grenmark' guns, attachments, camos and characters. Not found. Select to choose its folder "
            "(the one with grenmark_mp.exe).");
  state.core.focus_item = 2;
  EXPECT_EQ(focused_setting_help(state.core), "") << "an item without a setting";
  // The menu has three items, so index 9 is past its end and must give an empty text.
  state.core.focus_item = 9;
  EXPECT_EQ(focused_setting_help(state.core), "") << "no such item";
  state.core.focus_item = 1;
  EXPECT_FALSE(focused_setting_help(state.core).empty());
  // The value column of a folder row shows the short status, where other rows show a setting's
  // value.
  EXPECT_EQ(menu_item_dvar_text(state.core, folder), std::optional<std::string>("Not found"));
}

}  // namespace
}  // namespace ui::settings_menu
