// The leave test's map list and its switch.
#include "game/harness/match_exit/leave_run.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "game/state/state.hpp"

namespace harness::match_exit {
namespace {

// The last two cases differ by one comma: "mp_a" has no second item and gives none, while "mp_a,"
// has an empty one and gives an empty string.
TEST(LeaveRun, MapItems) {
  struct Case {
    const char* maps;
    int index;
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {" mp_a , mp_b ,mp_c", 0, "mp_a"}, {" mp_a , mp_b ,mp_c", 1, "mp_b"}, {"mp_a", 0, "mp_a"},
      {"mp_a", 1, std::nullopt},         {"mp_a,", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(leave_test_map_item(c.maps, c.index), c.item) << c.maps << " " << c.index;
}

// The variable is cleared first, so a value inherited from the shell can't upset the first half.
// It is cleared again before the assertion, which returns on failure and would otherwise leave it
// set for later tests.
TEST(LeaveRun, FolderOnlyWithTheVariable) {
  ::unsetenv("TARNWICK_LEAVETEST");
  {
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<LeaveRunPlugin>();
    EXPECT_FALSE(app.world().has_resource<LeaveTestFolder>());
  }
  ::setenv("TARNWICK_LEAVETEST", "/tmp/leave_shots", 1);
  eng::App app;
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  app.add_plugin<LeaveRunPlugin>();
  ::unsetenv("TARNWICK_LEAVETEST");
  ASSERT_TRUE(app.world().has_resource<LeaveTestFolder>());
  EXPECT_EQ(app.world().resource<LeaveTestFolder>().folder, "/tmp/leave_shots");
}

}  // namespace
}  // namespace harness::match_exit
