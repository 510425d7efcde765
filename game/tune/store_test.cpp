/*
 * Tests the tuning store from single lines up to the plugin that reloads the file. The first tests
 * call the text functions directly; the fixture's tests go round the whole loop: put a file down,
 * load_tuning_file, look keys up with tune_get, write_check, then read the file back. write_check
 * does nothing until a lookup has registered a new key, so a test that expects a written file
 * looks one up first. The store is process wide, and the fixture empties it before and after each
 * test.
 */
#include "game/tune/store.hpp"
#include "game/tune/unread_keys.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/fs.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "game/tune/tune.hpp"

namespace tune {
namespace {

TEST(TuneLine, ParsesSettingsAndDefaultNotes) {
  // A row without a key is a line the parser refuses. A note marks a default only if it starts
  // with a small "default" and its number equals the value: 20 with "# default 12" is an override.
  // Infinity is accepted here.
  struct {
    const char* line;
    std::optional<std::string> key;
    float value;
    bool shows_default;
  } const rows[] = {
      {"a.b = 12   # default 12", "a.b", 12, true},
      {"a.b = 20   # default 12", "a.b", 20, false},
      {"a.b = 20", "a.b", 20, false},
      {"a.b = 20 # note", "a.b", 20, false},
      {"a.b=2#default 2", "a.b", 2, true},
      {"a.b = 2 # Default 2", "a.b", 2, false},
      {"# a.b = 20", std::nullopt, 0, false},
      {"a.b = twelve", std::nullopt, 0, false},
      {"no equals", std::nullopt, 0, false},
      {"x = inf", "x", INFINITY, false},
  };
  for (const auto& r : rows) {
    auto l = parse_tune_line(r.line);
    ASSERT_EQ(l.has_value(), r.key.has_value()) << r.line;
    // The assertion above has made sure that the parsed line and the row's key are both there or
    // both missing.
    if (!l) continue;
    EXPECT_EQ(l->key, *r.key);
    EXPECT_EQ(l->value, r.value);
    EXPECT_EQ(l->shows_default, r.shows_default) << r.line;
  }
  // The hashes are dropped, so a commented-out setting counts as its key's old line and the
  // rewrite replaces it.
  EXPECT_EQ(rewrite_key_of("  ##a.b = 3"), "a.b");
  // Without a '=' the whole trimmed line is the key.
  EXPECT_EQ(rewrite_key_of("plain words"), "plain words");
}

TEST(TuneFile, RewriteKeepsOtherLinesAndAppendsSorted) {
  // One key for each case: "a" has no line, "k" has a line showing the old default 2, "z" is only
  // commented out and "over" is overridden.
  KeyMap known{{"k", 3}, {"a", 1.5f}, {"z", 5}, {"over", 7}};
  std::string text =
      "# my notes\r\nk = 2   # default 2\r\nover = 9\n#z = 4\nbad = x\n";
  auto needing = keys_needing_lines(known, text);
  ASSERT_EQ(needing.size(), 3u);  // a, k (stale default), z (commented out); over is an override
  EXPECT_EQ(needing[0].first, "a");
  EXPECT_EQ(needing[1].first, "k");
  EXPECT_EQ(needing[2].first, "z");
  // "#z = 4" goes because z gets a fresh line, "bad = x" goes as junk, and the carriage returns
  // are lost when the text is split into lines.
  EXPECT_EQ(rewrite_tuning_text(text, needing),
            "# my notes\nover = 9\n"
            "a = 1.5   # default 1.5\nk = 3   # default 3\nz = 5   # default 5\n");
  // Text of nothing but white space counts as an empty file and gets the heading.
  auto fresh = rewrite_tuning_text("  \n", {{"k", 12}});
  EXPECT_EQ(fresh,
            "# Live tuning: change a number, save, and the game picks it up within a second.\n"
            "# A line still showing its default follows the game's default; delete a line\n"
            "# (or put its default back) to undo a change.\n"
            "k = 12   # default 12\n");
}

// Gives each test its own folder, named after the process and the test so that runs side by side
// do not share files, and points the store at path_ inside it through the environment.
class TuneStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tw_tune_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "tuning.txt";
    ::setenv("TARNWICK_TUNING", path_.c_str(), 1);
    reset_store_for_tests();
    // While this flag is raised write_check returns at once, and while the next one is raised
    // tune_get skips the overlay; a test that stopped early could have left either up.
    state::quiet_test_run() = false;
    state::stock_look_shown() = false;
  }
  void TearDown() override {
    ::unsetenv("TARNWICK_TUNING");
    reset_store_for_tests();
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& text) {
    ASSERT_TRUE(base::atomic_write_file(path_, std::string_view(text)));
    // A distinct modification time, so the change is seen even within one clock tick.
    auto t = std::filesystem::last_write_time(path_) + std::chrono::seconds(++bump_);
    std::filesystem::last_write_time(path_, t);
  }
  std::string read() { return base::read_text_file(path_).value_or(""); }

  std::filesystem::path dir_, path_;
  // Grows with each write() of a test: the first file is stamped 1 second ahead, the second 2, so
  // the later one is newer by at least a second.
  int bump_ = 0;
};

TEST_F(TuneStoreTest, FirstLookupWritesTheFileAndAnEditOverrides) {
  // The first lookup registers the key and marks the store dirty, which is what makes write_check
  // write.
  EXPECT_EQ(tune_get("cover.stand_off", 12), 12);
  write_check();
  EXPECT_NE(read().find("cover.stand_off = 12   # default 12\n"), std::string::npos);
  write(read() + "");
  std::string text = read();
  auto pos = text.find("= 12   #");
  // Just the number changes and the note still says "default 12"; the mismatch turns the line into
  // an override.
  text.replace(pos, 4, "= 20");
  write(text);
  EXPECT_TRUE(load_tuning_file());
  EXPECT_EQ(tune_get("cover.stand_off", 12), 20);
  // The lookup found the key registered already, so the store is not dirty and the file is not
  // touched.
  write_check();
  EXPECT_EQ(read(), text) << "an override line is left as it is";
  EXPECT_FALSE(load_tuning_file()) << "unchanged modification time: no reload";
}

TEST_F(TuneStoreTest, TwoDefaultsAnswerEachCallerAndLaterOverrideWins) {
  EXPECT_EQ(tune_get("k", 1), 1);
  // The store keeps the 1 it registered first, yet a lookup without a file value answers with the
  // default its own caller passed.
  EXPECT_EQ(tune_get("k", 2), 2);
  write("k = 5\nk = 6\n");
  load_tuning_file();
  EXPECT_EQ(tune_get("k", 1), 6);
  // A missing file has no modification time, which differs from the stored one, so the next load
  // runs and clears the old values.
  std::filesystem::remove(path_);
  load_tuning_file();
  EXPECT_EQ(tune_get("k", 1), 1) << "a deleted file drops every override";
}

TEST_F(TuneStoreTest, LinesThatAreNotSettingsAreWarnedOfByNumber) {
  write("# my notes\n\nk = 5\nk 6\n  \t\nfog = far   # default 2\n=\nj = 1e3x\n   # indented note\nm = 2");
  eng::log::Capture log;
  EXPECT_TRUE(load_tuning_file());
  EXPECT_EQ(tune_get("k", 1), 5);
  EXPECT_EQ(tune_get("m", 1), 2);
  std::vector<std::string> warned;
  for (const std::string& line : log.lines())
    if (line.find(" is not \"key = number\"") != std::string::npos) warned.push_back(line);
  std::vector<std::string> want;
  for (int n : {4, 6, 7, 8})
    want.push_back("tuning: line " + std::to_string(n) + " of " + path_.string() + " is not \"key = number\"; it is ignored");
  EXPECT_EQ(warned, want);
}

TEST_F(TuneStoreTest, OverlayAndStockLook) {
  write("fog.reach = 3\n");
  load_tuning_file();
  look_value_set("fog.reach", 9.0f);
  EXPECT_EQ(tune_get("fog.reach", 1), 9);
  EXPECT_TRUE(overlay_has("fog.reach"));
  state::stock_look_shown() = true;
  // Only the overlay's 9 is skipped; the file's 3 still counts.
  EXPECT_EQ(tune_get("fog.reach", 1), 3);
  EXPECT_FALSE(overlay_has("fog.reach")) << "the stock look skips the overlay for every reader";
  state::stock_look_shown() = false;
  // A value that is not finite removes the overlay's entry instead of storing it.
  look_value_set("fog.reach", NAN);
  EXPECT_FALSE(overlay_has("fog.reach"));
  EXPECT_EQ(tune_base_value("nope", 4), 4);
}

TEST_F(TuneStoreTest, QuietRunsReadButNeverWrite) {
  state::quiet_test_run() = true;
  tune_get("x.y", 1);
  // Returns before it looks at the dirty flag, so the key just registered stays pending.
  write_check();
  EXPECT_FALSE(std::filesystem::exists(path_));
  state::quiet_test_run() = false;
}

TEST_F(TuneStoreTest, AFailedWriteIsLoggedOnceAndTriedAgain) {
  const auto missing = dir_ / "later";
  // write_check makes missing folders only for the per-user path. With the path named by the
  // variable the folder has to exist, so the write fails until the test creates it.
  path_ = missing / "tuning.txt";
  ::setenv("TARNWICK_TUNING", path_.c_str(), 1);
  tune_get("jump.height", 39);
  {
    eng::log::Capture log;
    write_check();
    write_check();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << "the same failure is logged once";
    EXPECT_EQ(lines[0], "tuning: couldn't write " + path_.string() + " (No such file or directory)");
  }
  std::filesystem::create_directories(missing);
  // Each failed write marked the store dirty again, so this call writes without another lookup.
  write_check();
  EXPECT_NE(read().find("jump.height = 39   # default 39\n"), std::string::npos) << "the pending lines are written once the folder exists";
}

TEST_F(TuneStoreTest, TheFileLivesInThePerUserFolder) {
  ::unsetenv("TARNWICK_TUNING");
  const char* saved = std::getenv("LOCALAPPDATA");
  // Copied because setenv below may overwrite or free the text that getenv points to; afterwards
  // the pointer only tells whether the variable was set.
  const std::string keep = saved ? saved : "";
  ::setenv("LOCALAPPDATA", dir_.c_str(), 1);
  const auto own = dir_ / "tarnwick" / "tuning.txt";
  EXPECT_EQ(tuning_path(), own);
  const auto before = std::filesystem::current_path();
  std::filesystem::create_directories(dir_ / "cwd");
  // Works from an empty folder, so that a tuning.txt written to the current folder by mistake
  // would be found.
  std::filesystem::current_path(dir_ / "cwd");
  tune_get("cover.reach", 3);
  write_check();
  // Goes back before TearDown deletes dir_, which holds this folder.
  std::filesystem::current_path(before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cwd" / "tuning.txt")) << "nothing is written to the current folder";
  EXPECT_NE(base::read_text_file(own).value_or("").find("cover.reach = 3   # default 3\n"), std::string::npos)
      << "the per-user folder is made for it";
  if (saved) ::setenv("LOCALAPPDATA", keep.c_str(), 1);
  else ::unsetenv("LOCALAPPDATA");
}

TEST_F(TuneStoreTest, AFileThatCannotBeReadIsKeptAsideNotWrittenOver) {
  // A folder in the file's place reads as an error, as a file without
  // permission or on a failing disk would.
  std::filesystem::create_directories(path_);
  // Something inside the folder, to show later that the contents were carried along to the name
  // set aside.
  ASSERT_TRUE(base::atomic_write_file(path_ / "notes", std::string_view("mine")));
  eng::log::Capture log;
  // True means that a changed modification time was dealt with, not that the text could be read.
  EXPECT_TRUE(load_tuning_file());
  EXPECT_TRUE(log.contains("tuning: reading " + path_.string() + ": "));
  tune_get("fog.reach", 2);
  // Reads the path again by itself, finds it unreadable, has it kept aside and then writes a new
  // file under the old name.
  write_check();
  const auto kept = path_.string() + ".unreadable";
  EXPECT_EQ(base::read_text_file(kept + "/notes").value_or(""), "mine");
  EXPECT_TRUE(log.contains("tuning: " + path_.string() + " could not be read; kept as " + kept));
  EXPECT_NE(read().find("fog.reach = 2   # default 2\n"), std::string::npos);
}

// Lines that are not settings are warned of at load, left out of the file the
// game writes and kept, with the rest of the old file, in the copy set aside;
// comments and blank lines stay.
TEST_F(TuneStoreTest, JunkLinesAreLeftOutOfTheRewriteAndKeptAside) {
  using namespace std::string_view_literals;
  const struct {
    const char* name;
    // A view with its length, as a plain C string would end at the first NUL byte.
    std::string_view text;
    std::string_view kept;  // the lines of the old file the new one still has
  } cases[] = {
      // Zeros where a crash left the file's end unwritten, a NUL inside a key.
      {"NUL bytes", "fog.tone = 2\n\0\0\0\0\nk\0ey = 3\n# a note\0\n"sv, "fog.tone = 2\n"sv},
      {"a control character", "fog.tone = 2\x01\n"sv, ""sv},
      {"a word where the number goes", "# mine\ncover.speed = fast\nfog.tone = 2\n", "# mine\nfog.tone = 2\n"},
      {"no equals sign", "k 6\n\n  # note\n", "\n  # note\n"},
      {"a number with junk after it", "j = 1e3x\nm = 2\n", "m = 2\n"},
      {"an equals sign alone", "=\n", ""},
      {"a default note on a value that is no number", "fog = far   # default 2\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this fog.reach would still be registered from the case before, its lookup would not
    // mark the store dirty and nothing would be written.
    reset_store_for_tests();
    // Clears the last case's copy, so the one compared below comes from this case.
    std::filesystem::remove_all(path_.string() + ".unreadable");
    write(std::string(c.text));
    load_tuning_file();
    eng::log::Capture log;
    tune_get("fog.reach", 2);
    write_check();
    // A file of junk alone, such as "=", is not blank, so the new text gets no heading, just the
    // new key's line.
    EXPECT_EQ(read(), std::string(c.kept) + "fog.reach = 2   # default 2\n");
    const auto aside = path_.string() + ".unreadable";
    EXPECT_EQ(base::read_text_file(aside).value_or(""), std::string(c.text)) << "the old file as it was";
    EXPECT_TRUE(log.contains("tuning: " + path_.string() + " holds lines that are not \"key = number\"; kept as " + aside));
  }
  // A file without junk is rewritten in place, nothing kept aside.
  reset_store_for_tests();
  std::filesystem::remove_all(path_.string() + ".unreadable");
  write("# mine\n\nk = 1\n");
  load_tuning_file();
  tune_get("fog.reach", 2);
  write_check();
  EXPECT_EQ(read(), "# mine\n\nk = 1\nfog.reach = 2   # default 2\n");
  EXPECT_FALSE(std::filesystem::exists(path_.string() + ".unreadable"));
}

// Lines holding NUL bytes or control characters are never applied, comment
// or not, and are said by number; a file that is not UTF-8 is not read, is
// said and is kept aside before the game writes the file again.
TEST_F(TuneStoreTest, NulBytesControlCharactersAndNonTextAreSaid) {
  using namespace std::string_view_literals;
  write(std::string("k = 5\nj\0 = 6\nm = 7\0\n# note\x1b\nn = 8\tx\n"sv));
  eng::log::Capture log;
  load_tuning_file();
  EXPECT_EQ(tune_get("k", 1), 5);
  EXPECT_EQ(tune_get("m", 1), 1) << "a value followed by NUL bytes is not applied";
  EXPECT_EQ(tune_get(std::string("j\0"sv), 1), 1);
  const auto warned = [&](int line, const char* what) {
    return log.contains("tuning: line " + std::to_string(line) + " of " + path_.string() + " holds " + what +
                        "; it is ignored");
  };
  EXPECT_TRUE(warned(2, "NUL bytes"));
  EXPECT_TRUE(warned(3, "NUL bytes"));
  EXPECT_TRUE(warned(4, "a control character"));
  EXPECT_TRUE(log.contains("tuning: line 5 of " + path_.string() + " is not \"key = number\""));

  // Forgets that k was registered, so the lookup below marks the store dirty and write_check has a
  // line to add.
  reset_store_for_tests();
  write("k = 5\n\xff\xfe = 1\n");
  eng::log::Capture text_log;
  load_tuning_file();
  EXPECT_EQ(tune_get("k", 1), 1) << "a file that is not UTF-8 text is not read";
  EXPECT_TRUE(text_log.contains("tuning: reading " + path_.string() + ": not UTF-8 text; the defaults stand"));
  write_check();
  EXPECT_EQ(base::read_text_file(path_.string() + ".unreadable").value_or(""), "k = 5\n\xff\xfe = 1\n");
  // Text that could not be read counts as empty, so the new file starts with the heading.
  EXPECT_EQ(read(), std::string("# Live tuning: change a number, save, and the game picks it up within a second.\n"
                                "# A line still showing its default follows the game's default; delete a line\n"
                                "# (or put its default back) to undo a change.\n"
                                "k = 1   # default 1\n"));
}

// The keys the file sets that nothing read in the run are said at its end,
// once each, with their lines; keys read through their file value count as read.
TEST_F(TuneStoreTest, KeysTheFileSetsThatNothingReadAreSaid) {
  // fog.reach shows its default and so never becomes a file value; it cannot turn up among the
  // unread keys.
  write("# notes\ncover.stand_off = 20\ncover.stand_of = 30\nfog.reach = 2   # default 2\nfog.tone = 1\n");
  load_tuning_file();
  // The first read of a key the file sets registers it and still answers the file's 20, not the
  // default 12.
  EXPECT_EQ(tune_get("cover.stand_off", 12), 20);
  EXPECT_EQ(tune_get("fog.reach", 2), 2);
  EXPECT_EQ(tune_get("cover.stand_off", 12), 20) << "the second read answers the file's value too";
  using Unread = std::vector<std::pair<std::string, std::size_t>>;
  // Ordered by key, with lines counted from 1.
  EXPECT_EQ(unread_file_keys(), (Unread{{"cover.stand_of", 3}, {"fog.tone", 5}}));
  EXPECT_EQ(tune_get("fog.tone", 0.5f), 1);
  eng::log::Capture log;
  warn_unread_file_keys();
  // The first call noted the key as said, and that note lasts until the next load or reset.
  warn_unread_file_keys();
  const std::string line = "tuning: nothing in this run read \"cover.stand_of\" (line 3 of " + path_.string() +
                           "); a key the game does not know?";
  EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << "said once, and only of the key nothing read";
  // The store is dirty from the lookups, but each key read has an override or an up-to-date
  // default line, so none needs a new one and nothing is written.
  write_check();
  EXPECT_EQ(read().find("cover.stand_off = 12"), std::string::npos) << "a key the file sets gets no default line";
}

// A tuning file that is a symbolic link stays one when the game adds lines.
TEST_F(TuneStoreTest, ALinkedFileStaysALink) {
  std::filesystem::create_directories(dir_ / "kept");
  ASSERT_TRUE(base::atomic_write_file(dir_ / "kept" / "tuning.txt", std::string_view("k = 3\n")));
  // The target is relative to the folder the link lies in, not to the current folder.
  std::filesystem::create_symlink("kept/tuning.txt", path_);
  load_tuning_file();
  EXPECT_EQ(tune_get("k", 1), 3);
  tune_get("fog.reach", 2);
  write_check();
  // symlink_status looks at the link itself, where a plain status would follow it to the file.
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path_)));
  EXPECT_EQ(base::read_text_file(dir_ / "kept" / "tuning.txt").value_or(""), "k = 3\nfog.reach = 2   # default 2\n");
}

}  // namespace
}  // namespace tune

namespace tune {
namespace {

TEST_F(TuneStoreTest, ReloadSystemChecksAtMostOnceASecond) {
  eng::App app;
  // Each update moves the clock by 0.3 seconds, so the checks fall on known updates and the test
  // need not wait.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(300)));
  app.add_plugin<TunePlugin>();
  // Registered before the first update, whose check then finds the key pending and writes it.
  tune_get("k", 12);
  app.update();
  EXPECT_EQ(read(), std::string(
                        "# Live tuning: change a number, save, and the game picks it up within a second.\n"
                        "# A line still showing its default follows the game's default; delete a line\n"
                        "# (or put its default back) to undo a change.\n"
                        "k = 12   # default 12\n"));
  write("k = 20\n");
  // The first update put the next check 1 second ahead; these two reach just 0.6 of it.
  app.update();
  app.update();
  EXPECT_EQ(tune_get("k", 12), 12) << "within the second after a check nothing is reloaded";
  // These reach 0.9, 1.2 and 1.5 seconds after the first check, so the second of them reloads.
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(tune_get("k", 12), 20);
}

// The check follows real time: a paused game clock (the pause menu, a
// freshly loaded match held back) still picks up an edit within a second.
TEST_F(TuneStoreTest, ReloadGoesOnWhileTheGameClockIsPaused) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(300)));
  app.add_plugin<TunePlugin>();
  app.update();
  // The hold stops the game clock, while the reload system reads the real one.
  app.world().resource_mut<eng::TimePauses>().hold("menu");
  app.update();
  // Taken after an update under the hold, so the pause is already in effect when the comparison
  // starts.
  const float held_at = app.world().resource<eng::Time>().elapsed_secs();
  tune_get("k", 12);
  write("k = 20\n");
  // With the update before them they reach 1.8 seconds after the first check, past the 1 second it
  // waits. The reload comes before the write, so the file's 20 is known by the time k might get a
  // default line.
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(app.world().resource<eng::Time>().elapsed_secs(), held_at) << "the game clock stood still";
  EXPECT_EQ(tune_get("k", 12), 20);
}

}  // namespace
}  // namespace tune
