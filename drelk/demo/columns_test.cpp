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
    EXPECT_EQ(ent[i][0].name, "eType");
    total += ent[i].size();
    for (const auto& f : ent[i]) distinct.insert(f.name);
  }
  EXPECT_EQ(total, 767u);
  EXPECT_EQ(distinct.size(), 73u);
  struct {
    StateKind kind;
    std::uint32_t columns;
  } const rows[] = {{StateKind::Entity, 74}, {StateKind::Player, 142}, {StateKind::Client, 25},
                    {StateKind::HudElement, 41}, {StateKind::Objective, 7}};
  for (const auto& r : rows) {
    EXPECT_EQ(column_layout(r.kind).count, r.columns);
    EXPECT_EQ(column_layout(r.kind).column("number"), 0u);
  }
}

TEST(DemoColumns, FirstOccurrenceFixesTheColumn) {
  const auto& layout = column_layout(StateKind::Entity);
  EXPECT_EQ(layout.column("eType"), 1u);
  const auto& first = net_field_lists(StateKind::Entity)[0];
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(layout.column(first[i].name), i + 1);
  EXPECT_EQ(column_layout(StateKind::Objective).column("origin[0]"), 1u);
  EXPECT_EQ(column_layout(StateKind::Objective).column("teamNum"), 6u);
  EXPECT_EQ(column_layout(StateKind::Objective).column("nope"), std::nullopt);
  EXPECT_TRUE(column_layout(StateKind::Player).column("commandTime"));
  EXPECT_TRUE(column_layout(StateKind::HudElement).column("color.rgba"));
}

TEST(DemoColumns, ConcurrentFirstLookups) {
  std::vector<std::thread> threads;
  std::vector<const ColumnLayout*> seen(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &column_layout(StateKind::Player); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
}  // namespace drelk::demo
