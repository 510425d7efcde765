/*
 * Tests that a zone parsed in the background is handed over once through the process-wide slot,
 * and that script text is gathered from zones. The slot tests pass their own bodies, which return
 * tiny zones marked with a string, so a test can tell whose result it got. The fixture empties the
 * slot and clears the environment switch around each test, because both outlive it. The script
 * tests leave the slot alone; one builds a zone in memory and the other writes fastfiles into a
 * temporary install folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "drelk/generic/ui_zone.hpp"
#include "game/common_zone/common_zone.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace {

namespace fs = std::filesystem;

drelk::Zone marked_zone(std::string mark) {
  drelk::Zone z;
  z.script_strings.push_back(std::move(mark));
  return z;
}

// Each test leaves the process-wide slot empty.
class Prefetch : public ::testing::Test {
 protected:
  // A switch inherited as "1" would make each start in these tests return false.
  void SetUp() override { ::unsetenv("TARNWICK_NOPREFETCH"); drain(); }
  void TearDown() override { ::unsetenv("TARNWICK_NOPREFETCH"); drain(); }
  static void drain() {
    // Joining waits for the thread, so no parse from one test is still running in the next. An
    // empty slot gives no handle and nothing to wait for.
    if (auto h = common_zone::take_common_mp_prefetch()) h->join();
  }
};

TEST_F(Prefetch, OneParseWaitsAtATimeAndHandsItsZoneOver) {
  ASSERT_TRUE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(marked_zone("first")); }));
  // The second start is refused because a handle is waiting, whether or not its thread has
  // finished, so the outcome does not depend on timing.
  EXPECT_FALSE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(marked_zone("second")); }));
  auto handle = common_zone::take_common_mp_prefetch();
  ASSERT_TRUE(handle);
  EXPECT_FALSE(common_zone::take_common_mp_prefetch());
  auto result = handle->join();
  // Two layers are checked: that the thread left a result at all, and that this result is a zone
  // and not an error.
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->script_strings, std::vector<std::string>{"first"});
  EXPECT_FALSE(handle->join());  // handed over once
}

TEST_F(Prefetch, SwitchAndAbnormalEnd) {
  ::setenv("TARNWICK_NOPREFETCH", "1", 1);
  EXPECT_FALSE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(marked_zone("x")); }));
  EXPECT_FALSE(common_zone::take_common_mp_prefetch());
  for (const char* v : {"0", "true"}) {
    ::setenv("TARNWICK_NOPREFETCH", v, 1);
    EXPECT_TRUE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(marked_zone("x")); })) << v;
    // Without this the handle of "0" would still wait in the slot and the start for "true" would
    // be refused.
    drain();
  }
  ::unsetenv("TARNWICK_NOPREFETCH");
  // The exception has to be caught inside the thread, since one that leaves a thread's function
  // ends the program.
  ASSERT_TRUE(common_zone::start_common_mp_prefetch_with([]() -> common_zone::ZoneResult { throw std::runtime_error("boom"); }));
  auto h = common_zone::take_common_mp_prefetch();
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->join().has_value());  // the map load falls back to reading the zone itself
  ASSERT_TRUE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(base::fail("no install")); }));
  h = common_zone::take_common_mp_prefetch();
  auto r = h->join();
  // Unlike the exception above, a returned error is a result: the outer optional is filled and the
  // inner one holds the failure.
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
}

TEST_F(Prefetch, ReplacingAnUnjoinedHandleWaitsForItsThread) {
  ASSERT_TRUE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(marked_zone("a")); }));
  auto first = common_zone::take_common_mp_prefetch();
  // A thread stays joinable after it has finished until someone joins it, so this holds however
  // fast the body ran.
  ASSERT_TRUE(first && first->joinable());
  ASSERT_TRUE(common_zone::start_common_mp_prefetch_with([] { return common_zone::ZoneResult(marked_zone("b")); }));
  auto second = common_zone::take_common_mp_prefetch();
  ASSERT_TRUE(second);
  *first = std::move(*second);  // must not end the program over the unjoined thread
  // The first handle now owns the second thread and its result; the zone "a" was dropped unread.
  auto r = first->join();
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->script_strings, std::vector<std::string>{"b"});
}

TEST(CommonScripts, ScriptsAndCodeScripts) {
  drelk::Zone z;
  // 0xFF never occurs in valid UTF-8, so it must come out as the replacement character U+FFFD,
  // bytes EF BF BD.
  const std::uint8_t bad[] = {'a', 0xFF, 'b'};
  z.assets.push_back({31, drelk::RawFileAsset{"maps/a.lsc", {bad, bad + 3}}});
  z.assets.push_back({31, drelk::RawFileAsset{"maps/b.LSC", {'x'}}});
  z.assets.push_back({31, drelk::RawFileAsset{"maps/c.txt", {'x'}}});
  auto scripts = common_zone::zone_level_scripts(z);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].first, "maps/a.lsc");
  // The literal is split because a "b" directly after \xBD would be read as another hex digit of
  // the escape.
  EXPECT_EQ(scripts[0].second, "a\xEF\xBF\xBD" "b");
}

TEST(CommonScripts, LoadsFromAnInstall) {
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path install = fs::temp_directory_path() / ("common_zone_test_" + std::to_string(::getpid()));
  fs::create_directories(install / "zone" / "english");
  auto write_zone = [&](const char* name, auto&& fill) {
    testing::drelk::ZoneWriter w;
    fill(w);
    auto ff = testing::drelk::make_harnak_fastfile(w.image());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before anything reads it.
    std::ofstream(install / "zone" / "english" / (std::string(name) + ".ff"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ff.data()), static_cast<std::streamsize>(ff.size()));
  };
  write_zone("common", [](testing::drelk::ZoneWriter& w) {
    // The list names one entry per asset, in the order in which they are written below.
    w.asset_list({{31}, {32}});
    const std::uint8_t text[] = {'m', 'a', 'i', 'n', '(', ')'};
    testing::drelk::write_raw_file(w, "maps/common.lsc", text);
    testing::drelk::write_string_table(w, "mp/table.csv", 2, {"a", "b", "c", "d"});
  });
  auto c = common_zone::load_common_script_content_from(install);
  ASSERT_TRUE(c) << c.error().to_string();
  ASSERT_EQ(c->scripts.size(), 1u);  // no code_post_gfx zone: only its scripts are missing
  EXPECT_EQ(c->scripts[0].second, "main()");
  // Its string table is in the zone, for the one string-table converter.
  const auto tables = drelk::zone::generic::zone_string_tables(c->zone);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].column_count, 2u);
  EXPECT_EQ(tables[0].row_count, 2u);
  EXPECT_EQ(tables[0].values.size(), 4u);

  write_zone("code_post_gfx", [](testing::drelk::ZoneWriter& w) {
    w.asset_list({{31}, {31}});
    const std::uint8_t text[] = {'c'};
    testing::drelk::write_raw_file(w, "codescripts/delete.lsc", text);
    testing::drelk::write_raw_file(w, "maps/also_taken.lsc", text);
  });
  c = common_zone::load_common_script_content_from(install);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->scripts.size(), 3u);  // every script of code_post_gfx follows common's
  EXPECT_EQ(c->scripts[1].first, "codescripts/delete.lsc");
  EXPECT_EQ(c->scripts[2].first, "maps/also_taken.lsc");
  fs::remove_all(install);
  // Without "common" the whole load fails, whereas a missing code_post_gfx only costs its scripts.
  EXPECT_FALSE(common_zone::load_common_script_content_from(install));
}

}  // namespace
