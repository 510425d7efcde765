/*
 * Runs a table of editor states through the refresh step and checks both the returned flags and
 * the fields written into the editor's record.
 */
#include "game/killstreaks/layout_refresh.hpp"

#include <gtest/gtest.h>

namespace killstreaks {
namespace {

TEST(LayoutRefresh, AFinishedLoadAsksForARebuildWhileObjectsWait) {
  struct Case {
    const char* what;
    LayoutWait before;
    std::uint32_t loads;
    bool hq;
    bool changed, nav;
    std::uint32_t seen_after;
  };
  // The braces hold the waiting flag, the seen count, the pending request and the open editor, in
  // that order.
  const Case cases[] = {
      {"nothing waits: untouched", {false, 3, false, false}, 5, false, false, false, 3},
      {"no new load", {true, 5, false, false}, 5, false, false, false, 5},
      {"a load while objects wait", {true, 4, false, false}, 5, false, true, true, 5},
      {"several loads give one request", {true, 1, false, false}, 9, false, true, true, 9},
      {"the count wrapped", {true, 0xFFFFFFFFu, false, false}, 0, false, true, true, 0},
      {"editor open: no navigation rebuild", {true, 4, false, true}, 5, false, true, false, 5},
      {"in the hub: no navigation rebuild", {true, 4, false, false}, 5, true, true, false, 5},
  };
  for (const Case& c : cases) {
    // The step writes into its argument, so each case works on a copy and the table stays
    // constant.
    LayoutWait e = c.before;
    const LayoutRefresh r = refresh_layout_after_stream(e, c.loads, c.hq);
    EXPECT_EQ(r.changed, c.changed) << c.what;
    EXPECT_EQ(r.rebuild_nav, c.nav) << c.what;
    // This holds because each case starts without a pending request; a case that starts with one
    // would need its own expected value.
    EXPECT_EQ(e.rebuild_requested, c.changed) << c.what;
    EXPECT_EQ(e.seen_stream_loads, c.seen_after) << c.what;
  }
}

}  // namespace
}  // namespace killstreaks
