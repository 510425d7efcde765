#include "game/first_person/first_person.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/first_person/feel/feel.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/state.hpp"

namespace first_person {
namespace {

TEST(FirstPersonPlugin, EveryLocalSlotGetsHandsAndFeelOnce) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<FirstPersonPlugin>();
  const eng::Entity slot = app.world().spawn(splitscreen::LocalSlot{0});
  const eng::Entity other = app.world().spawn(eng::Transform{});
  app.update();
  EXPECT_TRUE(app.world().has<live_hands::LiveHands>(slot));
  EXPECT_TRUE(app.world().has<feel::Feel>(slot));
  EXPECT_FALSE(app.world().has<live_hands::LiveHands>(other));
  // A slot that loses its state gets a fresh one.
  app.world().get_mut<live_hands::LiveHands>(slot)->reach = 7.0f;
  app.world().remove<live_hands::LiveHands>(slot);
  app.update();
  ASSERT_TRUE(app.world().has<live_hands::LiveHands>(slot));
  EXPECT_EQ(app.world().get<live_hands::LiveHands>(slot)->reach, 0.0f);
}

}  // namespace
}  // namespace first_person
