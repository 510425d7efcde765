// The list services: attachment lists, Grenmark attachment words, bindings
// without one, integer cells and opening a Grenmark zone.
#include "game/dev/list_filters.hpp"

#include <unistd.h>

#include <fstream>
#include <unordered_set>

#include <gtest/gtest.h>

namespace dev {
namespace {

TEST(ListFilters, SplitAttachmentList) {
  using L = std::vector<std::string_view>;
  // The expected views point into string literals and the results into the std::string of each
  // pair, which outlives the comparison. The last case shows that "irlaser" is matched whole and
  // by exact case.
  const std::vector<std::pair<std::string, L>> cases = {
      {"", {}},
      {"+", {}},
      {"irlaser", {}},
      {"acog+irlaser+gl", {"acog", "gl"}},
      {"acog++gl", {"acog", "gl"}},
      {"+acog+", {"acog"}},
      {"irlaserx+IRLASER", {"irlaserx", "IRLASER"}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(split_attachment_list(text), want) << text;
}

TEST(ListFilters, GrenmarkAttachmentWords) {
  // Since ak47_dw_mp is known, the empty result for "dw" shows that the word itself is skipped,
  // not that its file is absent.
  const std::unordered_set<std::string> known = {"ak47_acog_mp", "ak47_dw_mp", "ak47_gl_mp"};
  using L = std::vector<std::string>;
  const std::vector<std::pair<std::string, L>> cases = {
      {"dw", {}},
      {"acog gl", {"acog", "gl"}},
      {"acog\tgl", {"acog", "gl"}},
      {"  acog   gl\r\n", {"acog", "gl"}},
      {"acog\u00a0gl", {"acog", "gl"}},  // a no-break space is white space too
      {"silencer acog", {"acog"}},
      {"", {}},
  };
  const auto holds = [&](const std::string& name) { return known.contains(name); };
  for (const auto& [text, want] : cases) EXPECT_EQ(grenmark_attachment_words(holds, "ak47", text), want) << text;
}

TEST(ListFilters, BindingsWithout) {
  using B = Binding;
  const B space = eng::KeyCode::Space, tab = eng::KeyCode::Tab;
  // The two buttons differ only in their number, so removing other3 below also shows that equality
  // compares it.
  const B other3 = eng::MouseButton{eng::MouseButton::Kind::Other, 3};
  const B other4 = eng::MouseButton{eng::MouseButton::Kind::Other, 4};
  const std::vector<std::optional<B>> entries = {space, std::nullopt, other4, tab, space, other3};
  EXPECT_EQ(bindings_without(entries, space), (std::vector<B>{other4, tab, other3}));
  EXPECT_EQ(bindings_without(entries, other3), (std::vector<B>{space, other4, tab, space}));
  EXPECT_EQ(bindings_without({}, space), std::vector<B>{});
}

TEST(ListFilters, AttributeRowInts) {
  using V = std::optional<std::vector<std::int32_t>>;
  const std::vector<std::pair<std::vector<std::string>, V>> cases = {
      {{}, V(std::vector<std::int32_t>{})},
      {{" 12", "+7\t", "\u00a0007\u2003", "-0", "-2147483648", "2147483647"},
       V(std::vector<std::int32_t>{12, 7, 7, 0, INT32_MIN, INT32_MAX})},
      {{"000000000000000000042"}, V(std::vector<std::int32_t>{42})},
      {{"1", ""}, std::nullopt},
      {{"  ", "1"}, std::nullopt},
      {{"+"}, std::nullopt},
      {{"-"}, std::nullopt},
      {{"+-1"}, std::nullopt},
      {{"1 2"}, std::nullopt},
      {{"1.0"}, std::nullopt},
      {{"1", "2", "x3"}, std::nullopt},
      {{"2147483648"}, std::nullopt},
      {{"-2147483649"}, std::nullopt},
      {{"99999999999999999999999"}, std::nullopt},
  };
  for (const auto& [cells, want] : cases) {
    // Failures are labelled with the row's first cell; an empty row has none, and calling front on
    // it would be undefined.
    SCOPED_TRACE(cells.empty() ? std::string("(empty)") : cells.front());
    EXPECT_EQ(attribute_row_ints(cells), want);
  }
}

TEST(ListFilters, GrenmarkZoneOpenFailsQuietly) {
  const auto dir = std::filesystem::temp_directory_path() / ("list_filters_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(grenmark_zone_open(dir, "missing"));
  // A damaged fastfile where the zone's path points.
  const auto path = peskar::peskar_zone_path(dir, "broken");
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // zone is opened.
  std::ofstream(path) << "not a fastfile";
  EXPECT_FALSE(grenmark_zone_open(dir, "broken"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dev

#include "game/content/zone_routines.hpp"

namespace dev {
namespace {

// The attribute-table row reader reads its five number cells as integer cells.
TEST(ListFilters, AttributeRowReadsIntegerCells) {
  // Cells 2 to 6 hold the five numbers, after the name and the key. The key comes back in lower
  // case, and the eighth cell doesn't affect the values.
  const std::vector<std::string> row = {"Name", "KEY", "000000000000042", " +7 ", "-0", "\u00a01", "2", "ignored"};
  auto r = content::parse_attribute_row(row);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::array<std::int32_t, 5>{42, 7, 0, 1, 2}));
  EXPECT_EQ(r->key, "key");
  std::vector<std::string> bad = row;
  // Index 4 is the third number; one cell that isn't an integer makes the whole row fail.
  bad[4] = "1.5";
  EXPECT_FALSE(content::parse_attribute_row(bad));
}

}  // namespace
}  // namespace dev
