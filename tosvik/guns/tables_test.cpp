// Sorrel's gun tables: the table rows' checks, and a whole build from a
// small install written by the zone writers.
#include "tosvik/guns/tables.hpp"

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/tosvik/gun_install.hpp"

namespace tosvik {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The default single model fills only slot 0, so such a definition yields no camo slots.
SorrelWeaponDef def(std::string name, std::vector<std::string> gun_models = {"gun"}) {
  SorrelWeaponDef d;
  d.name = std::move(name);
  d.gun_models = std::move(gun_models);
  return d;
}

// The 22 cells reach up to column 21, the last one read for attachments. Column 3 is built from
// the name before the name is moved into column 4; the other order could leave the key without it.
std::vector<std::string> stats_row(std::string number, std::string cls, std::string name) {
  std::vector<std::string> row(22);
  row[0] = std::move(number);
  row[2] = std::move(cls);
  row[3] = "WEAPON_" + base::to_ascii_upper(name);
  row[4] = std::move(name);
  row[6] = "six";
  row[7] = "seven";
  return row;
}

// The riot, n1 and n2 rows have definitions, so each can fail only on its class or number. m40_mp
// is a near miss for m40a3 and shows that names must match in full.
TEST(SorrelTables, GunRows) {
  auto defs = index_weapon_defs({def("m4_mp", {"m4_view", "", "m4_camo1", "m4_camo2"}), def("M4_ACOG_mp"), def("m40_mp"),
                                 def("p9_mp"), def("riot_mp"), def("n1_mp"), def("n2_mp")});
  std::unordered_map<std::string, std::string> strings = {{"WEAPON_M4", "Rifle M4"}};
  Rows rows = {stats_row("+12", "weapon_assault", "m4"),
               stats_row("-3", "weapon_pistol", "p9"),
               stats_row("5", "weapon_riot", "riot"),      // not a class
               stats_row("1 2", "weapon_smg", "n1"),       // not a number
               stats_row("+", "weapon_smg", "n2"),         // a lone sign
               stats_row("7", "weapon_sniper", "m40a3"),   // no definition
               stats_row("8", "weapon_sniper", "m4"),      // a second row of a name
               {"9", "x"}};
  // The cell and the definition M4_ACOG_mp differ from the result in case; both are lower-cased
  // before they meet.
  rows[0][11] = "ACOG";
  rows[0][12] = "silencer";  // no m4_silencer_mp
  rows[0][13] = "";
  auto guns = sorrel_guns_from_rows(rows, defs, strings);
  ASSERT_EQ(guns.size(), 2u);
  EXPECT_EQ(guns[0].name, "m4");
  // 12 + 800; the minus row below gives -3 + 800 = 797, so negative numbers are accepted.
  EXPECT_EQ(guns[0].stat_number, 812);
  EXPECT_EQ(guns[0].display, "Rifle M4");
  EXPECT_EQ(guns[0].display_key, "WEAPON_M4");
  EXPECT_EQ(guns[0].column6, "six");
  EXPECT_EQ(guns[0].column7, "seven");
  EXPECT_EQ(guns[0].attachments, (std::vector<std::string>{"acog"}));
  // Slot 0 is never searched and slot 1 is empty, which leaves 2 and 3.
  EXPECT_EQ(guns[0].camo_slots, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(guns[0].weapon_class, SorrelGunClass::Assault);
  EXPECT_EQ(guns[1].name, "p9");
  EXPECT_EQ(guns[1].stat_number, 797);
  EXPECT_EQ(guns[1].display, "WEAPON_P9");  // no string: the key itself
  EXPECT_EQ(guns[1].weapon_class, SorrelGunClass::Pistol);
}

TEST(SorrelTables, OtherTables) {
  // Only the first row passes: the others have the name "none", no number, an empty name, or too
  // few cells. It has just five cells, so its column 6 reads as empty text.
  auto attachments = sorrel_attachments_from_rows(
      {{"1", "", "", "ATT_ACOG", "ACOG"}, {"2", "", "", "", "none"}, {"x", "", "", "", "grip"}, {"3", "", "", "", ""},
       {"4", "a", "b"}},
      {});
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].name, "acog");
  EXPECT_EQ(attachments[0].column6, "");

  // "No" is not "no", and the last "no" of the grip row lies past the three header cells, so
  // neither adds a pair. The empty row is skipped.
  auto combos = sorrel_no_combos_from_rows({{"", "acog", "Grip"}, {"ACOG", "no", "no"}, {"grip", "No", "yes", "no"}, {}});
  EXPECT_EQ(combos, (std::set<std::pair<std::string, std::string>>{{"acog", "acog"}, {"acog", "grip"}}));

  // Zero, a negative number and a row of four cells are each dropped, while a plus sign is
  // accepted.
  auto camos = sorrel_camos_from_rows({{"0", "a", "b", "c", "d"}, {"+2", "a", "b", "c", "d"}, {"-1", "a", "b", "c", "d"},
                                       {"3", "a", "b", "c"}});
  ASSERT_EQ(camos.size(), 1u);
  EXPECT_EQ(camos[0].number, 2u);
  EXPECT_EQ(camos[0].texts[3], "d");

  // The value cells are trimmed of any white space (a row's last cell may keep its line's "\r").
  auto attributes = sorrel_attributes_from_rows({{"k1", "Speed", " 1", "2 ", "-3", "4", "5"},
                                                 {"k2", "bad", "1", "2", "abc", "4", "5"},
                                                 {"k3", "", "1", "2", "3", "4", "5"},
                                                 {"k4", "Range", "\v6", "+7", "8\u00a0", "9", "10\r"}});
  // The second row falls to "abc" alone and the third to its empty name.
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0].name, "speed");
  EXPECT_EQ(attributes[0].values, (std::array<std::int32_t, 5>{1, 2, -3, 4, 5}));
  EXPECT_EQ(attributes[1].name, "range");
  EXPECT_EQ(attributes[1].values, (std::array<std::int32_t, 5>{6, 7, 8, 9, 10}));

  // The lookup ignores the key's case, but a miss returns the key as given and not upper-cased.
  std::unordered_map<std::string, std::string> strings = {{"WEAPON_M4", "M4"}};
  EXPECT_EQ(localized_text(strings, "weapon_m4"), "M4");
  EXPECT_EQ(localized_text(strings, "Foo"), "Foo");
}

TEST(SorrelTables, BuildFromAnInstall) {
  testing::ScratchDir dir("sorrel_tables");
  ASSERT_TRUE(testing::tosvik::write_sorrel_gun_install(dir.path()));
  TablesNotes notes;
  auto t = build_sorrel_tables(dir.path(), &notes);
  ASSERT_TRUE(t) << t.error().message();
  ASSERT_EQ(t->guns.size(), testing::tosvik::kSampleSorrelGuns.size());
  EXPECT_EQ(t->guns[0].name, testing::tosvik::kSampleSorrelGuns[0]);
  EXPECT_FALSE(t->guns[0].attachments.empty());
  // A display text that differs from its key shows that the strings zone was read and reached the
  // guns.
  EXPECT_NE(t->guns[0].display, t->guns[0].display_key);
  EXPECT_FALSE(t->attachments.empty());
  EXPECT_FALSE(t->camos.empty());
  EXPECT_FALSE(t->no_combos.empty());
  EXPECT_FALSE(t->attributes.empty());
  ASSERT_FALSE(t->images.empty());
  // A failed image would still be in the map, as an error, so being present is not enough.
  for (const auto& [name, image] : t->images) EXPECT_TRUE(image.has_value()) << name;
  // A successful build adds at least four: weapons read, strings read, tables read, and the
  // counts, which come last.
  ASSERT_GE(notes.size(), 4u);
  EXPECT_TRUE(notes.back().text.starts_with("sorrel guns: " + std::to_string(t->guns.size()) + " guns, "));

  // A failed install lookup is passed in place of a path; its message has to come back unchanged
  // in the note. The list still holds the earlier notes, hence the look at the last one.
  auto none = build_sorrel_tables(base::fail("no Sorrel install found"), &notes);
  ASSERT_FALSE(none);
  EXPECT_EQ(notes.back().text, "sorrel guns: Sorrel guns unavailable: no Sorrel install found");

  testing::ScratchDir empty("sorrel_tables_empty");
  // The main folder lets the build get past the archives to the zones. None of the three is there,
  // and the error names common_mp because the weapons outcome is checked first. Null notes are
  // covered here too.
  std::filesystem::create_directories(empty.path() / "main");
  auto missing = build_sorrel_tables(empty.path(), nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "common_mp.ff not found under " + (empty.path() / "zone").string());
}

}  // namespace
}  // namespace tosvik
