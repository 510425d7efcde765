/*
 * Covers the container decoder on bytes in memory, then the path search and the loader on a
 * temporary install. The first test compares full error texts, the second only the outer message
 * that names the path.
 */
#include "ulkor/zone/fastfile.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "testing/ulkor/fastfile_writer.hpp"

namespace {

namespace fs = std::filesystem;

TEST(UlkorFastfile, ParsesTheUnsignedContainer) {
  const std::vector<std::uint8_t> image = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto ff = testing::ulkor_fastfile(image);
  auto r = ulkor::ulkor_parse_fastfile(ff);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_TRUE(*r == std::span<const std::uint8_t>(image));

  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  auto v386 = testing::ulkor_fastfile(image, 386);
  auto v388 = testing::ulkor_fastfile(image, 388);
  auto bad_magic = ff;
  bad_magic[0] = 'X';
  auto broken_stream = ff;
  // Keeps the 12-byte header and two bytes of the zlib stream, so the header passes and the
  // failure comes from decompression.
  broken_stream.resize(14);
  // Eleven bytes are one short of the header. Versions on both sides of 387 show that the match is
  // exact, not a minimum.
  const std::vector<Case> cases = {
      {std::vector<std::uint8_t>(ff.begin(), ff.begin() + 11), "not an unsigned fastfile"},
      {bad_magic, "not an unsigned fastfile"},
      {v386, "unsupported fastfile version 386 (expected 387, PC Ostvald)"},
      {v388, "unsupported fastfile version 388 (expected 387, PC Ostvald)"},
  };
  for (const auto& c : cases) {
    auto e = ulkor::ulkor_parse_fastfile(c.bytes);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), c.error);
  }
  EXPECT_FALSE(ulkor::ulkor_parse_fastfile(broken_stream));
}

TEST(UlkorFastfile, ZonePathsAndLoading) {
  // The process id keeps parallel runs apart; the removal clears what an earlier run with the same
  // id left behind.
  const fs::path install = fs::temp_directory_path() / ("ulkor_ff_" + std::to_string(::getpid()));
  fs::remove_all(install);
  const std::vector<std::uint8_t> image(64, 7);
  testing::write_ulkor_zone(install, "common_mp", image, "french");
  EXPECT_EQ(ulkor::ulkor_zone_path(install, "common_mp"), install / "zone" / "french" / "common_mp.ff");
  EXPECT_EQ(ulkor::ulkor_zone_path(install, "other"), install / "zone" / "english" / "other.ff");

  auto loaded = ulkor::ulkor_load_fastfile(ulkor::ulkor_zone_path(install, "common_mp"));
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->size(), 64u);

  // The search falls back to an English path where no file exists, so the loader fails at reading.
  const fs::path missing = ulkor::ulkor_zone_path(install, "other");
  auto e = ulkor::ulkor_load_fastfile(missing);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "reading " + missing.string());

  const fs::path bad = install / "zone" / "french" / "bad.ff";
  // The magic is right but the text after it is not version 387. The temporary stream closes at
  // the end of the statement, so the file is complete before it is loaded.
  std::ofstream(bad) << "QZffu100 not really";
  auto d = ulkor::ulkor_load_fastfile(bad);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().message(), "decompressing " + bad.string());
  fs::remove_all(install);
}

}  // namespace
