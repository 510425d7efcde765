#include "game/bots/objective.hpp"

#include <gtest/gtest.h>

#include "game/bots/brain.hpp"
#include "game/modes/objectives.hpp"

namespace bots {
namespace {

modes::Flag flag_at(glm::vec3 p, std::uint8_t owner, std::uint8_t capturing = modes::kNone, bool contested = false) {
  modes::Flag f;
  f.position = p;
  f.owner = owner;
  f.capturing = capturing;
  f.contested = contested;
  return f;
}

TEST(Objectives, DominationFlagChoice) {
  modes::Objectives o;
  TeamContext team;
  team.team = modes::kAllies;
  team.objectives = &o;
  Bot bot;
  const eng::Entity pawn{4, 1};
  // Every flag held by the bot's team and quiet: nothing to do.
  o.flags = {flag_at({10, 0, 0}, modes::kAllies), flag_at({-10, 0, 0}, modes::kAllies)};
  EXPECT_FALSE(objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f));
  // One of them under enemy capture: defend it.
  o.flags[1].capturing = modes::kAxis;
  auto t = objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, ObjectiveTask::Kind::Flag);
  EXPECT_EQ(t->index, 1u);
  EXPECT_TRUE(t->owned);
  // A blacklisted flag is skipped until its entry expires.
  bot.objective_blacklist.emplace_back(*t, 5.0f);
  EXPECT_FALSE(objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f));
}

TEST(Objectives, SameTaskRules) {
  ObjectiveTask guard_a, guard_b, crate_a, crate_b;
  guard_a.kind = guard_b.kind = ObjectiveTask::Kind::Guard;
  guard_a.pos = {0, 0, 0};
  guard_b.pos = {10, 0, 0};
  crate_a.kind = crate_b.kind = ObjectiveTask::Kind::Crate;
  crate_b.pos = {0.9f, 0, 0};
  EXPECT_TRUE(objective_same_task(guard_a, guard_b));
  guard_b.pos.x = 10.2f;
  EXPECT_FALSE(objective_same_task(guard_a, guard_b));
  EXPECT_FALSE(objective_same_task(crate_a, crate_b));
}

TEST(Objectives, PursuitGoesIntoTheFlag) {
  modes::Objectives o;
  o.flags = {flag_at({20, 0, 0}, modes::kNone)};
  TeamContext team;
  team.objectives = &o;
  Bot bot;
  BotRng rng(2);
  ObjectiveTask t;
  t.kind = ObjectiveTask::Kind::Flag;
  t.index = 0;
  objective_pursue(bot, t, team, nullptr, {0, 0, 0}, 1.0f, rng);
  EXPECT_EQ(bot.behaviour, Behaviour::Objective);
  ASSERT_TRUE(bot.destination);
  EXPECT_LE(std::hypot(bot.destination->x - 20.0f, bot.destination->z), 0.55f * o.flags[0].radius + 1e-4f);
}

}  // namespace
}  // namespace bots
