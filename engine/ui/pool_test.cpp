/*
 * Runs a NodePool through frames of 30, 10 and 35 entries and checks spawn counts, visibility, a
 * despawned entry and forget().
 */
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/pool.hpp"

namespace eng {
namespace {

TEST(NodePool, GrowsToTheLargestCountAndHidesTheRest) {
  App app;
  World& w = app.world();
  NodePool pool;
  int spawned = 0;
  auto spawn = [&](World& world) {
    ++spawned;
    return world.spawn(Node{});
  };
  // One frame as a caller would do it: show the first n entries, then hide the rest.
  auto frame = [&](std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) NodePool::show(w, pool.get_or_spawn(w, k, spawn));
    pool.hide_from(w, n);
  };
  auto hidden = [&](std::size_t k) { return *w.get<const Visibility>(pool.entries()[k]) == Visibility::Hidden; };
  frame(30);
  frame(10);
  EXPECT_EQ(spawned, 30);
  EXPECT_FALSE(hidden(9));
  EXPECT_TRUE(hidden(10));
  EXPECT_TRUE(hidden(29));
  // Reuses 30 entries and spawns five; entry 29, hidden by the previous frame, must show again.
  frame(35);
  EXPECT_EQ(spawned, 35);
  EXPECT_FALSE(hidden(29));
  // A pooled entity that went away leaves its entry unshown.
  w.despawn(pool.entries()[3]);
  EXPECT_TRUE(pool.get_or_spawn(w, 3, spawn).is_null());
  EXPECT_EQ(spawned, 35);
  pool.forget();
  EXPECT_TRUE(pool.entries().empty());
}

}  // namespace
}  // namespace eng
