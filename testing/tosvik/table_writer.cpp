/*
 * Writes string tables and localised entries into a zone: the root struct goes first, then the
 * data behind its inline pointers, in the order in which a reader follows them.
 */
#include "testing/tosvik/table_writer.hpp"

namespace testing::tosvik {

void write_string_table(SorrelZoneWriter& w, std::string_view name, std::uint32_t columns,
                        const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> cells;
  for (const auto& row : rows)
    for (std::uint32_t c = 0; c < columns; ++c) cells.push_back(c < row.size() ? row[c] : std::string());
  // A table without rows or columns has a null values pointer, and no cell data follows its name.
  SorrelStruct root("StringTable");
  root.ptr("name", kInline)
      .i32("columnCount", static_cast<std::int32_t>(columns))
      .i32("rowCount", static_cast<std::int32_t>(rows.size()))
      .ptr("values", cells.empty() ? kNull : kInline);
  w.begin_root(root.bytes());
  w.string(name);
  if (!cells.empty()) {
    std::vector<std::uint32_t> words;
    // The two-word records of all cells come before the first string: a 2 x 3 table writes twelve
    // words, then six strings.
    for (std::size_t i = 0; i < cells.size(); ++i) {
      words.push_back(kInline);
      words.push_back(0);  // hash
    }
    w.u32s(words);
    for (const std::string& c : cells) w.string(c);
  }
  w.end_root();
}

void write_localize_entry(SorrelZoneWriter& w, std::string_view name, std::string_view value) {
  SorrelStruct root("LocalizeEntry");
  root.ptr("value", kInline).ptr("name", kInline);
  w.begin_root(root.bytes());
  // The value goes before the name, matching the order of the pointers set above.
  w.string(value);
  w.string(name);
  w.end_root();
}

}  // namespace testing::tosvik
