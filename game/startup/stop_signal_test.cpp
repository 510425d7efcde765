// SIGTERM and SIGINT end a match as leaving it does, then the program with
// 128 + the signal; the handler is used once, so a second signal ends the
// program as it would without one.
#include "game/startup/stop_signal.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/engine.hpp"
#include "engine/core/state.hpp"
#include "game/state/game_state.hpp"

namespace startup {
namespace {

struct Left {
  int times = 0;
};

void count_leaving(eng::World& world) { ++world.resource_mut<Left>().times; }

struct Rig {
  eng::App app;
  explicit Rig(GameState initial) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.init_resource<Left>();
    app.init_state<GameState>(initial);
    app.add_systems(eng::OnExit(GameState::InGame), count_leaving);
    app.add_systems(eng::First, stop_on_signal);
  }
  GameState state() { return app.world().resource<eng::State<GameState>>().get(); }
};

void default_dispositions() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  set_stop_signal_seen(0);
}

TEST(StopSignal, AMatchIsLeftThenTheProgramEnds) {
  struct Case {
    int signal;
    GameState initial;
    int frames_to_exit;  // frames until the app asks to exit
    int left;            // times the match's exit systems ran
  };
  const Case cases[] = {{SIGTERM, GameState::InGame, 2, 1},
                        {SIGINT, GameState::InGame, 2, 1},
                        {SIGTERM, GameState::Frontend, 1, 0},
                        {SIGINT, GameState::Loading, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    Rig rig(c.initial);
    for (int i = 0; i < 3; ++i) rig.app.update();
    EXPECT_FALSE(rig.app.exit_requested()) << "no signal, no exit";
    EXPECT_EQ(rig.state(), c.initial);

    install_stop_signals();
    ASSERT_EQ(::raise(c.signal), 0);  // the handler notes it; the process goes on
    EXPECT_EQ(stop_signal_seen(), c.signal);
    struct sigaction now {};
    ::sigaction(c.signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second signal would end the program at once";

    int frames = 0;
    while (!rig.app.exit_requested() && frames < 10) {
      rig.app.update();
      ++frames;
    }
    ASSERT_TRUE(rig.app.exit_requested());
    EXPECT_EQ(rig.app.exit_requested()->code, 128 + c.signal);
    EXPECT_EQ(frames, c.frames_to_exit);
    EXPECT_EQ(rig.app.world().resource<Left>().times, c.left) << "the match was left once, on the way out";
    EXPECT_NE(rig.state(), GameState::InGame);
    default_dispositions();
  }
}

}  // namespace
}  // namespace startup
