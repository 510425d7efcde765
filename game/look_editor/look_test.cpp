// Map looks: the row table and its value texts, the rules for setting a
// row, look file text (parse, write, round trip, bad lines skipped), the
// file folders and built-in texts, the editor's steps and notes, and the
// sun and water looks.
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/flycam/flycam.hpp"
#include "game/state/current_map.hpp"
#include "game/look_editor/editor.hpp"
#include "game/look_editor/look.hpp"
#include "game/look_editor/sun_water.hpp"
#include "game/player/player.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/tune/store.hpp"
#include "testing/scoped_env.hpp"

namespace look_editor {
namespace {

namespace fs = std::filesystem;

// Finds a row by its key as written in the table, "{m}" included. An unknown key is reported as a
// failure, and the first row is returned so that the caller still has a valid reference and the
// test can go on.
const LookRow& row_keyed(std::string_view key) {
  for (const LookRow& r : LOOK_ROWS)
    if (r.key == key) return r;
  ADD_FAILURE() << "no row " << key;
  return LOOK_ROWS[0];
}
// The subtraction works because row_keyed returns a reference into LOOK_ROWS itself; with a copy
// the difference would mean nothing.
std::uint32_t row_index(std::string_view key) { return static_cast<std::uint32_t>(&row_keyed(key) - LOOK_ROWS.data()); }

TEST(LookRows, PagesAndOnOffRows) {
  // Rows per page, 44 in total. A row added to the table must be counted here too.
  const std::uint32_t sizes[kLookPageCount] = {6, 10, 6, 5, 7, 4, 6};
  std::uint32_t first = 0;
  for (std::uint32_t p = 0; p < kLookPageCount; ++p) {
    const auto rows = page_rows(p);
    ASSERT_EQ(rows.size(), sizes[p]) << kLookPages[p];
    // Checks that the pages are consecutive blocks of the table: page 0 holds rows 0 to 5, page 1
    // rows 6 to 15, and so on.
    for (std::uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], first + i) << "rows in table order";
    first += sizes[p];
  }
  // One past the last page gives no rows rather than an error.
  EXPECT_TRUE(page_rows(7).empty());
  std::vector<std::uint32_t> on_off;
  for (std::uint32_t i = 0; i < LOOK_ROWS.size(); ++i)
    if (LOOK_ROWS[i].kind == ValueKind::OnOff) on_off.push_back(i);
  // Positions in the whole table, not within a page, so inserting a row shifts all those after it.
  EXPECT_EQ(on_off, (std::vector<std::uint32_t>{14, 15, 21, 31, 32, 38}));
  EXPECT_EQ(look_key_for_map("fog.{m}.reach", "mp_x"), "fog.mp_x.reach");
  // A key without the placeholder comes back unchanged, which means every map shares that one
  // value.
  EXPECT_EQ(look_key_for_map("tod.hour", "mp_x"), "tod.hour");
}

TEST(LookRows, ValueTexts) {
  struct Case {
    const char* key;
    float value;
    bool held;
    const char* want;
  };
  // A held value is shown bare. One that is not held gets "(now)" when it comes from a live source
  // and "(default)" otherwise.
  const Case cases[] = {
      {"tod.hour", 6.25f, true, "06:15"},
      {"tod.hour", 6.999f, true, "06:00"},  // the minutes round to 60, which wraps
      {"tod.hour", 13.5f, false, "13:30 (now)"},
      {"sun.azimuth.{m}", 37.4f, true, "37 deg"},
      {"sky.altitude.{m}", 250.0f, true, "250"},
      {"sky.cover.{m}", 0.5f, false, "0.50 (default)"},
      {"contrast.{m}", 1.0f, false, "1.00 (default)"},  // a grade row is a default, not a live value
      {"weather.wetness", 0.3f, false, "0.30 (now)"},
      {"sky.physical.{m}", 1.0f, true, "On"},
      {"sky.physical.{m}", 0.0f, true, "Off"},
      {"sky.physical.{m}", 0.0f, false, "Off (default)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(row_value_label(row_keyed(c.key), {c.held, c.value}), c.want) << c.key << " " << c.value;
}

TEST(LookRows, StoredValues) {
  LookLive live;  // hour range [6, 21]
  struct Case {
    const char* key;
    float x;
    bool water_editable;
    std::optional<float> want;
  };
  // Each bound is hit from outside, and the on/off threshold from both sides. NaN and the refused
  // water row must give no value at all, which the comparison of optionals tells apart from a
  // stored 0.
  const Case cases[] = {
      {"tod.hour", 23.0f, false, 21.0f},  // the live hour range, not 0..24
      {"tod.hour", 2.0f, false, 6.0f},
      {"sky.physical.{m}", 0.49f, false, 0.0f},
      {"sky.physical.{m}", 0.5f, false, 1.0f},
      {"sky.altitude.{m}", 9000.0f, false, 4000.0f},
      {"fog.{m}.reach", 0.0f, false, 0.2f},
      {"fog.{m}.reach", NAN, false, std::nullopt},
      {"water.tint.{m}", 0.5f, false, std::nullopt},  // no water on the map
      {"water.tint.{m}", 5.0f, true, 1.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(look_row_stored(row_keyed(c.key), live, c.x, c.water_editable), c.want) << c.key << " " << c.x;
  // A range of a single point: 3 passes the upper bound of 10 and is then raised to the lower one,
  // so 10 is the only value that can be stored.
  LookLive empty_range;
  empty_range.hour_lo = empty_range.hour_hi = 10.0f;
  EXPECT_EQ(look_row_stored(row_keyed("tod.hour"), empty_range, 3.0f, false), 10.0f);
}

TEST(LookText, ParseTable) {
  struct Case {
    const char* text;
    tune::KeyMap want;
  };
  // Infinity, NaN, words and lines without an equals sign are dropped, while exponent notation is
  // accepted. Comparing whole maps also catches a key that should not have been kept.
  const Case cases[] = {
      {"# only a comment\n\n   \n", {}},
      {" sky.cover.mp_a = 0.5 # the trailing note\n", {{"sky.cover.mp_a", 0.5f}}},
      {"a = word\nb = inf\nc = nan\nno equals sign\nd = 1e-1\n", {{"d", 0.1f}}},
      {"a = 1\r\na = 2\r\n", {{"a", 2.0f}}},  // the later line wins, carriage returns dropped
      {"a = -0.35", {{"a", -0.35f}}},        // no final line feed
  };
  for (const Case& c : cases) EXPECT_EQ(look_text_parse(c.text), c.want) << c.text;
}

TEST(LookText, WriteAndRoundTrip) {
  // Given out of order on purpose: the expected text below is sorted by key. The value 1e-7 checks
  // that small numbers are written out without an exponent.
  const tune::KeyMap values = {{"sky.cover.mp_a", 0.02f}, {"contrast.mp_a", 1.0f}, {"exposure.mp_a", -0.35f},
                               {"tod.hour", 13.75f},      {"tiny", 1e-7f},          {"sky.altitude.mp_a", 3950.0f}};
  const std::string text = look_text_format("mp_a", false, values);
  EXPECT_EQ(text,
            "# mp_a's normal look, from the Map Look Editor (F9).\n"
            "contrast.mp_a = 1\n"
            "exposure.mp_a = -0.35\n"
            "sky.altitude.mp_a = 3950\n"
            "sky.cover.mp_a = 0.02\n"
            "tiny = 0.0000001\n"
            "tod.hour = 13.75\n");
  // Exact equality of floats: each value must be written with enough digits to read back as the
  // very same number.
  EXPECT_EQ(look_text_parse(text), values);
  // An empty layer still produces the heading line, which names the kind of look.
  EXPECT_TRUE(look_text_format("mp_a", true, {}).starts_with("# mp_a's showcase look, "));
}

// Two look folders in a scratch folder, the working folder moved into it.
class LookFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders,
    // and the removal clears what an interrupted run may have left.
    root_ = fs::temp_directory_path() / ("look_files_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Only the paths are set here. Neither folder exists yet, so each test decides which of them
    // look_read and look_write will find.
    user_ = root_ / "user" / "maplooks";
    dev_ = root_ / "dev";
  }
  void TearDown() override { fs::remove_all(root_); }
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the next line reads it.
    std::ofstream(p) << text;
  }
  fs::path root_, user_, dev_;
};

TEST_F(LookFiles, ReadPrefersTheUserFileThenTheDevelopmentFileThenTheBuiltIn) {
  // No file and no built-in text of that name: the result is empty, unlike the empty map of a file
  // without values.
  EXPECT_FALSE(look_read(user_, dev_, "mp_none.txt"));
  // The files are added from the lowest priority up, so each read shows the newer source taking
  // over from the one before.
  write(dev_ / "mp_a.txt", "a = 2\n");
  EXPECT_EQ(look_read(user_, dev_, "mp_a.txt"), (tune::KeyMap{{"a", 2.0f}}));
  write(user_ / "mp_a.txt", "a = 1\n");
  EXPECT_EQ(look_read(user_, dev_, "mp_a.txt"), (tune::KeyMap{{"a", 1.0f}}));

  // With no file of this name in either folder the answer must come from the built-in text, which
  // sets three values.
  const std::string builtin = std::string(state::kDefaultMap) + ".txt";
  const auto look = look_read(user_, dev_, builtin);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->size(), 3u);
  // An existing empty file keeps the built-in text from being used.
  write(user_ / builtin, "");
  EXPECT_EQ(look_read(user_, dev_, builtin), tune::KeyMap{});
  // A name that climbs out of the folder is refused before any source is tried.
  EXPECT_FALSE(look_read(user_, dev_, "../mp_a.txt"));
}

TEST_F(LookFiles, WritePrefersTheDevelopmentFolderAndReportsFailures) {
  const tune::KeyMap values = {{"a", 0.5f}};
  // The development folder does not exist yet, so the per-user one is the target and has to be
  // created on the way.
  std::string msg = look_write(user_, dev_, "mp_a", true, values);
  EXPECT_EQ(msg, "Saved " + (user_ / "mp_a.showcase.txt").string()) << "folders made as needed";
  // From here on the development folder exists and takes the saves; the order of these steps
  // matters to the rest of the test.
  fs::create_directories(dev_);
  msg = look_write(user_, dev_, "mp_a", false, values);
  EXPECT_EQ(msg, "Saved " + (dev_ / "mp_a.txt").string());
  // Reading with a per-user folder that does not exist proves that the values come from the
  // development file.
  EXPECT_EQ(look_read(root_ / "nowhere", dev_, "mp_a.txt"), values);
  EXPECT_FALSE(fs::exists(user_ / "mp_a.txt")) << "no per-user copy made where there was none";
  // A per-user file, which loading prefers, does not hide a look saved into
  // the development folder: it is written too.
  write(user_ / "mp_a.txt", "a = 0.25\n");
  const tune::KeyMap changed = {{"a", 0.75f}};
  msg = look_write(user_, dev_, "mp_a", false, changed);
  EXPECT_EQ(msg, "Saved " + (dev_ / "mp_a.txt").string());
  // Read through the per-user file first, then past it on the next line, so both copies must hold
  // the new value.
  EXPECT_EQ(look_read(user_, dev_, "mp_a.txt"), changed);
  EXPECT_EQ(look_read(root_ / "nowhere", dev_, "mp_a.txt"), changed);

  // A plain file stands where a folder is needed, so creating "sub" beneath it must fail, and the
  // message has to say so.
  write(root_ / "file", "x");
  msg = look_write(root_ / "file" / "sub", root_ / "missing", "mp_a", false, values);
  EXPECT_TRUE(msg.starts_with("Couldn't save: ")) << msg;
  msg = look_write(user_, dev_, "../up", false, values);
  EXPECT_TRUE(msg.starts_with("Couldn't save: ")) << msg;
  // This is where "../up.txt" would land when joined to the development folder.
  EXPECT_FALSE(fs::exists(root_ / "up.txt"));
}

TEST(LookFolders, UserFolderIsInThePerUserDataFolder) {
  struct Case {
    const char* local;
    const char* xdg;
    const char* home;
    const char* want;
  };
  // Each row removes the variable that decided the row before it, showing the order: LOCALAPPDATA,
  // XDG_DATA_HOME, then HOME with .local/share. With none of them the folder is relative to the
  // working folder.
  for (const Case& c : {Case{"/data/u", "/x", "/h", "/data/u/tarnwick/maplooks"},
                        Case{nullptr, "/x", "/h", "/x/tarnwick/maplooks"},
                        Case{nullptr, nullptr, "/h", "/h/.local/share/tarnwick/maplooks"},
                        Case{nullptr, nullptr, nullptr, "maplooks"}}) {
    ::testing::ScopedEnv local("LOCALAPPDATA", c.local), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(look_user_dir(), fs::path(c.want)) << (c.local ? c.local : "-") << " " << (c.xdg ? c.xdg : "-");
  }
}

// Rows read and written through the tuning store on a current map.
class LookStore : public ::testing::Test {
 protected:
  // The store and the current map are shared by the whole process, so each test starts from an
  // emptied store and a map name of its own.
  void SetUp() override {
    tune::reset_store_for_tests();
    state::set_current_map("mp_looktest");
  }
  void TearDown() override {
    // A hold left on would make later tests in the same process read values without the look
    // layer.
    look_hold().store(false);
    state::set_current_map("");
    tune::reset_store_for_tests();
  }
};

TEST_F(LookStore, SunRowsKeepBothKeysAndResetsRemoveOne) {
  LookLive live;
  live.bearing = 120.0f;
  live.elevation = 30.0f;
  const std::uint32_t bearing = row_index("sun.azimuth.{m}");
  // Nothing is in the layer yet, so the live source answers.
  EXPECT_EQ(look_row_value(bearing, live).value, 120.0f) << "the live bearing";
  look_row_set(bearing, live, 37.0f, false);
  // Setting the bearing alone stores the live elevation of 30 as well, since the sun override
  // needs both keys.
  EXPECT_EQ(tune::look_values_snapshot(), (tune::KeyMap{{"sun.azimuth.mp_looktest", 37.0f}, {"sun.elevation.mp_looktest", 30.0f}}));
  const RowValue held = look_row_value(bearing, live);
  EXPECT_TRUE(held.held);
  EXPECT_EQ(held.value, 37.0f);
  look_row_reset(bearing);
  // The reset takes away the row's own key; the elevation filled in earlier remains.
  EXPECT_EQ(tune::look_values_snapshot(), (tune::KeyMap{{"sun.elevation.mp_looktest", 30.0f}}));

  // A row without a live source shows the value without the look, or its default.
  const std::uint32_t cover = row_index("sky.cover.{m}");
  // The emptied store has no value for the key, so the table's default of 0.5 comes through.
  EXPECT_EQ(look_row_value(cover, live).value, 0.5f);
  look_row_set(cover, live, 0.2f, false);
  // The fallback passed in is 0.5, so a result of 0.2 can only come from the layer.
  EXPECT_EQ(tune::tune_get("sky.cover.mp_looktest", 0.5f), 0.2f);
  look_hold().store(true);
  EXPECT_EQ(tune::tune_get("sky.cover.mp_looktest", 0.5f), 0.5f) << "the hold shows the look without the layer";

  // Water rows do nothing without water on the map.
  look_row_set(row_index("water.tint.{m}"), live, 0.5f, false);
  // Counts the one key instead of comparing the whole layer, which still holds the values set
  // above.
  EXPECT_EQ(tune::look_values_snapshot().count("water.tint.mp_looktest"), 0u);
}

// The hold shows the map without any showcase row: on a showcase map whose
// row is on by default and with a generic row chosen, both stay off while held.
TEST_F(LookStore, HoldTurnsShowcasePresetsOff) {
  ::testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  for (const char* map : {"mp_saltmarsh", "mp_looktest"}) {
    state::set_current_map(map);
    eng::World world;
    // The change count is read after set_current_map, so the chosen row belongs to the map being
    // tested.
    world.insert_resource(atmos::climate::GenericClimateRow{2, state::current_map_changes()});
    // The previous round ends with the hold on, so it has to be cleared before checking that the
    // preset is there.
    look_hold().store(false);
    EXPECT_NE(atmos::climate::climate_showcase_preset(world), nullptr) << map;
    look_hold().store(true);
    EXPECT_EQ(atmos::climate::climate_showcase_preset(world), nullptr) << map << ": held";
  }
}

TEST(LookEditorSteps, PagesSelectionAndRepeat) {
  // Paging and selection wrap at both ends: page 6 goes on to 0, and page 0 back to 6.
  EXPECT_EQ(step_page(6, false, true), 0u);
  EXPECT_EQ(step_page(0, true, false), 6u);
  EXPECT_EQ(step_page(3, false, false), 3u);
  EXPECT_EQ(step_selection(5, 6, false, true), 0u);
  EXPECT_EQ(step_selection(0, 6, true, false), 5u);
  // A selection of 9 carried over to a page of 4 rows lands on index 3 even when no key is
  // pressed.
  EXPECT_EQ(step_selection(9, 4, false, false), 3u) << "capped at the page's last row";

  // Held right arrow: a step at once, the next after 0.35 s, then every 0.06 s.
  Editor e;
  struct Tick {
    std::int32_t dir;
    float now;
    bool step;
  };
  // One editor runs through all the ticks, so their order matters. 10.2 falls within the first
  // delay and 10.36 is past it; 10.40 is too soon after that and 10.43 is not. Letting go at 10.44
  // makes the press at 10.45 a fresh one, and a change of direction at 10.46 also steps at once.
  const Tick ticks[] = {{1, 10.0f, true},  {1, 10.2f, false},  {1, 10.36f, true}, {1, 10.40f, false},
                        {1, 10.43f, true}, {0, 10.44f, false}, {1, 10.45f, true}, {-1, 10.46f, true}};
  for (const Tick& t : ticks) EXPECT_EQ(repeat_step(e, t.dir, t.now), t.step) << t.now;

  const LookRow& hour = row_keyed("tod.hour");
  EXPECT_FLOAT_EQ(stepped_value(row_keyed("sun.brightness.{m}"), 1.0f, 1), 1.05f);
  EXPECT_EQ(stepped_value(row_keyed("sky.physical.{m}"), 1.0f, 1), 0.0f) << "on/off rows flip";
  LookLive live;
  // Halfway along the live range of 6 to 21: 6 + 0.5 * 15 = 13.5. The fraction of -2 on the next
  // line is held at the left end.
  EXPECT_EQ(slider_value(hour, live, 0.5f), 13.5f);
  EXPECT_EQ(slider_value(hour, live, -2.0f), 6.0f);
  const LookRow& cover = row_keyed("sky.cover.{m}");
  EXPECT_EQ(fill_percent(cover, live, 0.0f), 0.0f);
  EXPECT_EQ(fill_percent(cover, live, 1.0f), 100.0f);
  EXPECT_EQ(fill_percent(cover, live, 3.0f), 100.0f);
  // With both ends of the range equal, its width is zero; the fill must be 0 and not the result of
  // a division by zero.
  LookLive point;
  point.hour_lo = point.hour_hi = 9.0f;
  EXPECT_EQ(fill_percent(hour, point, 9.0f), 0.0f);
}

TEST(LookEditorSteps, EnvironmentRequests) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> page;
  };
  // A page number past the end is capped at the last page, so "9" gives 6. One leading plus is
  // accepted; a minus sign, a second plus, a word or an empty text gives no page.
  const Case cases[] = {{"9", 6u}, {"+2", 2u}, {"0", 0u}, {"x", std::nullopt}, {"-1", std::nullopt},
                        {"", std::nullopt}, {"++1", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_lookedit_page(c.text), c.page) << c.text;
  // Entries are separated by semicolons and may have blanks around the equals sign. The
  // placeholder is expanded with the map name, and an entry without a value is skipped.
  EXPECT_EQ(parse_lookedit_set("sky.cover.{m} = 0.1;tod.hour=7;bad line", "mp_a"),
            (tune::KeyMap{{"sky.cover.mp_a", 0.1f}, {"tod.hour", 7.0f}}));
}

TEST(LookPanel, NotesInOrder) {
  // Default inputs stand for the first page with no baked lighting and the showcase off, so both
  // notes about the clock appear, one per line.
  NoteInputs page0;
  EXPECT_EQ(panel_notes(page0),
            "No baked time-of-day lighting here: the lightmaps stay at Harnak's hour, so the clock keeps within 1.5 h "
            "of it.\nThe clock runs with the showcase only (this map's is off).");
  NoteInputs water;
  water.page = 6;
  water.hold = true;
  // The note about the page comes before the one about the hold.
  EXPECT_EQ(panel_notes(water), "No water on this map.\nShowing Harnak's look (A/B)");
  water.water_editable = true;
  water.hold = false;
  // With the two conditions cleared the text is empty, without a stray line break.
  EXPECT_EQ(panel_notes(water), "");
}

TEST(SunAndWaterLooks, Values) {
  // A warmth of 0.3 raises red to 1 + 0.3 and lowers blue to 1 - 0.3, while brightness multiplies
  // the illuminance: 1000 * 2. The cool case below mirrors the colours.
  const SunLookValues warm = sun_look_values({1, 1, 1}, 1000.0f, 2.0f, 0.3f);
  EXPECT_FLOAT_EQ(warm.colour.r, 1.3f);
  EXPECT_FLOAT_EQ(warm.colour.b, 0.7f);
  EXPECT_FLOAT_EQ(warm.illuminance, 2000.0f);
  const SunLookValues cool = sun_look_values({1, 1, 1}, 1000.0f, 1.0f, -0.3f);
  EXPECT_FLOAT_EQ(cool.colour.r, 0.7f);
  EXPECT_FLOAT_EQ(cool.colour.b, 1.3f);

  const WaterVectors copied{{1, 1, 1, 1.4f}, {0.2f, 0.8f, 3, 4}, {0.1f, 0.2f, 0.3f, 0}};
  struct Case {
    WaterLookValues v;
    glm::vec4 colour;
  };
  // The fourth component of the expected colour follows the waves: 0 gives 2, 0.5 gives 1.5, and
  // at 1 or above it stays at 1. The 1.4 in the source vector does not show up in the result.
  const Case cases[] = {
      {{1, 1, 1, 1, 1}, {1.4f, 1.1f, 0.6f, 1}},
      {{0, 1, 1, 0, 1}, {1, 1, 1, 2}},  // no waves: fully still
      {{0, 1, 1, 1.5f, 1}, {1, 1, 1, 1}},
      {{0, 2, 1, 0.5f, 1}, {2, 2, 2, 1.5f}},
  };
  for (const Case& c : cases) {
    const WaterVectors out = water_look_vectors(copied, c.v);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out.water_color[k], c.colour[k], 1e-5f) << c.v.tint << " " << c.v.waves;
  }
  // A neutral tint and brightness, with the remaining values changed: the first two components of
  // water_env are tripled and its last two pass through. In sun_dir the direction is kept and just
  // the fourth component changes.
  const WaterVectors out = water_look_vectors(copied, {0, 1, 2, 1, 3});
  EXPECT_EQ(out.water_env, glm::vec4(0.6f, 2.4f, 3, 4));
  EXPECT_EQ(out.sun_dir, glm::vec4(0.1f, 0.2f, 0.3f, 3));
}

// The sun look on a light named "sun": captured once, scaled by the look,
// turned by the override and back.
TEST_F(LookStore, SunLookScalesAndTurnsFromTheCapturedLight) {
  eng::App app;
  app.add_systems(eng::Update, sun_look);
  eng::DirectionalLight light;
  light.illuminance = 5000.0f;
  light.color = {1, 0.5f, 0.5f};
  eng::Transform tf;
  tf.rotation = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
  const eng::Entity sun = app.world().spawn(eng::Name{"sun"}, light, tf);
  // Both lambdas read the component afresh on each call, so they show the state after the latest
  // update.
  const auto lit = [&] { return *app.world().get<eng::DirectionalLight>(sun); };
  const auto turn = [&] { return app.world().get<eng::Transform>(sun)->rotation; };

  // The first update runs with an empty layer: it captures the light into SunBase and must leave
  // the illuminance as it was.
  app.update();
  ASSERT_TRUE(app.world().has<SunBase>(sun));
  EXPECT_EQ(lit().illuminance, 5000.0f);
  tune::look_value_set("sun.brightness.mp_looktest", 2.0f);
  tune::look_value_set("sun.warmth.mp_looktest", 1.0f);
  app.update();
  EXPECT_FLOAT_EQ(lit().illuminance, 10000.0f);
  // A full warmth of 1 shifts the colour by 0.3: red goes from 1 to 1.3 and blue from 0.5 to 0.5 *
  // 0.7 = 0.35.
  EXPECT_FLOAT_EQ(lit().color.r, 1.3f);
  EXPECT_FLOAT_EQ(lit().color.b, 0.35f);
  // A second update with the same values; scaling the already scaled light would give 20000.
  app.update();
  EXPECT_FLOAT_EQ(lit().illuminance, 10000.0f) << "from the captured light, not compounded";

  // Straight up: the light looks down with +Z as its up vector.
  tune::look_value_set("sun.azimuth.mp_looktest", 0.0f);
  tune::look_value_set("sun.elevation.mp_looktest", 90.0f);
  app.update();
  // A light shines along its local -Z, so with the sun overhead this vector has to point straight
  // down.
  const glm::vec3 forward = turn() * glm::vec3(0, 0, -1);
  EXPECT_NEAR(forward.y, -1.0f, 1e-4f);
  EXPECT_NEAR((turn() * glm::vec3(0, 1, 0)).z, 1.0f, 1e-3f);

  // Emptying the layer removes the brightness, the warmth and the override together, and the
  // captured light has to come back in full.
  tune::look_values_replace({});
  app.update();
  EXPECT_EQ(lit().illuminance, 5000.0f);
  EXPECT_EQ(lit().color, glm::vec3(1, 0.5f, 0.5f));
  const glm::quat back = turn();
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared, not its sign.
  EXPECT_NEAR(std::fabs(glm::dot(back, tf.rotation)), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace look_editor

namespace look_editor {
namespace {

// The environment's requests in a match: once the game clock passes 4 s the
// values are set and the editor opens on the asked page with its panel; its
// hold on the input keeps the cursor free while it is open.
TEST_F(LookStore, EnvironmentOpensTheEditorAndSetsValuesOnce) {
  ::testing::ScopedEnv page("TARNWICK_LOOKEDIT", "9");
  ::testing::ScopedEnv set("TARNWICK_LOOKEDIT_SET", "water.waves.{m} = 0.5;rain.far = 0.25");
  eng::App app;
  app.add_plugin(state::StatePlugin(GameState::InGame));
  // Each update advances the clock by half a second whatever the machine's speed, so 4 s are
  // passed well within the 20 updates allowed below.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(500)));
  app.add_plugin<flycam::FlycamPlugin>();
  app.add_plugin<LookEditorPlugin>();
  app.init_resource<splitscreen::LookEditorHold>();
  state::set_current_map("mp_looktest");
  // Stops on the very update that opens the editor, because the next check depends on looking at
  // that frame.
  for (int i = 0; i < 20 && !app.world().resource<Editor>().open; ++i) app.update();
  EXPECT_TRUE(player::look_editor_closed(app.world())) << "the hold follows the editor from the next frame";
  const auto& editor = app.world().resource<Editor>();
  ASSERT_TRUE(editor.open);
  EXPECT_EQ(editor.page, 6u);
  EXPECT_GT(app.world().resource<eng::Time>().elapsed_secs(), 4.0f);
  // Both requested values are in the layer, the first one under the current map's name.
  EXPECT_EQ(tune::look_values_snapshot(), (tune::KeyMap{{"rain.far", 0.25f}, {"water.waves.mp_looktest", 0.5f}}));
  // One more update lets the panel's rows appear and the input hold take note that the editor is
  // open.
  app.update();
  std::size_t rows = 0;
  for ([[maybe_unused]] auto [e, r] : app.world().query<const RowBg>()) ++rows;
  EXPECT_EQ(rows, 6u) << "the Water page's rows";
  EXPECT_TRUE(app.world().resource<splitscreen::LookEditorHold>().open);
  EXPECT_FALSE(player::look_editor_closed(app.world()));

  // Not again on the same map: closed, it stays closed.
  app.world().resource_mut<Editor>().open = false;
  // The environment variables are still set during these updates, so a request handled more than
  // once would open the editor again.
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_FALSE(app.world().resource<Editor>().open);
  EXPECT_TRUE(player::look_editor_closed(app.world()));
  std::size_t panels = 0;
  for ([[maybe_unused]] auto [e, p] : app.world().query<const Panel>()) ++panels;
  EXPECT_EQ(panels, 0u);
}

// Two matches in one process on the same map change: each app handles the
// environment's requests itself, so the second opens its editor too.
TEST_F(LookStore, EachAppOpensTheEditorTheEnvironmentAsksFor) {
  ::testing::ScopedEnv page("TARNWICK_LOOKEDIT", "9");
  ::testing::ScopedEnv set("TARNWICK_LOOKEDIT_SET", nullptr);
  // Returned through a pointer so that both apps can be built first and live side by side.
  auto match = [] {
    auto app = std::make_unique<eng::App>();
    app->add_plugin(state::StatePlugin(GameState::InGame));
    app->insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(500)));
    app->add_plugin<flycam::FlycamPlugin>();
    app->add_plugin<LookEditorPlugin>();
    return app;
  };
  // Both exist before either is updated, and the map does not change in between: a record of
  // handled requests kept for the whole process would leave the second editor closed.
  std::array<std::unique_ptr<eng::App>, 2> apps{match(), match()};
  for (std::size_t i = 0; i < apps.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    for (int k = 0; k < 20 && !apps[i]->world().resource<Editor>().open; ++k) apps[i]->update();
    EXPECT_TRUE(apps[i]->world().resource<Editor>().open);
    EXPECT_EQ(apps[i]->world().resource<Editor>().page, 6u);
  }
}

// Two matches in one process on the same map change: each loads the map's
// look file as its match starts, the second after the first's look was
// dropped.
TEST_F(LookFiles, EachAppLoadsTheMapsLookFileAsItsMatchStarts) {
  ::testing::ScopedEnv page("TARNWICK_LOOKEDIT", nullptr);
  ::testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  ::testing::ScopedEnv home("LOCALAPPDATA", (root_ / "user").c_str());
  // This fixture only looks after folders, so the store and the current map are reset here and
  // again at the end.
  tune::reset_store_for_tests();
  state::set_current_map("mp_looktest");
  // LOCALAPPDATA points into the scratch folder by now, so look_user_dir leads there. The file has
  // to be in place before the first update, as the load is tried once per map change.
  write(look_user_dir() / look_file_name("mp_looktest", false), "rain.far = 0.25\n");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    // Drops what the first app loaded, so the values seen in the second round can only come from
    // its own load.
    tune::look_values_replace({});
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<flycam::FlycamPlugin>();
  app.add_plugin<LookEditorPlugin>();
    // A single update is enough: the look must be there from the match's first frame.
    app.update();
    EXPECT_EQ(tune::look_values_snapshot(), (tune::KeyMap{{"rain.far", 0.25f}}));
  }
  state::set_current_map("");
  tune::reset_store_for_tests();
}

}  // namespace
}  // namespace look_editor
