/*
 * Checks the weapon file parser, the value lookups and the archive listing through their public
 * functions. The first two tests work on literal texts, while the last writes a small archive to a
 * temporary folder, mounts it and reads it back, so it also runs the archive code.
 */
#include "drelk/weapon_file/weapon_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "drelk/qzd/archive.hpp"
#include "testing/drelk/qzd/writer.hpp"

namespace {

namespace fs = std::filesystem;
using drelk::parse_weapon_file;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed parse is
// reported with its text, and the caller goes on with an empty file.
drelk::WeaponFile parsed(std::string_view text) {
  auto f = parse_weapon_file("w", text);
  EXPECT_TRUE(f.has_value()) << text;
  return f ? *f : drelk::WeaponFile{};
}

TEST(WeaponFile, ParsesKeyValueFields) {
  EXPECT_TRUE(parsed("WEAPONFILE").values.empty());
  EXPECT_FALSE(parse_weapon_file("w", "WEAPONFILEx"));
  EXPECT_FALSE(parse_weapon_file("w", "weaponfile\\a\\1"));
  EXPECT_FALSE(parse_weapon_file("w", "WEAPON\\a\\1"));
  EXPECT_FALSE(parse_weapon_file("w", ""));

  // A key with no separator after it has no value and is dropped, whereas a key followed by a
  // final separator is kept with an empty value.
  auto trailing_key = parsed("WEAPONFILE\\a\\1\\b");
  EXPECT_EQ(trailing_key.values.size(), 1u);
  EXPECT_EQ(trailing_key.values.at("a"), "1");

  auto empty_last = parsed("WEAPONFILE\\a\\1\\b\\");
  EXPECT_EQ(empty_last.values.size(), 2u);
  EXPECT_EQ(empty_last.values.at("b"), "");

  // The later of two equal keys wins, and a newline inside a value is kept.
  auto repeated = parsed("WEAPONFILE\\a\\1\\a\\2\\c\\x\ny");
  EXPECT_EQ(repeated.values.at("a"), "2");
  EXPECT_EQ(repeated.values.at("c"), "x\ny");
}

TEST(WeaponFile, Lookups) {
  auto f = parsed(
      "WEAPONFILE\\seven\\  7 \\big\\2147483648\\small\\-1e10\\nan\\nan\\frac\\-3.7\\exp\\1e3\\word\\abc"
      "\\empty\\\\hideTags\\ tag_a \r\n\n  \ntag_b\\gunModel\\viewmodel_x");
  struct Case {
    const char* key;
    std::int32_t want;
  };
  // 2147483648 is one past the largest 32-bit integer and -1e10 is far below the smallest, so both
  // saturate, while -3.7 truncates toward zero to -3.
  for (Case c : {Case{"seven", 7}, {"big", 2147483647}, {"small", -2147483647 - 1}, {"nan", 0}, {"frac", -3},
                 {"exp", 1000}, {"word", 0}, {"missing", 0}, {"empty", 0}})
    EXPECT_EQ(drelk::weapon_file_int(f, c.key), c.want) << c.key;
  EXPECT_EQ(drelk::weapon_file_value(f, "missing"), "");
  EXPECT_EQ(drelk::weapon_file_value(f, "seven"), "  7 ");
  EXPECT_FALSE(drelk::weapon_file_nonempty(f, "empty"));
  EXPECT_FALSE(drelk::weapon_file_nonempty(f, "missing"));
  EXPECT_EQ(drelk::weapon_file_nonempty(f, "seven"), "  7 ");
  EXPECT_EQ(drelk::weapon_world_model(f), "");
  EXPECT_EQ(drelk::weapon_gun_model(f), "viewmodel_x");
  EXPECT_EQ(drelk::weapon_hide_tags(f), (std::vector<std::string_view>{"tag_a", "tag_b"}));
}

TEST(WeaponFile, ListsFilesBelowTheWeaponFolderSortedByName) {
  // The process id keeps runs at the same time apart, and removing the folder first clears what an
  // earlier run left.
  fs::path dir = fs::temp_directory_path() / ("weapon_file_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto b = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // Only three entries qualify: "broken" does not parse, "weapons/sp/" is another folder, and
  // "weapons/mp" lacks the slash. They are written out of order so that the sorting shows.
  testing::write_qzd_file(dir / "a.qzd", {
                                             {"weapons/mp/zeta_mp", b("WEAPONFILE\\clipSize\\30")},
                                             {"weapons/mp/alpha_mp", b("WEAPONFILE")},
                                             {"weapons/mp/sub/beta_mp", b("WEAPONFILE\\k\\v")},
                                             {"weapons/mp/broken", b("not a weapon")},
                                             {"weapons/sp/other_mp", b("WEAPONFILE")},
                                             {"weapons/mp", b("WEAPONFILE")},
                                         });
  std::vector<fs::path> paths{dir / "a.qzd"};
  auto set = drelk::qzd_mount_archives(paths);
  ASSERT_TRUE(set) << set.error().to_string();
  auto files = drelk::list_weapon_files(**set);
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha_mp", "sub/beta_mp", "zeta_mp"}));
  EXPECT_EQ(drelk::weapon_file_int(files[2], "clipSize"), 30);

  auto twice = drelk::parse_weapon_file("x", "WEAPONFILE");
  ASSERT_TRUE(twice);
  EXPECT_FALSE(drelk::read_weapon_file(**set, "weapons/mp/missing"));
  fs::remove_all(dir);
}

}  // namespace
