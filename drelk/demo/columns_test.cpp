/*
 * Checks the field tables and the columns derived from them against fixed numbers. The lists give
 * the field names in order, the layout gives each new name the next column after "number", and the
 * resolved lists must agree with both. Decoded states are indexed by these columns, so a shifted
 * position changes what a state's values mean.
 */
#include "drelk/demo/columns.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace drelk::demo {
namespace {

TEST(DemoColumns, ListShapesAndColumnCounts) {
  const auto& ent = net_field_lists(StateKind::Entity);
  const std::size_t lengths[] = {59, 59, 59, 59, 59, 59, 59, 59, 59, 58, 60, 59, 59};
  ASSERT_EQ(ent.size(), 13u);
  std::size_t total = 0;
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(ent[i].size(), lengths[i]) << i;
    // The reader decodes field 0 before it knows the entity's type, then picks the list by that
    // value, so the lists must agree on their first field.
    EXPECT_EQ(ent[i][0].name, "eType");
    total += ent[i].size();
    for (const auto& f : ent[i]) distinct.insert(std::string(f.name));
  }
  EXPECT_EQ(total, 767u);
  EXPECT_EQ(distinct.size(), 73u);
  struct {
    StateKind kind;
    std::uint32_t columns;
  } const rows[] = {{StateKind::Entity, 74}, {StateKind::Player, 142}, {StateKind::Client, 25},
                    {StateKind::HudElement, 41}, {StateKind::Objective, 7}};
  // Column 0 is taken by "number", so a count is one above the distinct names: 73 + 1 = 74 for
  // entities, 24 + 1 = 25 for clients.
  for (const auto& r : rows) {
    EXPECT_EQ(column_layout(r.kind).count, r.columns);
    EXPECT_EQ(column_layout(r.kind).column("number"), 0u);
  }
}

TEST(DemoColumns, FirstOccurrenceFixesTheColumn) {
  const auto& layout = column_layout(StateKind::Entity);
  EXPECT_EQ(layout.column("eType"), 1u);
  const auto& first = net_field_lists(StateKind::Entity)[0];
  // List 0 repeats no name and is laid out first, so its field i sits in column i + 1. The later
  // lists add the 14 names it lacks, 73 - 59.
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(layout.column(first[i].name), i + 1);
  EXPECT_EQ(column_layout(StateKind::Objective).column("origin[0]"), 1u);
  EXPECT_EQ(column_layout(StateKind::Objective).column("teamNum"), 6u);
  EXPECT_EQ(column_layout(StateKind::Objective).column("nope"), std::nullopt);
  EXPECT_EQ(column_layout(StateKind::Player).column("commandTime"), 1u);
  EXPECT_EQ(column_layout(StateKind::Client).column("attachModelIndex[5]"), 24u);
  EXPECT_EQ(column_layout(StateKind::HudElement).column("duration"), 40u);
  EXPECT_TRUE(column_layout(StateKind::HudElement).column("color.rgba"));
}

TEST(DemoColumns, OneColumnPerNameAcrossEntityLists) {
  // The same name lands in one column whatever its coding in a list.
  const auto& layout = column_layout(StateKind::Entity);
  const auto& lists = net_field_lists(StateKind::Entity);
  std::set<std::int32_t> codes;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    auto rows = resolved_list(StateKind::Entity, l);
    ASSERT_EQ(rows.size(), lists[l].size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].column, layout.column(lists[l][i].name)) << l << " " << i;
      if (lists[l][i].name == "lerp.pos.trBase[0]") codes.insert(rows[i].bits);
    }
  }
  EXPECT_EQ(codes, (std::set<std::int32_t>{-92, 0}));
  // Types without a list of their own, such as 5 and 10, fall back to list 0. Type 6 maps to 5
  // because type 5 has no list.
  struct {
    std::uint32_t type;
    std::size_t list;
  } const types[] = {{0, 0}, {5, 0}, {10, 0}, {11, 0}, {15, 0}, {16, 0}, {1, 1}, {6, 5},
                     {9, 8}, {12, 9}, {13, 10}, {14, 11}, {17, 12}, {40, 12}, {0xFFFFFFFFu, 12}};
  for (const auto& t : types) EXPECT_EQ(entity_list_for_type(t.type), t.list) << t.type;
  EXPECT_EQ(net_field_lists(StateKind::Player)[0].size(), 141u);
  EXPECT_EQ(net_field_lists(StateKind::Client)[0].size(), 24u);
  EXPECT_EQ(net_field_lists(StateKind::HudElement)[0].size(), 40u);
  EXPECT_EQ(net_field_lists(StateKind::Player)[0][4].hint, 3);
}

TEST(DemoColumns, ConcurrentFirstLookups) {
  std::vector<std::thread> threads;
  std::vector<const ColumnLayout*> seen(8);
  // Each thread writes its own element of a vector sized beforehand, so no lock is needed; the
  // joins come before the reads.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &column_layout(StateKind::Player); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
}  // namespace drelk::demo
